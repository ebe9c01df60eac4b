// Pieces the chain tests share: module paths, frames joined, a receiver
// written by hand, log lines without their time stamps.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Configurator.h"
#include "link/CommLog.h"
#include "link/Frame.h"
#include "link/LinkModule.h"
#include "PseudoTerminal.h"
#include "Records.h"
#include "ShortSchedule.h"
#include "ScratchDir.h"

namespace zuvo::test {

// The box a reply that never came gives.
constexpr const char* kCommunicationProblem =
    "Communication problem! Please check you connection and try to reconnect...";

// A core as the window starts it, logging into dir and set to port, not yet
// connected; the line's pauses short unless the test needs the programs' own.
inline std::unique_ptr<Configurator> StartedCore(Host& host, const ScratchDir& dir, const std::string& port,
                                                 const LineSchedule& schedule = ShortSchedule())
{
    CoreOptions options;
    options.logPath = dir.File("comm.log");
    options.schedule = schedule;
    auto core = std::make_unique<Configurator>(host, options);
    core->Initialise();
    core->SetPort(port);
    return core;
}

inline std::string ModulePath(const std::string& file)
{
    return LinkModule::ExecutableDir() + file;
}

inline std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A receiver written by hand: each request from the host (acknowledgements
// aside) is answered with whatever frames the test's function returns, so a
// test can send replies no real receiver would.
class ScriptedReceiver {
public:
    using Reply = std::function<std::vector<std::uint8_t>(const RFMSG& request)>;

    explicit ScriptedReceiver(Reply reply) : reply_(std::move(reply))
    {
        if (line_.Ok())
            thread_ = std::thread([this] { Run(); });
    }
    ~ScriptedReceiver()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    ScriptedReceiver(const ScriptedReceiver&) = delete;
    ScriptedReceiver& operator=(const ScriptedReceiver&) = delete;

    bool Ok() const { return line_.Ok(); }
    const std::string& PortPath() const { return line_.Path(); }
    // IDs of the requests heard so far, in order.
    std::vector<std::uint8_t> Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Run()
    {
        FrameParser parser;
        while (!stop_) {
            const std::vector<std::uint8_t> bytes = line_.ReadUntilQuiet(20, 100);
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
            for (const std::uint8_t byte : bytes) {
                if (parser.Feed(byte, now) != FrameParser::Outcome::Delivered)
                    continue;
                const RFMSG request = parser.Delivered();
                if (request.id == kIdAck || request.id == kIdNak)
                    continue;
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request.id);
                }
                line_.Write(reply_(request));
            }
        }
    }

    PseudoTerminal line_;
    Reply reply_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> requests_;
    std::thread thread_;
};

// Log file lines with the "HH:MM:SS  " stamp cut off.
inline std::vector<std::string> LogTexts(const CommLog& log)
{
    std::vector<std::string> texts;
    for (const auto& line : log.ReadLines())
        texts.push_back(line.size() >= 10 ? line.substr(10) : line);
    return texts;
}

}  // namespace zuvo::test
