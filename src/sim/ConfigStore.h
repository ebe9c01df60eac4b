// The simulated receiver's stored configuration in a configuration file, the
// same file the desktop program opens and saves.
#pragma once

#include <string>

#include "config/ConfigFile.h"
#include "config/Configuration.h"
#include "sim/Receiver.h"

namespace zuvo::sim {

// The stored entries as the configuration they stand for, and back.
Configuration ConfigurationFromStored(const StoredConfig& stored);
StoredConfig StoredFromConfiguration(const Configuration& config);

// Reads a configuration file over config (places and outputs the file lacks
// keep their values); descriptions gets the place descriptions.
Status LoadStoredConfig(const std::string& path, StoredConfig& config, PlaceDescriptions& descriptions);
Status SaveStoredConfig(const std::string& path, const StoredConfig& config, const PlaceDescriptions& descriptions);

}  // namespace zuvo::sim
