/*
 * Start parses the address, binds a non-blocking listening socket on the first resolved address
 * that works, and records the bound address as a URL. It then hands the socket and an eventfd to a
 * thread running Run. Run polls the eventfd, the listener, the client and the terminal. It opens
 * and locks the terminal only when it accepts a client, then copies bytes each way until either
 * side fails or closes. The destructor signals the eventfd and joins the thread before closing the
 * descriptors the thread polled.
 */
#include "sim/TcpBridge.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "linkport/WriteAll.h"

namespace zuvo::sim {
namespace {

// A copy that cannot finish within this many milliseconds counts as failed, and Run then hangs up
// both ends.
constexpr int kWriteTimeoutMs = 2000;

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count, bool socket)
{
    return linkport::WriteAll(fd, bytes, count, kWriteTimeoutMs, socket).outcome == linkport::WriteResult::Outcome::Done;
}

std::string SplitAddress(const std::string& address, std::string& host, std::string& port)
{
    if (!address.empty() && address[0] == '[') {
        const auto close = address.find("]:");
        if (close == std::string::npos)
            return "expected [IPV6]:PORT";
        host = address.substr(1, close - 1);
        port = address.substr(close + 2);
    } else if (const auto colon = address.rfind(':'); colon != std::string::npos) {
        host = address.substr(0, colon);
        port = address.substr(colon + 1);
    } else {
        host = "127.0.0.1";
        port = address;
    }
    if (host.empty() || port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stol(port) > 65535)
        return "expected [HOST:]PORT with PORT from 0 to 65535";
    return {};
}

// Formats the address that getsockname reported, so a requested port of 0 shows the port the
// system actually chose. IPv6 addresses are put in brackets.
std::string UrlOf(const sockaddr_storage& bound)
{
    char text[INET6_ADDRSTRLEN] = {};
    int port = 0;
    if (bound.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(bound);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
        return "tcp://[" + std::string(text) + "]:" + std::to_string(port);
    }
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(bound);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
    return "tcp://" + std::string(text) + ":" + std::to_string(port);
}

}  // namespace

Result<std::unique_ptr<TcpBridge>> TcpBridge::Start(const std::string& address, const std::string& terminal)
{
    auto fail = [&](const std::string& why) {
        Result<std::unique_ptr<TcpBridge>> failed;
        // Sets only the status part of the result, leaving value empty.
        static_cast<Status&>(failed) = Status::Failed("cannot listen on " + address + ": " + why);
        return failed;
    };
    std::string host, port;
    if (const std::string bad = SplitAddress(address, host, port); !bad.empty())
        return fail(bad);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int resolved = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); resolved != 0)
        return fail(gai_strerror(resolved));
    int fd = -1;
    std::string why = "no address";
    // Tries each resolved address until one binds and listens; why keeps the last error so the
    // failure message names it.
    for (const addrinfo* info = found; info && fd < 0; info = info->ai_next) {
        fd = socket(info->ai_family, info->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, info->ai_protocol);
        const int on = 1;
        // SO_REUSEADDR lets a restarted bridge bind a port whose old connections are still in
        // TIME_WAIT.
        if (fd >= 0 && (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
                        bind(fd, info->ai_addr, info->ai_addrlen) != 0 || listen(fd, 4) != 0)) {
            why = std::strerror(errno);
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0)
        return fail(why);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        close(fd);
        return fail(std::strerror(errno));
    }
    std::unique_ptr<TcpBridge> bridge(new TcpBridge(fd, wakeFd, terminal, UrlOf(bound)));
    // The thread receives the raw pointer; the destructor joins it before the object goes away.
    bridge->thread_ = std::thread(&TcpBridge::Run, bridge.get());
    Result<std::unique_ptr<TcpBridge>> started;
    started.value = std::move(bridge);
    return started;
}

TcpBridge::TcpBridge(int listenFd, int wakeFd, std::string terminal, std::string url)
    : listenFd_(listenFd), wakeFd_(wakeFd), terminal_(std::move(terminal)), url_(std::move(url))
{
}

TcpBridge::~TcpBridge()
{
    // Wakes the thread's poll so it leaves its loop. The listener and eventfd close only after the
    // join, so the thread never polls a closed descriptor.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = write(wakeFd_, &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
    close(listenFd_);
    close(wakeFd_);
}

void TcpBridge::Run()
{
    int client = -1;
    int tty = -1;
    // Closing the terminal also releases its flock, so another program can take the line again.
    auto hangUp = [&] {
        if (client >= 0)
            close(client);
        if (tty >= 0)
            close(tty);  // its lock goes with it
        client = tty = -1;
    };
    std::uint8_t buffer[4096];
    for (;;) {
        // poll ignores entries whose descriptor is -1, so with no client connected only the
        // eventfd and the listener are watched.
        pollfd fds[4] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {client, POLLIN, 0}, {tty, POLLIN, 0}};
        if (poll(fds, 4, -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            break;
        if (fds[1].revents & POLLIN) {
            const int incoming = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            // A second client is accepted and closed at once, so it sees its connection end
            // instead of waiting in the backlog.
            if (incoming >= 0 && client >= 0) {
                close(incoming);  // one host on the line at a time
            } else if (incoming >= 0) {
                tty = open(terminal_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                // The same lock a host's module takes: never share the line with one.
                if (tty < 0 || flock(tty, LOCK_EX | LOCK_NB) != 0) {
                    close(incoming);
                    if (tty >= 0)
                        close(tty);
                    tty = -1;
                } else {
                    client = incoming;
                    const int on = 1;
                    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    // Discards whatever the terminal held from before this client, so the client
                    // starts on an empty line.
                    tcflush(tty, TCIOFLUSH);
                }
            }
            // Restarts the loop so the new client and terminal descriptors are polled; any other
            // events from this round are seen again on the next poll.
            continue;
        }
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            // A recv of 0 (the client closed) or a real error hangs up. EAGAIN or EINTR with
            // nothing read simply waits for the next poll, and a failed copy to the terminal hangs
            // up too.
            if ((n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) ||
                (n > 0 && !WriteAll(tty, buffer, static_cast<std::size_t>(n), false))) {
                hangUp();
                continue;
            }
        }
        if (fds[3].revents & POLLIN) {
            const ssize_t n = read(tty, buffer, sizeof buffer);
            if (n > 0 && !WriteAll(client, buffer, static_cast<std::size_t>(n), true))
                hangUp();
        } else if (fds[3].revents & (POLLHUP | POLLERR)) {
            hangUp();  // the receiver stopped
        }
    }
    hangUp();
}

}  // namespace zuvo::sim
