/*
 * Commands on the device table's selected place: learning a device from the receiver into it,
 * deleting it, and emptying every place. Learning sets the line state to Learning and waits for a
 * device message. The message handler fills the row named in pending_.learningPlace and sets
 * pending_.learned, which is read once the wait ends. Deleting resets places to those of a new
 * configuration and marks the configuration changed, so a later disconnect asks before dropping
 * it.
 */
#include <cstdio>

#include "core/Configurator.h"
#include "config/ConfigFile.h"
#include "config/Tables.h"
#include "protocol/Messages.h"

namespace zuvo {

// Returns a row from 0 to kDeviceRows - 1, or -1 after telling the user to select one. A blank
// table also gives -1, whatever is selected.
int Configurator::SelectedPlaceOrAsk()
{
    const int place = selectedPlace_;
    if (place < 0 || place >= kDeviceRows || blank_) {
        Tell(kSelectDeviceText, "", Icon::None, Outcome::Refused);
        return -1;
    }
    return place;
}

CommandResult Configurator::OnLearnDevice()
{
    ResultScope scope(*this);
    if (line_ == LineState::Learning) {
        // Pressed again while learning: end the running wait.
        pending_.id = 0;
        return scope.Result();
    }
    if (RefusedWhileSending())
        return scope.Result();
    if (RefuseAfterIncompleteReadOut())
        return scope.Result();
    const int place = SelectedPlaceOrAsk();
    if (place < 0)
        return scope.Result();
    const Place& current = config_.places[static_cast<std::size_t>(place)];
    // A place counts as occupied only if its ID is not the empty text and it is active, so an
    // inactive place is replaced without asking.
    const bool occupied = DeviceIdText(current.device) != kEmptyId && current.active;
    // Any answer but Yes keeps the device.
    if (occupied &&
        host_.ShowMessage("The place already occupied. Do you wish to replace device?", "Confirmation",
                          Buttons::YesNo, Icon::Question) != Answer::Yes) {
        Note(Outcome::Refused, "The device in place " + std::to_string(place + 1) + " was kept.");
        return scope.Result();
    }

    OpenWaitDialog("\nPlease wait until device will finish learning...");
    bool answered = false;
    bool learned = false;
    {
        // The line state is Learning only within this block. It is cleared before the result is
        // judged, so a handler arriving later finds no row to fill.
        LineStateScope learning(*this, LineState::Learning);
        // Tells the device message handler which row to fill.
        pending_.learningPlace = place;
        pending_.learned = false;
        host_.Refresh(refresh::Controls);
        Awaiting awaiting(*this, msgid::DeviceMessage, -1);
        answered = AwaitReply(learnTimeoutMs_);
        // The device message handler ends the learning once it has filled the
        // place; a send meanwhile ends it without.
        learned = pending_.learned;
        // Both are reset after learned has been read, so the next learn starts clear.
        pending_.learningPlace = -1;
        pending_.learned = false;
    }
    if (learned) {
        MarkChanged();  // else a disconnect would drop the learned device unasked
        // The result's place is 1-based: row 0 is reported as 1.
        scope.Result().place = place + 1;
    } else if (!answered && HasConnection() && !Interrupted()) {
        // The wait ran out: say so rather than end without a word.
        Tell("No device was heard within " + std::to_string(learnTimeoutMs_ / 1000) +
                 " seconds; nothing was learned into place " + std::to_string(place + 1) + ".",
             "", Icon::Information, Outcome::Failed);
    } else {
        // The branch above reports a timeout in whole seconds, a learnTimeoutMs_ of 30000 giving
        // 30. This one covers a reply that filled nothing, a lost connection or a stop from the
        // host, and only notes the failure.
        Note(Outcome::Failed, "No device was learned into place " + std::to_string(place + 1) + ".");
    }
    // Every path that reached the wait closes the dialog and refreshes, learned or not.
    CloseWaitDialog();
    host_.Refresh(refresh::Controls | refresh::DeviceTable);
    host_.FocusDeviceTable();
    return scope.Result();
}

void Configurator::OnDeleteDevice()
{
    if (RefusedWhileSending())
        return;
    const int place = SelectedPlaceOrAsk();
    if (place < 0)
        return;
    // snprintf cuts off text that would exceed 160 bytes, terminator included.
    char text[160];
    std::snprintf(text, sizeof text, "Do you really wish to delete device #%s on place %d?",
                  DeviceIdText(config_.places[static_cast<std::size_t>(place)].device).c_str(), place + 1);
    if (host_.ShowMessage(text, "Confirmation", Buttons::YesNo, Icon::Question) == Answer::Yes) {
        // The place gets the first place of a fresh configuration, which empties the row.
        config_.places[static_cast<std::size_t>(place)] = NewConfiguration().places[0];
        MarkChanged();
        host_.Refresh(refresh::DeviceTable);
    }
    host_.FocusDeviceTable();
}

void Configurator::OnDeleteAllDevices()
{
    // A blank table is refused without a word, unlike a single delete.
    if (RefusedWhileSending() || blank_)
        return;
    if (host_.ShowMessage("Do you really wish to delete all devices?", "Confirmation", Buttons::YesNo,
                          Icon::Question) == Answer::Yes) {
        config_.places = NewConfiguration().places;
        MarkChanged();
        host_.Refresh(refresh::DeviceTable);
    }
    host_.FocusDeviceTable();
}

}  // namespace zuvo
