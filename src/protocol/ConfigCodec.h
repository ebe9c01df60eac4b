// The configuration value to and from what carries it: the frames of the
// line, the cells of the two tables and configuration files.
#pragma once

#include <array>

#include "config/CellTable.h"
#include "config/Configuration.h"
#include "config/IniFile.h"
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

// --- Tables ----------------------------------------------------------------
// What the tables stand for, each cell read by the one parser of its field;
// a cell whose text its field's value does not give back is kept as the
// file's text of that field. The descriptions are taken as given.
Configuration ConfigurationFromTables(const CellTable& devices, const CellTable& relays,
                                      const BoundDescriptions& descriptions);
// The cell texts of a place and of an output.
void ShowPlace(const Place& place, CellTable& devices, int row);
void ShowOutput(const Output& output, CellTable& relays, int index);
// Every place and output into the cells, the file's texts where it kept
// them; the descriptions are not cells.
void ShowConfiguration(const Configuration& config, CellTable& devices, CellTable& relays);
// The device a row's ID cell names.
DeviceId DeviceAtRow(const CellTable& devices, int row);

// --- Files -----------------------------------------------------------------
// A file as "Open config" reads it over a new configuration; each description
// belongs to the device the file has at its place. The value keeps the
// file's lines and the texts its fields cannot say (see FileContent).
Configuration ConfigurationFromFile(const IniFile& file);

}  // namespace zuvo
