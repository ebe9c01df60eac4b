/*
 * Converts between the simulated receiver's stored entries and a Configuration by passing them
 * through the same device-list and output-list messages the host exchanges with a receiver. The
 * file functions then read or write a configuration file through that Configuration. Loading
 * starts from the stored entries; saving pairs each description with the device now at its place.
 */
#include "sim/ConfigStore.h"

#include <cstring>

#include "protocol/ConfigCodec.h"
#include "protocol/Messages.h"

namespace zuvo::sim {

Configuration ConfigurationFromStored(const StoredConfig& stored)
{
    // Read as the program reads the lists the receiver sends.
    Configuration config;
    // List n carries stored entries kPlacesPerList·n up to kPlacesPerList·(n + 1) − 1, with n
    // itself in data[0].
    for (int list = 0; list < kPlaces / kPlacesPerList; ++list) {
        RFMSG msg{};
        msg.id = msgid::DeviceList;
        msg.dataLen = kDeviceListDataLen;
        msg.data[0] = static_cast<std::uint8_t>(list);
        for (int k = 0; k < kPlacesPerList; ++k)
            WriteDeviceEntryValue(stored.devices[static_cast<std::size_t>(list * kPlacesPerList + k)],
                                  &msg.data[1 + 4 * k]);
        ReadDeviceListMessage(msg, config);
    }
    RFMSG outputs{};
    outputs.id = msgid::OutputConfig;
    outputs.dataLen = kOutputListDataLen;
    // The stored output bytes are the output-list message data as they stand, three per output.
    std::memcpy(outputs.data, stored.outputs.data(), stored.outputs.size());
    ReadOutputListMessage(outputs, config);
    return config;
}

StoredConfig StoredFromConfiguration(const Configuration& config)
{
    // Stored as the program sends it.
    StoredConfig stored;
    for (int list = 0; list < kPlaces / kPlacesPerList; ++list) {
        const RFMSG msg = DeviceListMessage(config, list);
        for (int k = 0; k < kPlacesPerList; ++k)
            stored.devices[static_cast<std::size_t>(list * kPlacesPerList + k)] =
                ReadDeviceEntryValue(&msg.data[1 + 4 * k]);
    }
    const RFMSG outputs = OutputListMessage(config);
    std::memcpy(stored.outputs.data(), outputs.data, stored.outputs.size());
    return stored;
}

Status LoadStoredConfig(const std::string& path, StoredConfig& stored, PlaceDescriptions& descriptions)
{
    Configuration config = ConfigurationFromStored(stored);
    Status read = ReadConfigFile(path, config);
    // On a failed read neither stored nor descriptions is touched: both are assigned only after
    // this check.
    if (!read.Ok())
        return read;
    stored = StoredFromConfiguration(config);
    for (int place = 0; place < kDeviceRows; ++place)
        descriptions[static_cast<std::size_t>(place)] = config.DescriptionAt(place);
    return read;
}

Status SaveStoredConfig(const std::string& path, const StoredConfig& stored, const PlaceDescriptions& descriptions)
{
    Configuration config = ConfigurationFromStored(stored);
    for (int place = 0; place < kDeviceRows; ++place) {
        const auto i = static_cast<std::size_t>(place);
        // Each description goes with the device now stored at its place, taken from the converted
        // configuration.
        config.descriptions[i] = {descriptions[i], config.places[i].device};
    }
    return WriteConfigFile(path, config);
}

}  // namespace zuvo::sim
