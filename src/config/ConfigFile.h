// Configuration files (".zuvo"): the sections "Devices", "Device Descriptions"
// and "Relays" holding the cell texts of both tables and the place descriptions.
// Shared by the file commands, the simulator and the command-line tool.
#pragma once

#include <array>
#include <string>

#include "config/CellTable.h"
#include "config/Configuration.h"
#include "config/IniFile.h"
#include "config/Tables.h"
#include "text/Status.h"

namespace zuvo {

using PlaceDescriptions = std::array<std::string, kDeviceRows>;

namespace cfgfile {
constexpr const char* kDevices = "Devices";
constexpr const char* kDescriptions = "Device Descriptions";
constexpr const char* kRelays = "Relays";
}  // namespace cfgfile

// The tables and descriptions as a new configuration has them: every place
// "000000" and "0" elsewhere (column 0 kept), output columns unlocked, relay
// defaults. Descriptions are not part of it.
void ResetConfiguration(CellTable& devices, CellTable& relays);

// Reads the file over the tables: places and outputs the file names replace
// their cells (values taken as they stand), the others keep theirs; output
// columns are unlocked, then locked again for outputs read in an indication
// mode. A file that cannot be read changes nothing: Failed with
// "<path>: <reason>".
Status ReadConfigFile(const std::string& path, CellTable& devices, CellTable& relays,
                      PlaceDescriptions& descriptions);
// The same from a file already read, so that what is checked is what is used.
void ApplyConfigFile(const IniFile& file, CellTable& devices, CellTable& relays,
                     PlaceDescriptions& descriptions);

// True when the file has at least one place or output line: anything else
// (an empty file, junk, text in an unmarked encoding) reads as an empty
// configuration, which sent to a receiver would erase it.
bool HoldsConfiguration(const IniFile& file);

// The texts a file keeps of a configuration: each place's row (column 0 the
// key "001".."180"), each output's four rows, the descriptions shown.
struct ConfigurationTexts {
    std::array<std::array<std::string, devcol::Count>, kDeviceRows> places;
    std::array<std::array<std::string, relayrow::Count>, kOutputs> outputs;
    PlaceDescriptions descriptions;
};
ConfigurationTexts TextsOf(const CellTable& devices, const CellTable& relays, const PlaceDescriptions& descriptions);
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
// Failed with "<path>: <reason>".
Status WriteConfigFile(const std::string& path, const ConfigurationTexts& texts, const IniFile* base = nullptr);
Status WriteConfigFile(const std::string& path, const CellTable& devices, const CellTable& relays,
                       const PlaceDescriptions& descriptions);
// The value into path; the file's own lines it carries start a new file.
Status WriteConfigFile(const std::string& path, const Configuration& config);
// The bytes a save of the value into a new file writes.
std::string ConfigurationFileText(const Configuration& config);

}  // namespace zuvo
