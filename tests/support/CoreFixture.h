// A core object with a new configuration shown, a scripted host and a
// scratch folder, not connected; and whole files read and written as bytes.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "ConfiguratorTestPeer.h"
#include "config/ConfigFile.h"
#include "config/Tables.h"
#include "core/Configurator.h"
#include "ScratchDir.h"
#include "ScriptedHost.h"
#include "TableCells.h"

namespace zuvo::test {

struct CoreFixture {
    CoreFixture() { Reset(); }

    // Places and outputs as a new configuration has them.
    void Reset() { ConfiguratorTestPeer::Reset(core); }
    std::string File(const std::string& name) const { return dir.File(name); }
    TableCells Devices() { return TableCells(core, Table::Devices); }
    TableCells Relays() { return TableCells(core, Table::Relays); }
    // Columns 1..9 of a place joined by ",".
    std::string Place(int row)
    {
        std::string s = Devices().GetCellText(row, 1);
        for (int c = 2; c < devcol::Count; ++c)
            s += "," + Devices().GetCellText(row, c);
        return s;
    }
    // As a file's line for the place.
    void SetPlace(int row, const std::string& fields)
    {
        IniFile file;
        file.Set(cfgfile::kDevices, PlaceText(row + 1), fields);
        Configuration& config = ConfiguratorTestPeer::Config(core);
        const auto descriptions = config.descriptions;
        ApplyConfigFile(file, config);
        config.descriptions = descriptions;
    }

    ScratchDir dir;
    // Questions nobody scripted are cancelled.
    ScriptedHost host{Answer::Cancel};
    Configurator core{host};
};

}  // namespace zuvo::test
