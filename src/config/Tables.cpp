#include "config/Tables.h"

#include <cstdio>

namespace zuvo {

namespace {

struct ColumnSpec {
    const char* heading;
    int width;
    CellType type;
    bool editable;
};

constexpr ColumnSpec kDeviceColumns[devcol::Count] = {
    {"##", 50, CellType::Text, false},     {"ID", 88, CellType::Text, true},
    {"Active", 60, CellType::Check, true}, {"None", 44, CellType::Option, true},
    {"R1", 40, CellType::Option, true},    {"R2", 40, CellType::Option, true},
    {"R3", 40, CellType::Option, true},    {"R4", 40, CellType::Option, true},
    {"TRBL", 40, CellType::Option, true},  {"Supervision", 76, CellType::Check, true},
};

constexpr const char* kRelayLabels[relayrow::Count] = {
    "Normally Open", "Relay Mode", "Momentary Time", "Supervision Time"};
constexpr CellType kRelayRowTypes[relayrow::Count] = {
    CellType::Check, CellType::Choice, CellType::Text, CellType::Text};

constexpr const char* kOutputNames[kOutputs] = {"R1", "R2", "R3", "R4", "TRBL"};

}  // namespace

void BuildDeviceTable(CellTable& table)
{
    for (int c = 0; c < devcol::Count; ++c) {
        const ColumnSpec& spec = kDeviceColumns[c];
        if (table.InsertColumn(c, Column{spec.heading, Align::Center, spec.width}) >= 0)
            table.SetColumnCells(c, spec.editable, spec.type);
    }
    for (int r = 0; r < kDeviceRows; ++r)
        table.InsertRow(r, PlaceText(r + 1));
}

void BuildRelayTable(CellTable& table)
{
    if (table.InsertColumn(relaycol::Parameter, Column{"Parameter", Align::Center, 134}) >= 0)
        table.SetColumnCells(relaycol::Parameter, false, CellType::Text);
    for (int i = 0; i < kOutputs; ++i) {
        const int c = relaycol::Output(i);
        if (table.InsertColumn(c, Column{kOutputNames[i], Align::Center, 95}) >= 0)
            table.SetColumnCells(c, true, CellType::Text);
    }
    for (int r = 0; r < relayrow::Count; ++r) {
        table.InsertRow(r, kRelayLabels[r]);
        for (int i = 0; i < kOutputs; ++i) {
            table.SetCellType(r, relaycol::Output(i), kRelayRowTypes[r]);
            table.SetCellText(r, relaycol::Output(i), RelayRowDefault(r));
        }
    }
}

std::string RelayRowDefault(int row)
{
    switch (row) {
    case relayrow::NormallyOpen: return "0";
    case relayrow::RelayMode: return "Not Active";
    case relayrow::MomentaryTime: return "250 sec";
    case relayrow::SupervisionTime: return "250 min";
    default: return std::string();
    }
}

const std::array<std::string_view, 8> kRelayModeNames = {
    "Not Active", "Open/Close", "Toggle",  "Momentary",
    "Trouble",    "Low Battery", "Tamper", "Supervision",
};

int RelayModeCode(std::string_view name)
{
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
    if (key == 0)
        std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(serial));
    else
        std::snprintf(text, sizeof text, "%06X.%u", static_cast<unsigned>(serial), key);
    return text;
}

std::string PlaceText(int place)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", place);
    return text;
}

const char* OutputName(int output)
{
    return output >= 0 && output < kOutputs ? kOutputNames[output] : "";
}

const char* DeviceColumnHeading(int column)
{
    return column >= 0 && column < devcol::Count ? kDeviceColumns[column].heading : "";
}

}  // namespace zuvo
