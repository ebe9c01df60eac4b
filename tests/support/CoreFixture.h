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
#include "CoreFields.h"

namespace zuvo::test {

struct CoreFixture {
    CoreFixture() { Reset(); }

    // Places and outputs as a new configuration has them.
    void Reset() { ConfiguratorTestPeer::Reset(core); }
    std::string File(const std::string& name) const { return dir.File(name); }
    std::string Field(int place, PlaceField field) const { return FieldText(core, place, field); }
    std::string Field(int output, OutputField field) const { return FieldText(core, output, field); }
    // A place's fields joined by ",", as a file's line.
    std::string Place(int row) const
    {
        std::string s;
        for (PlaceField field : kAllPlaceFields)
            s += (field == PlaceField::Id ? "" : ",") + Field(row, field);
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
