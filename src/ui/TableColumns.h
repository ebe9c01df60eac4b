// Where the fields of a configuration stand in the device table (180 places
// x 10 columns: the place's number, then its fields) and the relay table
// (4 rows, one for each output field, x 6 columns: the setting's name, then
// one column for each output). The one map between grid and value.
#pragma once

#include <optional>

#include "config/Tables.h"

namespace zuvo::ui {

namespace devcol {
constexpr int Place = 0, Id = 1, Active = 2, None = 3, R1 = 4, Trbl = 8, Supervision = 9;
constexpr int Count = 10;
constexpr int Output(int i) { return R1 + i; }  // output 0..4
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

// The field a device-table column shows; none for the place's number and
// columns outside the table.
constexpr std::optional<PlaceField> PlaceFieldOfColumn(int column)
{
    if (column < devcol::Id || column >= devcol::Count)
        return std::nullopt;
    return static_cast<PlaceField>(column - devcol::Id);
}
constexpr int ColumnOfPlaceField(PlaceField field) { return devcol::Id + static_cast<int>(field); }

// The field a relay-table row shows; none outside the table.
constexpr std::optional<OutputField> OutputFieldOfRow(int row)
{
    if (row < 0 || row >= relayrow::Count)
        return std::nullopt;
    return static_cast<OutputField>(row);
}
constexpr int RowOfOutputField(OutputField field) { return static_cast<int>(field); }

// The output 0..4 a relay-table column shows, -1 for the names' column.
constexpr int OutputOfRelayColumn(int column)
{
    return column >= relaycol::Output(0) && column < relaycol::Count ? column - relaycol::Output(0) : -1;
}

static_assert(devcol::Count == 1 + kPlaceFields && relayrow::Count == kOutputFields &&
              relaycol::Count == 1 + kOutputs);
static_assert(ColumnOfPlaceField(PlaceField::NoOutput) == devcol::None &&
              ColumnOfPlaceField(PlaceField::Trbl) == devcol::Trbl &&
              ColumnOfPlaceField(PlaceField::Supervision) == devcol::Supervision);

}  // namespace zuvo::ui
