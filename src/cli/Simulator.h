// The simulated receiver, started in-process for --simulate.
#pragma once

#include <memory>
#include <string>

#include "sim/InProcess.h"

namespace zuvo::cli {

using SimulatorHandle = sim::InProcess;

// Always with the demo devices, so a first read-out shows something.
// nullptr (and error set) when it cannot start.
inline std::unique_ptr<SimulatorHandle> StartSimulator(std::string* error)
{
    return sim::InProcess::Start(true, error);
}

}  // namespace zuvo::cli
