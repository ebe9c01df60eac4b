// The fleet check's read-outs: N simulated receivers read J at a time
// (ReadFleet) against ceil(N/J) single read-outs one after another, both in
// the same run on the same receivers. The ratio shows what running jobs side
// by side costs; the goal is 1.5 or less.
//
// Usage: fleet_main [receivers] [jobs] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FleetRead.h"
#include "sim/Receiver.h"

namespace {

using namespace zuvo;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int receivers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 16;
    const int jobs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const std::string logDir = (std::filesystem::temp_directory_path() / "zuvo-fleet-bench").string();
    std::filesystem::create_directories(logDir);
    setenv("XDG_STATE_HOME", logDir.c_str(), 1);

    std::vector<std::unique_ptr<sim::Receiver>> fleet;
    std::vector<std::string> ports;
    for (int i = 0; i < receivers; ++i) {
        auto receiver = std::make_unique<sim::Receiver>();
        if (const Status started = receiver->Start(); !started.Ok()) {
            std::fprintf(stderr, "cannot start simulated receiver %d: %s\n", i + 1, started.text.c_str());
            return 1;
        }
        ports.push_back(receiver->PortPath());
        fleet.push_back(std::move(receiver));
    }
    FleetOptions options;
    options.jobs = jobs;
    const int singles = (receivers + jobs - 1) / jobs;

    std::vector<double> fleetMs, singleMs;
    for (int round = 0; round < rounds; ++round) {
        // In turns, so that the machine's load falls on both alike.
        auto t0 = Clock::now();
        int failed = 0;
        ReadFleet(ports, options, nullptr, [&](std::size_t, FleetReadOut readOut) { failed += !readOut.status.Ok(); });
        fleetMs.push_back(Ms(Clock::now() - t0));
        t0 = Clock::now();
        for (int i = 0; i < singles; ++i)
            failed += !ReadReceiver(ports[static_cast<std::size_t>(i) % ports.size()], options.core).status.Ok();
        singleMs.push_back(Ms(Clock::now() - t0));
        if (failed) {
            std::fprintf(stderr, "%d read-outs failed\n", failed);
            return 1;
        }
    }
    const double fleetMedian = Median(fleetMs), singleMedian = Median(singleMs);
    std::printf("fleet check of %d receivers, %d at a time: %.0f ms (median of %d)\n", receivers, jobs, fleetMedian,
                rounds);
    std::printf("%d single read-outs one after another: %.0f ms\n", singles, singleMedian);
    std::printf("ratio %.3f (goal 1.5 or less)\n", fleetMedian / singleMedian);
    fleet.clear();
    std::filesystem::remove_all(logDir);
    return 0;
}
