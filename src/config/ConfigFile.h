// Configuration files (".zuvo"): the sections "Devices", "Device Descriptions"
// and "Relays" holding the cell texts of both tables and the place descriptions.
// Shared by the file commands, the simulator and the command-line tool.
#pragma once

#include <array>
#include <string>

#include "config/CellTable.h"
#include "config/IniFile.h"
#include "config/Tables.h"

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
// mode. A file that cannot be read changes nothing and gives false with
// "<path>: <reason>" in error.
bool ReadConfigFile(const std::string& path, CellTable& devices, CellTable& relays,
                    PlaceDescriptions& descriptions, std::string* error = nullptr);
// The same from a file already read, so that what is checked is what is used.
void ApplyConfigFile(const IniFile& file, CellTable& devices, CellTable& relays,
                     PlaceDescriptions& descriptions);

// True when the file has at least one place or output line: anything else
// (an empty file, junk, text in an unmarked encoding) reads as an empty
// configuration, which sent to a receiver would erase it.
bool HoldsConfiguration(const IniFile& file);

// Writes both tables and the non-empty descriptions into the file, keeping
// its other sections and lines. Only a regular file (or a link to one) is
// written, or created where nothing is. False with "<path>: <reason>" in error.
bool WriteConfigFile(const std::string& path, const CellTable& devices, const CellTable& relays,
                     const PlaceDescriptions& descriptions, std::string* error = nullptr);

}  // namespace zuvo
