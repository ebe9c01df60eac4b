/*
 * Simulates the receiver on a pseudo-terminal. Start opens and configures the pair, holds the
 * terminal end open and runs Run on a thread that polls the master end and an eventfd. Incoming
 * bytes go through a FrameParser into HandleFrame, which acknowledges, answers through
 * HandleRequest and queues frames in outgoing_ by due time; SendDue writes them, optionally paced
 * to 115200 baud and with injected drops and corruption. lock_ guards what other threads share
 * (counters, options, config, pending device messages, unsentFrames_), and changed_ wakes waiters
 * in Flush and WaitFor; outgoing_ and lineFreeUs_ are touched only by the thread once it runs.
 */
#include "sim/Receiver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/Frame.h"
#include "sim/ConfigStore.h"
#include "sim/Requests.h"

namespace zuvo::sim {
namespace {

// 10 bits per byte (start, 8 data, stop) at 115200 baud.
constexpr double kByteTimeUs = 1e6 * 10.0 / 115200.0;
// A frame that still cannot be written after 2 s counts as lost.
constexpr int kWriteTimeoutMs = 2000;
// Upper bound on each poll wait, so due frames and the parser's expiry are looked at at least
// every 100 ms.
constexpr int kIdlePollMs = 100;

std::int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool MakeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    // Raw mode turns off echo and line editing so frame bytes pass unchanged; VMIN and VTIME of 0
    // make a read return at once with whatever is there.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

// The random generator is seeded from the options, so a given seed repeats the same drops and
// corruption for the same traffic.
Receiver::Receiver(ReceiverOptions options)
    : options_(std::move(options)), config_(DefaultStoredConfig()), rng_(options_.seed)
{
}

Receiver::~Receiver()
{
    Stop();
}

Status Receiver::Start()
{
    auto fail = [&](const std::string& what) {
        // errno is read into the message before CloseFds, whose close calls could change it.
        Status failed = Status::Failed(what + ": " + std::strerror(errno));
        CloseFds();
        return failed;
    };
    std::lock_guard<std::mutex> lock(lock_);
    // A thread that ended on its own is still joinable, so Start after such a run is refused until
    // Stop has joined it.
    if (running_ || thread_.joinable())
        return Status::Refused("the simulated receiver is already running");
    // The master end is what the receiver's thread reads and writes; the terminal end's path is
    // what the host opens.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        return fail("cannot open a pseudo-terminal");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        return fail("cannot unlock the pseudo-terminal");
    char name[256] = {};
    if (ptsname_r(master_, name, sizeof name) != 0)
        return fail("cannot name the pseudo-terminal");
    // Holding the terminal end open for the whole run keeps the master from seeing a hang-up
    // whenever the host closes its side.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0)
        return fail(std::string("cannot open ") + name);
    if (!MakeRaw(slave_) || !MakeRaw(master_))
        return fail("cannot set the pseudo-terminal to raw mode");
    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("cannot make the pseudo-terminal non-blocking");
    // The eventfd lets other threads cut a poll short: Wake adds to its counter and Run reads it
    // back to clear it.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        return fail("cannot create an event descriptor");

    portPath_ = name;
    running_ = true;
    stopRequested_ = false;
    // Frames queued by an earlier run are dropped, and pacing starts from a free line.
    outgoing_.clear();
    lineFreeUs_ = 0;
    try {
        thread_ = std::thread(&Receiver::Run, this);
    } catch (const std::system_error& e) {
        running_ = false;
        portPath_.clear();
        CloseFds();
        return Status::Failed(std::string("cannot start the receiver's thread: ") + e.what());
    }
    return Status::Done();
}

void Receiver::Stop()
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (!thread_.joinable())
            return;
        stopRequested_ = true;
        // Woken under the lock so the thread sees the stop request at its next check; the join is
        // done outside the lock because Run takes lock_ too.
        Wake();
    }
    thread_.join();
    // Only the receiver's thread posts saves, so once it has ended Flush waits just for the last
    // state write.
    saver_.Flush();
    std::lock_guard<std::mutex> lock(lock_);
    running_ = false;
    portPath_.clear();
    pendingDeviceMessages_.clear();
    unsentFrames_ = 0;
    CloseFds();
    // Waiters in Flush see running_ false and return.
    changed_.notify_all();
}

void Receiver::Wake()
{
    const std::uint64_t one = 1;
    // The result is not needed: the counter only has to be nonzero, and the 100 ms poll limit
    // bounds any delay.
    [[maybe_unused]] const auto n = write(wakeFd_, &one, sizeof one);
}

void Receiver::CloseFds()
{
    // Each descriptor is set to -1 after closing, so a later call, as from Stop after a failed
    // Start, closes nothing twice.
    for (int* fd : {&slave_, &master_, &wakeFd_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

bool Receiver::Running() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return running_;
}

std::string Receiver::PortPath() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return portPath_;
}

bool Receiver::SendDeviceMessage(std::uint32_t serial, std::uint8_t status)
{
    if (serial > 0xFFFFFF)
        return false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (!running_)
            return false;
        // The serial goes most significant byte first after the status: 0x123456 with status s
        // gives s, 0x12, 0x34, 0x56.
        pendingDeviceMessages_.push_back(Message(msgid::DeviceMessage,
            {status, static_cast<std::uint8_t>(serial >> 16), static_cast<std::uint8_t>(serial >> 8),
             static_cast<std::uint8_t>(serial)}));
        // Counted as unsent at once, so a Flush that starts now waits for this frame as well.
        ++unsentFrames_;
        Wake();
    }
    return true;
}

Counters Receiver::GetCounters() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return counters_;
}

void Receiver::ResetCounters()
{
    std::lock_guard<std::mutex> lock(lock_);
    counters_ = Counters{};
    changed_.notify_all();
}

bool Receiver::Flush(int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::unique_lock<std::mutex> lock(lock_);
    // First wait until every queued frame has been written, or the receiver has stopped.
    if (!changed_.wait_until(lock, deadline, [&] { return unsentFrames_ == 0 || !running_; }))
        return false;
    // Closing the master hangs the terminal up and loses what the host has not
    // read yet; the end held here shows how much that is. Bytes reach that
    // count a moment after they were written, so it must stay at zero a while.
    auto quietSince = std::chrono::steady_clock::now();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        int waiting = 0;
        // A stopped receiver or a failed byte count leaves nothing to wait for.
        if (!running_ || slave_ < 0 || ioctl(slave_, FIONREAD, &waiting) != 0)
            return true;
        // The count must stay at zero for 50 ms in a row; any nonzero reading restarts that span.
        if (waiting > 0)
            quietSince = now;
        else if (now - quietSince >= std::chrono::milliseconds(50))
            return true;
        if (now >= deadline)
            return false;
        // Nothing signals when the host reads, so the count is checked every 5 ms, with the lock
        // released in between.
        changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
}

bool Receiver::WaitFor(const std::function<bool(const Counters&)>& done, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(lock_);
    // done runs under lock_ with the live counters, so it must not call back into the receiver, as
    // GetCounters would block on the same mutex.
    return changed_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                             [&] { return done(counters_); });
}

void Receiver::SetTrace(std::function<void(const std::string&)> trace)
{
    std::lock_guard<std::mutex> lock(lock_);
    trace_ = std::move(trace);
}

void Receiver::Trace(const RFMSG& msg, bool fromHost)
{
    std::function<void(const std::string&)> trace;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // The callback is copied under the lock and called outside it, so a slow trace never holds
        // lock_ and SetTrace may replace it meanwhile.
        trace = trace_;
    }
    // The host's log wording, seen from the other end of the line.
    if (trace)
        trace(FormatLogText(msg, !fromHost));
}

void Receiver::Run()
{
    // Acknowledgements from the host come through too, so they can be counted.
    FrameParser parser(NowUs() / 1000, FrameParser::LinkFrames::Deliver);
    std::uint8_t buffer[4096];
    for (;;) {
        std::deque<RFMSG> deviceMessages;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (stopRequested_)
                break;
            // The swap takes every pending device message in one step and leaves the shared queue
            // empty for other threads.
            deviceMessages.swap(pendingDeviceMessages_);
        }
        for (const RFMSG& msg : deviceMessages)
            Insert(Outgoing{NowUs(), msg, false});

        int timeoutMs = kIdlePollMs;
        if (!outgoing_.empty()) {
            const std::int64_t waitUs = outgoing_.front().dueUs - NowUs();
            // Rounded up to whole milliseconds and capped at the idle limit: a frame due in 1.2 ms
            // gives 2 ms, an overdue one gives 0.
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>((waitUs + 999) / 1000, 0, kIdlePollMs));
        }
        pollfd fds[2] = {{master_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, timeoutMs);
        // A poll error other than an interrupted call ends the thread; running_ stays true until
        // Stop joins it.
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            std::uint64_t count = 0;
            // Reading the eventfd resets its counter, so the next poll does not return at once for
            // the same wake-up.
            [[maybe_unused]] const auto n = read(wakeFd_, &count, sizeof count);
        }

        bool gotBytes = false;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                gotBytes = true;
                const std::int64_t nowMs = NowUs() / 1000;
                // Bytes are fed one at a time, so one read can finish several frames, each handled
                // before the next byte is fed.
                for (ssize_t i = 0; i < n; ++i) {
                    const auto outcome = parser.Feed(buffer[i], nowMs);
                    if (outcome == FrameParser::Outcome::Delivered)
                        HandleFrame(parser.Delivered());
                    else if (outcome == FrameParser::Outcome::Rejected)
                        HandleBadFrame(parser.RejectedId());
                }
            }
        } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
            // Cannot happen while the terminal end is held open; do not spin if it does.
            usleep(10000);
        }
        if (!gotBytes)
            parser.Expire(NowUs() / 1000);
        // Due frames go out on every pass, whether it was woken by input, a wake-up or the
        // timeout.
        SendDue(NowUs());
    }
}

void Receiver::HandleFrame(const RFMSG& msg)
{
    Faults faults;
    {
        std::lock_guard<std::mutex> lock(lock_);
        ++counters_.framesById[msg.id];
        changed_.notify_all();
        faults = options_.faults;
    }
    Trace(msg, true);
    // Ack (0x01), Nak (0x02) and id 0x00 are only counted and traced.
    if (msg.id < 0x03)
        return;  // acknowledgements from the host need no answer
    const std::int64_t now = NowUs();
    const bool isList = msg.id == msgid::SendDeviceList || msg.id == msgid::SendOutputConfig;
    // With refuseLists set, a list to be stored gets a Nak and leaves the configuration unchanged.
    if (isList && faults.refuseLists) {
        Queue(Message(msgid::Nak), now, false);
        return;
    }
    // The Ack is queued due now, ahead of any reply, which is never due earlier.
    Queue(Message(msgid::Ack), now, false);

    // A lost write whose acknowledgement still came: what a read-back must catch.
    const bool ignored = msg.id == msgid::SendDeviceList && msg.dataLen >= 1 && msg.data[0] == faults.ignoreList;
    RequestOutcome outcome;
    if (!ignored) {
        std::lock_guard<std::mutex> lock(lock_);
        // config_ is shared with SendUnaskedLists, so the request is handled under the lock.
        outcome = HandleRequest(msg, options_.version, config_);
    }
    // The acknowledgement leaves once the list is held; the state file is
    // written beside the line, so a busy disk never holds up an acknowledgement.
    SendDue(NowUs());
    if (outcome.configChanged)
        ConfigChanged();
    if (outcome.reply && !faults.silent) {
        const bool listReply = msg.id == msgid::DeviceList || msg.id == msgid::OutputConfig;
        // What a read-out is told is in the state file by then: the reply, not
        // the acknowledgement, waits for a write still under way.
        if (listReply)
            saver_.Flush();
        // Measured from when the request was handled, not from after the flush, so a long write
        // can leave the reply already due.
        const std::int64_t due = now + static_cast<std::int64_t>(faults.delayMs) * 1000;
        Queue(*outcome.reply, due, true);
        if (listReply && faults.repeatMs > 0)
            Queue(*outcome.reply, due + static_cast<std::int64_t>(faults.repeatMs) * 1000, true);
    }
}

bool Receiver::SendUnaskedLists()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (!running_)
        return false;
    // The replies are built from a copy of config_, so these requests leave the stored
    // configuration untouched.
    StoredConfig config = config_;
    // Lists 0, 1 and 2 go first, then the output list; each joins the device-message queue, so Run
    // sends them in this order at once, with no request from the host.
    for (std::uint8_t list = 0; list < 3; ++list) {
        const RequestOutcome outcome = HandleRequest(Message(msgid::DeviceList, {list}), options_.version, config);
        if (outcome.reply) {
            pendingDeviceMessages_.push_back(*outcome.reply);
            ++unsentFrames_;
        }
    }
    const RequestOutcome outputs = HandleRequest(Message(msgid::OutputConfig), options_.version, config);
    if (outputs.reply) {
        pendingDeviceMessages_.push_back(*outputs.reply);
        ++unsentFrames_;
    }
    Wake();
    return true;
}

void Receiver::HandleBadFrame(std::uint8_t id)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        ++counters_.badFrames;
        changed_.notify_all();
    }
    // A broken acknowledgement from the host needs no answer either.
    if (id >= 0x03)
        Queue(Message(msgid::Nak), NowUs(), false);
}

void Receiver::ConfigChanged()
{
    std::string path;
    StoredConfig config;
    PlaceDescriptions descriptions{};
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Without a state path nothing is written and the change is counted at once; with one, the
        // count is left to StateSaved, which adds the changes a write covered.
        if (options_.statePath.empty()) {
            ++counters_.configChanges;
            changed_.notify_all();
            return;
        }
        path = options_.statePath;
        // Copies taken under the lock give the save a fixed state while config_ goes on changing.
        config = config_;
        descriptions = descriptions_;
    }
    // The writes keep the order of the changes, so the file never ends with
    // an older state than the latest.
    saver_.Post([path = std::move(path), config = std::move(config), descriptions = std::move(descriptions)] {
        return SaveStoredConfig(path, config, descriptions);
    });
}

void Receiver::StateSaved(const Status& saved, unsigned changes)
{
    // Counted once the file is written, so a waiter finds it there.
    std::lock_guard<std::mutex> lock(lock_);
    stateError_ = saved.text;
    // One write can cover several posted changes, so configChanges counts changes, not writes.
    counters_.configChanges += changes;
    changed_.notify_all();
}

void Receiver::Insert(const Outgoing& frame)
{
    // Kept in order of due time; equal times keep their order.
    auto it = std::upper_bound(outgoing_.begin(), outgoing_.end(), frame.dueUs,
                               [](std::int64_t due, const Outgoing& o) { return due < o.dueUs; });
    outgoing_.insert(it, frame);
}

void Receiver::Queue(const RFMSG& msg, std::int64_t dueUs, bool reply)
{
    // outgoing_ is used only by the receiver's thread, so the insert needs no lock; unsentFrames_
    // is what Flush watches.
    Insert(Outgoing{dueUs, msg, reply});
    std::lock_guard<std::mutex> lock(lock_);
    ++unsentFrames_;
}

void Receiver::SendDue(std::int64_t nowUs)
{
    while (!outgoing_.empty() && outgoing_.front().dueUs <= nowUs) {
        {
            // Each frame may wait for a line nobody reads: a stop must not wait for them all.
            std::lock_guard<std::mutex> lock(lock_);
            if (stopRequested_)
                return;
        }
        // Copied and popped before writing, so a frame leaves the queue whether its write succeeds
        // or not.
        const Outgoing next = outgoing_.front();
        outgoing_.pop_front();
        const bool sent = WriteFrame(next.msg);
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (sent) {
                ++counters_.framesSent;
                if (next.reply)
                    ++counters_.repliesSent;
            } else {
                ++counters_.framesLost;
            }
            if (unsentFrames_ > 0)
                --unsentFrames_;
            changed_.notify_all();
        }
        if (sent)
            Trace(next.msg, false);
        // The clock is read again after each write, since pacing may have slept; frames that fell
        // due meanwhile go out in the same call.
        nowUs = NowUs();
    }
}

bool Receiver::WriteFrame(const RFMSG& msg)
{
    std::uint8_t frame[kMaxFrameData + kFrameOverhead];
    const std::size_t length = EncodeFrame(msg, frame);

    bool pace = true;
    std::size_t kept = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        pace = options_.paceLine;
        const Faults& faults = options_.faults;
        // drop and corrupt are chances per byte: with drop 0.1 about one byte in ten is left out.
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        // XOR with a value from 1 to 255 changes at least one bit, so a corrupted byte always
        // differs.
        std::uniform_int_distribution<int> flip(1, 255);
        for (std::size_t i = 0; i < length; ++i) {
            if (faults.drop > 0 && chance(rng_) < faults.drop)
                continue;
            std::uint8_t byte = frame[i];
            if (faults.corrupt > 0 && chance(rng_) < faults.corrupt)
                byte = static_cast<std::uint8_t>(byte ^ flip(rng_));
            frame[kept++] = byte;
        }
    }

    if (pace) {
        // The frame reaches the far end once its last byte has crossed the line.
        const std::int64_t start = std::max(NowUs(), lineFreeUs_);
        // The full encoded length is used, dropped bytes included: a 20-byte frame takes 20 × 86.8
        // µs, about 1.74 ms.
        const std::int64_t end = start + static_cast<std::int64_t>(static_cast<double>(length) * kByteTimeUs);
        const std::int64_t wait = end - NowUs();
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(wait));
        lineFreeUs_ = end;
    }
    // The bytes are written only after the wait, when the last of them would have arrived.
    return WriteAll(frame, kept);
}

bool Receiver::WriteAll(const std::uint8_t* bytes, std::size_t count)
{
    // One 2 s deadline covers the whole frame, however many partial writes it takes.
    const std::int64_t deadline = NowUs() + kWriteTimeoutMs * 1000LL;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = write(master_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Errors other than a full buffer fail at once; a full buffer waits for room below.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const std::int64_t left = deadline - NowUs();
        if (left <= 0)
            return false;
        pollfd pfd{master_, POLLOUT, 0};
        // Waits for room at most the time left, rounded up to the next millisecond and never over
        // 100 ms: 250 ms left gives a 100 ms wait.
        poll(&pfd, 1, static_cast<int>(std::min<std::int64_t>(left / 1000 + 1, kIdlePollMs)));
        std::lock_guard<std::mutex> lock(lock_);
        // A stop request abandons the frame, so Stop does not wait out the deadline on a line
        // nobody reads.
        if (stopRequested_)
            return false;
    }
    return true;
}

}  // namespace zuvo::sim
