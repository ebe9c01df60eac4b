// The configuration value to and from the frames of the line.
#pragma once

#include <array>

#include "config/Configuration.h"
#include "link/Frame.h"

namespace zuvo {

using BoundDescriptions = std::array<Description, kDeviceRows>;

// --- Frames ----------------------------------------------------------------
// Device list L (0..2) to send: places L*60+1 .. L*60+60.
RFMSG DeviceListMessage(const Configuration& config, int list);
// The output configuration list to send; an unknown mode goes as code 0.
RFMSG OutputListMessage(const Configuration& config);
// A received device list into its 60 places; false (nothing changed) for a
// list cut short or a list number above 2.
bool ReadDeviceListMessage(const RFMSG& msg, Configuration& config);
// A received output configuration list into the five outputs; false when cut short.
bool ReadOutputListMessage(const RFMSG& msg, Configuration& config);
// A received version report; nothing when cut short.
std::optional<ReceiverVersion> ReadVersionMessage(const RFMSG& msg);

}  // namespace zuvo
