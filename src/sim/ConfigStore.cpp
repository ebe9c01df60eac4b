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

bool LoadStoredConfig(const std::string& path, StoredConfig&, std::vector<std::string>&, std::string* error)
{
    if (error)
        *error = path + ": configuration files cannot be read in this build";
    return false;
}

bool SaveStoredConfig(const std::string& path, const StoredConfig&, const std::vector<std::string>&,
                      std::string* error)
{
    if (error)
        *error = path + ": configuration files cannot be written in this build";
    return false;
}

}  // namespace zuvo::sim
