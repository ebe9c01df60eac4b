#include "core/Probe.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "link/Clock.h"
#include "link/Frame.h"
#include "link/LinkModule.h"
#include "protocol/Messages.h"
#include "text/TextCodec.h"

namespace zuvo {

namespace {

constexpr const char* kClientName = "ZUVO Config";
// The module's text for a port another program holds.
constexpr const char* kBusyMark = "in use by another program";

// The module keeps the line settings between ConfigParams and WaitForConnect
// in one place for all its callers.
std::mutex gOpenLock;

std::string ModuleError(const LinkModuleOps& ops)
{
    if (!ops.GetErrorString)
        return {};
    char text[1024] = {};
    ops.GetErrorString(text, static_cast<int>(sizeof text) - 1);
    return AnsiToUtf8(text);
}

bool Send(const LinkModuleOps& ops, LinkHandle handle, const RFMSG& msg)
{
    std::uint8_t frame[kMaxFrameData + kFrameOverhead];
    const std::size_t count = EncodeFrame(msg, frame);
    return ops.SendBuffer && ops.SendBuffer(handle, frame, static_cast<unsigned short>(count)) != 0;
}

// Reads frames until a whole version report or the deadline; acknowledges
// what arrives, as the receiver expects of a host.
bool AwaitVersion(const LinkModuleOps& ops, LinkHandle handle, std::int64_t deadline, std::string& version)
{
    FrameParser parser(NowMs());
    std::uint8_t buffer[512];
    RFMSG ack{};
    ack.id = kIdAck;
    while (NowMs() < deadline) {
        const int left = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(deadline - NowMs(), 50)));
        if (ops.WaitForData)
            ops.WaitForData(handle, left);
        else
            SleepMs(1);
        const int waiting = ops.IsBufferNotEmpty ? ops.IsBufferNotEmpty(handle) : 0;
        if (waiting <= 0 || !ops.ReadBuffer)
            continue;
        const int count = ops.ReadBuffer(handle, buffer, std::min<int>(waiting, sizeof buffer));
        for (int i = 0; i < count; ++i) {
            if (parser.Feed(buffer[i], NowMs()) != FrameParser::Outcome::Delivered)
                continue;
            const RFMSG& msg = parser.Delivered();
            Send(ops, handle, ack);
            if (msg.id == msgid::Version && msg.dataLen >= kVersionDataLen) {
                version = VersionReportText(msg);
                return true;
            }
        }
    }
    return false;
}

ProbeResult ProbeOne(const std::string& port, const std::string& modulePath, int timeoutMs)
{
    ProbeResult result;
    result.port = port;
    const std::int64_t deadline = NowMs() + timeoutMs;
    LinkModule module;  // one per probe: the module counts its loads
    if (!module.Load(modulePath, &result.error))
        return result;
    const LinkModuleOps& ops = module.Ops();
    if (!ops.ConfigParams || !ops.WaitForConnect || !ops.Disconnection) {
        result.error = "The communication module cannot open ports.";
        return result;
    }
    LinkHandle handle = 0;
    {
        std::lock_guard lock(gOpenLock);
        const std::string client = Utf8ToAnsi(kClientName);
        ops.ConfigParams(client.c_str(), Utf8ToAnsi(port + ",115200,8,N,1").c_str());
        handle = ops.WaitForConnect(client.c_str());
        if (handle == 0)
            result.error = ModuleError(ops);  // kept per thread, read while still ours
    }
    if (handle == 0) {
        result.state = result.error.find(kBusyMark) != std::string::npos ? ProbeResult::State::Busy
                                                                          : ProbeResult::State::Failed;
        return result;
    }
    if (ops.ClearBuffers)
        ops.ClearBuffers(handle);
    RFMSG request{};
    request.id = msgid::Version;
    result.state = Send(ops, handle, request) && AwaitVersion(ops, handle, deadline, result.version)
                       ? ProbeResult::State::Answered
                       : ProbeResult::State::Silent;
    ops.Disconnection(&handle);
    return result;
}

}  // namespace

std::vector<ProbeResult> ProbePorts(const std::vector<std::string>& ports, const ProbeOptions& options)
{
    // Where a connection looks: an installed program keeps the module in its
    // private folder, not beside itself.
    const ModuleSearch search = LinkModule::Find(options.modulePath);
    std::vector<ProbeResult> results(ports.size());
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
        for (std::size_t i = next++; i < ports.size(); i = next++)
            results[i] = ProbeOne(ports[i], modulePath, options.timeoutMs);
    };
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
    return "cannot open";
}

}  // namespace zuvo
