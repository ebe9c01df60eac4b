// The editing rules: a configuration and one edit the user makes in a table
// give the configuration after it, the warnings to show and whether the
// edit was refused. Typed texts are read here too: corrected, never refused.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/Configuration.h"

namespace zuvo {

// What a grid notification's handler answers about a change.
enum class CellAnswer { Apply = 0, Refuse = 1 };

// The leading decimal number of a time cell as scanf reads it, 0 when there
// is none; saturates at the int range.
int LeadingNumber(const std::string& text);

// An ID typed into the device table as the table shows it: "%06X" or
// "%06X.%d"; unreadable or negative input gives "000000", serial numbers
// above FFFFFF give FFFFFF.
std::string NormaliseDeviceId(const std::string& typed);

// An output put into an indication mode released the places listed
// ("5,7"). Read from the receiver, the text counts the places; changed in
// the table, it says "now" and always speaks of several.
std::string ReleasedPlacesWarning(int output, std::string_view mode, const std::string& places, bool edited);

// The edits, each as the user makes it in a table. place is 0..179, output
// 0..4 (R1..TRBL).
namespace edit {
struct SetDeviceId {
    int place = 0;
    std::string typed;  // as typed; the rule reads it
};
struct ToggleActive {
    int place = 0;
};
struct PickOutput {
    int place = 0;
    unsigned output = 0;  // 0 None, 1..5 R1..TRBL
};
struct ToggleSupervised {
    int place = 0;
};
struct ToggleNormallyOpen {
    int output = 0;
};
struct SetMode {
    int output = 0;
    int code = 0;  // 0..7
};
struct SetMomentaryTime {
    int output = 0;
    int seconds = 0;  // as typed; clamped by the rule
};
struct SetSupervisionTime {
    int output = 0;
    int minutes = 0;
};
}  // namespace edit

using Edit = std::variant<edit::SetDeviceId, edit::ToggleActive, edit::PickOutput, edit::ToggleSupervised,
                          edit::ToggleNormallyOpen, edit::SetMode, edit::SetMomentaryTime, edit::SetSupervisionTime>;

// A rule's box: "Warning!", after a beep of the rule's kind.
struct RuleWarning {
    enum class Kind { Warning, Error };
    std::string text;
    std::string caption;
    Kind kind = Kind::Warning;
    bool operator==(const RuleWarning&) const = default;
};

struct EditOutcome {
    Configuration config;
    std::vector<RuleWarning> warnings;  // in the order they are shown
    bool refused = false;
};

EditOutcome ApplyEdit(const Configuration& config, const Edit& edit);

// An output in an indication mode takes no devices: its column of the
// device table is locked.
bool IsOutputLocked(const Configuration& config, int output);

}  // namespace zuvo
