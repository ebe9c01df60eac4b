/*
 * Starts a simulated receiver loaded with the demo configuration and hands it out as a
 * SimulatorHandle, whose Port gives the path the session opens. InProcessSimulator owns its
 * sim::Receiver, so the receiver lives exactly as long as the returned pointer.
 */
#include <memory>

#include "cli/Simulator.h"
#include "sim/DemoConfig.h"
#include "sim/Receiver.h"

namespace zuvo::cli {
namespace {

class InProcessSimulator : public SimulatorHandle {
public:
    explicit InProcessSimulator(sim::ReceiverOptions options) : receiver_(std::move(options)) {}
    bool Start(const sim::StoredConfig& config, std::string* error)
    {
        // The configuration is set before the receiver starts, so the first read-out already finds
        // the demo devices.
        receiver_.SetConfig(config);
        return receiver_.Start(error);
    }
    std::string Port() const override { return receiver_.PortPath(); }

private:
    sim::Receiver receiver_;
};

}  // namespace

std::unique_ptr<SimulatorHandle> StartSimulator(std::string* error)
{
    auto simulator = std::make_unique<InProcessSimulator>(sim::ReceiverOptions{});
    // A failed start returns nullptr, with error as Receiver::Start left it; the unique_ptr
    // destroys the half-made simulator.
    if (!simulator->Start(sim::DemoStoredConfig(), error))
        return nullptr;
    return simulator;
}

}  // namespace zuvo::cli
