// Configuration files as the commands take and give them.
#pragma once

#include <optional>
#include <string>

#include "cli/Session.h"
#include "config/IniFile.h"

namespace zuvo::cli {

// Reads a configuration file once ("-" is standard input); what is checked
// is what is used. Nothing (and the reason on standard error) for a file
// that cannot be read or holds no configuration.
std::optional<IniFile> LoadConfiguration(const std::string& path);

// False (each reason on standard error) when an output's relay mode is none
// of the eight: it would go out as "Not Active".
bool HasOnlyKnownRelayModes(const IniFile& file, const std::string& path);

// Where --out may write: a regular file or a link to one, or "-". Throws
// FileError otherwise; checked before the receiver is touched.
void CheckOutPath(const Args& args);

// Saves the tables to --out, or prints them without it (or with "-").
int WriteConfigurationOut(Session& session, const Args& args);

// The bytes a save of the tables into a new file writes.
std::string ConfigurationFileText(Session& session);

}  // namespace zuvo::cli
