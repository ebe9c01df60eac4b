/*
 * Reads whole receivers for a fleet check. ReadReceiver runs one Configurator against a QuietHost
 * on the calling thread. It keeps the configuration when the read-out is complete and otherwise
 * keeps the first reason it can find. ReadFleet starts worker threads that claim port indices
 * under one shared mutex and queue their results. The calling thread takes those results off the
 * queue, passes them to done and asks stop, until no read-out is left to start, run or hand over.
 */
#include "core/FleetRead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/QuietHost.h"

namespace zuvo {

FleetReadOut ReadReceiver(const std::string& port, const CoreOptions& options)
{
    QuietHost host;
    FleetReadOut readOut;
    Configurator core(host, options);
    core.SetPort(port);
    core.Initialise();
    // OnConnect runs the read-out. Drain then runs any calls still posted, such as log lines from
    // the receive thread, before the core's state is read.
    const CommandResult result = core.OnConnect();
    host.Drain();
    // All three must hold: a core that connected but read only part, or answered with a failed
    // result, counts as failed.
    if (core.IsConnected() && core.IsReadOutComplete() && result.Ok()) {
        readOut.config = core.CurrentConfiguration();
        readOut.config.descriptions = {};
        // The second OnConnect is made while still connected, with both flags cleared, so it finds
        // no changes to ask about before Shutdown.
        core.SetChanged(false);
        core.SetUnsaved(false);
        core.OnConnect();
        host.Drain();
    } else {
        // The reason is chosen in order: the first error or warning box, then the command's text,
        // then a fixed text.
        std::string why = !host.firstProblem.empty() ? host.firstProblem : result.text;
        if (why.empty())
            why = "the receiver did not answer";
        readOut.status = Status::Failed(why);
        // A failed read-out that left the line connected gets the same closing as a good one.
        if (core.IsConnected()) {
            core.SetChanged(false);
            core.SetUnsaved(false);
            core.OnConnect();
            host.Drain();
        }
    }
    core.Shutdown();
    return readOut;
}

void ReadFleet(const std::vector<std::string>& ports, const FleetOptions& options,
               const std::function<bool()>& stop,
               const std::function<void(std::size_t index, FleetReadOut readOut)>& done)
{
    // next, running, stopped and finished are shared by every worker and the calling thread,
    // always under this one mutex.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<std::size_t, FleetReadOut>> finished;
    std::size_t next = 0;
    bool stopped = false;
    int running = 0;

    // A read-out is queued and running is lowered under one lock. The calling thread therefore
    // never sees running at 0 while a result is still on its way.
    const auto worker = [&] {
        for (;;) {
            std::size_t index;
            {
                std::lock_guard lock(mutex);
                // Once stopped is set, no new index is claimed; reads already under way finish and
                // are still handed over.
                if (stopped || next >= ports.size())
                    return;
                index = next++;
                ++running;
            }
            FleetReadOut readOut = ReadReceiver(ports[index], options.core);
            {
                std::lock_guard lock(mutex);
                finished.emplace_back(index, std::move(readOut));
                --running;
            }
            changed.notify_all();
        }
    };
    // jobs is clamped to the port count and at least 1. For example, jobs 8 with 3 ports starts 3
    // threads, and 0 ports starts 1 thread that returns at once.
    const int jobs = std::max(1, std::min<int>(options.jobs, static_cast<int>(ports.size())));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(jobs));
    for (int i = 0; i < jobs; ++i)
        threads.emplace_back(worker);
    for (;;) {
        std::unique_lock lock(mutex);
        // A stop is asked for often enough to be seen at once.
        changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return !finished.empty(); });
        // stop is asked only here on the calling thread, and no longer once it has said true.
        if (!stopped && stop && stop())
            stopped = true;
        while (!finished.empty()) {
            auto [index, readOut] = std::move(finished.front());
            finished.pop_front();
            // The lock is released around done so workers can queue results while a slow done
            // runs.
            lock.unlock();
            done(index, std::move(readOut));
            lock.lock();
        }
        // For example, with 5 ports, next 5, running 0 and an empty queue, the loop ends; running
        // above 0 keeps it waiting.
        const bool over = (stopped || next >= ports.size()) && running == 0 && finished.empty();
        if (over)
            break;
    }
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace zuvo
