#include <variant>

#include "config/EditRules.h"
#include "core/Configurator.h"

namespace zuvo {

void Configurator::ShowWarnings(const std::vector<RuleWarning>& warnings)
{
    // A "Warning!" box carries the warning icon; the beep keeps the rule's kind.
    for (const RuleWarning& warning : warnings) {
        host_.Beep(warning.kind == RuleWarning::Kind::Error ? Icon::Error : Icon::Warning);
        Tell(warning.text, warning.caption, Icon::Warning, Outcome::Warning);
    }
}

CellAnswer Configurator::OnEdit(const Edit& edit)
{
    // Edits while the configuration is being written would be sent half or lost.
    if (RefusedWhileSending())
        return CellAnswer::Refuse;
    // A blank table has no place to edit.
    if (blank_) {
        Note(Outcome::Refused, "No configuration is shown.");
        return CellAnswer::Refuse;
    }
    MarkChanged();
    EditOutcome outcome = ApplyEdit(config_, edit);
    // The corrections go with the warnings: the boxes show the result.
    config_ = std::move(outcome.config);
    const bool devices = std::holds_alternative<edit::SetDeviceId>(edit) ||
                         std::holds_alternative<edit::ToggleActive>(edit) ||
                         std::holds_alternative<edit::PickOutput>(edit) ||
                         std::holds_alternative<edit::ToggleSupervised>(edit);
    host_.Refresh(devices ? refresh::DeviceTable : refresh::DeviceTable | refresh::RelayTable);
    ShowWarnings(outcome.warnings);
    if (const auto* id = std::get_if<edit::SetDeviceId>(&edit); id && !outcome.refused)
        OnPlaceSelected(id->place);
    return outcome.refused ? CellAnswer::Refuse : CellAnswer::Apply;
}

bool Configurator::SetValue(const Configuration& value, bool changed, bool unsaved)
{
    if (RefusedWhileSending())
        return false;
    if (blank_) {
        Note(Outcome::Refused, "No configuration is shown.");
        return false;
    }
    const std::optional<ReceiverVersion> version = config_.version;
    config_ = value;
    config_.version = version;
    if (changed)
        MarkChanged();
    changed_ = changed;
    SetUnsaved(unsaved);
    host_.Refresh(refresh::DeviceTable | refresh::RelayTable);
    OnPlaceSelected(selectedPlace_);
    return true;
}

}  // namespace zuvo
