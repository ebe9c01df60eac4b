#include <memory>

#include "cli/Simulator.h"
#include "sim/Receiver.h"

namespace zuvo::cli {
namespace {

class InProcessSimulator : public SimulatorHandle {
public:
    explicit InProcessSimulator(sim::ReceiverOptions options) : receiver_(std::move(options)) {}
    bool Start(const sim::StoredConfig& config, std::string* error)
    {
        receiver_.SetConfig(config);
        return receiver_.Start(error);
    }
    std::string Port() const override { return receiver_.PortPath(); }

private:
    sim::Receiver receiver_;
};

// A few devices so that a first read-out shows something.
sim::StoredConfig DemoConfig()
{
    sim::StoredConfig config = sim::DefaultStoredConfig();
    auto entry = [](std::uint32_t serial, unsigned key, unsigned output, bool supervised) {
        DeviceEntry e;
        e.serial = serial;
        e.keyNumber = key;
        e.output = output;
        e.supervision = supervised;
        e.active = true;
        return EncodeDeviceEntry(e);
    };
    config.devices[0] = entry(0x4A12F0, 0, 1, true);   // smoke detector on R1
    config.devices[1] = entry(0x3B0042, 0, 2, true);   // motion detector on R2
    config.devices[2] = entry(0x612A4F, 2, 3, false);  // key fob, key 2, on R3
    config.devices[3] = entry(0x500777, 0, 0, false);  // pendant, no output
    OutputEntry open;
    open.modeCode = 1;
    open.momentaryTime = 5;
    open.supervisionTime = 60;
    EncodeOutputEntry(open, &config.outputs[0]);
    OutputEntry toggle = open;
    toggle.modeCode = 2;
    EncodeOutputEntry(toggle, &config.outputs[3]);
    return config;
}

}  // namespace

std::unique_ptr<SimulatorHandle> StartSimulator(std::string* error)
{
    auto simulator = std::make_unique<InProcessSimulator>(sim::ReceiverOptions{});
    if (!simulator->Start(DemoConfig(), error))
        return nullptr;
    return simulator;
}

}  // namespace zuvo::cli
