#include <optional>

#include "core/Configurator.h"
#include "core/Warnings.h"
#include "config/Tables.h"
#include "text/Clock.h"
#include "protocol/ConfigCodec.h"
#include "protocol/Messages.h"

namespace zuvo {

namespace {

// A list of a send as a message names it; list is SendProgress's number.
std::string ListName(int list)
{
    return list == SendProgress::kOutputList ? std::string("the output configuration list")
                                             : "list #" + std::to_string(list + 1) + " of devices";
}

}  // namespace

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

std::string Configurator::PartlySentText() const
{
    // Lists taken before the send stopped are stored: the receiver now holds
    // a mix of the new configuration and its old one.
    if (sendProgress_ == nullptr)
        return {};
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < sendProgress_->lists.size(); ++i)
        if (sendProgress_->lists[i] == SendProgress::List::Acknowledged)
            taken.push_back(ListName(static_cast<int>(i)));
    if (taken.empty())
        return {};
    std::string lists;
    for (std::size_t i = 0; i < taken.size(); ++i)
        lists += (i == 0 ? "" : i + 1 == taken.size() ? " and " : ", ") + taken[i];
    return "\n\nThe receiver acknowledged " + lists +
           " before that: it may now hold part of the new configuration. Send the whole configuration again.";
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
    const Deadline deadline(options_.schedule.ackTimeoutMs);
    while (pending_.ack == Ack::Waiting && HasConnection() && !deadline.Passed() && Pump()) {
    }
    // Stopped by the host, or held up past the deadline (a busy machine, a
    // disk): an answer already here still counts.
    if (pending_.ack == Ack::Waiting)
        OnRfMessage();
    const Ack ack = pending_.ack;
    pending_.ack = Ack::None;
    if (ack == Ack::Taken)
        return SendProgress::List::Acknowledged;
    // Stopped by the host while it waited: the answer did not come, and the
    // command's result says why.
    if (ack == Ack::Waiting && Interrupted())
        return SendProgress::List::Unanswered;
    const std::string what =
        ListName(list.id == msgid::SendDeviceList ? list.data[0] : SendProgress::kOutputList);
    if (ack == Ack::Refused) {
        Tell("The receiver refused " + what + "." + PartlySentText(), "Error!", Icon::Error, Outcome::Failed);
        return SendProgress::List::Refused;
    }
    if (HasConnection())
        Tell("The receiver did not acknowledge " + what + "." + PartlySentText(), "Error!", Icon::Error,
             Outcome::Failed);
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
        if (key.second == OutputField::RelayMode && RelayModeCode(text) < 0)
            AddLogLine("Relay mode \"" + text + "\" of output " + OutputName(key.first) + " is unknown, sent as \"" +
                       std::string(kRelayModeNames[0]) + "\"");
    // What goes out is a copy: nothing that arrives during the pauses can
    // change it, and the read-back is compared with it.
    const Configuration sent = config_;
    SendProgress& progress = scope.Result().progress;
    // What went out so far, for a failure told before the send ends.
    struct ProgressShown {
        Configurator& core;
        ~ProgressShown() { core.sendProgress_ = nullptr; }
    } const shown{*this};
    sendProgress_ = &progress;
    static_assert(kPlaces / kPlacesPerList == SendProgress::kDeviceLists);
    // A stop from the host ends the send after the list under way.
    bool allSent = true;
    for (int list = 0; list < SendProgress::kDeviceLists && allSent && !Interrupted(); ++list) {
        progress.lists[static_cast<std::size_t>(list)] =
            SendListAcknowledged(DeviceListMessage(sent, list), options_.schedule.pumpPauseMs);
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
