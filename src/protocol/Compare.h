// Two configurations compared as the receiver would hold them: device places
// after the compaction that precedes sending, every field a device entry and
// an output entry keep, and the place descriptions where both sides have them.
#pragma once

#include <string>
#include <vector>

#include "config/CellTable.h"
#include "config/ConfigFile.h"
#include "config/IniFile.h"

namespace zuvo {

// A whole configuration apart from any window: both tables and, for one read
// from a file, the place descriptions.
struct ConfigTables {
    CellTable devices;
    CellTable relays;
    PlaceDescriptions descriptions{};
    bool withDescriptions = false;  // false for one read from a receiver

    ConfigTables();  // built and reset as a new configuration
};

// The tables of a configuration file as "Open config" reads it over a new configuration.
ConfigTables ConfigTablesFromFile(const IniFile& file);

struct Difference {
    std::string where;  // place "001".."180" or output "R1".."TRBL"
    std::string field;  // "ID", "Active", "Output", "Supervision", "Description" or a relay row's name
    std::string a, b;   // the field's value on each side
};

// Places first (in place order), then outputs; empty when the receiver would
// hold the same from both. Descriptions count only when both sides have them.
std::vector<Difference> CompareConfigurations(const ConfigTables& a, const ConfigTables& b);

}  // namespace zuvo
