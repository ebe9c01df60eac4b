// The program's owner of SIGINT, SIGTERM and SIGHUP: a handler that only
// counts and writes one byte into a pipe (a self-pipe), read by whoever runs
// the program's loop. One per program.
//
// What a signal does depends on what the program holds at that moment:
//   Free      nothing to put back: the program ends at once, 128 + signal.
//   Holding   a port or a window: the program's loop sees Fd() readable and
//             ends cleanly (releasing the port) within moments; should it not
//             have ended a few seconds later, it ends all the same.
//   Critical  lists on their way to the receiver: the first signal waits
//             for the send to finish; a second one is handled as Holding.
#pragma once

#include <atomic>
#include <initializer_list>
#include <thread>

namespace zuvo::os {

class SignalOwner {
public:
    enum class Mode { Free, Holding, Critical };

    // Takes over the signals named. Starts in mode; graceMs: how long the
    // loop has to end after a signal that asks it to, before the program
    // ends without it.
    explicit SignalOwner(std::initializer_list<int> taken, Mode mode = Mode::Free, int graceMs = kGraceMs);
    ~SignalOwner();  // gives the signals back to their default action
    SignalOwner(const SignalOwner&) = delete;
    SignalOwner& operator=(const SignalOwner&) = delete;

    // The owner of this program, or nullptr.
    static SignalOwner* Current();

    void SetMode(Mode mode);
    Mode GetMode() const;

    // Readable once a signal has come (never drained: it stays readable).
    int Fd() const { return readFd_; }
    // The first signal received, 0 while none has come.
    int First() const;
    // How many have come.
    int Count() const;
    // The loop should end now: a signal came outside a send, or a second one.
    bool ShouldStop() const;
    // 128 + the first signal (130 for SIGINT, 143 for SIGTERM).
    int ExitStatus() const { return 128 + First(); }

    static constexpr int kGraceMs = 3000;

private:
    void Watch();

    int readFd_ = -1;
    int writeFd_ = -1;
    int stopFds_[2] = {-1, -1};
    int taken_[8] = {};
    int takenCount_ = 0;
    int graceMs_ = kGraceMs;
    std::thread watchdog_;
};

// The owner's mode for the length of a scope (nothing when there is no owner).
class SignalScope {
public:
    explicit SignalScope(SignalOwner::Mode mode);
    ~SignalScope();
    SignalScope(const SignalScope&) = delete;
    SignalScope& operator=(const SignalScope&) = delete;

private:
    SignalOwner::Mode previous_ = SignalOwner::Mode::Free;
};

}  // namespace zuvo::os
