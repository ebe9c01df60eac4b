#include "config/ConfigFile.h"

#include <cstddef>
#include <cstdint>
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

// A device line over the place it replaces: the fields it leaves out keep
// the place's own.
Place PlaceFromLine(const std::string& value, const Place& before)
{
    constexpr int kFields = devcol::Count - devcol::Id;
    std::vector<std::string> texts = Fields(value, kFields);
    for (int c = static_cast<int>(texts.size()); c < kFields; ++c)
        texts.push_back(PlaceCellText(before, devcol::Id + c));
    const auto text = [&texts](int column) -> const std::string& {
        return texts[static_cast<std::size_t>(column - devcol::Id)];
    };
    Place place;
    place.device = StoredDeviceId(text(devcol::Id));
    place.active = text(devcol::Active) == "1";
    place.supervised = text(devcol::Supervision) == "1";
    place.output = text(devcol::None) == "1" ? 0 : kNoChoice;
    for (int output = 0; output < kOutputs; ++output)
        if (text(devcol::Output(output)) == "1") {
            place.output = static_cast<std::uint8_t>(output + 1);
            break;
        }
    return place;
}

// A relay line: every field it leaves out reads as an empty text.
Output OutputFromLine(const std::string& value)
{
    std::vector<std::string> texts = Fields(value, relayrow::Count);
    texts.resize(relayrow::Count);
    Output output;
    output.normallyOpen = texts[relayrow::NormallyOpen] == "1";
    const int mode = RelayModeCode(texts[relayrow::RelayMode]);
    output.mode = static_cast<std::uint8_t>(mode < 0 ? 0 : mode);
    // Taken as they stand: a send clamps them to what the receiver stores.
    output.momentarySeconds = LeadingNumber(texts[relayrow::MomentaryTime]);
    output.supervisionMinutes = LeadingNumber(texts[relayrow::SupervisionTime]);
    return output;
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
        config.places[i] = PlaceFromLine(value, config.places[i]);
        config.descriptions[i] = {file.Get(cfgfile::kDescriptions, key), config.places[i].device};
    }
    for (int o = 0; o < kOutputs; ++o) {
        const std::string value = file.Get(cfgfile::kRelays, OutputName(o));
        if (!value.empty())
            config.outputs[static_cast<std::size_t>(o)] = OutputFromLine(value);
    }
}

Configuration ConfigurationFromFile(const IniFile& file)
{
    Configuration config = NewConfiguration();
    ApplyConfigFile(file, config);
    return config;
}

bool ReadConfigFile(const std::string& path, Configuration& config, std::string* error)
{
    IniFile file;
    if (!file.Load(path, error))
        return false;
    ApplyConfigFile(file, config);
    return true;
}

std::vector<std::pair<int, std::string>> UnknownRelayModes(const IniFile& file)
{
    std::vector<std::pair<int, std::string>> unknown;
    for (int o = 0; o < kOutputs; ++o) {
        const std::string value = file.Get(cfgfile::kRelays, OutputName(o));
        if (value.empty())
            continue;
        std::vector<std::string> texts = Fields(value, relayrow::Count);
        texts.resize(relayrow::Count);
        if (RelayModeCode(texts[relayrow::RelayMode]) < 0)
            unknown.emplace_back(o, texts[relayrow::RelayMode]);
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

bool WriteConfigFile(const std::string& path, const Configuration& config, std::string* error)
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
    for (int p = 0; p < kDeviceRows; ++p) {
        const std::string key = PlaceText(p + 1);
        const Place& place = config.places[static_cast<std::size_t>(p)];
        std::string value = PlaceCellText(place, devcol::Id);
        for (int c = devcol::Active; c < devcol::Count; ++c)
            value += "," + PlaceCellText(place, c);
        file.Set(cfgfile::kDevices, key, value);
        const std::string& description = config.DescriptionAt(p);
        if (!description.empty())
            file.Set(cfgfile::kDescriptions, key, description);
    }
    for (int o = 0; o < kOutputs; ++o) {
        std::string value;
        for (int r = 0; r < relayrow::Count; ++r)
            value += (r ? "," : "") + OutputCellText(config.outputs[static_cast<std::size_t>(o)], r);
        file.Set(cfgfile::kRelays, OutputName(o), value);
    }
    return file.Save(path, error);
}

}  // namespace zuvo
