/*
 * Starts the simulated receiver inside this process when the build has one. Without it, Start only
 * writes, when error is given, that the build has none, and returns null.
 */
#include "app/SimulatedReceiver.h"

#ifdef ZUVO_HAVE_SIM
#include "sim/DemoConfig.h"
#include "sim/Receiver.h"
#endif

namespace zuvo::app {

#ifdef ZUVO_HAVE_SIM
namespace {

class InProcessReceiver : public SimulatedReceiver {
public:
    bool Begin(bool demo, std::string* error)
    {
        if (demo)
            receiver_.SetConfig(sim::DemoStoredConfig());
        return receiver_.Start(error);
    }
    std::string Port() const override { return receiver_.PortPath(); }
    ~InProcessReceiver() override { receiver_.Stop(); }

private:
    sim::Receiver receiver_;
};

}  // namespace

std::unique_ptr<SimulatedReceiver> SimulatedReceiver::Start(bool demo, std::string* error)
{
    auto receiver = std::make_unique<InProcessReceiver>();
    // A receiver that fails to start is freed here, and its destructor stops it.
    if (!receiver->Begin(demo, error))
        return nullptr;
    return receiver;
}
#else
std::unique_ptr<SimulatedReceiver> SimulatedReceiver::Start(bool, std::string* error)
{
    if (error)
        *error = "this build has no simulated receiver";
    return nullptr;
}
#endif

}  // namespace zuvo::app
