/*
 * Turns a configuration's places and outputs into the texts tables and files show, and derives
 * other forms: the values a receiver stores, a copy with empty places squeezed out, places freed
 * from indication outputs. Texts a file held in its own spelling are kept per field and laid over
 * the computed ones, so reading and writing keeps them.
 */
#include "config/Configuration.h"

#include <algorithm>
#include <cstdio>

namespace zuvo {

int ClampTime(int value)
{
    return std::clamp(value, kTimeMin, kTimeMax);
}

bool FileContent::operator==(const FileContent& other) const
{
    if (placeTexts != other.placeTexts || outputTexts != other.outputTexts)
        return false;
    // The same lines object, or both null, counts as equal; one null does not; else encoding and
    // text decide.
    if (lines == other.lines)
        return true;
    if (!lines || !other.lines)
        return false;
    return lines->GetEncoding() == other.lines->GetEncoding() && lines->Text() == other.lines->Text();
}

namespace {

const char* Flag(bool on)
{
    return on ? "1" : "0";
}

}  // namespace

PlaceRow PlaceFieldTexts(const Place& place)
{
    PlaceRow texts;
    for (PlaceField field : kAllPlaceFields)
        texts[field] = PlaceFieldText(place, field);
    return texts;
}

OutputRow OutputFieldTexts(const Output& output)
{
    OutputRow texts;
    texts[OutputField::NormallyOpen] = Flag(output.normallyOpen);
    texts[OutputField::RelayMode] = RelayModeText(output.mode);
    // Times are clamped before formatting here, while OutputFieldText below formats them as they
    // stand.
    texts[OutputField::MomentaryTime] = MomentaryText(ClampTime(output.momentarySeconds));
    texts[OutputField::SupervisionTime] = SupervisionTimeText(ClampTime(output.supervisionMinutes));
    return texts;
}

namespace {

template <class Row, class Kept>
void LayKeptTexts(Row& texts, const Kept& kept, int index)
{
    using Field = typename Kept::key_type::second_type;
    // Kept is ordered by (index, field), so the walk starts at this index and stops at the next; a
    // field past the row's end is skipped.
    for (auto it = kept.lower_bound({index, Field{}}); it != kept.end() && it->first.first == index; ++it)
        if (static_cast<std::size_t>(it->first.second) < texts.size())
            texts[it->first.second] = it->second;
}

}  // namespace

PlaceRow PlaceTexts(const Configuration& config, int place)
{
    // at() throws for a place outside the table.
    PlaceRow texts = PlaceFieldTexts(config.places.at(static_cast<std::size_t>(place)));
    LayKeptTexts(texts, config.file.placeTexts, place);
    return texts;
}

OutputRow OutputTexts(const Configuration& config, int output)
{
    OutputRow texts = OutputFieldTexts(config.outputs.at(static_cast<std::size_t>(output)));
    LayKeptTexts(texts, config.file.outputTexts, output);
    return texts;
}

const std::string& Configuration::DescriptionAt(int place) const
{
    static const std::string none;
    if (place < 0 || place >= kDeviceRows)
        return none;
    const Description& d = descriptions[static_cast<std::size_t>(place)];
    // A description counts only while the device it was written for still sits at the place; else
    // the empty static text is returned, valid for the caller.
    return d.device == places[static_cast<std::size_t>(place)].device ? d.text : none;
}

Configuration StoredForm(const Configuration& config)
{
    // A default Configuration, so descriptions and file texts are not carried over.
    Configuration stored;
    for (std::size_t i = 0; i < stored.places.size(); ++i) {
        stored.places[i] = config.places[i];
        stored.places[i].output = static_cast<std::uint8_t>(config.places[i].OutputUsed());
    }
    for (std::size_t i = 0; i < stored.outputs.size(); ++i) {
        Output out = config.outputs[i];
        // Mode keeps three bits and times are clamped to what the receiver would hold.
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
            // place.output counts outputs from 1, 0 for none: output index 2 frees places whose
            // output is 3.
            if (place.output == output + 1) {
                place.active = false;
                place.output = 0;
                // Kept texts of the changed fields are dropped so they show the new values; Id and
                // Supervision stay untouched.
                for (PlaceField field : kAllPlaceFields)
                    if (field != PlaceField::Id && field != PlaceField::Supervision)
                        config.file.placeTexts.erase({p, field});
                // Places are reported from 1: index 4 is listed as 5.
                released[static_cast<std::size_t>(output)].push_back(p + 1);
            }
        }
    }
    return released;
}

Compacted Compact(const Configuration& config)
{
    Compacted out{config, {}};
    // Kept texts are rebuilt under the new positions below.
    out.config.file.placeTexts.clear();
    int next = 0;
    for (int p = 0; p < kDeviceRows; ++p) {
        const auto from = static_cast<std::size_t>(p);
        if (config.places[from].device.Empty())
            continue;
        const auto to = static_cast<std::size_t>(next++);
        out.config.places[to] = config.places[from];
        out.config.descriptions[to] = config.descriptions[from];
        for (auto it = config.file.placeTexts.lower_bound({p, PlaceField::Id});
             it != config.file.placeTexts.end() && it->first.first == p; ++it)
            out.config.file.placeTexts[{static_cast<int>(to), it->first.second}] = it->second;
        // With only places 1 and 3 filled, place 3 moves to 2 and {3, 2} is recorded; place 1
        // records nothing.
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
    // A key shown as zero keeps its ".0", so an ID typed with ".0" reads back the same.
    if (id.key == 0 && id.keyShown)
        return DeviceIdText(id.serial, 0) + ".0";
    return DeviceIdText(id.serial, id.key);
}

std::string PlaceFieldText(const Place& place, PlaceField field)
{
    switch (field) {
    case PlaceField::Id:
        return DeviceIdText(place.device);
    case PlaceField::Active:
        return Flag(place.active);
    case PlaceField::NoOutput:
        return Flag(place.output == 0);
    case PlaceField::Supervision:
        return Flag(place.supervised);
    default:
        // The rest are per-output flags; since place.output counts from 1, output index 0's flag
        // is set when output is 1.
        return Flag(static_cast<int>(place.output) == OutputOfFlag(field) + 1);
    }
}

std::string OutputFieldText(const Output& output, OutputField field)
{
    switch (field) {
    case OutputField::NormallyOpen:
        return Flag(output.normallyOpen);
    case OutputField::RelayMode:
        return RelayModeText(output.mode);
    case OutputField::MomentaryTime:
        return MomentaryText(output.momentarySeconds);
    case OutputField::SupervisionTime:
        return SupervisionTimeText(output.supervisionMinutes);
    }
    return {};
}

std::string OutputChoiceText(unsigned output)
{
    // Choices count from 1; 0 and anything past kOutputs read "None".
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

constexpr const char* kOutputFieldNames[kOutputFields] = {"Normally Open", "Relay Mode", "Momentary Time",
                                                          "Supervision Time"};

}  // namespace

std::string RelayModeText(unsigned mode)
{
    // Masking to three bits keeps any mode inside the eight names.
    return std::string(kRelayModeNames[mode & 7u]);
}

const char* OutputFieldName(OutputField field)
{
    const auto i = static_cast<std::size_t>(field);
    return i < std::size(kOutputFieldNames) ? kOutputFieldNames[i] : "";
}

}  // namespace zuvo
