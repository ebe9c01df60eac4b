// The tables' texts over a core's configuration, for tests that speak in
// what the grids show: reads give the texts the grids format, writes are
// read as a configuration file's line is and go straight into the value
// (no editing rules, nothing marked changed).
#pragma once

#include <string>

#include "ConfiguratorTestPeer.h"
#include "config/ConfigFile.h"
#include "config/EditRules.h"
#include "config/Tables.h"
#include "core/Configurator.h"

namespace zuvo::test {

enum class Table { Devices, Relays };

class TableCells {
public:
    TableCells(Configurator& core, Table table) : core_(core), table_(table) {}

    int RowCount() const { return table_ == Table::Devices ? kDeviceRows : relayrow::Count; }
    int ColumnCount() const { return table_ == Table::Devices ? devcol::Count : relaycol::Count; }

    std::string GetCellText(int row, int column) const
    {
        if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
            return {};
        const Configuration& config = core_.CurrentConfiguration();
        if (table_ == Table::Relays)
            return column == relaycol::Parameter ? RelaySettingName(row)
                                                 : OutputCellText(config.outputs[static_cast<std::size_t>(column - 1)], row);
        if (column == devcol::Place)
            return PlaceText(row + 1);
        return core_.IsBlank() ? std::string() : PlaceCellText(config.places[static_cast<std::size_t>(row)], column);
    }

    // Locked output columns follow the relay modes; "##" and "Parameter" never take edits.
    bool IsCellEditable(int row, int column) const
    {
        if (row < 0 || row >= RowCount() || column <= 0 || column >= ColumnCount())
            return false;
        return table_ == Table::Relays || !(column >= devcol::R1 && column <= devcol::Trbl &&
                                            IsOutputLocked(core_.CurrentConfiguration(), column - devcol::R1));
    }

    // The user selects a place by its row.
    void SetCurrentCell(int row, int /*column*/)
    {
        if (table_ == Table::Devices)
            core_.OnPlaceSelected(row);
    }

    void SetCellText(int row, int column, const std::string& text)
    {
        if (row < 0 || row >= RowCount() || column <= 0 || column >= ColumnCount())
            return;
        Configuration& config = ConfiguratorTestPeer::Config(core_);
        if (core_.IsBlank())
            ConfiguratorTestPeer::Reset(core_);
        std::string line;
        IniFile file;
        if (table_ == Table::Devices) {
            for (int c = devcol::Id; c < devcol::Count; ++c)
                line += (c == devcol::Id ? "" : ",") + (c == column ? text : GetCellText(row, c));
            file.Set(cfgfile::kDevices, PlaceText(row + 1), line);
        } else {
            for (int r = 0; r < relayrow::Count; ++r)
                line += (r == 0 ? "" : ",") + (r == row ? text : GetCellText(r, column));
            file.Set(cfgfile::kRelays, OutputName(column - 1), line);
        }
        const BoundDescriptionsCopy descriptions = config.descriptions;
        ApplyConfigFile(file, config);
        config.descriptions = descriptions;
        ConfiguratorTestPeer::Refresh(core_);
    }

private:
    using BoundDescriptionsCopy = decltype(Configuration::descriptions);
    Configurator& core_;
    Table table_;
};

// What the grid sends the core when the user changes a cell that already
// holds text (Text and Choice cells: the text as typed) or clicks a Check or
// Option cell.
inline CellAnswer ChangeCell(Configurator& core, Table table, int row, int column, const std::string& typed = {})
{
    if (table == Table::Relays) {
        const int output = column - 1;
        switch (row) {
        case relayrow::NormallyOpen:
            return core.OnEdit(edit::ToggleNormallyOpen{output});
        case relayrow::RelayMode:
            return core.OnEdit(edit::SetMode{output, RelayModeCode(typed)});
        case relayrow::MomentaryTime:
            return core.OnEdit(edit::SetMomentaryTime{output, LeadingNumber(typed)});
        default:
            return core.OnEdit(edit::SetSupervisionTime{output, LeadingNumber(typed)});
        }
    }
    switch (column) {
    case devcol::Id:
        return core.OnEdit(edit::SetDeviceId{row, typed});
    case devcol::Active:
        return core.OnEdit(edit::ToggleActive{row});
    case devcol::Supervision:
        return core.OnEdit(edit::ToggleSupervised{row});
    default:
        return core.OnEdit(edit::PickOutput{row, static_cast<unsigned>(column - devcol::None)});
    }
}

}  // namespace zuvo::test
