// The in-process simulated receiver behind --simulate.
#pragma once

#include <memory>
#include <string>

namespace zuvo::app {

class SimulatedReceiver {
public:
    // nullptr (error set) when it cannot start or is not built in.
    static std::unique_ptr<SimulatedReceiver> Start(std::string* error);
    virtual ~SimulatedReceiver() = default;
    virtual std::string Port() const = 0;
};

}  // namespace zuvo::app
