// The simulated receiver's stored configuration in a configuration file, the
// same file the desktop program opens and saves.
#pragma once

#include <string>
#include "config/CellTable.h"
#include "config/ConfigFile.h"
#include "sim/Receiver.h"

namespace zuvo::sim {

// Device and relay tables as the program would show the configuration.
void StoredConfigToTables(const StoredConfig& config, CellTable& devices, CellTable& relays);
StoredConfig StoredConfigFromTables(const CellTable& devices, const CellTable& relays);

// Reads a configuration file over config (places and outputs the file lacks
// keep their values); descriptions gets the place descriptions.
Status LoadStoredConfig(const std::string& path, StoredConfig& config, PlaceDescriptions& descriptions);
Status SaveStoredConfig(const std::string& path, const StoredConfig& config, const PlaceDescriptions& descriptions);

}  // namespace zuvo::sim
