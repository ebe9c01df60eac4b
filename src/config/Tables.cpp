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

constexpr const char* kOutputNames[5] = {"R1", "R2", "R3", "R4", "TRBL"};

}  // namespace

void BuildDeviceTable(CellTable& table)
{
    for (int c = 0; c < devcol::Count; ++c) {
        const ColumnSpec& spec = kDeviceColumns[c];
        if (table.InsertColumn(c, Column{spec.heading, Align::Center, spec.width}) >= 0)
            table.SetColumnCells(c, spec.editable, spec.type);
    }
    char number[8];
    for (int r = 0; r < kDeviceRows; ++r) {
        std::snprintf(number, sizeof number, "%03d", r + 1);
        table.InsertRow(r, number);
    }
}

void BuildRelayTable(CellTable& table)
{
    if (table.InsertColumn(relaycol::Parameter, Column{"Parameter", Align::Center, 134}) >= 0)
        table.SetColumnCells(relaycol::Parameter, false, CellType::Text);
    for (int i = 0; i < 5; ++i) {
        const int c = relaycol::Output(i);
        if (table.InsertColumn(c, Column{kOutputNames[i], Align::Center, 95}) >= 0)
            table.SetColumnCells(c, true, CellType::Text);
    }
    for (int r = 0; r < relayrow::Count; ++r) {
        table.InsertRow(r, kRelayLabels[r]);
        for (int i = 0; i < 5; ++i) {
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

const char* OutputName(int output)
{
    return output >= 0 && output < 5 ? kOutputNames[output] : "";
}

}  // namespace zuvo
