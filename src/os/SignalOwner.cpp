#include "os/SignalOwner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace zuvo::os {

namespace {

// Lock-free atomics only: the handler may use nothing else.
std::atomic<SignalOwner*> gOwner{nullptr};
std::atomic<int> gFirst{0};
std::atomic<int> gCount{0};
std::atomic<int> gMode{0};
std::atomic<int> gWriteFd{-1};

void OnSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    gFirst.compare_exchange_strong(none, signal);
    gCount.fetch_add(1);
    if (gMode.load() == static_cast<int>(SignalOwner::Mode::Free))
        ::_exit(128 + gFirst.load());
    const char byte = static_cast<char>(signal);
    const int fd = gWriteFd.load();
    if (fd >= 0)
        (void)!::write(fd, &byte, 1);
    errno = savedErrno;
}

void Install(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Restarted: code that waits (a read, a poll) goes on; the loops look at
    // the pipe, not at EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

SignalOwner::SignalOwner(std::initializer_list<int> taken, Mode mode, int graceMs) : graceMs_(graceMs)
{
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        readFd_ = fds[0];
        writeFd_ = fds[1];
    }
    if (::pipe2(stopFds_, O_CLOEXEC) != 0)
        stopFds_[0] = stopFds_[1] = -1;
    gFirst = 0;
    gCount = 0;
    gMode = static_cast<int>(mode);
    gWriteFd = writeFd_;
    gOwner = this;
    for (const int signal : taken) {
        if (takenCount_ < static_cast<int>(sizeof taken_ / sizeof taken_[0])) {
            taken_[takenCount_++] = signal;
            Install(signal, OnSignal);
        }
    }
    if (readFd_ >= 0 && stopFds_[0] >= 0)
        watchdog_ = std::thread(&SignalOwner::Watch, this);
}

SignalOwner::~SignalOwner()
{
    for (int i = 0; i < takenCount_; ++i)
        Install(taken_[i], SIG_DFL);
    if (watchdog_.joinable()) {
        const char byte = 0;
        (void)!::write(stopFds_[1], &byte, 1);
        watchdog_.join();
    }
    gOwner = nullptr;
    gWriteFd = -1;
    for (int fd : {readFd_, writeFd_, stopFds_[0], stopFds_[1]})
        if (fd >= 0)
            ::close(fd);
}

SignalOwner* SignalOwner::Current()
{
    return gOwner.load();
}

void SignalOwner::SetMode(Mode mode)
{
    // A signal that came while something was held is the loop's to act on
    // (and the watchdog's, should it not): only new ones end a free program.
    gMode = static_cast<int>(mode);
}

SignalOwner::Mode SignalOwner::GetMode() const
{
    return static_cast<Mode>(gMode.load());
}

int SignalOwner::First() const
{
    return gFirst.load();
}

int SignalOwner::Count() const
{
    return gCount.load();
}

bool SignalOwner::ShouldStop() const
{
    const int count = gCount.load();
    return count >= 2 || (count == 1 && GetMode() != Mode::Critical);
}

// The last resort when the program's loop does not come round to the pipe
// (blocked in a write nobody reads, say): the program ends all the same.
void SignalOwner::Watch()
{
    using Clock = std::chrono::steady_clock;
    bool armed = false;
    Clock::time_point deadline{};
    for (;;) {
        int timeout = -1;
        if (!armed && ShouldStop()) {
            armed = true;
            deadline = Clock::now() + std::chrono::milliseconds(graceMs_);
        }
        if (armed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                ::_exit(ExitStatus());
            timeout = static_cast<int>(left);
        } else if (gCount.load() > 0) {
            timeout = 100;  // a send under way: look again whether it has ended
        }
        pollfd fds[2] = {{stopFds_[0], POLLIN, 0}, {readFd_, POLLIN, 0}};
        // The signal pipe stays readable once written: watched only until armed.
        const int ready = ::poll(fds, armed || gCount.load() > 0 ? 1 : 2, timeout);
        if (ready > 0 && (fds[0].revents & POLLIN))
            return;
    }
}

SignalScope::SignalScope(SignalOwner::Mode mode)
{
    if (SignalOwner* owner = SignalOwner::Current()) {
        previous_ = owner->GetMode();
        owner->SetMode(mode);
    }
}

SignalScope::~SignalScope()
{
    if (SignalOwner* owner = SignalOwner::Current())
        owner->SetMode(previous_);
}

}  // namespace zuvo::os
