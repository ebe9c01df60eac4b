#include <optional>

#include "core/Configurator.h"
#include "core/Warnings.h"
#include "config/Tables.h"
#include "link/Clock.h"
#include "protocol/ConfigCodec.h"
#include "protocol/Messages.h"

namespace zuvo {


std::string MovesText(const std::vector<Move>& moves)
{
    if (moves.empty())
        return {};
    // Empty places are closed up before sending: the devices below them move.
    std::string text = "Devices that move to another place:\n";
    for (const Move& move : moves)
        text += PlaceText(move.from) + " -> " + PlaceText(move.to) + "\n";
    return text;
}

SendProgress::List Configurator::SendListAcknowledged(const RFMSG& list, int pauseMs)
{
    using Ack = PendingReply::Ack;
    pending_.ack = Ack::Waiting;
    // The first frame that cannot go stops the send: the module has said
    // why, once, and the rest would only fail the same way.
    if (!SendFrame(list)) {
        pending_.ack = Ack::None;
        return SendProgress::List::NotSent;
    }
    if (pauseMs > 0)
        PumpPause(pauseMs);
    const Deadline deadline(Schedule().ackTimeoutMs);
    while (pending_.ack == Ack::Waiting && HasConnection() && !deadline.Passed() && Pump()) {
    }
    // Stopped by the host: an answer already here still counts.
    if (pending_.ack == Ack::Waiting && Interrupted())
        OnRfMessage();
    const Ack ack = pending_.ack;
    pending_.ack = Ack::None;
    if (ack == Ack::Taken)
        return SendProgress::List::Acknowledged;
    // Stopped by the host while it waited: the answer did not come, and the
    // command's result says why.
    if (ack == Ack::Waiting && Interrupted())
        return SendProgress::List::Unanswered;
    const std::string what = list.id == msgid::SendDeviceList
                                 ? "list #" + std::to_string(list.data[0] + 1) + " of devices"
                                 : std::string("the output configuration list");
    if (ack == Ack::Refused) {
        Tell("The receiver refused " + what + ".", "Error!", Icon::Error, Outcome::Failed);
        return SendProgress::List::Refused;
    }
    if (HasConnection())
        Tell("The receiver did not acknowledge " + what + ".", "Error!", Icon::Error, Outcome::Failed);
    return SendProgress::List::Unanswered;
}

CommandResult Configurator::OnSetConfiguration()
{
    ResultScope scope(*this);
    if (RefusedWhileSending() || RefuseAfterIncompleteReadOut())
        return scope.Result();
    if (host_.ShowMessage("Now whole configuration will send to ZUVO.\n\nContinue?", "Confirmation",
                          Buttons::YesNo, Icon::Question, MovesText(Compact(config_).moves)) ==
        Answer::Yes)
        return SendConfiguration();
    Note(Outcome::Refused, "Cancelled.");
    return scope.Result();
}

CommandResult Configurator::SendConfiguration()
{
    ResultScope scope(*this);
    // The pauses dispatch events; a second send started from one of them would
    // interleave its frames with ours.
    if (RefusedWhileSending())
        return scope.Result();
    if (RefuseAfterIncompleteReadOut())
        return scope.Result();
    // The compaction moves devices up: a learning still waiting would fill
    // whichever device has moved into its row, so it ends here.
    if (line_ == LineState::Learning && pending_.id == msgid::DeviceMessage)
        pending_.id = 0;
    std::optional<LineStateScope> sending;
    sending.emplace(*this, LineState::Sending);
    host_.Refresh(refresh::Controls);
    OpenWaitDialog("\nPlease wait until sending will complete...");

    Compacted compacted = Compact(config_);
    scope.Result().moved.assign(kDeviceRows, -1);
    for (int place = 0, next = 0; place < kDeviceRows; ++place)
        if (!config_.places[static_cast<std::size_t>(place)].device.Empty())
            scope.Result().moved[static_cast<std::size_t>(place)] = next++;
    scope.Result().moves = compacted.moves;
    config_ = std::move(compacted.config);
    host_.Refresh(refresh::DeviceTable);

    // A file's mode the receiver has no code for goes out as code 0; the
    // log says so, as the tables still show the file's text.
    for (const auto& [key, text] : config_.file.outputTexts)
        if (key.second == relayrow::RelayMode && RelayModeCode(text) < 0)
            AddLogLine("Relay mode \"" + text + "\" of output " + OutputName(key.first) + " is unknown, sent as \"" +
                       std::string(kRelayModeNames[0]) + "\"");
    // What goes out is a copy: nothing that arrives during the pauses can
    // change it, and the read-back is compared with it.
    const Configuration sent = config_;
    SendProgress& progress = scope.Result().progress;
    static_assert(kPlaces / kPlacesPerList == SendProgress::kDeviceLists);
    // A stop from the host ends the send after the list under way.
    bool allSent = true;
    for (int list = 0; list < SendProgress::kDeviceLists && allSent && !Interrupted(); ++list) {
        progress.lists[static_cast<std::size_t>(list)] =
            SendListAcknowledged(DeviceListMessage(sent, list), Schedule().pumpPauseMs);
        allSent = progress.lists[static_cast<std::size_t>(list)] == SendProgress::List::Acknowledged;
    }
    if (allSent && !Interrupted())
        progress.lists[SendProgress::kOutputList] = SendListAcknowledged(OutputListMessage(sent), 0);
    allSent = progress.AllAcknowledged();

    // Only a configuration the receiver took in full counts as sent; otherwise a
    // later disconnect must still ask before the changes are dropped.
    if (allSent) {
        changed_ = false;
        scope.Result().sent = sent;
    } else {
        Note(Outcome::Failed, "The configuration was not sent completely.");
    }
    // Until a read-back says more, a send that went out whole is only sent.
    SetStatusNote(allSent ? kSentNotVerified : "");

    CloseWaitDialog();
    sending.reset();
    host_.Refresh(refresh::Controls | refresh::DeviceTable);
    return scope.Result();
}

}  // namespace zuvo
