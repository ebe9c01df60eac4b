#include "cli/Interrupt.h"

#include <exception>

#include "os/SignalOwner.h"

namespace zuvo::cli {

namespace {
std::string gSent;    // what the last send was sending, empty before any
bool gSending = false;
}  // namespace

void CheckInterrupted()
{
    const os::SignalOwner* owner = os::SignalOwner::Current();
    if (owner && owner->ShouldStop() && std::uncaught_exceptions() == 0)
        throw Interrupted{owner->First()};
}

bool SignalCame()
{
    const os::SignalOwner* owner = os::SignalOwner::Current();
    return owner && owner->First() != 0;
}

int InterruptedStatus()
{
    const os::SignalOwner* owner = os::SignalOwner::Current();
    return owner && owner->First() != 0 ? owner->ExitStatus() : 130;
}

void BeginSend(const std::string& what)
{
    Tally().Reset();
    gSent = what;
    gSending = true;
}

void EndSend()
{
    gSending = false;
}

std::string ReceiverNote()
{
    if (gSent.empty())
        return "nothing was sent to the receiver";
    return (gSending ? "the send was cut short: " : "") + Tally().Holds(gSent);
}

void SendTally::Count(const std::string& logLine)
{
    if (logLine.find("[H->R]") == std::string::npos)
        return;
    for (int list = 1; list <= 3; ++list)
        if (logLine.find("Send list #" + std::to_string(list) + " of devices") != std::string::npos)
            lists_ |= 1u << (list - 1);
    if (logLine.find("Send output configuration list") != std::string::npos)
        outputs_ = true;
}

std::string SendTally::Holds(const std::string& what) const
{
    if (lists_ == 7 && outputs_)
        return "the receiver holds " + what;
    if (lists_ == 0 && !outputs_)
        return "nothing of " + what + " reached the receiver: it holds its configuration as before";
    std::string sent, kept;
    const auto add = [](std::string& text, const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    for (int list = 1; list <= 3; ++list)
        add(lists_ & (1u << (list - 1)) ? sent : kept, "device list " + std::to_string(list));
    add(outputs_ ? sent : kept, "the outputs");
    return "the receiver holds " + sent + " of " + what + ", and " + kept + " as before";
}

SendTally& Tally()
{
    static SendTally tally;
    return tally;
}

}  // namespace zuvo::cli
