#include "sim/ConfigStore.h"

#include "config/Tables.h"
#include "protocol/TableCodec.h"

namespace zuvo::sim {

void StoredConfigToTables(const StoredConfig& config, CellTable& devices, CellTable& relays)
{
    if (devices.ColumnCount() == 0)
        BuildDeviceTable(devices);
    if (relays.ColumnCount() == 0)
        BuildRelayTable(relays);
    for (int place = 0; place < kPlaces; ++place)
        WriteDeviceEntryToRow(config.devices[place], devices, place);
    for (int output = 0; output < kOutputs; ++output)
        WriteOutputEntryToColumn(config.outputs.data() + 3 * output, relays, output);
}

StoredConfig StoredConfigFromTables(const CellTable& devices, const CellTable& relays)
{
    StoredConfig config;
    for (int place = 0; place < kPlaces; ++place)
        config.devices[place] = DeviceEntryFromRow(devices, place);
    for (int output = 0; output < kOutputs; ++output)
        OutputEntryFromColumn(relays, output, config.outputs.data() + 3 * output);
    return config;
}

Status LoadStoredConfig(const std::string& path, StoredConfig& config, PlaceDescriptions& descriptions)
{
    CellTable devices, relays;
    StoredConfigToTables(config, devices, relays);
    Status read = ReadConfigFile(path, devices, relays, descriptions);
    if (read.Ok())
        config = StoredConfigFromTables(devices, relays);
    return read;
}

Status SaveStoredConfig(const std::string& path, const StoredConfig& config, const PlaceDescriptions& descriptions)
{
    CellTable devices, relays;
    StoredConfigToTables(config, devices, relays);
    return WriteConfigFile(path, devices, relays, descriptions);
}

}  // namespace zuvo::sim
