#include "core/Configurator.h"
#include "config/Tables.h"
#include "protocol/Compaction.h"
#include "protocol/Messages.h"
#include "protocol/TableCodec.h"

namespace zuvo {


CommandResult Configurator::OnSetConfiguration()
{
    ResultScope scope(*this);
    if (RefusedWhileSending() || RefuseAfterIncompleteReadOut())
        return scope.Result();
    if (host_.ShowMessage("Now whole configuration will send to ZUVO.\n\nContinue?", "Confirmation",
                          Buttons::YesNo, Icon::Question) == Answer::Yes)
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
    scope.Result().moved = CompactDeviceTable(devices_);
    host_.Refresh(refresh::DeviceTable);

    bool allSent = true;
    for (int list = 0; list < kPlaces / kPlacesPerList; ++list) {
        RFMSG msg{};
        msg.id = msgid::SendDeviceList;
        msg.dataLen = kDeviceListDataLen;
        msg.data[0] = static_cast<std::uint8_t>(list);
        for (int k = 0; k < kPlacesPerList; ++k)
            WriteDeviceEntryValue(DeviceEntryFromRow(devices_, list * kPlacesPerList + k),
                                  &msg.data[1 + 4 * k]);
        // The first frame that cannot go stops the send: the module has
        // said why, once, and the rest would only fail the same way.
        allSent = SendFrame(msg);
        if (!allSent)
            break;
        PumpPause();
    }

    RFMSG outputs{};
    outputs.id = msgid::SendOutputConfig;
    outputs.dataLen = kOutputListDataLen;
    for (int output = 0; output < kOutputs; ++output) {
        if (!OutputEntryFromColumn(relays_, output, &outputs.data[3 * output])) {
            AddLogLine(std::string("Relay mode \"") +
                       relays_.GetCellText(relayrow::RelayMode, relaycol::Output(output)) +
                       "\" of output " + OutputName(output) + " is unknown, sent as \"" +
                       std::string(kRelayModeNames[0]) + "\"");
        }
    }
    allSent = allSent && SendFrame(outputs);

    // Only a configuration the receiver got in full counts as sent; otherwise a
    // later disconnect must still ask before the changes are dropped.
    if (allSent)
        changed_ = false;
    else
        Note(Outcome::Failed, "The configuration was not sent completely.");

    CloseWaitDialog();
    sending_ = false;
    host_.Refresh(refresh::Controls | refresh::DeviceTable);
    return scope.Result();
}

}  // namespace zuvo
