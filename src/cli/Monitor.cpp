// zuvo-cli monitor: every communication log line as it happens.
#include "cli/Commands.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>

#include "text/Clock.h"
#include "linkport/WriteAll.h"

namespace zuvo::cli {

namespace {

// What may wait for standard output: a reader that stops reading costs at
// most this much, not the whole stream.
constexpr std::size_t kBacklogBytes = 1u << 20;
// What still waits once the run ends gets this long to go out.
constexpr int kLastWriteMs = 1000;

enum class Written { All, TimedOut, Failed };

// Writes text from done on to fd, for at most timeoutMs while it stays blocked.
Written WriteFor(int fd, const std::string& text, std::size_t& done, int timeoutMs)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const linkport::WriteResult result =
        linkport::WriteAll(fd, bytes + done, text.size() - done, timeoutMs, false, true);
    done += result.done;
    switch (result.outcome) {
    case linkport::WriteResult::Outcome::Done:
        return Written::All;
    case linkport::WriteResult::Outcome::TimedOut:
        return Written::TimedOut;
    case linkport::WriteResult::Outcome::Gone:
    case linkport::WriteResult::Outcome::Failed:
        break;
    }
    return Written::Failed;
}

bool WriteWithin(int fd, const std::string& text, int timeoutMs)
{
    std::size_t done = 0;
    return WriteFor(fd, text, done, timeoutMs) == Written::All;
}

// Standard output fed from the window thread and written by a thread of its
// own, so that a reader who stops reading never stops the run: lines beyond
// the backlog are dropped and counted.
class BoundedOutput {
public:
    explicit BoundedOutput(int fd) : state_(std::make_shared<State>())
    {
        state_->fd = fd;
        writer_ = std::thread([state = state_] { Run(*state); });
    }
    ~BoundedOutput() { Finish(0); }
    BoundedOutput(const BoundedOutput&) = delete;
    BoundedOutput& operator=(const BoundedOutput&) = delete;

    void Push(const std::string& line)
    {
        std::lock_guard lock(state_->mutex);
        if (state_->failed || state_->queuedBytes + line.size() + 1 > kBacklogBytes) {
            ++state_->dropped;
            return;
        }
        state_->lines.push_back(line + "\n");
        state_->queuedBytes += line.size() + 1;
        state_->wake.notify_one();
    }

    // Lets what waits go out for at most timeoutMs, then stops; lines still
    // waiting count as dropped. A writer stuck in a write is left behind.
    void Finish(int timeoutMs)
    {
        if (!writer_.joinable())
            return;
        {
            std::unique_lock lock(state_->mutex);
            state_->wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return state_->lines.empty() && !state_->writing; });
            state_->stop = true;
            state_->dropped += state_->lines.size();
            state_->lines.clear();
            state_->wake.notify_all();
        }
        writer_.detach();  // it owns its state; it ends with its current write
    }

    std::uint64_t Dropped() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->dropped;
    }
    bool Failed() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->failed;
    }

private:
    struct State {
        int fd = -1;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::string> lines;
        std::size_t queuedBytes = 0;
        std::uint64_t dropped = 0;
        bool writing = false;
        bool failed = false;
        bool stop = false;
    };

    static void Run(State& state)
    {
        std::unique_lock lock(state.mutex);
        while (!state.stop) {
            if (state.lines.empty()) {
                state.wake.wait(lock);
                continue;
            }
            const std::string line = std::move(state.lines.front());
            state.lines.pop_front();
            state.queuedBytes -= line.size();
            state.writing = true;
            lock.unlock();
            // In slices, so that a stop is seen while nobody reads.
            std::size_t done = 0;
            Written written = Written::TimedOut;
            for (;;) {
                written = WriteFor(state.fd, line, done, 100);
                if (written != Written::TimedOut)
                    break;
                std::lock_guard check(state.mutex);
                if (state.stop)
                    break;
            }
            lock.lock();
            state.writing = false;
            if (written != Written::All) {
                state.failed = state.failed || written == Written::Failed;
                ++state.dropped;
            }
            state.wake.notify_all();
        }
    }

    std::shared_ptr<State> state_;
    std::thread writer_;
};

// Lets the output finish, and tells what of it could not be written
// whatever else ended the run: an output that fails is a failed run.
int Finished(BoundedOutput& output, int status)
{
    output.Finish(kLastWriteMs);
    if (output.Failed() || output.Dropped() > 0) {
        WriteWithin(STDERR_FILENO,
                    "zuvo-cli: " + std::to_string(output.Dropped()) +
                        " log lines could not be written to the output (nobody read it, or it is full)\n",
                    kLastWriteMs);
        status = kExitUsage;
    }
    return status;
}

}  // namespace

int CmdMonitor(const Args& args)
{
    int seconds = -1;
    if (auto it = args.values.find("--seconds"); it != args.values.end())
        seconds = ParseInt(it->second, "--seconds", 1, 7 * 24 * 3600);
    // Made before the session and gone after it: the disconnect's own lines
    // still go to it, also when a signal ends the run.
    BoundedOutput output(STDOUT_FILENO);
    Session session(args);
    const std::string port = session.ResolvePort(args);
    session.Host().SetEchoLog(true);
    session.Host().SetEchoSink([&output](const std::string& line) { output.Push(line); });
    const Deadline end(seconds < 0 ? 0 : seconds * 1000);
    if (!session.ConnectAndRead(port) && !session.Core().IsConnected())
        return Finished(output, kExitLink);
    // A line that goes away ends the run (the core has said why); a signal
    // ends it after the port is released. Idle, it sleeps until the line or
    // a signal has something, waking at most once a second.
    while (session.Core().IsConnected() && (seconds < 0 || !end.Passed())) {
        const Pumped pumped = session.Host().PumpOne();
        if (pumped == Pumped::Stop)
            CheckInterrupted();
        if (pumped != Pumped::Ran)
            session.Host().WaitForWork(seconds < 0 ? 1000 : std::min(1000, std::max(end.RemainingMs(), 1)));
    }
    const bool lost = !session.Core().IsConnected();
    const bool heard = session.Core().FramesReceived() > 0;
    session.Disconnect();
    if (!lost && !heard) {
        std::cerr << "zuvo-cli: the receiver never answered" << std::endl;
        return Finished(output, kExitLink);
    }
    return Finished(output, lost ? kExitLink : kExitOk);
}

}  // namespace zuvo::cli
