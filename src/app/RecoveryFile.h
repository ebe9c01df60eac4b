// Work that would be lost when the session ends under the program (SIGTERM,
// SIGHUP at a logout) is kept in a recovery file for the next start.
#pragma once

#include <string>

namespace zuvo {
class Configurator;
}

namespace zuvo::app {

// $XDG_STATE_HOME/<program>/recovery.zuvo (~/.local/state/... by default).
std::string RecoveryFilePath(const std::string& programName);

// When the configuration has edits not saved to a file, writes it (tables,
// descriptions, and in section "Recovery" the name it had) to the recovery
// file, replacing an older one. False when there was nothing to keep or it
// could not be written (error set then).
bool WriteRecoveryFile(Configurator& core, std::string* path, std::string* error);

}  // namespace zuvo::app
