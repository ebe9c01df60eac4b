// Read-outs against the simulated receiver through the real communication
// module, against the floor of the fixed pauses and the line time; the same
// read-out through a serial device server on the loopback address (ser2net,
// raw TCP and RFC 2217) against the one on the pseudo-terminal; and the CPU
// the connection costs while nothing happens.
//
// Usage: readout_main [read-outs] [idle seconds]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Configurator.h"
#include "core/QuietHost.h"
#include "protocol/Messages.h"
#include "sim/Receiver.h"
#include "Ser2net.h"

namespace {

using namespace zuvo;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every byte of one read-out, both directions: five requests, five replies,
// the host's acknowledgement of each reply, the receiver's of each request.
std::size_t ReadOutBytes()
{
    const std::size_t requests = 5 + 3 * 6 + 5;
    const std::size_t replies = 9 + 3 * (kDeviceListDataLen + kFrameOverhead) + (kOutputListDataLen + kFrameOverhead);
    const std::size_t acks = 2 * 5 * kFrameOverhead;
    return requests + replies + acks;
}

sim::StoredConfig FullConfig()
{
    sim::StoredConfig config = sim::DefaultStoredConfig();
    for (std::size_t i = 0; i < config.devices.size(); ++i) {
        DeviceEntry entry;
        entry.serial = 0x300000u + static_cast<std::uint32_t>(i);
        entry.output = 1 + static_cast<unsigned>(i % 4);
        entry.active = true;
        config.devices[i] = EncodeDeviceEntry(entry);
    }
    return config;
}

// Threads of this process by id.
std::vector<std::string> ThreadIds()
{
    std::vector<std::string> ids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec))
        ids.push_back(entry.path().filename().string());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Run time of the given threads in nanoseconds, from the scheduler's own count.
double ThreadsRunNs(const std::vector<std::string>& ids)
{
    double total = 0;
    for (const auto& id : ids) {
        if (std::FILE* f = std::fopen(("/proc/self/task/" + id + "/schedstat").c_str(), "r")) {
            unsigned long long ns = 0;
            if (std::fscanf(f, "%llu", &ns) == 1)
                total += static_cast<double>(ns);
            std::fclose(f);
        }
    }
    return total;
}

struct IdleFigure {
    double cpuPercent = 0;
    double threadsPercent = 0;  // of the threads given, alone
    double wakeupsPerSecond = 0;
};

// CPU of the whole process (the simulator included) over the window.
IdleFigure MeasureIdle(const Configurator* core, int seconds, const std::vector<std::string>& threads = {})
{
    const double run0 = ThreadsRunNs(threads);
    const double cpu0 = CpuSeconds();
    const std::uint64_t passes0 = core ? core->ReceivePasses() : 0;
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = Ms(Clock::now() - t0) / 1000.0;
    IdleFigure figure;
    figure.cpuPercent = 100.0 * (CpuSeconds() - cpu0) / wall;
    figure.threadsPercent = 100.0 * (ThreadsRunNs(threads) - run0) / 1e9 / wall;
    if (core)
        figure.wakeupsPerSecond = static_cast<double>(core->ReceivePasses() - passes0) / wall;
    return figure;
}

// One connect with its read-out, in milliseconds; nullopt (reason printed) when it failed.
std::optional<double> ReadOutMs(const std::string& port, const std::string& logPath)
{
    QuietHost host;
    CoreOptions options;
    options.logPath = logPath;
    Configurator core(host, options);
    core.Initialise();
    core.SetPort(port);
    const auto t0 = Clock::now();
    core.OnConnect();
    const double ms = Ms(Clock::now() - t0);
    host.Drain();
    if (host.boxes != 0 || !core.IsConnected()) {
        std::fprintf(stderr, "read-out on %s failed: %s\n", port.c_str(), host.lastBox.c_str());
        return std::nullopt;
    }
    core.OnConnect();
    host.Drain();
    return ms;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One whole "zuvo-cli read" as a process, in milliseconds; nullopt when it failed.
std::optional<double> CliReadOutMs(const std::string& port, const std::string& outPath, const std::string& logPath)
{
    const std::filesystem::path cli = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zuvo-cli";
    const std::string command = "'" + cli.string() + "' read --port '" + port + "' --out '" + outPath +
                                "' --yes --log '" + logPath + "' >/dev/null 2>&1";
    const auto t0 = Clock::now();
    const int status = std::system(command.c_str());
    const double ms = Ms(Clock::now() - t0);
    if (status != 0) {
        std::fprintf(stderr, "zuvo-cli read on %s failed (%d)\n", port.c_str(), status);
        return std::nullopt;
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    const int readOuts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    sim::Receiver receiver;
    if (const zuvo::Status started = receiver.Start(); !started.Ok()) {
        std::fprintf(stderr, "cannot start the simulated receiver: %s\n", started.text.c_str());
        return 1;
    }
    receiver.SetConfig(FullConfig());

    const std::string logPath =
        (std::filesystem::temp_directory_path() / ("zuvo-readout-bench-" + std::to_string(getpid()) + ".log")).string();

    const double lineMs = static_cast<double>(ReadOutBytes()) * 10.0 * 1000.0 / 115200.0;
    const double floorMs = 100.0 + 300.0 + 5 * 100.0 + lineMs;
    std::printf("floor per read-out: %.1f ms (pauses 900 ms, line time of %zu bytes %.1f ms)\n", floorMs,
                ReadOutBytes(), lineMs);

    std::vector<double> times;
    for (int i = 0; i < readOuts; ++i) {
        const std::optional<double> ms = ReadOutMs(receiver.PortPath(), logPath);
        if (!ms)
            return 1;
        times.push_back(*ms);
        std::printf("read-out %d: %.1f ms, ratio %.3f\n", i + 1, *ms, *ms / floorMs);
    }
    const double median = Median(times);
    std::printf("read-out median: %.1f ms, floor %.1f ms, ratio %.3f\n", median, floorMs, median / floorMs);

    // A whole command-line read-out, process start included: its floor adds
    // the fixed pauses of the connect (100 ms twice) and of the disconnect
    // (300, 100 and 100 ms; the 300 ms are skipped when the receive thread
    // has already ended).
    {
        const double cliFloorMs = 200.0 + 300.0 + 5 * 100.0 + 500.0 + lineMs;
        const std::string outPath = logPath + ".zuvo";
        std::vector<double> cliTimes;
        for (int i = 0; i < readOuts; ++i) {
            const std::optional<double> ms = CliReadOutMs(receiver.PortPath(), outPath, logPath);
            if (!ms)
                return 1;
            cliTimes.push_back(*ms);
        }
        std::remove(outPath.c_str());
        const double median = Median(cliTimes);
        std::printf("zuvo-cli read median: %.1f ms, floor %.1f ms (pauses 1500 ms and the line), ratio %.3f "
                    "(goal 1.03)\n",
                    median, cliFloorMs, median / cliFloorMs);
    }

    // The same read-out through ser2net, in turns with the terminal's own so
    // that the machine's load falls on all alike.
    {
        test::Ser2net raw(receiver.PortPath(), test::Ser2net::Mode::Raw);
        test::Ser2net telnet(receiver.PortPath(), test::Ser2net::Mode::Rfc2217);
        if (!raw.Ok() || !telnet.Ok()) {
            std::fprintf(stderr, "network read-outs left out: %s\n", (raw.Ok() ? telnet : raw).Error().c_str());
        } else {
            const std::string ports[] = {receiver.PortPath(), raw.Url(), telnet.Url()};
            std::vector<double> byPort[3];
            for (int i = 0; i < readOuts; ++i)
                for (int p = 0; p < 3; ++p) {
                    const std::optional<double> ms = ReadOutMs(ports[p], logPath);
                    if (!ms)
                        return 1;
                    byPort[p].push_back(*ms);
                }
            const double terminal = Median(byPort[0]);
            std::printf("read-out median on the pseudo-terminal: %.1f ms\n", terminal);
            for (int p = 1; p < 3; ++p)
                std::printf("read-out median through ser2net, %s: %.1f ms, ratio to the pseudo-terminal %.3f "
                            "(goal 1.05)\n",
                            p == 1 ? "raw TCP" : "RFC 2217", Median(byPort[p]), Median(byPort[p]) / terminal);
        }
    }

    const IdleFigure baseline = MeasureIdle(nullptr, idleSeconds);
    std::printf("idle, not connected (simulator only): cpu %.3f %% of one core\n", baseline.cpuPercent);

    for (const bool dataWait : {true, false}) {
        QuietHost host;
        CoreOptions options;
        options.logPath = logPath;
        options.useDataWait = dataWait;
        Configurator core(host, options);
        core.Initialise();
        core.SetPort(receiver.PortPath());
        const auto before = ThreadIds();
        core.OnConnect();
        host.Drain();
        // The thread that the connection started is the receive thread.
        std::vector<std::string> started;
        const auto after = ThreadIds();
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(started));
        const IdleFigure idle = MeasureIdle(&core, idleSeconds, started);
        std::printf("idle, connected, %s: process cpu %.3f %% of one core (%.3f %% above not connected), "
                    "receive thread %.3f %%, %.0f wake-ups/s\n",
                    dataWait ? "waiting for data" : "polling every 1 ms", idle.cpuPercent,
                    idle.cpuPercent - baseline.cpuPercent, idle.threadsPercent, idle.wakeupsPerSecond);
        core.OnConnect();
        host.Drain();
    }
    std::filesystem::remove(logPath);
    return 0;
}
