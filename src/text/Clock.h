// The monotonic milliseconds that every wait and time-out on the line counts in.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace zuvo {

inline std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace zuvo

namespace zuvo {

// A point in time that a wait runs until.
class Deadline {
public:
    explicit Deadline(int ms) : endMs_(NowMs() + ms) {}
    bool Passed() const { return NowMs() >= endMs_; }
    int RemainingMs() const { return Passed() ? 0 : static_cast<int>(endMs_ - NowMs()); }

private:
    std::int64_t endMs_;
};

// The line's fixed pauses and waits, handed down with the options of the
// core, the link and the probe. The programs keep these values; tests that
// do not measure the pauses pass shorter ones.
struct LineSchedule {
    int moduleSettleMs = 100;   // before loading the module, before and after closing the line
    int stopSignalMs = 300;     // between stop signals to the receive thread
    int pumpPauseMs = 300;      // before a read-out's first request, between the device lists sent
    int replyGraceMs = 100;     // before a wait for a reply looks
    int ackTimeoutMs = 1000;    // for the receiver to take a list sent, after its pause
    int versionReplyMs = 500;   // for the answer to a version request
    int replyMs = 1000;         // for the answer to a request for a list
};

// The schedule with its waits for the receiver's answers (acknowledgements
// and replies) times factor: a line whose answers come late, as through a
// far terminal server or a machine that is very busy.
inline LineSchedule WithLongerAnswerWaits(LineSchedule schedule, int factor)
{
    schedule.ackTimeoutMs *= factor;
    schedule.versionReplyMs *= factor;
    schedule.replyMs *= factor;
    return schedule;
}

}  // namespace zuvo
