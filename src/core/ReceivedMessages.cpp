#include <cstring>

#include "core/Configurator.h"
#include "core/Warnings.h"
#include "config/Tables.h"
#include "protocol/Messages.h"
#include "protocol/ConfigCodec.h"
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

bool Configurator::IsAwaitedReply(const RFMSG& msg) const
{
    if (msg.id != awaitedId_)
        return false;
    switch (msg.id) {
    case msgid::Version:
        return msg.dataLen >= kVersionDataLen;
    case msgid::DeviceList:
        return msg.dataLen >= kDeviceListDataLen && msg.data[0] == awaitedList_;
    case msgid::OutputConfig:
        return msg.dataLen >= kOutputListDataLen;
    default:
        return false;
    }
}

void Configurator::HandleMessage(const RFMSG& msg)
{
    switch (msg.id) {
    case kIdAck:
    case kIdNak:
        if (ack_ == Ack::Waiting)
            ack_ = msg.id == kIdAck ? Ack::Taken : Ack::Refused;
        return;
    case msgid::DeviceMessage: {
        if (learningPlace_ == -1)
            return;
        BusyCursor busy(host_);
        const std::uint32_t serial = (std::uint32_t{MessageByte(msg, 1)} << 16) |
                                     (std::uint32_t{MessageByte(msg, 2)} << 8) | MessageByte(msg, 3);
        // A key fob's ID always shows its key, key 0 included.
        const std::string id = IsKeyFobType(DeviceType(serial))
                                   ? DeviceIdText(serial, 0) + "." +
                                         std::to_string(KeyNumberFromStatus(MessageByte(msg, 0)))
                                   : DeviceIdText(serial, 0);
        devices_.SetCellText(learningPlace_, devcol::Id, id);
        devices_.SetCellText(learningPlace_, devcol::Active, "1");
        AdoptDescription(learningPlace_);
        learningPlace_ = -1;
        host_.Refresh(refresh::DeviceTable);
        if (awaitedId_ == msgid::DeviceMessage)
            awaitedId_ = 0;
        return;
    }
    default:
        break;
    }
    // A reply counts only while a command waits for that very message and
    // list: a late, repeated or unasked one would overwrite the configuration
    // being edited or sent. It has been logged; it changes nothing.
    if (!IsAwaitedReply(msg))
        return;
    ApplyReply(msg);
    awaitedId_ = 0;
}

void Configurator::ApplyReply(const RFMSG& msg)
{
    if (readInto_) {
        // A read-back takes the receiver's data as it is: the rules of a
        // read-out are applied to both sides when they are compared.
        if (msg.id == msgid::Version)
            readInto_->version = ReadVersionMessage(msg);
        else if (msg.id == msgid::DeviceList)
            ReadDeviceListMessage(msg, *readInto_);
        else
            ReadOutputListMessage(msg, *readInto_);
        return;
    }
    BusyCursor busy(host_);
    switch (msg.id) {
    case msgid::Version: {
        // A report handled after its line was closed must not show a receiver
        // no longer there.
        if (!HasConnection())
            break;
        version_ = ReadVersionMessage(msg);
        statusText_ += " - ";
        statusText_ += VersionText(*version_);
        host_.Refresh(refresh::Status);
        break;
    }
    case msgid::DeviceList: {
        Configuration read;
        if (!ReadDeviceListMessage(msg, read))
            break;
        const int first = msg.data[0] * kPlacesPerList;
        for (int row = first; row < first + kPlacesPerList; ++row)
            ShowPlace(read.places[static_cast<std::size_t>(row)], devices_, row);
        host_.Refresh(refresh::DeviceTable);
        break;
    }
    case msgid::OutputConfig: {
        Configuration read;
        if (!ReadOutputListMessage(msg, read))
            break;
        for (int output = 0; output < kOutputs; ++output) {
            ShowOutput(read.outputs[static_cast<std::size_t>(output)], relays_, output);
            host_.Refresh(refresh::RelayTable);
            const unsigned mode = read.outputs[static_cast<std::size_t>(output)].mode;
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
                     Icon::Warning, Outcome::Warning);
            }
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace zuvo
