// The desktop program's name for the in-process simulated receiver.
#pragma once

#include <memory>
#include <string>

#include "sim/InProcess.h"

namespace zuvo::app {

// Only forwards; the dialog declares this name ahead, so it stays a class.
class SimulatedReceiver {
public:
    static std::unique_ptr<SimulatedReceiver> Start(bool demo, std::string* error)
    {
        auto receiver = sim::InProcess::Start(demo, error);
        return receiver ? std::unique_ptr<SimulatedReceiver>(new SimulatedReceiver(std::move(receiver))) : nullptr;
    }
    std::string Port() const { return receiver_->Port(); }

private:
    explicit SimulatedReceiver(std::unique_ptr<sim::InProcess> receiver) : receiver_(std::move(receiver)) {}
    std::unique_ptr<sim::InProcess> receiver_;
};

}  // namespace zuvo::app
