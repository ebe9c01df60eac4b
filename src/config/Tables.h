// The fields of a configuration's places (180) and outputs (5), and the
// texts they share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zuvo {

constexpr int kDeviceRows = 180;
constexpr int kOutputs = 5;  // R1..R4, TRBL
constexpr const char* kEmptyId = "000000";

// The fields of a place, in the order a device line of a file holds them:
// the ID, two flags, and one flag for "no output" and each output.
enum class PlaceField { Id, Active, NoOutput, R1, R2, R3, R4, Trbl, Supervision };
constexpr int kPlaceFields = 9;
// The flag of output 0..4 (R1..TRBL).
constexpr PlaceField OutputFlag(int output) { return static_cast<PlaceField>(static_cast<int>(PlaceField::R1) + output); }
// The output 0..4 a flag stands for, -1 for any other field.
constexpr int OutputOfFlag(PlaceField field)
{
    const int output = static_cast<int>(field) - static_cast<int>(PlaceField::R1);
    return output >= 0 && output < kOutputs ? output : -1;
}

// The settings of an output, in the order a relay line of a file holds them.
enum class OutputField { NormallyOpen, RelayMode, MomentaryTime, SupervisionTime };
constexpr int kOutputFields = 4;

// One text for each field of a place or an output, indexed by the field.
template <class Field, std::size_t N>
struct FieldTexts : std::array<std::string, N> {
    using std::array<std::string, N>::operator[];
    std::string& operator[](Field field) { return (*this)[static_cast<std::size_t>(field)]; }
    const std::string& operator[](Field field) const { return (*this)[static_cast<std::size_t>(field)]; }
};
using PlaceRow = FieldTexts<PlaceField, kPlaceFields>;
using OutputRow = FieldTexts<OutputField, kOutputFields>;

// Every field, in order, for a loop.
constexpr std::array<PlaceField, kPlaceFields> kAllPlaceFields = {
    PlaceField::Id, PlaceField::Active, PlaceField::NoOutput, PlaceField::R1,         PlaceField::R2,
    PlaceField::R3, PlaceField::R4,     PlaceField::Trbl,     PlaceField::Supervision};
constexpr std::array<OutputField, kOutputFields> kAllOutputFields = {
    OutputField::NormallyOpen, OutputField::RelayMode, OutputField::MomentaryTime, OutputField::SupervisionTime};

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

// An output field's text in a new configuration ("0", "Not Active", "250 sec", "250 min").
std::string OutputFieldDefault(OutputField field);
// A place field's name ("ID", "Active", "None", "R1".., "Supervision").
const char* PlaceFieldName(PlaceField field);
// "R1".."R4", "TRBL".
const char* OutputName(int output);

}  // namespace zuvo
