#include "config/ConfigFile.h"

#include <algorithm>
#include <cstddef>

#include "config/ConfigurationCheck.h"
#include "config/FileAccess.h"
#include "config/IniFile.h"
#include "config/Tables.h"

namespace zuvo {

namespace {

void SetOutputColumnsEditable(CellTable& devices, bool editable)
{
    for (int i = 0; i < kOutputs; ++i)
        devices.SetColumnEditable(devcol::Output(i), editable);
}

}  // namespace

void ResetConfiguration(CellTable& devices, CellTable& relays)
{
    const int rows = std::min(devices.RowCount(), kDeviceRows);
    for (int r = 0; r < rows; ++r) {
        for (int c = devcol::Active; c < devices.ColumnCount(); ++c)
            devices.SetCellText(r, c, "0");
        devices.SetCellText(r, devcol::Id, kEmptyId);
    }
    SetOutputColumnsEditable(devices, true);
    for (int r = 0; r < relayrow::Count; ++r)
        for (int i = 0; i < kOutputs; ++i)
            relays.SetCellText(r, relaycol::Output(i), RelayRowDefault(r));
}

bool ReadConfigFile(const std::string& path, CellTable& devices, CellTable& relays,
                    PlaceDescriptions& descriptions, std::string* error)
{
    IniFile file;
    if (!file.Load(path, error))
        return false;
    ApplyConfigFile(file, devices, relays, descriptions);
    return true;
}

void ApplyConfigFile(const IniFile& file, CellTable& devices, CellTable& relays, PlaceDescriptions& descriptions)
{
    const int rows = std::min(devices.RowCount(), kDeviceRows);
    for (int r = 0; r < rows; ++r) {
        const std::string key = devices.GetCellText(r, devcol::Place);
        const std::string value = file.Get(cfgfile::kDevices, key);
        if (value.empty())
            continue;
        std::size_t start = 0;
        for (int c = devcol::Id; c < devices.ColumnCount(); ++c) {
            const std::size_t comma = value.find(',', start);
            if (comma == std::string::npos) {
                devices.SetCellText(r, c, value.substr(start));
                break;
            }
            devices.SetCellText(r, c, value.substr(start, comma - start));
            start = comma + 1;
        }
        descriptions[static_cast<std::size_t>(r)] = file.Get(cfgfile::kDescriptions, key);
    }

    SetOutputColumnsEditable(devices, true);
    for (int i = 0; i < kOutputs; ++i) {
        const int column = relaycol::Output(i);
        const std::string value = file.Get(cfgfile::kRelays, OutputName(i));
        if (value.empty())
            continue;
        std::size_t start = 0;
        for (int r = 0; r < relayrow::Count; ++r) {
            std::string field;
            if (start != std::string::npos) {
                const std::size_t comma = value.find(',', start);
                field = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                start = comma == std::string::npos ? std::string::npos : comma + 1;
            }
            relays.SetCellText(r, column, field);
        }
        const int mode = RelayModeCode(relays.GetCellText(relayrow::RelayMode, column));
        if (mode >= 0 && IsIndicationMode(static_cast<unsigned>(mode)))
            devices.SetColumnEditable(devcol::Output(i), false);
    }
}

bool HoldsConfiguration(const IniFile& file)
{
    for (int place = 1; place <= kDeviceRows; ++place)
        if (file.Has(cfgfile::kDevices, PlaceText(place)))
            return true;
    for (int output = 0; output < kOutputs; ++output)
        if (file.Has(cfgfile::kRelays, OutputName(output)))
            return true;
    return false;
}

bool WriteConfigFile(const std::string& path, const CellTable& devices, const CellTable& relays,
                     const PlaceDescriptions& descriptions, std::string* error)
{
    IniFile file;
    switch (ClassifyWriteTarget(path, error)) {
    case WriteTarget::Missing:
        break;
    case WriteTarget::Regular:
        // One that exists but cannot be read would lose its other lines.
        if (!file.Load(path, error))
            return false;
        // Something else lives there: replaced when the user agreed, never merged.
        if (KindOf(file) == FileKind::NotConfiguration) {
            if (!ReplacingAllowed(path)) {
                if (error)
                    *error = NotConfigurationText(path) + "; it is not replaced without being asked";
                return false;
            }
            file = IniFile();
        }
        break;
    case WriteTarget::Stream:
        if (error)
            *error = path + ": not a regular file";
        return false;
    case WriteTarget::Refused:
        return false;
    }

    file.ClearSection(cfgfile::kDescriptions);
    const int rows = std::min(devices.RowCount(), kDeviceRows);
    for (int r = 0; r < rows; ++r) {
        const std::string key = devices.GetCellText(r, devcol::Place);
        std::string value = devices.GetCellText(r, devcol::Id);
        for (int c = devcol::Active; c < devices.ColumnCount(); ++c)
            value += "," + devices.GetCellText(r, c);
        file.Set(cfgfile::kDevices, key, value);
        const std::string& description = descriptions[static_cast<std::size_t>(r)];
        if (!description.empty())
            file.Set(cfgfile::kDescriptions, key, description);
    }
    for (int i = 0; i < kOutputs; ++i) {
        const int column = relaycol::Output(i);
        std::string value;
        for (int r = 0; r < relayrow::Count; ++r)
            value += (r ? "," : "") + relays.GetCellText(r, column);
        file.Set(cfgfile::kRelays, OutputName(i), value);
    }
    return file.Save(path, error);
}

}  // namespace zuvo
