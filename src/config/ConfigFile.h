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
#include "text/Status.h"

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
// A file as "Open config" reads it over a new configuration, its lines kept.
Configuration ConfigurationFromFile(const IniFile& file);
// Loads and applies; a file that cannot be read changes nothing and gives
// Failed with "<path>: <reason>".
Status ReadConfigFile(const std::string& path, Configuration& config);

// The outputs whose line names a relay mode none of the eight modes has
// (0..4 with the text as the file holds it).
std::vector<std::pair<int, std::string>> UnknownRelayModes(const IniFile& file);

// True when the file has at least one place or output line: anything else
// (an empty file, junk, text in an unmarked encoding) reads as an empty
// configuration, which sent to a receiver would erase it.
bool HoldsConfiguration(const IniFile& file);

// The texts a file keeps of a configuration: each place's fields (its key
// is the place's number), each output's, the descriptions shown.
struct ConfigurationTexts {
    std::array<PlaceRow, kDeviceRows> places;
    std::array<OutputRow, kOutputs> outputs;
    PlaceDescriptions descriptions;
};
ConfigurationTexts TextsOf(const Configuration& config);

// Puts the texts into the file as a save does. A line that reads back as
// what it would be replaced by stays as it stands, byte for byte; the
// descriptions section is emptied and written again only when a
// description differs. Other sections and lines are left alone.
void StoreTexts(IniFile& file, const ConfigurationTexts& texts);

// Writes the texts into the file at path, keeping its other sections and
// lines; where nothing is there yet (or a file that holds no configuration
// is replaced), the new file starts from base's lines when given. Only a
// regular file (or a link to one) is written, or created where nothing is.
// A file that holds something other than a configuration is replaced only
// with replaceOther (the user agreed: --yes, or Yes to the program's
// question), else refused. Failed with "<path>: <reason>".
Status WriteConfigFile(const std::string& path, const ConfigurationTexts& texts, const IniFile* base = nullptr,
                       bool replaceOther = false);
// The value into path; the file's own lines it carries start a new file.
Status WriteConfigFile(const std::string& path, const Configuration& config, bool replaceOther = false);
// The bytes a save of the value into a new file writes.
std::string ConfigurationFileText(const Configuration& config);

}  // namespace zuvo
