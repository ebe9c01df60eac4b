// Configuration files (".zuvo"): the sections "Devices", "Device Descriptions"
// and "Relays" holding the texts the tables show and the place descriptions.
// Shared by the file commands, the simulator and the command-line tool.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "config/Configuration.h"
#include "config/IniFile.h"
#include "config/Tables.h"

namespace zuvo {

// Description texts by place, as a file holds them.
using PlaceDescriptions = std::array<std::string, kDeviceRows>;

namespace cfgfile {
constexpr const char* kDevices = "Devices";
constexpr const char* kDescriptions = "Device Descriptions";
constexpr const char* kRelays = "Relays";
}  // namespace cfgfile

// A new configuration: every place "000000", inactive, no output choice
// marked, unsupervised; the outputs at their defaults; no descriptions.
Configuration NewConfiguration();

// Reads the file over a configuration: places and outputs the file names
// replace theirs (values taken as they stand, fields a line leaves out kept),
// the others stay. A place the file names takes the file's description,
// written for the device the file puts there.
void ApplyConfigFile(const IniFile& file, Configuration& config);
// A file as "Open config" reads it over a new configuration.
Configuration ConfigurationFromFile(const IniFile& file);
// Loads and applies; a file that cannot be read changes nothing and gives
// false with "<path>: <reason>" in error.
bool ReadConfigFile(const std::string& path, Configuration& config, std::string* error = nullptr);

// The outputs whose line names a relay mode none of the eight modes has
// (0..4 with the text as the file holds it).
std::vector<std::pair<int, std::string>> UnknownRelayModes(const IniFile& file);

// True when the file has at least one place or output line: anything else
// (an empty file, junk, text in an unmarked encoding) reads as an empty
// configuration, which sent to a receiver would erase it.
bool HoldsConfiguration(const IniFile& file);

// Writes every place and output and the descriptions shown at the places
// into the file, keeping its other sections and lines. Only a regular file
// (or a link to one) is written, or created where nothing is. False with
// "<path>: <reason>" in error.
bool WriteConfigFile(const std::string& path, const Configuration& config, std::string* error = nullptr);

}  // namespace zuvo
