/*
 * Starts a Receiver owned by a hidden InProcess subclass, loaded with the demo configuration on
 * request, and hands it out only if it started.
 */
#include "sim/InProcess.h"

#include "sim/DemoConfig.h"
#include "sim/Receiver.h"

namespace zuvo::sim {
namespace {

class InProcessReceiver : public InProcess {
public:
    Status Begin(bool demo)
    {
        if (demo)
            receiver_.SetConfig(DemoStoredConfig());
        return receiver_.Start();
    }
    std::string Port() const override { return receiver_.PortPath(); }

private:
    Receiver receiver_;
};

}  // namespace

Result<std::unique_ptr<InProcess>> InProcess::Start(bool demo)
{
    auto receiver = std::make_unique<InProcessReceiver>();
    Result<std::unique_ptr<InProcess>> started;
    // Only the Status part is set here; on failure value stays empty and the receiver is freed on
    // return.
    static_cast<Status&>(started) = receiver->Begin(demo);
    if (started.Ok())
        started.value = std::move(receiver);
    return started;
}

}  // namespace zuvo::sim
