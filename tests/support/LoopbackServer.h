// Small TCP servers of a test's own on 127.0.0.1: a listener the test
// accepts from itself, and a server thread that hands each connection, one
// at a time, to the test's function (a server that never answers, one whose
// bytes trickle in).
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zuvo::test {

class Listener {
public:
    explicit Listener(int backlog = 4)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(fd_, backlog) == 0 && getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool Ok() const { return port_ > 0; }
    int Port() const { return port_; }
    std::string Url(const std::string& scheme = "tcp") const
    {
        return scheme + "://127.0.0.1:" + std::to_string(port_);
    }
    // The next connection, or -1 when none came within timeoutMs.
    int Accept(int timeoutMs) const
    {
        pollfd pfd{fd_, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0)
            return -1;
        return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Whatever arrives on fd until count bytes did, the peer closed or timeoutMs passed.
inline std::vector<std::uint8_t> ReceiveBytes(int fd, std::size_t count, int timeoutMs)
{
    std::vector<std::uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        pollfd pfd{fd, POLLIN, 0};
        if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0)
            break;
        std::uint8_t buffer[4096];
        const ssize_t n = recv(fd, buffer, std::min(sizeof buffer, count - got.size()), 0);
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

inline bool SendBytes(int fd, const std::vector<std::uint8_t>& bytes)
{
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

class ServerThread {
public:
    // serve(fd, stop) runs for each connection in turn; it should return soon
    // once stop is set. The connection closes when it returns.
    using Serve = std::function<void(int fd, const std::atomic<bool>& stop)>;

    explicit ServerThread(Serve serve) : serve_(std::move(serve))
    {
        if (listener_.Ok())
            thread_ = std::thread([this] { Run(); });
    }
    ~ServerThread()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    bool Ok() const { return listener_.Ok(); }
    std::string Url(const std::string& scheme = "tcp") const { return listener_.Url(scheme); }
    int Connections() const { return connections_.load(); }

private:
    void Run()
    {
        while (!stop_) {
            const int fd = listener_.Accept(50);
            if (fd < 0)
                continue;
            ++connections_;
            serve_(fd, stop_);
            close(fd);
        }
    }

    Listener listener_;
    Serve serve_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace zuvo::test
