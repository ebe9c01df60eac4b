// What both programs decide alike around the book: which book a run uses,
// how a snapshot names the receiver's version, when two ports are one.
#pragma once

#include <optional>
#include <string>

#include "config/Configuration.h"

namespace zuvo::sites {

// named (from --sites) when given, else ZUVO_SITES, else DefaultBookPath().
std::string BookName(const std::optional<std::string>& named);

// "1.2 / 3.4" (software / hardware), "" when not known.
std::string VersionText(const std::optional<ReceiverVersion>& version);

// "ttyUSB0" and "/dev/ttyUSB0" are one port.
bool SamePort(const std::string& a, const std::string& b);

}  // namespace zuvo::sites
