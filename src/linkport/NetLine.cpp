#include "linkport/NetLine.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "linkport/WriteAll.h"
#include "text/Clock.h"

namespace linkport {
namespace {

// The line's gone reasons that are no errno: the Telnet server took no
// answer, or refused the line settings.
constexpr int kNotReading = -1;
// Both are negative, so they can never be mistaken for an errno value when stored in goneError_
// and told apart in GoneText.
constexpr int kSettingsRefused = -2;

// A dead peer is noticed by keep-alive probes after about 20 s of silence,
// and unacknowledged sends give up after as long.
constexpr int kKeepIdleS = 10, kKeepIntervalS = 5, kKeepCount = 2;
// 10 s idle plus 2 probes 5 s apart gives 20 s, which matches the 20,000 ms that unacknowledged
// data may wait before the connection is dropped.
constexpr unsigned kUserTimeoutMs = 20000;

// "Cannot connect to HOST:PORT (tcp://HOST:PORT): ..."
std::string ConnectFailure(const std::string& name, const NetAddress& address, const std::string& why)
{
    return "Cannot connect to " + address.HostPort() + " (" + name + "): " + why;
}

// With kConnectTimeoutMs at 5000, ETIMEDOUT reads "timed out after 5 seconds".
std::string ReasonFor(int err)
{
    switch (err) {
    case ECONNREFUSED:
        return "the connection was refused (nothing listens on that port). Check the terminal server's address "
               "and port number, and that it is switched on.";
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return std::string("the address is unreachable (") + std::strerror(err) +
               "). Check the network cable or connection and the address.";
    case ETIMEDOUT:
        return "timed out after " + std::to_string(NetLine::kConnectTimeoutMs / 1000) +
               " seconds without an answer. Check the address, the network and any firewall between.";
    default:
        return std::string(std::strerror(err)) + ".";
    }
}

// EINPROGRESS is waited for until the deadline; 0 or the reason it failed.
int ConnectOne(int fd, const addrinfo& info, const zuvo::Deadline& deadline)
{
    // On the non-blocking socket, connect usually fails with EINPROGRESS. EINTR is waited out the
    // same way, because the attempt goes on in the background.
    if (connect(fd, info.ai_addr, info.ai_addrlen) == 0)
        return 0;
    if (errno != EINPROGRESS && errno != EINTR)
        return errno;
    for (;;) {
        if (deadline.Passed())
            return ETIMEDOUT;
        pollfd pfd{fd, POLLOUT, 0};
        // The remaining time comes from the one deadline shared by all addresses, so every attempt
        // together stays within kConnectTimeoutMs.
        const int ready = poll(&pfd, 1, deadline.RemainingMs());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return errno;
        if (ready == 0)
            return ETIMEDOUT;
        int err = 0;
        socklen_t length = sizeof err;
        // SO_ERROR holds the outcome of the background connect: 0 on success, otherwise its errno.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length) != 0)
            return errno;
        return err;
    }
}

// Failures of these options are ignored; the connection works without them, only with less prompt
// failure detection.
void TuneSocket(int fd)
{
    const int on = 1;
    // Frames are small and the receiver waits for each: no coalescing delay.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs);
}

}  // namespace

zuvo::Result<std::unique_ptr<NetLine>> NetLine::Open(const std::string& name, const ComPortSettings& settings,
                                                     const std::string& clientName)
{
    using Opened = zuvo::Result<std::unique_ptr<NetLine>>;
    std::string malformed;
    // When the name is not a valid network port, malformed is filled with the reason.
    const std::optional<NetAddress> address = ParseNetworkPort(name, malformed);
    if (!address)
        return {zuvo::Status::Failed(malformed)};
    // The deadline starts before the name look-up, so time spent resolving is taken from what is
    // left for connecting.
    const zuvo::Deadline deadline(kConnectTimeoutMs);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port must be numeric; no service-name look-up is done.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(address->host.c_str(), address->port.c_str(), &hints, &found);
    if (resolved != 0) {
        // With EAI_SYSTEM the real reason is in errno rather than in the resolver's code.
        const std::string why = resolved == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(resolved);
        return {zuvo::Status::Failed(ConnectFailure(name, *address, "the host \"" + address->host +
                                                                        "\" cannot be found (" + why +
                                                                        "). Check the name, or give the address."))};
    }
    // Each address in the resolver's order; the last failure is the one told.
    int fd = -1;
    int err = ETIMEDOUT;
    for (const addrinfo* info = found; info && fd < 0; info = info->ai_next) {
        // Non-blocking so that ConnectOne can bound the wait with poll; close-on-exec so that
        // child processes do not inherit the connection.
        const int candidate = socket(info->ai_family, info->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, info->ai_protocol);
        if (candidate < 0) {
            err = errno;
            continue;
        }
        err = ConnectOne(candidate, *info, deadline);
        if (err == 0)
            fd = candidate;
        else
            close(candidate);
        // A timeout means the shared deadline is spent, so the remaining addresses are not tried.
        if (err == ETIMEDOUT)
            break;
    }
    freeaddrinfo(found);
    if (fd < 0)
        return {zuvo::Status::Failed(ConnectFailure(name, *address, ReasonFor(err)))};
    TuneSocket(fd);

    Opened opened;
    opened.value.reset(new NetLine(name, fd, address->telnet, settings, clientName));
    if (opened.value->telnet_) {
        // SendWire expects sendLock_. If the opening fails, the new NetLine is destroyed on
        // return, which closes the socket.
        std::lock_guard lock(opened.value->sendLock_);
        if (zuvo::Status sent = opened.value->SendWire(opened.value->filter_.Opening(), 2000); !sent.Ok())
            return {sent};
    }
    return opened;
}

// Takes ownership of fd; the destructor closes it, and copying is deleted so this happens only
// once.
NetLine::NetLine(std::string name, int fd, bool telnet, const ComPortSettings& settings, const std::string& clientName)
    : name_(std::move(name)), fd_(fd), telnet_(telnet), filter_(settings, clientName)
{
}

NetLine::~NetLine()
{
    close(fd_);
}

std::string NetLine::GoneText() const
{
    // For example, a far end that closed cleanly stores 0 and gives "the terminal server closed
    // it".
    const int err = goneError_.load();
    const std::string why = err == 0 ? "the terminal server closed it"
                            : err == kNotReading ? "the terminal server takes nothing sent to it"
                            : err == kSettingsRefused ? "the terminal server refused the line settings: " + refusal_
                            : err == ETIMEDOUT ? "the network stopped answering"
                            : err == ECONNRESET || err == EPIPE ? "it was reset by the far end"
                                                                : std::strerror(err);
    return "The connection to " + name_ + " is gone (" + why +
           "). Check the terminal server and the network.";
}

void NetLine::MarkGone(int err)
{
    // exchange lets only the first caller store its reason; later failures do not overwrite the
    // one already told.
    if (!gone_.exchange(true))
        goneError_.store(err);
}

zuvo::Status NetLine::SendWire(const std::vector<std::uint8_t>& wire, int timeoutMs)
{
    if (gone_.load())
        return zuvo::Status::Failed(GoneText());
    const WriteResult result = WriteAll(fd_, wire.data(), wire.size(), timeoutMs, true);
    switch (result.outcome) {
    case WriteResult::Outcome::Done:
        return zuvo::Status::Done();
    case WriteResult::Outcome::Gone:
        MarkGone(result.error);
        return zuvo::Status::Failed(GoneText());
    case WriteResult::Outcome::Failed:
        return zuvo::Status::Failed("Cannot send to " + name_ + ": " + std::strerror(result.error) + ".");
    case WriteResult::Outcome::TimedOut:
        break;
    }
    // Reached only on TimedOut. For example, 300 of 1000 bytes sent with timeoutMs 2000 reads
    // "only 300 of 1000 bytes within 2 seconds". The seconds are whole, from integer division.
    return zuvo::Status::Failed("Cannot send to " + name_ + ": the connection took only " +
                                std::to_string(result.done) + " of " + std::to_string(wire.size()) +
                                " bytes within " + std::to_string(timeoutMs / 1000) +
                                " seconds. Check the network and the terminal server.");
}

zuvo::Status NetLine::Send(const std::uint8_t* bytes, std::size_t count, int timeoutMs)
{
    std::vector<std::uint8_t> wire;
    if (telnet_) {
        // Encoding uses filter state that receiving also changes, so it runs under readLock_. That
        // lock is released before sendLock_ is taken.
        std::lock_guard lock(readLock_);
        filter_.Encode(bytes, count, wire);
    } else {
        wire.assign(bytes, bytes + count);
    }
    std::lock_guard lock(sendLock_);
    return SendWire(wire, timeoutMs);
}

void NetLine::Pump()
{
    if (gone_.load())
        return;
    std::uint8_t chunk[4096];
    std::vector<std::uint8_t> reply;
    // What was read is moved to the front: the buffer never grows past the limit.
    if (inputStart_ > 0) {
        // Erasing the bytes already read first makes the room check below count only unread data.
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(inputStart_));
        inputStart_ = 0;
    }
    // Bounded, so a fast sender cannot keep one call here for ever.
    for (int pass = 0; pass < 16 && input_.size() < kInputLimit; ++pass) {
        // The request is capped by the room left below kInputLimit, so a raw line never buffers
        // past it.
        const ssize_t n = recv(fd_, chunk, std::min(sizeof chunk, kInputLimit - input_.size()), 0);
        if (n > 0) {
            if (telnet_) {
                filter_.Receive(chunk, static_cast<std::size_t>(n), input_, reply);
                // A line at another speed would only give garbage: it ends here, saying why.
                if (!filter_.Refusal().empty() && refusal_.empty()) {
                    refusal_ = filter_.Refusal();
                    MarkGone(kSettingsRefused);
                    break;
                }
            } else {
                input_.insert(input_.end(), chunk, chunk + n);
            }
            continue;
        }
        // recv returning 0 is an orderly close by the far end.
        if (n == 0) {
            MarkGone(0);
            break;
        }
        if (errno == EINTR)
            continue;
        // EAGAIN means the socket is drained for now; any other error ends the line with that
        // errno.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            MarkGone(errno);
        break;
    }
    if (!reply.empty()) {
        // A failed answer shows as a gone line.
        std::lock_guard lock(sendLock_);
        if (!SendWire(reply, kAnswerTimeoutMs).Ok())
            MarkGone(kNotReading);
    }
}

std::size_t NetLine::Waiting()
{
    std::lock_guard lock(readLock_);
    Pump();
    return input_.size() - inputStart_;
}

std::size_t NetLine::Read(std::uint8_t* dest, std::size_t maxCount)
{
    std::lock_guard lock(readLock_);
    // Pumps only when the buffer is empty. Because the socket is non-blocking, Read may return 0
    // without waiting.
    if (inputStart_ == input_.size())
        Pump();
    const std::size_t count = std::min(maxCount, input_.size() - inputStart_);
    std::memcpy(dest, input_.data() + inputStart_, count);
    inputStart_ += count;
    // Resetting when everything is consumed saves the next Pump an erase.
    if (inputStart_ == input_.size()) {
        input_.clear();
        inputStart_ = 0;
    }
    return count;
}

int NetLine::Wait(int wakeFd, int timeoutMs)
{
    const zuvo::Deadline deadline(timeoutMs);
    for (;;) {
        {
            std::lock_guard lock(readLock_);
            // Buffered data is returned before gone is reported, so bytes that arrived before a
            // close can still be read.
            if (inputStart_ < input_.size())
                return 1;
            if (gone_.load())
                return -1;
        }
        // The socket is polled without readLock_, so readers are not held for the whole wait.
        const int left = deadline.RemainingMs();
        pollfd pfds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // With wakeFd below 0, only the socket is polled.
        const int ready = poll(pfds, wakeFd >= 0 ? 2 : 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll error other than EINTR is reported as a timeout.
        if (ready <= 0)
            return 0;
        if (wakeFd >= 0 && (pfds[1].revents & POLLIN))
            return 2;
        // Hang-up and error events also pump, so that recv sees the close or error, marks the line
        // gone, and the next pass returns -1.
        if (pfds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            std::lock_guard lock(readLock_);
            Pump();
        }
        // Only Telnet commands came: wait on for data.
        if (left <= 0)
            return 0;
    }
}

void NetLine::Clear()
{
    std::lock_guard lock(readLock_);
    // Pumping first also drops bytes already waiting in the socket, not only those in the buffer.
    Pump();
    input_.clear();
    inputStart_ = 0;
    if (!telnet_)
        return;
    // An empty purge sends nothing to the server.
    const std::vector<std::uint8_t> purge = filter_.Purge();
    if (purge.empty())
        return;
    // A failed purge shows as a gone line or a failed send.
    std::lock_guard sendLock(sendLock_);
    SendWire(purge, 2000);
}

}  // namespace linkport
