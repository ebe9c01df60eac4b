// The zone list handed over with a site (one line per place in use) and the
// relay table (one line per output), each also as CSV (RFC 4180: CRLF line
// ends, fields quoted where they must be).
#pragma once

#include <string>
#include <vector>

#include "config/Configuration.h"

namespace zuvo {

struct Zone {
    std::string place;        // "001".."180"
    std::string id;           // as the table shows it
    std::string description;
    bool active = false;
    std::string output;       // "None", "R1".."R4", "TRBL"
    bool supervision = false;
};

// The places that hold a device, in place order.
std::vector<Zone> ZoneList(const Configuration& config);

// Column headings of the zone list, in order.
const std::vector<std::string>& ZoneHeadings();
// The texts of one zone under those headings ("Yes"/"No" for the flags).
std::vector<std::string> ZoneFields(const Zone& zone);

// One CSV field (CsvCell): quoted when it holds a comma, a quote or a line
// break; one that a spreadsheet would take for a formula starts with "'".
std::string CsvField(const std::string& text);
// Heading line and one line per zone, each ending in CRLF.
std::string ZoneListCsv(const std::vector<Zone>& zones);

// The relay table one line per output: "Output", then its settings by name.
const std::vector<std::string>& RelayHeadings();
// The texts of output 0..4 under those headings ("Yes"/"No" for normally open).
std::vector<std::string> RelayFields(int output, const Output& settings);
// Heading line and one line per output, each ending in CRLF.
std::string RelayTableCsv(const std::array<Output, kOutputs>& outputs);

}  // namespace zuvo
