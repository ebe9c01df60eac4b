#include "config/ConfigFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "config/ConfigurationCheck.h"
#include "config/EditRules.h"
#include "config/FileAccess.h"
#include "config/IniFile.h"
#include "config/Tables.h"

namespace zuvo {

namespace {

// Low 32 bits of the leading hex number (the low 24 bits are what a device
// entry keeps, and they survive the wrap exactly); pos ends after the digits.
std::uint32_t WrappingHex(std::string_view text, std::size_t& pos)
{
    std::uint32_t value = 0;
    for (; pos < text.size() && HexDigit(text[pos]) >= 0; ++pos)
        value = (value << 4) | static_cast<std::uint32_t>(HexDigit(text[pos]));
    return value;
}

// Low 32 bits of the leading decimal number; 2^32 is a multiple of 8, so its
// low three bits are those of the full number.
std::uint32_t WrappingDecimal(std::string_view text, std::size_t pos)
{
    std::uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
    return value;
}

// An ID as a file holds it, read as the receiver would store it: the serial
// number's low 24 bits and the key number's low three.
DeviceId StoredDeviceId(std::string_view text)
{
    DeviceId id;
    std::size_t pos = 0;
    id.serial = WrappingHex(text, pos) & 0x00FFFFFFu;
    // A key number follows only a point behind at least one hex digit: an ID
    // that starts with the point reads as a whole hex number, which is 0.
    if (pos > 0 && pos < text.size() && text[pos] == '.') {
        id.key = static_cast<std::uint8_t>(WrappingDecimal(text, pos + 1) & 0x7u);
        id.keyShown = true;
    }
    return id;
}

// The fields of a line, split at commas; the last one named takes no more
// than up to the next comma.
std::vector<std::string> Fields(const std::string& value, std::size_t count)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() < count) {
        const std::size_t comma = value.find(',', start);
        fields.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

// The fields of a stored value as Open reads them over the texts absent:
// split at ",", fields the value lacks keep absent's, fields beyond the last
// ignored; an empty value changes nothing.
template <class Row>
Row SplitValue(const std::string& value, const Row& absent)
{
    Row fields = absent;
    if (value.empty())
        return fields;
    std::size_t start = 0;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const std::size_t comma = value.find(',', start);
        fields[f] = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

// A device line over the place it replaces: the fields it leaves out keep
// the place's own.
Place PlaceFromLine(const std::string& value, const Place& before)
{
    std::vector<std::string> texts = Fields(value, kPlaceFields);
    for (auto f = texts.size(); f < kPlaceFields; ++f)
        texts.push_back(PlaceFieldText(before, kAllPlaceFields[f]));
    const auto text = [&texts](PlaceField field) -> const std::string& {
        return texts[static_cast<std::size_t>(field)];
    };
    Place place;
    place.device = StoredDeviceId(text(PlaceField::Id));
    place.active = text(PlaceField::Active) == "1";
    place.supervised = text(PlaceField::Supervision) == "1";
    place.output = text(PlaceField::NoOutput) == "1" ? 0 : kNoChoice;
    for (int output = 0; output < kOutputs; ++output)
        if (text(OutputFlag(output)) == "1") {
            place.output = static_cast<std::uint8_t>(output + 1);
            break;
        }
    return place;
}

// A relay line: every field it leaves out reads as an empty text.
Output OutputFromLine(const std::string& value)
{
    const OutputRow texts = SplitValue(value, OutputRow{});
    Output output;
    output.normallyOpen = texts[OutputField::NormallyOpen] == "1";
    const int mode = RelayModeCode(texts[OutputField::RelayMode]);
    output.mode = static_cast<std::uint8_t>(mode < 0 ? 0 : mode);
    // Taken as they stand: a send clamps them to what the receiver stores.
    output.momentarySeconds = LeadingNumber(texts[OutputField::MomentaryTime]);
    output.supervisionMinutes = LeadingNumber(texts[OutputField::SupervisionTime]);
    return output;
}

// A field keeps the file's text wherever the value would not give it back.
template <class Kept, class Row, class Fields>
void KeepFileTexts(Kept& kept, int index, const Row& texts, const Row& formatted, const Fields& fields)
{
    for (const auto field : fields) {
        if (texts[field] != formatted[field])
            kept[{index, field}] = texts[field];
        else
            kept.erase({index, field});
    }
}

}  // namespace

Configuration NewConfiguration()
{
    Configuration config;
    for (Place& place : config.places)
        place.output = kNoChoice;
    return config;
}

void ApplyConfigFile(const IniFile& file, Configuration& config)
{
    for (int p = 0; p < kDeviceRows; ++p) {
        const auto i = static_cast<std::size_t>(p);
        const std::string key = PlaceText(p + 1);
        const std::string value = file.Get(cfgfile::kDevices, key);
        if (value.empty())
            continue;
        // The fields the line leaves out keep what the place showed.
        const PlaceRow texts = SplitValue(value, PlaceTexts(config, p));
        config.places[i] = PlaceFromLine(value, config.places[i]);
        config.descriptions[i] = {file.Get(cfgfile::kDescriptions, key), config.places[i].device};
        KeepFileTexts(config.file.placeTexts, p, texts, PlaceFieldTexts(config.places[i]), kAllPlaceFields);
    }
    for (int o = 0; o < kOutputs; ++o) {
        const auto i = static_cast<std::size_t>(o);
        const std::string value = file.Get(cfgfile::kRelays, OutputName(o));
        if (value.empty())
            continue;
        config.outputs[i] = OutputFromLine(value);
        KeepFileTexts(config.file.outputTexts, o, SplitValue(value, OutputRow{}), OutputFieldTexts(config.outputs[i]),
                      kAllOutputFields);
    }
}

Configuration ConfigurationFromFile(const IniFile& file)
{
    Configuration config = NewConfiguration();
    ApplyConfigFile(file, config);
    config.file.lines = std::make_shared<const IniFile>(file);
    return config;
}

Status ReadConfigFile(const std::string& path, Configuration& config)
{
    IniFile file;
    Status loaded = file.Load(path);
    if (loaded.Ok())
        ApplyConfigFile(file, config);
    return loaded;
}

std::vector<std::pair<int, std::string>> UnknownRelayModes(const IniFile& file)
{
    std::vector<std::pair<int, std::string>> unknown;
    for (int o = 0; o < kOutputs; ++o) {
        const std::string value = file.Get(cfgfile::kRelays, OutputName(o));
        if (value.empty())
            continue;
        const OutputRow texts = SplitValue(value, OutputRow{});
        if (RelayModeCode(texts[OutputField::RelayMode]) < 0)
            unknown.emplace_back(o, texts[OutputField::RelayMode]);
    }
    return unknown;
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
    PlaceRow newPlace;
    newPlace.fill("0");
    newPlace[PlaceField::Id] = kEmptyId;
    OutputRow newOutput;
    for (OutputField field : kAllOutputFields)
        newOutput[field] = OutputFieldDefault(field);
    // Output fields a value leaves out read as empty.
    const OutputRow noOutput{};

    bool descriptionsSame = true;
    for (int r = 0; r < kDeviceRows; ++r) {
        const PlaceRow& fields = texts.places[static_cast<std::size_t>(r)];
        const std::string key = PlaceText(r + 1);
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
                file.Set(cfgfile::kDescriptions, PlaceText(r + 1), description);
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

Status WriteConfigFile(const std::string& path, const ConfigurationTexts& texts, const IniFile* base,
                       bool replaceOther)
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
            if (!replaceOther)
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

Status WriteConfigFile(const std::string& path, const Configuration& config, bool replaceOther)
{
    return WriteConfigFile(path, TextsOf(config), config.file.lines.get(), replaceOther);
}

std::string ConfigurationFileText(const Configuration& config)
{
    IniFile file = config.file.lines ? *config.file.lines : IniFile();
    StoreTexts(file, TextsOf(config));
    return file.Serialize();
}

}  // namespace zuvo
