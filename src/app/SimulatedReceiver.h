// The desktop program's name for the in-process simulated receiver.
#pragma once

#include <memory>
#include <string>

#include "sim/InProcess.h"

namespace zuvo::app {

// Only forwards; the dialog declares this name ahead, so it stays a class.
class SimulatedReceiver {
public:
    static Result<std::unique_ptr<SimulatedReceiver>> Start(bool demo)
    {
        auto receiver = sim::InProcess::Start(demo);
        Result<std::unique_ptr<SimulatedReceiver>> started;
        static_cast<Status&>(started) = receiver;
        if (receiver.Ok())
            started.value.reset(new SimulatedReceiver(std::move(receiver.value)));
        return started;
    }
    std::string Port() const { return receiver_->Port(); }

private:
    explicit SimulatedReceiver(std::unique_ptr<sim::InProcess> receiver) : receiver_(std::move(receiver)) {}
    std::unique_ptr<sim::InProcess> receiver_;
};

}  // namespace zuvo::app
