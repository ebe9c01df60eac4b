// The device table (180 places x 10 columns) and the relay table (4 x 6).
#pragma once

#include <string>

#include "config/CellTable.h"

namespace zuvo {

namespace devcol {
constexpr int Place = 0, Id = 1, Active = 2, None = 3, R1 = 4, Trbl = 8, Supervision = 9;
constexpr int Count = 10;
constexpr int Output(int i) { return 4 + i; }  // output 0..4
}  // namespace devcol

namespace relayrow {
constexpr int NormallyOpen = 0, RelayMode = 1, MomentaryTime = 2, SupervisionTime = 3;
constexpr int Count = 4;
}  // namespace relayrow

namespace relaycol {
constexpr int Parameter = 0;
constexpr int Output(int i) { return 1 + i; }  // output 0..4
constexpr int Count = 6;
}  // namespace relaycol

constexpr int kDeviceRows = 180;
constexpr const char* kEmptyId = "000000";

// Builds the columns, rows, flags, types and defaults; the device table is blank
// apart from the place numbers.
void BuildDeviceTable(CellTable& table);
void BuildRelayTable(CellTable& table);

// Default text of a relay-table row ("0", "Not Active", "250 sec", "250 min").
std::string RelayRowDefault(int row);
// "R1".."R4", "TRBL".
const char* OutputName(int output);

// An ID typed into the device table as the table shows it: "%06X" or
// "%06X.%d"; unreadable or negative input gives "000000", serial numbers
// above FFFFFF give FFFFFF.
std::string NormaliseDeviceId(const std::string& typed);

}  // namespace zuvo
