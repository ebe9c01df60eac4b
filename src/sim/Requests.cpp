/*
 * Builds the receiver's answer to one host message. A Version request gets the four version bytes,
 * each minor before its major. A DeviceList or OutputConfig request gets a copy of the stored
 * list. SendDeviceList and SendOutputConfig overwrite the stored list and report whether any value
 * differed; other IDs, bad list numbers and wrong lengths yield no reply and no change.
 */
#include "sim/Requests.h"

#include <algorithm>

namespace zuvo::sim {

// Appends the given bytes in order, leaving dataLen equal to their count.
RFMSG Message(std::uint8_t id, std::initializer_list<std::uint8_t> data)
{
    RFMSG msg;
    msg.id = id;
    for (const std::uint8_t b : data)
        msg.data[msg.dataLen++] = b;
    return msg;
}

RequestOutcome HandleRequest(const RFMSG& request, const Version& version, StoredConfig& config)
{
    RequestOutcome outcome;
    switch (request.id) {
    case msgid::Version:
        outcome.reply = Message(msgid::Version, {version.swMinor, version.swMajor, version.hwMinor, version.hwMajor});
        break;
    case msgid::DeviceList:
        // List n covers device entries n*kPlacesPerList onward. Entry k goes out as four bytes at
        // data offset 1+4k, after the list number byte; for example, entry 2 lands at offset 9.
        if (request.dataLen >= 1 && request.data[0] < 3) {
            const int list = request.data[0];
            RFMSG reply = Message(msgid::DeviceList, {static_cast<std::uint8_t>(list)});
            for (int k = 0; k < kPlacesPerList; ++k)
                WriteDeviceEntryValue(config.devices[list * kPlacesPerList + k], reply.data + 1 + 4 * k);
            reply.dataLen = kDeviceListDataLen;
            outcome.reply = reply;
        }
        break;
    case msgid::OutputConfig: {
        RFMSG reply = Message(msgid::OutputConfig);
        std::copy(config.outputs.begin(), config.outputs.end(), reply.data);
        reply.dataLen = kOutputListDataLen;
        outcome.reply = reply;
        break;
    }
    case msgid::SendDeviceList:
        if (request.dataLen == kDeviceListDataLen && request.data[0] < 3) {
            const int list = request.data[0];
            for (int k = 0; k < kPlacesPerList; ++k) {
                const std::uint32_t value = ReadDeviceEntryValue(request.data + 1 + 4 * k);
                // Compared before overwriting, so configChanged is set only when some entry
                // actually differs; resending the same list reports no change.
                outcome.configChanged |= config.devices[list * kPlacesPerList + k] != value;
                config.devices[list * kPlacesPerList + k] = value;
            }
        }
        break;
    case msgid::SendOutputConfig:
        if (request.dataLen == kOutputListDataLen) {
            // Computed from the old list before the copy replaces it.
            outcome.configChanged = !std::equal(config.outputs.begin(), config.outputs.end(), request.data);
            std::copy(request.data, request.data + kOutputListDataLen, config.outputs.begin());
        }
        break;
    default:
        break;
    }
    return outcome;
}

}  // namespace zuvo::sim
