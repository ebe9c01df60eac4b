// A whole receiver configuration as data: what the grids show, the files keep,
// the frames carry and a comparison looks at, without any cell text.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/IniFile.h"
#include "config/Tables.h"

namespace zuvo {

// A device as a place holds it: the 24-bit serial number and, for a key fob,
// the key (0 = none).
struct DeviceId {
    std::uint32_t serial = 0;
    std::uint8_t key = 0;
    // Key 0 written out (".0"), as a learned key fob and a typed point show
    // it; the same device either way.
    bool keyShown = false;
    bool Empty() const { return serial == 0; }
    bool operator==(const DeviceId& other) const { return serial == other.serial && key == other.key; }
};

struct Place {
    DeviceId device;
    bool active = false;
    // 0 none, 1..5 R1..TRBL; 6 and 7 drive nothing and mark no choice: a
    // receiver may send them, a new configuration's places hold kNoChoice.
    std::uint8_t output = 0;
    bool supervised = false;

    // The output the place drives, 0 for none: the one reading of the field.
    unsigned OutputUsed() const { return output <= kOutputs ? output : 0u; }
    bool operator==(const Place&) const = default;
};

constexpr std::uint8_t kNoChoice = 6;

struct Output {
    bool normallyOpen = false;
    std::uint8_t mode = 0;           // code 0..7 (kRelayModeNames)
    int momentarySeconds = 250;      // 1..250 on a receiver; a file may hold others
    int supervisionMinutes = 250;
    bool operator==(const Output&) const = default;
};

struct ReceiverVersion {
    std::uint8_t softwareMajor = 0, softwareMinor = 0, hardwareMajor = 0, hardwareMinor = 0;
    bool operator==(const ReceiverVersion&) const = default;
};

// A place's description and the device it was written for: it belongs to
// that device, not to the place number.
struct Description {
    std::string text;
    DeviceId device;
    bool operator==(const Description&) const = default;
};

constexpr int kTimeMin = 1;
constexpr int kTimeMax = 250;
// The one clamp of a relay time to what the receiver stores.
int ClampTime(int value);

// What a file held that a receiver cannot store, kept so that a file opened
// and saved without edits gives back what it held. A receiver's read-out
// has none of it.
struct FileContent {
    // A field's text where formatting the field's value would not give it
    // back: an unknown relay mode, a time outside 1..250, "0" in "None" of an
    // empty place, any other spelling. Shown and saved as it stood until the
    // field is edited: an edit erases the entry. Keyed by place (0..179) and
    // field, and by output (0..4) and field.
    using PlaceTexts = std::map<std::pair<int, PlaceField>, std::string>;
    using OutputTexts = std::map<std::pair<int, OutputField>, std::string>;
    PlaceTexts placeTexts;
    OutputTexts outputTexts;
    // The file as it was read: its other sections and keys, comments,
    // encoding. A save into a file that holds no configuration yet starts
    // from these lines. Shared by copies of the value, never changed.
    std::shared_ptr<const IniFile> lines;

    bool Empty() const { return placeTexts.empty() && outputTexts.empty() && !lines; }
    // The lines compare by their text.
    bool operator==(const FileContent& other) const;
};

struct Configuration {
    std::array<Place, kDeviceRows> places{};
    std::array<Output, kOutputs> outputs{};
    std::optional<ReceiverVersion> version;
    std::array<Description, kDeviceRows> descriptions{};
    FileContent file;

    // The description shown at a place: only the one written for the device
    // the place holds now.
    const std::string& DescriptionAt(int place) const;
    // Everything, the file's content included: equal values show and save
    // the same. What a receiver holds is compared with CompareConfigurations
    // (or StoredForm on both sides), which leaves the file's content out.
    bool operator==(const Configuration&) const = default;
};

// The texts of a place's and of an output's fields, formatted from the value
// alone (an output's times clamped as a receiver stores them).
PlaceRow PlaceFieldTexts(const Place& place);
OutputRow OutputFieldTexts(const Output& output);
// The texts the tables show and a file keeps: the formatted ones, with the
// file's own text where it kept one.
PlaceRow PlaceTexts(const Configuration& config, int place);
OutputRow OutputTexts(const Configuration& config, int output);

// What a receiver keeps of a configuration: every place and output exactly as
// the frames carry them (times clamped, outputs 6 and 7 as none); no
// descriptions, no version, nothing of a file.
Configuration StoredForm(const Configuration& config);

// The rule a read-out applies to what it receives: a place assigned to an
// output in an indication mode is released (inactive, no output). Returns the
// released place numbers (1..180) for each output. A released place's
// flags and outputs lose the texts a file kept for them.
std::array<std::vector<int>, kOutputs> ReleaseIndicationPlaces(Configuration& config);

// A device moved by the compaction that precedes a send.
struct Move {
    int from = 0;  // place number 1..180
    int to = 0;
    bool operator==(const Move&) const = default;
};

// Devices moved up over empty places, in their order; descriptions and the
// texts a file kept go with their devices. moves lists only the places
// whose number changes.
struct Compacted {
    Configuration config;
    std::vector<Move> moves;
};
Compacted Compact(const Configuration& config);

// Texts of a value's fields, as the tables, files and reports show them.
std::string DeviceIdText(const DeviceId& id);
// The text of one field of a place.
std::string PlaceFieldText(const Place& place, PlaceField field);
// The text of one field of an output, its times as they stand.
std::string OutputFieldText(const Output& output, OutputField field);
std::string OutputChoiceText(unsigned output);  // "None", "R1".."TRBL"
std::string MomentaryText(int seconds);         // "%d sec"
std::string SupervisionTimeText(int minutes);   // "%d min"
std::string VersionText(const ReceiverVersion& version);  // "ZUVO ver. S.s / H.h"
std::string YesNoText(bool on);                           // "Yes", "No"
std::string RelayModeText(unsigned mode);                 // the mode's name, by its low three bits
// An output field's name ("Normally Open", "Relay Mode", "Momentary Time",
// "Supervision Time").
const char* OutputFieldName(OutputField field);

}  // namespace zuvo
