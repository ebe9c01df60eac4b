// A whole receiver configuration as data: what the grids show, the files keep,
// the frames carry and a comparison looks at, without any cell text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

struct Configuration {
    std::array<Place, kDeviceRows> places{};
    std::array<Output, kOutputs> outputs{};
    std::optional<ReceiverVersion> version;
    std::array<Description, kDeviceRows> descriptions{};

    // The description shown at a place: only the one written for the device
    // the place holds now.
    const std::string& DescriptionAt(int place) const;
    bool operator==(const Configuration&) const = default;
};

// What a receiver keeps of a configuration: every place and output exactly as
// the frames carry them (times clamped, outputs 6 and 7 as none); no
// descriptions, no version.
Configuration StoredForm(const Configuration& config);

// The rule a read-out applies to what it receives: a place assigned to an
// output in an indication mode is released (inactive, no output). Returns the
// released place numbers (1..180) for each output.
std::array<std::vector<int>, kOutputs> ReleaseIndicationPlaces(Configuration& config);

// A device moved by the compaction that precedes a send.
struct Move {
    int from = 0;  // place number 1..180
    int to = 0;
    bool operator==(const Move&) const = default;
};

// Devices moved up over empty places, in their order; descriptions go with
// their devices. moves lists only the places whose number changes.
struct Compacted {
    Configuration config;
    std::vector<Move> moves;
};
Compacted Compact(const Configuration& config);

struct Difference {
    std::string where;  // place "001".."180" or output "R1".."TRBL"
    std::string field;  // "ID", "Active", "Output", "Supervision", "Description" or a relay row's name
    std::string a, b;   // the field's value on each side; a flag as "1" or "0"
    // A yes/no field's two values, for a front end that words them its own way.
    struct Flags {
        bool a = false, b = false;
        bool operator==(const Flags&) const = default;
    };
    std::optional<Flags> flags;
};

enum class CompareDescriptions { No, Yes };
// Places first (in place order), then outputs.
std::vector<Difference> Differences(const Configuration& a, const Configuration& b,
                                    CompareDescriptions descriptions = CompareDescriptions::No);

// Texts of a value's fields, as the tables, files and reports show them.
std::string DeviceIdText(const DeviceId& id);
// The text of a place in device-table column 1..9 ("ID".."Supervision").
std::string PlaceCellText(const Place& place, int column);
// The text of an output in relay-table row 0..3.
std::string OutputCellText(const Output& output, int row);
std::string OutputChoiceText(unsigned output);  // "None", "R1".."TRBL"
std::string MomentaryText(int seconds);         // "%d sec"
std::string SupervisionTimeText(int minutes);   // "%d min"
std::string VersionText(const ReceiverVersion& version);  // "ZUVO ver. S.s / H.h"
std::string YesNoText(bool on);                           // "Yes", "No"
std::string RelayModeText(unsigned mode);                 // the mode's name, by its low three bits
// A relay setting's name ("Normally Open", "Relay Mode", "Momentary Time",
// "Supervision Time") by relayrow.
const char* RelaySettingName(int row);

}  // namespace zuvo
