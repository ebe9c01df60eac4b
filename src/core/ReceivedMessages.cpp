#include <cstring>

#include "core/Configurator.h"
#include "core/Warnings.h"
#include "config/Tables.h"
#include "protocol/Messages.h"
#include "protocol/TableCodec.h"

namespace zuvo {

std::string ReleasedPlacesWarning(int output, std::string_view mode, const std::string& places, bool edited)
{
    const bool several = edited || places.find(',') != std::string::npos;
    const std::string name = output == kOutputs - 1 ? "TRBL" : "#" + std::to_string(output + 1);
    return "Output (Relay) " + name + (edited ? " now" : "") + " defined for <" + std::string(mode) +
           "> indication\nand assigned device" + (several ? "(s) # " : " # ") + places +
           (several ? " are" : " is") + " deactivated now!";
}

void Configurator::OnRfMessage()
{
    // Handled without the queue's lock: the handler may pump events and come back here.
    RFMSG record;
    while (link_.TakeRecord(record))
        HandleMessage(record);
}

bool Configurator::IsWholeReply(const RFMSG& msg) const
{
    switch (msg.id) {
    case msgid::Version:
        return msg.dataLen >= kVersionDataLen;
    case msgid::DeviceList:
        return msg.dataLen >= kDeviceListDataLen && (awaitedList_ < 0 || msg.data[0] == awaitedList_);
    case msgid::OutputConfig:
        return msg.dataLen >= kOutputListDataLen;
    default:
        return true;
    }
}

void Configurator::HandleMessage(const RFMSG& msg)
{
    // A reply cut short, or another list than the one asked for, would read
    // as empty places: it changes nothing and leaves the wait to retry.
    if (!IsWholeReply(msg))
        return;
    BusyCursor busy(host_);
    // Bytes past the received data may be left over from an earlier frame;
    // they count as zero.
    std::uint8_t d[sizeof msg.data] = {};
    std::memcpy(d, msg.data, msg.dataLen);

    switch (msg.id) {
    case msgid::Version: {
        // A report handled after its line was closed must not show a receiver
        // no longer there.
        if (!HasConnection())
            break;
        statusText_ += " - ";
        statusText_ += VersionReportText(msg);
        host_.Refresh(refresh::Status);
        break;
    }
    case msgid::DeviceList: {
        const int list = d[0];
        if (list < kPlaces / kPlacesPerList) {
            for (int k = 0; k < kPlacesPerList; ++k)
                WriteDeviceEntryToRow(ReadDeviceEntryValue(&d[1 + 4 * k]), devices_,
                                      list * kPlacesPerList + k);
            host_.Refresh(refresh::DeviceTable);
        }
        break;
    }
    case msgid::DeviceMessage: {
        if (learningPlace_ == -1)
            break;
        const std::uint32_t serial = (std::uint32_t{d[1]} << 16) | (std::uint32_t{d[2]} << 8) | d[3];
        // A key fob's ID always shows its key, key 0 included.
        const std::string id = IsKeyFobType(DeviceType(serial))
                                   ? DeviceIdText(serial, 0) + "." + std::to_string(KeyNumberFromStatus(d[0]))
                                   : DeviceIdText(serial, 0);
        devices_.SetCellText(learningPlace_, devcol::Id, id);
        devices_.SetCellText(learningPlace_, devcol::Active, "1");
        learningPlace_ = -1;
        host_.Refresh(refresh::DeviceTable);
        break;
    }
    case msgid::OutputConfig: {
        for (int output = 0; output < kOutputs; ++output) {
            const std::uint8_t* entry = &d[3 * output];
            WriteOutputEntryToColumn(entry, relays_, output);
            host_.Refresh(refresh::RelayTable);
            const unsigned mode = DecodeOutputEntry(entry).modeCode;
            if (!IsIndicationMode(mode)) {
                devices_.SetColumnEditable(devcol::Output(output), true);
                host_.Refresh(refresh::DeviceTable);
                continue;
            }
            const std::string released = ReleaseOutputPlaces(output);
            host_.Refresh(refresh::DeviceTable);
            if (!released.empty()) {
                host_.Beep(Icon::Error);
                Tell(ReleasedPlacesWarning(output, kRelayModeNames[mode & 7u], released, false), "Warning!",
                     Icon::Error, Outcome::Warning);
            }
        }
        break;
    }
    default:
        break;
    }

    if (msg.id == awaitedId_)
        awaitedId_ = 0;
}

}  // namespace zuvo
