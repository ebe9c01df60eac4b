#include "protocol/ConfigCodec.h"

#include "config/Tables.h"
#include "protocol/Messages.h"

namespace zuvo {

namespace {

std::uint32_t PlaceEntry(const Place& place)
{
    DeviceEntry entry;
    entry.serial = place.device.serial & 0x00FFFFFFu;
    entry.keyNumber = place.device.key & 0x7u;
    entry.output = place.OutputUsed();
    entry.active = place.active;
    entry.supervision = place.supervised;
    return EncodeDeviceEntry(entry);
}

Place PlaceFromEntry(std::uint32_t value)
{
    const DeviceEntry entry = DecodeDeviceEntry(value);
    Place place;
    place.device = {entry.serial, static_cast<std::uint8_t>(entry.keyNumber)};
    place.active = entry.active;
    place.output = static_cast<std::uint8_t>(entry.output);
    place.supervised = entry.supervision;
    return place;
}

void EncodeOutput(const Output& output, std::uint8_t* threeBytes)
{
    OutputEntry entry;
    entry.normallyOpen = output.normallyOpen;
    entry.modeCode = output.mode & 7u;
    entry.momentaryTime = static_cast<unsigned>(ClampTime(output.momentarySeconds));
    entry.supervisionTime = static_cast<unsigned>(ClampTime(output.supervisionMinutes));
    EncodeOutputEntry(entry, threeBytes);
}

Output OutputFromEntry(const std::uint8_t* threeBytes)
{
    const OutputEntry entry = DecodeOutputEntry(threeBytes);
    Output output;
    output.normallyOpen = entry.normallyOpen;
    output.mode = static_cast<std::uint8_t>(entry.modeCode & 7u);
    output.momentarySeconds = ClampTime(static_cast<int>(entry.momentaryTime));
    output.supervisionMinutes = ClampTime(static_cast<int>(entry.supervisionTime));
    return output;
}

}  // namespace

RFMSG DeviceListMessage(const Configuration& config, int list)
{
    RFMSG msg{};
    msg.id = msgid::SendDeviceList;
    msg.dataLen = kDeviceListDataLen;
    msg.data[0] = static_cast<std::uint8_t>(list);
    for (int k = 0; k < kPlacesPerList; ++k)
        WriteDeviceEntryValue(PlaceEntry(config.places[static_cast<std::size_t>(list * kPlacesPerList + k)]),
                              &msg.data[1 + 4 * k]);
    return msg;
}

RFMSG OutputListMessage(const Configuration& config)
{
    RFMSG msg{};
    msg.id = msgid::SendOutputConfig;
    msg.dataLen = kOutputListDataLen;
    for (int output = 0; output < kOutputs; ++output)
        EncodeOutput(config.outputs[static_cast<std::size_t>(output)], &msg.data[3 * output]);
    return msg;
}

bool ReadDeviceListMessage(const RFMSG& msg, Configuration& config)
{
    if (msg.dataLen < kDeviceListDataLen || msg.data[0] >= kPlaces / kPlacesPerList)
        return false;
    const int list = msg.data[0];
    for (int k = 0; k < kPlacesPerList; ++k)
        config.places[static_cast<std::size_t>(list * kPlacesPerList + k)] =
            PlaceFromEntry(ReadDeviceEntryValue(&msg.data[1 + 4 * k]));
    return true;
}

bool ReadOutputListMessage(const RFMSG& msg, Configuration& config)
{
    if (msg.dataLen < kOutputListDataLen)
        return false;
    for (int output = 0; output < kOutputs; ++output)
        config.outputs[static_cast<std::size_t>(output)] = OutputFromEntry(&msg.data[3 * output]);
    return true;
}

std::optional<ReceiverVersion> ReadVersionMessage(const RFMSG& msg)
{
    if (msg.dataLen < kVersionDataLen)
        return std::nullopt;
    return ReceiverVersion{msg.data[1], msg.data[0], msg.data[3], msg.data[2]};
}

}  // namespace zuvo
