/*
 * Probes ports in parallel. ProbePorts finds the communication module once. Worker threads then
 * take indices from a shared atomic counter and run ProbeOne for each. ProbeOne opens its own Link
 * with a listener that logs nothing, sends a version request and waits in short slices until a
 * version record arrives, the line is lost or the timeout passes. Each result is written to its
 * own slot, so the order follows the ports given.
 */
#include "core/Probe.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "text/Clock.h"
#include "link/Frame.h"
#include "link/Link.h"
#include "link/LinkModule.h"
#include "protocol/ConfigCodec.h"
#include "protocol/Messages.h"

namespace zuvo {

namespace {

// The module's text for a port another program holds.
constexpr const char* kBusyMark = "in use by another program";

// What a probe's line tells it: a record queued, or the line gone. Nothing
// of a probe goes to a log.
class ProbeListener final : public LinkListener {
public:
    std::string FrameLogText(const RFMSG&, bool) override { return {}; }
    void OnLogLine(const std::string&, bool) override {}
    void OnSendError(const std::string&) override {}
    void OnRecordQueued() override { Wake(); }
    // lost_ is atomic, so Lost can read it without the mutex.
    void OnLineLost(const std::string&) override
    {
        lost_ = true;
        Wake();
    }

    // Until something arrives or ms pass.
    void Wait(int ms)
    {
        // woken_ stays set until a wait consumes it, so a wake before Wait is not missed.
        // Resetting it afterwards makes the next Wait need a new wake.
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return woken_; });
        woken_ = false;
    }
    bool Lost() const { return lost_; }

private:
    void Wake()
    {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
    std::atomic<bool> lost_{false};
};

ProbeResult ProbeOne(const std::string& port, const std::string& modulePath, const ProbeOptions& options)
{
    ProbeResult result;
    result.port = port;
    ProbeListener listener;
    Link link(listener, LinkOptions{modulePath, true, options.schedule});
    const Link::Connection connection = link.Connect(port);
    result.error = connection.text;
    switch (connection.result) {
    case Link::ConnectResult::Connected:
        break;
    case Link::ConnectResult::Refused:
        // A refusal counts as busy only when the module's text contains the busy mark; any other
        // refusal is Failed.
        result.state = result.error.find(kBusyMark) != std::string::npos ? ProbeResult::State::Busy
                                                                          : ProbeResult::State::Failed;
        return result;
    case Link::ConnectResult::ModuleMissing:
    case Link::ConnectResult::ModuleUnloadable:
        // state stays at its default, Failed.
        result.error = "The communication module " + modulePath + " cannot be loaded.";
        return result;
    }
    // Buffers are cleared before the request, so bytes left from before are not taken for an
    // answer.
    link.ClearBuffers();
    RFMSG request{};
    request.id = msgid::Version;
    // From here the port is Silent unless a version is read. If the request cannot be sent, it
    // stays Silent.
    result.state = ProbeResult::State::Silent;
    const Deadline deadline(options.timeoutMs);
    if (link.SendFrame(request)) {
        // The loop ends on the deadline, a lost line or an answer.
        while (!deadline.Passed() && !listener.Lost() && result.state == ProbeResult::State::Silent) {
            // Waits are at most 50 ms: with 30 ms left the wait is 30, with 400 left it is 50.
            listener.Wait(std::min(deadline.RemainingMs(), 50));
            RFMSG record;
            // Every queued record is taken; records other than a readable version are dropped.
            while (link.TakeRecord(record)) {
                if (const auto version = ReadVersionMessage(record); record.id == msgid::Version && version) {
                    result.version = VersionText(*version);
                    result.state = ProbeResult::State::Answered;
                }
            }
        }
    }
    // Every port that connected is disconnected here, answered or not.
    link.Disconnect();
    return result;
}

}  // namespace

std::vector<ProbeResult> ProbePorts(const std::vector<std::string>& ports, const ProbeOptions& options)
{
    // Where a connection looks: an installed program keeps the module in its
    // private folder, not beside itself.
    const ModuleSearch search = LinkModule::Find(options.modulePath);
    std::vector<ProbeResult> results(ports.size());
    // Without a module, every port gets the same error and keeps the default state Failed.
    if (search.found.empty()) {
        for (std::size_t i = 0; i < ports.size(); ++i) {
            results[i].port = ports[i];
            results[i].error = search.LookedText() + ": not found.";
        }
        return results;
    }
    const std::string& modulePath = search.found;
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // Each fetch of next gives a different index, so no port is probed twice. A thread ends at
        // the first index past the last port.
        for (std::size_t i = next++; i < ports.size(); i = next++)
            results[i] = ProbeOne(ports[i], modulePath, options);
    };
    // For example, 3 ports with parallel 8 start 3 threads, parallel 0 starts 1, and no ports
    // start none.
    const std::size_t count = std::min<std::size_t>(ports.size(), static_cast<std::size_t>(std::max(1, options.parallel)));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < count; ++t)
        threads.emplace_back(worker);
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

const char* ProbeStateName(ProbeResult::State state)
{
    switch (state) {
    case ProbeResult::State::Answered: return "answered";
    case ProbeResult::State::Silent: return "no answer";
    case ProbeResult::State::Busy: return "busy";
    case ProbeResult::State::Failed: break;
    }
    // Failed, and any value not listed, reads "cannot open".
    return "cannot open";
}

}  // namespace zuvo
