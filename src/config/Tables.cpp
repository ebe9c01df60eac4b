/*
 * Lookup tables and text formats for places and outputs: output defaults, relay-mode names and
 * codes, hexadecimal digits, device IDs, place numbers and field names. The name arrays are
 * indexed by the enum value or the output number, and an index out of range gives an empty text.
 */
#include "config/Tables.h"

#include <cstdio>

namespace zuvo {

namespace {

constexpr const char* kOutputNames[kOutputs] = {"R1", "R2", "R3", "R4", "TRBL"};

}  // namespace

std::string OutputFieldDefault(OutputField field)
{
    switch (field) {
    case OutputField::NormallyOpen: return "0";
    case OutputField::RelayMode: return "Not Active";
    case OutputField::MomentaryTime: return "250 sec";
    case OutputField::SupervisionTime: return "250 min";
    }
    return std::string();
}

const std::array<std::string_view, 8> kRelayModeNames = {
    "Not Active", "Open/Close", "Toggle",  "Momentary",
    "Trouble",    "Low Battery", "Tamper", "Supervision",
};

int RelayModeCode(std::string_view name)
{
    // The code is the index in kRelayModeNames, and the match is exact and case-sensitive:
    // "Toggle" gives 2 and "toggle" gives -1.
    for (std::size_t code = 0; code < kRelayModeNames.size(); ++code) {
        if (kRelayModeNames[code] == name)
            return static_cast<int>(code);
    }
    return -1;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string DeviceIdText(std::uint32_t serial, unsigned key)
{
    char text[32];
    // Serial 0xAB12 with key 0 gives "00AB12", and with key 3 it gives "00AB12.3".
    if (key == 0)
        std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(serial));
    else
        std::snprintf(text, sizeof text, "%06X.%u", static_cast<unsigned>(serial), key);
    return text;
}

std::string PlaceText(int place)
{
    char text[16];
    // Place 7 gives "007".
    std::snprintf(text, sizeof text, "%03d", place);
    return text;
}

const char* OutputName(int output)
{
    return output >= 0 && output < kOutputs ? kOutputNames[output] : "";
}

const char* PlaceFieldName(PlaceField field)
{
    static constexpr const char* kNames[kPlaceFields] = {"ID", "Active", "None", "R1",         "R2",
                                                         "R3", "R4",     "TRBL", "Supervision"};
    const auto i = static_cast<std::size_t>(field);
    return i < std::size(kNames) ? kNames[i] : "";
}

}  // namespace zuvo
