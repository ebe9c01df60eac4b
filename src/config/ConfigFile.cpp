#include "config/ConfigFile.h"

#include <algorithm>
#include <cstddef>

#include "config/ConfigurationCheck.h"
#include "config/FileAccess.h"
#include "config/IniFile.h"
#include "config/Tables.h"

namespace zuvo {

namespace {

// The fields of a stored value as Open reads them over the texts absent:
// split at ",", fields the value lacks keep absent's, fields beyond the last
// ignored; an empty value changes nothing.
template <std::size_t N>
std::array<std::string, N> SplitValue(const std::string& value, const std::array<std::string, N>& absent)
{
    std::array<std::string, N> fields = absent;
    if (value.empty())
        return fields;
    std::size_t start = 0;
    for (std::size_t f = 0; f < N; ++f) {
        const std::size_t comma = value.find(',', start);
        fields[f] = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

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

Status ReadConfigFile(const std::string& path, CellTable& devices, CellTable& relays, PlaceDescriptions& descriptions)
{
    IniFile file;
    Status loaded = file.Load(path);
    if (loaded.Ok())
        ApplyConfigFile(file, devices, relays, descriptions);
    return loaded;
}

void ApplyConfigFile(const IniFile& file, CellTable& devices, CellTable& relays, PlaceDescriptions& descriptions)
{
    const int rows = std::min(devices.RowCount(), kDeviceRows);
    for (int r = 0; r < rows; ++r) {
        const std::string key = devices.GetCellText(r, devcol::Place);
        const std::string value = file.Get(cfgfile::kDevices, key);
        if (value.empty())
            continue;
        std::array<std::string, devcol::Count - 1> cells;
        for (int c = devcol::Id; c < devcol::Count; ++c)
            cells[static_cast<std::size_t>(c - 1)] = devices.GetCellText(r, c);
        cells = SplitValue(value, cells);
        for (int c = devcol::Id; c < devcol::Count; ++c)
            devices.SetCellText(r, c, cells[static_cast<std::size_t>(c - 1)]);
        descriptions[static_cast<std::size_t>(r)] = file.Get(cfgfile::kDescriptions, key);
    }

    SetOutputColumnsEditable(devices, true);
    for (int i = 0; i < kOutputs; ++i) {
        const int column = relaycol::Output(i);
        const std::string value = file.Get(cfgfile::kRelays, OutputName(i));
        if (value.empty())
            continue;
        // Rows the value lacks are emptied.
        const auto fields = SplitValue(value, std::array<std::string, relayrow::Count>{});
        for (int r = 0; r < relayrow::Count; ++r)
            relays.SetCellText(r, column, fields[static_cast<std::size_t>(r)]);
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

ConfigurationTexts TextsOf(const CellTable& devices, const CellTable& relays, const PlaceDescriptions& descriptions)
{
    ConfigurationTexts texts;
    for (int r = 0; r < kDeviceRows; ++r)
        for (int c = 0; c < devcol::Count; ++c)
            texts.places[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = devices.GetCellText(r, c);
    for (int i = 0; i < kOutputs; ++i)
        for (int r = 0; r < relayrow::Count; ++r)
            texts.outputs[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)] =
                relays.GetCellText(r, relaycol::Output(i));
    texts.descriptions = descriptions;
    return texts;
}

ConfigurationTexts TextsOf(const Configuration& config)
{
    ConfigurationTexts texts;
    for (int p = 0; p < kDeviceRows; ++p) {
        texts.places[static_cast<std::size_t>(p)] = PlaceTexts(config, p);
        texts.descriptions[static_cast<std::size_t>(p)] = config.DescriptionAt(p);
    }
    for (int o = 0; o < kOutputs; ++o)
        texts.outputs[static_cast<std::size_t>(o)] = OutputTexts(config, o);
    return texts;
}

namespace {

std::string Join(const std::string* fields, std::size_t count)
{
    std::string value;
    for (std::size_t f = 0; f < count; ++f)
        value += (f ? "," : "") + fields[f];
    return value;
}

}  // namespace

void StoreTexts(IniFile& file, const ConfigurationTexts& texts)
{
    // A new configuration's fields: what Open leaves where a value has fewer.
    std::array<std::string, devcol::Count - 1> newPlace;
    newPlace.fill("0");
    newPlace[0] = kEmptyId;
    std::array<std::string, relayrow::Count> newOutput;
    for (int r = 0; r < relayrow::Count; ++r)
        newOutput[static_cast<std::size_t>(r)] = RelayRowDefault(r);
    // Relay rows a value leaves out read as empty.
    const std::array<std::string, relayrow::Count> noOutput{};

    bool descriptionsSame = true;
    for (int r = 0; r < kDeviceRows; ++r) {
        const auto& row = texts.places[static_cast<std::size_t>(r)];
        const std::string& key = row[devcol::Place];
        std::array<std::string, devcol::Count - 1> fields;
        std::copy(row.begin() + devcol::Id, row.end(), fields.begin());
        const bool has = file.Has(cfgfile::kDevices, key);
        if (!has || SplitValue(file.Get(cfgfile::kDevices, key), newPlace) != fields)
            file.Set(cfgfile::kDevices, key, Join(fields.data(), fields.size()));
        if (file.Get(cfgfile::kDescriptions, key) != texts.descriptions[static_cast<std::size_t>(r)])
            descriptionsSame = false;
    }
    if (!descriptionsSame) {
        file.ClearSection(cfgfile::kDescriptions);
        for (int r = 0; r < kDeviceRows; ++r) {
            const std::string& description = texts.descriptions[static_cast<std::size_t>(r)];
            if (!description.empty())
                file.Set(cfgfile::kDescriptions, texts.places[static_cast<std::size_t>(r)][devcol::Place], description);
        }
    }
    for (int i = 0; i < kOutputs; ++i) {
        const auto& rows = texts.outputs[static_cast<std::size_t>(i)];
        const std::string value = file.Get(cfgfile::kRelays, OutputName(i));
        const bool same = file.Has(cfgfile::kRelays, OutputName(i)) &&
                          (value.empty() ? newOutput == rows : SplitValue(value, noOutput) == rows);
        if (!same)
            file.Set(cfgfile::kRelays, OutputName(i), Join(rows.data(), rows.size()));
    }
}

Status WriteConfigFile(const std::string& path, const ConfigurationTexts& texts, const IniFile* base)
{
    IniFile file;
    const TargetCheck target = ClassifyWriteTarget(path);
    switch (target.target) {
    case WriteTarget::Missing:
        if (base)
            file = *base;
        break;
    case WriteTarget::Regular: {
        // One that exists but cannot be read would lose its other lines.
        Status loaded = file.Load(path);
        if (!loaded.Ok())
            return loaded;
        // Something else lives there: replaced when the user agreed, never merged.
        if (KindOf(file) == FileKind::NotConfiguration) {
            if (!ReplacingAllowed(path))
                return Status::Failed(NotConfigurationText(path) + "; it is not replaced without being asked");
            file = base ? *base : IniFile();
        }
        break;
    }
    case WriteTarget::Stream:
        return Status::Failed(path + ": not a regular file");
    case WriteTarget::Refused:
        return target;
    }
    StoreTexts(file, texts);
    return file.Save(path);
}

Status WriteConfigFile(const std::string& path, const CellTable& devices, const CellTable& relays,
                       const PlaceDescriptions& descriptions)
{
    return WriteConfigFile(path, TextsOf(devices, relays, descriptions));
}

Status WriteConfigFile(const std::string& path, const Configuration& config)
{
    return WriteConfigFile(path, TextsOf(config), config.file.lines.get());
}

std::string ConfigurationFileText(const Configuration& config)
{
    IniFile file = config.file.lines ? *config.file.lines : IniFile();
    StoreTexts(file, TextsOf(config));
    return file.Serialize();
}

}  // namespace zuvo
