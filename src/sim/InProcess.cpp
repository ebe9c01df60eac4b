#include "sim/InProcess.h"

#include "sim/DemoConfig.h"
#include "sim/Receiver.h"

namespace zuvo::sim {
namespace {

class InProcessReceiver : public InProcess {
public:
    bool Begin(bool demo, std::string* error)
    {
        if (demo)
            receiver_.SetConfig(DemoStoredConfig());
        return receiver_.Start(error);
    }
    std::string Port() const override { return receiver_.PortPath(); }

private:
    Receiver receiver_;
};

}  // namespace

std::unique_ptr<InProcess> InProcess::Start(bool demo, std::string* error)
{
    auto receiver = std::make_unique<InProcessReceiver>();
    if (!receiver->Begin(demo, error))
        return nullptr;
    return receiver;
}

}  // namespace zuvo::sim
