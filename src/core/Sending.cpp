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

std::string Configurator::PartlySentText() const
{
    // Lists taken before the send stopped are stored: the receiver now holds
    // a mix of the new configuration and its old one.
    if (!sending_ || acknowledged_.empty())
        return {};
    std::string lists;
    for (std::size_t i = 0; i < acknowledged_.size(); ++i)
        lists += (i == 0 ? "" : i + 1 == acknowledged_.size() ? " and " : ", ") + acknowledged_[i];
    return "\n\nThe receiver acknowledged " + lists +
           " before that: it may now hold part of the new configuration. Send the whole configuration again.";
}

bool Configurator::SendListAcknowledged(const RFMSG& list, int pauseMs)
{
    ack_ = Ack::Waiting;
    // The first frame that cannot go stops the send: the module has said
    // why, once, and the rest would only fail the same way.
    if (!SendFrame(list)) {
        ack_ = Ack::None;
        return false;
    }
    if (pauseMs > 0)
        PumpPause(pauseMs);
    const Deadline deadline(Schedule().ackTimeoutMs);
    while (ack_ == Ack::Waiting && HasConnection() && !deadline.Passed()) {
        SleepMs(1);
        host_.PumpOne();
    }
    const Ack ack = ack_;
    ack_ = Ack::None;
    const std::string what = list.id == msgid::SendDeviceList
                                 ? "list #" + std::to_string(list.data[0] + 1) + " of devices"
                                 : std::string("the output configuration list");
    if (ack == Ack::Taken) {
        acknowledged_.push_back(what);
        return true;
    }
    if (ack == Ack::Refused)
        Tell("The receiver refused " + what + "." + PartlySentText(), "Error!", Icon::Error, Outcome::Failed);
    else if (HasConnection())
        Tell("The receiver did not acknowledge " + what + "." + PartlySentText(), "Error!", Icon::Error,
             Outcome::Failed);
    return false;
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
    sending_ = true;
    acknowledged_.clear();
    host_.Refresh(refresh::Controls);
    OpenWaitDialog("\nPlease wait until sending will complete...");

    // The compaction moves devices up: a learning still waiting would fill
    // whichever device has moved into its row, so it ends here.
    if (learningPlace_ != -1) {
        learningPlace_ = -1;
        learningCut_ = true;
        if (awaitedId_ == msgid::DeviceMessage)
            awaitedId_ = 0;
    }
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
    bool allSent = true;
    for (int list = 0; list < kPlaces / kPlacesPerList && allSent; ++list)
        allSent = SendListAcknowledged(DeviceListMessage(sent, list), Schedule().pumpPauseMs);
    allSent = allSent && SendListAcknowledged(OutputListMessage(sent), 0);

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
    sending_ = false;
    acknowledged_.clear();
    host_.Refresh(refresh::Controls | refresh::DeviceTable);
    return scope.Result();
}

}  // namespace zuvo
