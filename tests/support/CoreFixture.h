// A core object with both tables built, a scripted host and a scratch folder,
// not connected; and whole files read and written as bytes.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "config/Tables.h"
#include "core/Configurator.h"
#include "ScratchDir.h"
#include "ScriptedHost.h"

namespace zuvo::test {

struct CoreFixture {
    CoreFixture()
    {
        BuildDeviceTable(core.DeviceTable());
        BuildRelayTable(core.RelayTable());
    }

    std::string File(const std::string& name) const { return dir.File(name); }
    CellTable& Devices() { return core.DeviceTable(); }
    CellTable& Relays() { return core.RelayTable(); }
    // Columns 1..9 of a place joined by ",".
    std::string Place(int row)
    {
        std::string s = Devices().GetCellText(row, 1);
        for (int c = 2; c < devcol::Count; ++c)
            s += "," + Devices().GetCellText(row, c);
        return s;
    }
    void SetPlace(int row, const std::string& fields)
    {
        std::size_t start = 0;
        for (int c = 1; c < devcol::Count; ++c) {
            const std::size_t comma = fields.find(',', start);
            Devices().SetCellText(row, c, fields.substr(start, comma == std::string::npos ? comma : comma - start));
            start = comma == std::string::npos ? fields.size() : comma + 1;
        }
    }

    ScratchDir dir;
    // Questions nobody scripted are cancelled.
    ScriptedHost host{Answer::Cancel};
    Configurator core{host};
};

}  // namespace zuvo::test
