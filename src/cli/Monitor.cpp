// zuvo-cli monitor: every communication log line as it happens.
#include "cli/Commands.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace zuvo::cli {

namespace {

std::atomic<bool> gInterrupted{false};

void OnSignal(int)
{
    gInterrupted = true;
}

}  // namespace

int CmdMonitor(const Args& args)
{
    int seconds = -1;
    if (auto it = args.values.find("--seconds"); it != args.values.end())
        seconds = ParseInt(it->second, "--seconds", 1, 7 * 24 * 3600);
    Session session(args);
    const std::string port = session.ResolvePort(args);
    session.Host().SetEchoLog(true);
    if (!session.ConnectAndRead(port) && !session.Core().IsConnected())
        return kExitLink;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // A line that goes away ends the run (the core has said why).
    while (!gInterrupted && session.Core().IsConnected() &&
           (seconds < 0 || std::chrono::steady_clock::now() < end)) {
        if (!session.Host().PumpOne())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!session.Core().IsConnected())
        return kExitLink;
    session.Disconnect();
    return kExitOk;
}

}  // namespace zuvo::cli
