/*
 * Applies one user edit to a copy of a configuration, under the receiver's rules. ApplyEdit checks
 * the index first. Rules then handles the edit's kind on the copy, adds warnings and may refuse
 * the edit. Only an accepted edit then drops the file texts it made stale. NormaliseDeviceId and
 * the device-ID rule both read typed text through ReadTypedId, so they read it alike.
 */
#include "config/EditRules.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "config/Tables.h"

namespace zuvo {

namespace {

// These are the characters isspace accepts in the C locale, whatever the current locale is.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A number as the C scanf conversions read it (leading blanks, a sign, for
// base 16 an optional "0x"); values beyond 32 bits saturate. Advances pos.
bool ScanNumber(const std::string& s, std::size_t& pos, int base, std::int64_t& value)
{
    std::size_t i = pos;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // The "0x" prefix is skipped only when a hex digit follows it, so "0x" alone reads as 0 and
    // stops at the x.
    if (base == 16 && i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        HexDigit(s[i + 2]) >= 0)
        i += 2;
    std::int64_t v = 0;
    const std::size_t first = i;
    for (; i < s.size(); ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0 || d >= base)
            break;
        // The cap at 2^33 keeps the product from overflowing 64 bits. It still stays above every
        // 32-bit value, so callers can see that a number is too large.
        v = std::min<std::int64_t>(v * base + d, std::int64_t{1} << 33);
    }
    // When no digit is read, pos and value are left as they were.
    if (i == first)
        return false;
    value = negative ? -v : v;
    pos = i;
    return true;
}

}  // namespace

int LeadingNumber(const std::string& s)
{
    std::size_t pos = 0;
    std::int64_t v = 0;
    if (!ScanNumber(s, pos, 10, v))
        return 0;
    // Unreadable text gives 0. "  42 sec" gives 42. "-99999999999" saturates at -2^33 and is then
    // clamped to INT_MIN.
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}



namespace {

// An ID as typed: the serial number (negative or unreadable as none) and,
// after a point behind it, the key number as typed.
struct TypedId {
    bool read = false;
    std::uint32_t serial = 0;
    bool withKey = false;
    std::int64_t key = 0;
};

TypedId ReadTypedId(const std::string& text)
{
    TypedId id;
    const std::size_t point = text.find('.');
    const bool pointAfterStart = !text.empty() && point != std::string::npos && point > 0;
    std::size_t pos = 0;
    std::int64_t serial = 0;
    // Read as 32 bits: a sign or bit 31 makes the number negative.
    if (!ScanNumber(text, pos, 16, serial) || serial < 0 || serial > INT32_MAX)
        return id;
    id.read = true;
    // Serials above 24 bits become the largest one: "1000000" gives 0xFFFFFF, while "80000000" was
    // not read at all.
    id.serial = static_cast<std::uint32_t>(std::min<std::int64_t>(serial, 0xFFFFFF));
    // A key is read only when the point directly follows the serial's digits. "12x.3" and "12 .3"
    // keep no key.
    if (!pointAfterStart || pos >= text.size() || text[pos] != '.')
        return id;
    ++pos;
    id.withKey = true;
    // A point with no digits after it still counts as a typed key, with key 0, as in "ABC.".
    ScanNumber(text, pos, 10, id.key);
    id.key = std::clamp<std::int64_t>(id.key, INT_MIN, INT_MAX);
    return id;
}

}  // namespace

// Typed IDs are corrected, never refused: unreadable or negative become the
// empty place, too large serial numbers the largest one.
std::string NormaliseDeviceId(const std::string& text)
{
    const TypedId id = ReadTypedId(text);
    if (!id.read)
        return kEmptyId;
    // The key as typed, even 0: what the user wrote after the point stays visible.
    return DeviceIdText(id.serial, 0) + (id.withKey ? "." + std::to_string(id.key) : std::string());
}

std::string ReleasedPlacesWarning(int output, std::string_view mode, const std::string& places, bool edited)
{
    // A warning that follows an edit, or a list with a comma, uses the plural. With output 0,
    // places "12" and not edited, the text reads "Output (Relay) #1 defined for <mode>
    // indication\nand assigned device # 12 is deactivated now!".
    const bool several = edited || places.find(',') != std::string::npos;
    const std::string name = output == kOutputs - 1 ? "TRBL" : "#" + std::to_string(output + 1);
    return "Output (Relay) " + name + (edited ? " now" : "") + " defined for <" + std::string(mode) +
           "> indication\nand assigned device" + (several ? "(s) # " : " # ") + places +
           (several ? " are" : " is") + " deactivated now!";
}

bool IsOutputLocked(const Configuration& config, int output)
{
    // An index outside the outputs is never locked. PickOutput refuses to assign places to a
    // locked output.
    return output >= 0 && output < kOutputs && IsIndicationMode(config.outputs[static_cast<std::size_t>(output)].mode);
}

namespace {

constexpr const char* kWarningCaption = "Warning!";
constexpr const char* kLearnFirstText = "Please learn new device before activate it!";
constexpr const char* kKeyNumberText = "The key number of a device ID may be 0 to 7 only!";
constexpr int kMaxKeyNumber = 7;

// A place holds no device while its ID reads "000000".
bool NoDevice(const Place& place)
{
    // This goes by the formatted text, not by DeviceId::Empty.
    return DeviceIdText(place.device) == kEmptyId;
}

std::string OutputWording(int output)
{
    return output == kOutputs - 1 ? "TRBL" : "#" + std::to_string(output + 1);
}

// One handler for each edit kind, each working on out.config, the copy that ApplyEdit made. A
// handler refuses by setting out.refused. Its warnings are returned whether or not it refuses.
struct Rules {
    EditOutcome& out;

    Place& PlaceAt(int place) { return out.config.places[static_cast<std::size_t>(place)]; }
    Output& OutputAt(int output) { return out.config.outputs[static_cast<std::size_t>(output)]; }
    void Warn(std::string text, RuleWarning::Kind kind) { out.warnings.push_back({std::move(text), kWarningCaption, kind}); }

    void operator()(const edit::SetDeviceId& e)
    {
        const TypedId typed = ReadTypedId(e.typed);
        // The receiver keeps three bits of key number: a larger one would be
        // shown here and sent as another key.
        if (typed.withKey && (typed.key < 0 || typed.key > kMaxKeyNumber)) {
            Warn(kKeyNumberText, RuleWarning::Kind::Warning);
            out.refused = true;
            return;
        }
        Place& place = PlaceAt(e.place);
        // When the key is in 0..7, or is 0 because none was typed, the narrowing cast keeps it.
        // Unreadable text clears the place.
        place.device = typed.read ? DeviceId{typed.serial, static_cast<std::uint8_t>(typed.key), typed.withKey}
                                  : DeviceId{};
        // Typing an ID activates the place, and clearing the ID deactivates it.
        place.active = !NoDevice(place);
        // A description written for the empty place now belongs to the device.
        Description& description = out.config.descriptions[static_cast<std::size_t>(e.place)];
        if (description.device.Empty())
            description.device = place.device;
    }

    void operator()(const edit::ToggleActive& e)
    {
        Place& place = PlaceAt(e.place);
        // The place is forced inactive with a warning, but the edit is not refused. The kept
        // Active text is therefore still dropped.
        if (NoDevice(place)) {
            Warn(kLearnFirstText, RuleWarning::Kind::Warning);
            place.active = false;
            return;
        }
        place.active = !place.active;
    }

    void operator()(const edit::PickOutput& e)
    {
        Place& place = PlaceAt(e.place);
        // Here e.output counts from 1, with 0 for none. A number past the last output, or an
        // output in an indication mode, is refused without a warning.
        if (e.output > kOutputs || (e.output > 0 && IsOutputLocked(out.config, static_cast<int>(e.output) - 1))) {
            out.refused = true;
            return;
        }
        // Choosing none never conflicts. Otherwise a device may drive a given output from one
        // place only. For example, if the device is on output 2 at place 3, choosing output 2 at
        // place 10 warns and cites place "003".
        for (int p = 0; p < kDeviceRows && e.output > 0; ++p) {
            const Place& other = out.config.places[static_cast<std::size_t>(p)];
            if (p == e.place || other.device != place.device || other.output != e.output)
                continue;
            const int output = static_cast<int>(e.output) - 1;
            const std::string prefix = "Device " + DeviceIdText(place.device) +
                                       " already assigned to selected output (relay) ";
            Warn(prefix + OutputWording(output) + "\n\t\t(see place # " + PlaceText(p + 1) + ")!",
                 RuleWarning::Kind::Warning);
            // With this refusal, the place in the outcome also loses the output it had.
            place.output = 0;
            out.refused = true;
            return;
        }
        place.output = static_cast<std::uint8_t>(e.output);
    }

    void operator()(const edit::ToggleSupervised& e) { PlaceAt(e.place).supervised = !PlaceAt(e.place).supervised; }

    void operator()(const edit::ToggleNormallyOpen& e)
    {
        OutputAt(e.output).normallyOpen = !OutputAt(e.output).normallyOpen;
    }

    void operator()(const edit::SetMode& e)
    {
        if (e.code < 0 || e.code >= static_cast<int>(kRelayModeNames.size())) {
            out.refused = true;
            return;
        }
        const std::string mode(kRelayModeNames[static_cast<std::size_t>(e.code)]);
        // Code 7 only warns when no place that holds a device is supervised. The mode is set
        // either way.
        if (e.code == 7) {
            bool supervised = false;
            for (const Place& place : out.config.places)
                supervised = supervised || (!NoDevice(place) && place.supervised);
            if (!supervised)
                Warn("Output (Relay) " + OutputWording(e.output) + " defined for <" + mode +
                         "> indication,\nbut not devices defined for sending supervision state!",
                     RuleWarning::Kind::Warning);
        }
        OutputAt(e.output).mode = static_cast<std::uint8_t>(e.code);
        if (!IsIndicationMode(static_cast<unsigned>(e.code)))
            return;
        std::string list;
        // A place stores its output as the index plus 1. Each place on this output is released,
        // and the numbers are listed from 1, such as "4,17".
        for (int p = 0; p < kDeviceRows; ++p) {
            Place& place = PlaceAt(p);
            if (place.output != e.output + 1)
                continue;
            place.active = false;
            place.output = 0;
            list += (list.empty() ? "" : ",") + std::to_string(p + 1);
        }
        if (!list.empty())
            Warn(ReleasedPlacesWarning(e.output, mode, list, true), RuleWarning::Kind::Error);
    }

    // Clamping on entry keeps an edited time within 1..250.
    void operator()(const edit::SetMomentaryTime& e) { OutputAt(e.output).momentarySeconds = ClampTime(e.seconds); }
    void operator()(const edit::SetSupervisionTime& e)
    {
        OutputAt(e.output).supervisionMinutes = ClampTime(e.minutes);
    }
};

bool InRange(const Edit& edit)
{
    return std::visit(
        [](const auto& e) {
            // An edit that has a place checks only the place. PickOutput carries both a place and
            // an output, and its output is checked in its handler.
            if constexpr (requires { e.place; })
                return e.place >= 0 && e.place < kDeviceRows;
            else
                return e.output >= 0 && e.output < kOutputs;
        },
        edit);
}

// Erases the kept text of every field whose formatted text differs between
// the two sets of places or outputs (keyed by index and field).
template <class Items, class Format, class Kept>
void DropChangedTexts(const Items& was, const Items& now, Format format, Kept& texts)
{
    for (std::size_t i = 0; i < was.size(); ++i) {
        if (was[i] == now[i])
            continue;
        const auto wasTexts = format(was[i]);
        const auto nowTexts = format(now[i]);
        using Field = typename Kept::key_type::second_type;
        // The formatted rows are in field order, so a position converts back to its field.
        for (std::size_t field = 0; field < wasTexts.size(); ++field)
            if (wasTexts[field] != nowTexts[field])
                texts.erase({static_cast<int>(i), static_cast<Field>(field)});
    }
}

// A field the user edited, or one an edit changed, no longer shows the
// text a file held for it.
void DropKeptTexts(const Configuration& before, const Edit& edit, Configuration& after)
{
    FileContent& file = after.file;
    if (file.placeTexts.empty() && file.outputTexts.empty())
        return;
    std::visit(
        [&file](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            // The edited field loses its kept text even when its value did not change, as when the
            // same ID is typed again.
            if constexpr (std::is_same_v<E, edit::SetDeviceId>)
                file.placeTexts.erase({e.place, PlaceField::Id});
            else if constexpr (std::is_same_v<E, edit::ToggleActive>)
                file.placeTexts.erase({e.place, PlaceField::Active});
            else if constexpr (std::is_same_v<E, edit::PickOutput>) {
                // Picking an output can move the choice between flags, so the none flag and every
                // output flag lose their kept texts.
                file.placeTexts.erase({e.place, PlaceField::NoOutput});
                for (int output = 0; output < kOutputs; ++output)
                    file.placeTexts.erase({e.place, OutputFlag(output)});
            } else if constexpr (std::is_same_v<E, edit::ToggleSupervised>)
                file.placeTexts.erase({e.place, PlaceField::Supervision});
            else if constexpr (std::is_same_v<E, edit::ToggleNormallyOpen>)
                file.outputTexts.erase({e.output, OutputField::NormallyOpen});
            else if constexpr (std::is_same_v<E, edit::SetMode>)
                file.outputTexts.erase({e.output, OutputField::RelayMode});
            else if constexpr (std::is_same_v<E, edit::SetMomentaryTime>)
                file.outputTexts.erase({e.output, OutputField::MomentaryTime});
            else if constexpr (std::is_same_v<E, edit::SetSupervisionTime>)
                file.outputTexts.erase({e.output, OutputField::SupervisionTime});
        },
        edit);
    // Fields the edit changed as a side effect, such as places released by a mode change, lose
    // their kept texts too.
    DropChangedTexts(before.places, after.places, PlaceFieldTexts, file.placeTexts);
    DropChangedTexts(before.outputs, after.outputs, OutputFieldTexts, file.outputTexts);
}

}  // namespace

EditOutcome ApplyEdit(const Configuration& config, const Edit& edit)
{
    EditOutcome out{config, {}, false};
    if (!InRange(edit)) {
        out.refused = true;
        return out;
    }
    std::visit(Rules{out}, edit);
    // A refused edit keeps every kept text, even where its handler already changed the copy.
    if (!out.refused)
        DropKeptTexts(config, edit, out.config);
    return out;
}

}  // namespace zuvo
