#include <cstring>

#include "core/Configurator.h"
#include "config/EditRules.h"
#include "config/Tables.h"
#include "protocol/Messages.h"
#include "protocol/ConfigCodec.h"

namespace zuvo {

void Configurator::OnRfMessage()
{
    // Handled without the queue's lock: the handler may pump events and come back here.
    RFMSG record;
    while (link_.TakeRecord(record))
        HandleMessage(record);
}

bool Configurator::IsAwaitedReply(const RFMSG& msg) const
{
    if (msg.id != pending_.id)
        return false;
    switch (msg.id) {
    case msgid::Version:
        return msg.dataLen >= kVersionDataLen;
    case msgid::DeviceList:
        return msg.dataLen >= kDeviceListDataLen && msg.data[0] == pending_.list;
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
        if (pending_.ack == PendingReply::Ack::Waiting)
            pending_.ack = msg.id == kIdAck ? PendingReply::Ack::Taken : PendingReply::Ack::Refused;
        return;
    case msgid::DeviceMessage: {
        if (line_ != LineState::Learning)
            return;
        const int row = pending_.learningPlace;
        BusyCursor busy(host_);
        const std::uint32_t serial = (std::uint32_t{MessageByte(msg, 1)} << 16) |
                                     (std::uint32_t{MessageByte(msg, 2)} << 8) | MessageByte(msg, 3);
        // A key fob's ID always shows its key, key 0 included.
        const bool keyFob = IsKeyFobType(DeviceType(serial));
        Place& place = config_.places[static_cast<std::size_t>(row)];
        place.device = {serial, static_cast<std::uint8_t>(keyFob ? KeyNumberFromStatus(MessageByte(msg, 0)) & 7u : 0u),
                        keyFob};
        place.active = true;
        AdoptDescription(row);
        pending_.learned = true;
        line_ = LineState::Connected;
        host_.Refresh(refresh::DeviceTable);
        if (pending_.id == msgid::DeviceMessage)
            pending_.id = 0;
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
    pending_.id = 0;
}

void Configurator::ApplyReply(const RFMSG& msg)
{
    if (Configuration* into = pending_.into) {
        // A read-back takes the receiver's data as it is: the rules of a
        // read-out are applied to both sides when they are compared.
        if (msg.id == msgid::Version)
            into->version = ReadVersionMessage(msg);
        else if (msg.id == msgid::DeviceList)
            ReadDeviceListMessage(msg, *into);
        else
            ReadOutputListMessage(msg, *into);
        return;
    }
    BusyCursor busy(host_);
    switch (msg.id) {
    case msgid::Version: {
        // A report handled after its line was closed must not show a receiver
        // no longer there.
        if (!HasConnection())
            break;
        config_.version = ReadVersionMessage(msg);
        statusText_ += " - ";
        statusText_ += VersionText(*config_.version);
        host_.Refresh(refresh::Status);
        break;
    }
    case msgid::DeviceList:
        if (ReadDeviceListMessage(msg, config_)) {
            blank_ = false;
            host_.Refresh(refresh::DeviceTable);
        }
        break;
    case msgid::OutputConfig: {
        if (!ReadOutputListMessage(msg, config_))
            break;
        host_.Refresh(refresh::RelayTable | refresh::DeviceTable);
        // Places on an output in an indication mode are released, output by output.
        const auto released = ReleaseIndicationPlaces(config_);
        host_.Refresh(refresh::DeviceTable);
        for (int output = 0; output < kOutputs; ++output) {
            const std::vector<int>& places = released[static_cast<std::size_t>(output)];
            if (places.empty())
                continue;
            std::string list;
            for (int place : places)
                list += (list.empty() ? "" : ",") + std::to_string(place);
            host_.Beep(Icon::Error);
            Tell(ReleasedPlacesWarning(output, kRelayModeNames[config_.outputs[static_cast<std::size_t>(output)].mode & 7u],
                                       list, false),
                 "Warning!", Icon::Warning, Outcome::Warning);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace zuvo
