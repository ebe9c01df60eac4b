// The in-process simulated receiver behind --simulate.
#pragma once

#include <memory>
#include <string>

namespace zuvo::app {

class SimulatedReceiver {
public:
    // nullptr (error set) when it cannot start or is not built in. With demo
    // it holds a few devices, otherwise an empty configuration.
    static std::unique_ptr<SimulatedReceiver> Start(bool demo, std::string* error);
    virtual ~SimulatedReceiver() = default;
    virtual std::string Port() const = 0;
};

}  // namespace zuvo::app
