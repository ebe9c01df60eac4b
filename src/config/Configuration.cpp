#include "config/Configuration.h"

#include <algorithm>
#include <cstdio>

namespace zuvo {

int ClampTime(int value)
{
    return std::clamp(value, kTimeMin, kTimeMax);
}

const std::string& Configuration::DescriptionAt(int place) const
{
    static const std::string none;
    if (place < 0 || place >= kDeviceRows)
        return none;
    const Description& d = descriptions[static_cast<std::size_t>(place)];
    return d.device == places[static_cast<std::size_t>(place)].device ? d.text : none;
}

Configuration StoredForm(const Configuration& config)
{
    Configuration stored;
    for (std::size_t i = 0; i < stored.places.size(); ++i) {
        stored.places[i] = config.places[i];
        stored.places[i].output = static_cast<std::uint8_t>(config.places[i].OutputUsed());
    }
    for (std::size_t i = 0; i < stored.outputs.size(); ++i) {
        Output out = config.outputs[i];
        out.mode &= 7u;
        out.momentarySeconds = ClampTime(out.momentarySeconds);
        out.supervisionMinutes = ClampTime(out.supervisionMinutes);
        stored.outputs[i] = out;
    }
    return stored;
}

std::array<std::vector<int>, kOutputs> ReleaseIndicationPlaces(Configuration& config)
{
    std::array<std::vector<int>, kOutputs> released;
    for (int output = 0; output < kOutputs; ++output) {
        if (!IsIndicationMode(config.outputs[static_cast<std::size_t>(output)].mode))
            continue;
        for (int p = 0; p < kDeviceRows; ++p) {
            Place& place = config.places[static_cast<std::size_t>(p)];
            if (place.output == output + 1) {
                place.active = false;
                place.output = 0;
                released[static_cast<std::size_t>(output)].push_back(p + 1);
            }
        }
    }
    return released;
}

Compacted Compact(const Configuration& config)
{
    Compacted out{config, {}};
    int next = 0;
    for (int p = 0; p < kDeviceRows; ++p) {
        const auto from = static_cast<std::size_t>(p);
        if (config.places[from].device.Empty())
            continue;
        const auto to = static_cast<std::size_t>(next++);
        out.config.places[to] = config.places[from];
        out.config.descriptions[to] = config.descriptions[from];
        if (to != from)
            out.moves.push_back({p + 1, static_cast<int>(to) + 1});
    }
    for (auto to = static_cast<std::size_t>(next); to < out.config.places.size(); ++to) {
        out.config.places[to] = Place{};
        out.config.descriptions[to] = Description{};
    }
    return out;
}

std::string DeviceIdText(const DeviceId& id)
{
    if (id.key == 0 && id.keyShown)
        return DeviceIdText(id.serial, 0) + ".0";
    return DeviceIdText(id.serial, id.key);
}

std::string PlaceCellText(const Place& place, int column)
{
    const char* flagTexts[] = {"0", "1"};
    switch (column) {
    case devcol::Id:
        return DeviceIdText(place.device);
    case devcol::Active:
        return flagTexts[place.active];
    case devcol::None:
        return flagTexts[place.output == 0];
    case devcol::Supervision:
        return flagTexts[place.supervised];
    default:
        if (column >= devcol::R1 && column <= devcol::Trbl)
            return flagTexts[place.output == column - devcol::R1 + 1];
        return {};
    }
}

std::string OutputCellText(const Output& output, int row)
{
    switch (row) {
    case relayrow::NormallyOpen:
        return output.normallyOpen ? "1" : "0";
    case relayrow::RelayMode:
        return RelayModeText(output.mode);
    case relayrow::MomentaryTime:
        return MomentaryText(output.momentarySeconds);
    case relayrow::SupervisionTime:
        return SupervisionTimeText(output.supervisionMinutes);
    default:
        return {};
    }
}

std::string OutputChoiceText(unsigned output)
{
    return output >= 1 && output <= kOutputs ? OutputName(static_cast<int>(output) - 1) : "None";
}

std::string MomentaryText(int seconds)
{
    return std::to_string(seconds) + " sec";
}

std::string SupervisionTimeText(int minutes)
{
    return std::to_string(minutes) + " min";
}

std::string VersionText(const ReceiverVersion& v)
{
    char text[64];
    std::snprintf(text, sizeof text, "ZUVO ver. %d.%d / %d.%d", v.softwareMajor, v.softwareMinor, v.hardwareMajor,
                  v.hardwareMinor);
    return text;
}

std::string YesNoText(bool on)
{
    return on ? "Yes" : "No";
}

namespace {

void Add(std::vector<Difference>& out, const std::string& where, const char* field, const std::string& a,
         const std::string& b)
{
    if (a != b)
        out.push_back({where, field, a, b, std::nullopt});
}

void AddFlag(std::vector<Difference>& out, const std::string& where, const char* field, bool a, bool b)
{
    if (a != b)
        out.push_back({where, field, a ? "1" : "0", b ? "1" : "0", Difference::Flags{a, b}});
}

constexpr const char* kRelayRowNames[relayrow::Count] = {"Normally Open", "Relay Mode", "Momentary Time",
                                                         "Supervision Time"};

}  // namespace

std::string RelayModeText(unsigned mode)
{
    return std::string(kRelayModeNames[mode & 7u]);
}

const char* RelaySettingName(int row)
{
    return row >= 0 && row < relayrow::Count ? kRelayRowNames[row] : "";
}

std::vector<Difference> Differences(const Configuration& a, const Configuration& b, CompareDescriptions descriptions)
{
    std::vector<Difference> out;
    for (int p = 0; p < kDeviceRows; ++p) {
        const auto i = static_cast<std::size_t>(p);
        const Place& pa = a.places[i];
        const Place& pb = b.places[i];
        const std::string where = PlaceText(p + 1);
        // How a key 0 is written is not a difference.
        Add(out, where, "ID", DeviceIdText(pa.device.serial, pa.device.key),
            DeviceIdText(pb.device.serial, pb.device.key));
        AddFlag(out, where, "Active", pa.active, pb.active);
        Add(out, where, "Output", OutputChoiceText(pa.OutputUsed()), OutputChoiceText(pb.OutputUsed()));
        AddFlag(out, where, "Supervision", pa.supervised, pb.supervised);
        if (descriptions == CompareDescriptions::Yes)
            Add(out, where, "Description", a.DescriptionAt(p), b.DescriptionAt(p));
    }
    for (int o = 0; o < kOutputs; ++o) {
        const auto i = static_cast<std::size_t>(o);
        const Output& oa = a.outputs[i];
        const Output& ob = b.outputs[i];
        const std::string where = OutputName(o);
        AddFlag(out, where, kRelayRowNames[relayrow::NormallyOpen], oa.normallyOpen, ob.normallyOpen);
        Add(out, where, kRelayRowNames[relayrow::RelayMode], RelayModeText(oa.mode), RelayModeText(ob.mode));
        Add(out, where, kRelayRowNames[relayrow::MomentaryTime], MomentaryText(oa.momentarySeconds),
            MomentaryText(ob.momentarySeconds));
        Add(out, where, kRelayRowNames[relayrow::SupervisionTime], SupervisionTimeText(oa.supervisionMinutes),
            SupervisionTimeText(ob.supervisionMinutes));
    }
    return out;
}

}  // namespace zuvo
