// The simulated receiver, started in-process for --simulate.
#pragma once

#include <memory>
#include <string>

namespace zuvo::cli {

class SimulatorHandle {
public:
    virtual ~SimulatorHandle() = default;
    virtual std::string Port() const = 0;
};

// nullptr (and error set) when it cannot start.
std::unique_ptr<SimulatorHandle> StartSimulator(std::string* error);

}  // namespace zuvo::cli
