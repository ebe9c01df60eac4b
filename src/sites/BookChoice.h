// What both programs decide alike around the book: which book a run uses,
// and how a snapshot names the receiver's version.
#pragma once

#include <optional>
#include <string>

#include "config/Configuration.h"

namespace zuvo::sites {

// named (from --sites) when given, else ZUVO_SITES, else DefaultBookPath().
std::string BookName(const std::optional<std::string>& named);

// "1.2 / 3.4" (software / hardware), "" when not known.
std::string VersionText(const std::optional<ReceiverVersion>& version);

}  // namespace zuvo::sites
