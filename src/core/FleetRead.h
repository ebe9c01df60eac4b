// Many receivers read at once, each on its own thread through its own core
// and link, as a read-out on Connect reads one: for checking a fleet.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "config/Configuration.h"
#include "core/Configurator.h"
#include "text/Status.h"

namespace zuvo {

// What one receiver held (its descriptions left out: a receiver keeps none),
// or why it could not be read.
struct FleetReadOut {
    Status status;
    Configuration config;
};

struct FleetOptions {
    CoreOptions core;  // each read-out's; its log as a run's, beside the others in flight
    int jobs = 8;      // read-outs at once
};

// Reads each of ports, jobs at a time. done is called on the calling thread
// for each in turn as it ends (in the order they end); stop is asked there
// too, and once it says true no read-out starts, those under way end. The
// index of each port not read is never given to done.
void ReadFleet(const std::vector<std::string>& ports, const FleetOptions& options,
               const std::function<bool()>& stop,
               const std::function<void(std::size_t index, FleetReadOut readOut)>& done);

// One receiver, on the calling thread.
FleetReadOut ReadReceiver(const std::string& port, const CoreOptions& options);

}  // namespace zuvo
