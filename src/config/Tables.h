// Where the fields of a configuration stand in the device table (180 places x
// 10 columns) and the relay table (4 x 6), and the texts they share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
constexpr int kOutputs = 5;  // R1..R4, TRBL
constexpr const char* kEmptyId = "000000";

// Mode names by code; codes 4..7 are the indication modes.
extern const std::array<std::string_view, 8> kRelayModeNames;
constexpr bool IsIndicationMode(unsigned code) { return code >= 4 && code <= 7; }
// Code of an exactly matching mode name, or -1.
int RelayModeCode(std::string_view name);

// Value of one hexadecimal digit, -1 for any other character.
int HexDigit(char c);
// "%06X", or "%06X.%d" when the key number is not 0.
std::string DeviceIdText(std::uint32_t serial, unsigned key);
// A place's number as the table and the files show it: "001".."180".
std::string PlaceText(int place);

// Default text of a relay-table row ("0", "Not Active", "250 sec", "250 min").
std::string RelayRowDefault(int row);
// A device table column's heading ("ID", "Active", "None", "R1".., "Supervision").
const char* DeviceColumnHeading(int column);
// "R1".."R4", "TRBL".
const char* OutputName(int output);

}  // namespace zuvo
