#include "linkport/WriteAll.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace linkport {

bool IsHangup(int err)
{
    switch (err) {
    case EIO: case ENXIO: case ENODEV: case EBADF:
    case EPIPE: case ECONNRESET: case ECONNABORTED: case ENOTCONN: case ETIMEDOUT:
    case EHOSTUNREACH: case ENETUNREACH: case ENETDOWN:
        return true;
    default:
        return false;
    }
}

WriteResult WriteAll(int fd, const std::uint8_t* bytes, std::size_t count, int timeoutMs, bool socket)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    WriteResult result;
    while (result.done < count) {
        const ssize_t n = socket ? send(fd, bytes + result.done, count - result.done, MSG_NOSIGNAL)
                                 : write(fd, bytes + result.done, count - result.done);
        if (n > 0) {
            result.done += static_cast<std::size_t>(n);
            continue;
        }
        const int err = n < 0 ? errno : EAGAIN;
        if (err == EINTR)
            continue;
        if (err != EAGAIN && err != EWOULDBLOCK) {
            result.outcome = IsHangup(err) ? WriteResult::Outcome::Gone : WriteResult::Outcome::Failed;
            result.error = err;
            return result;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            result.outcome = WriteResult::Outcome::TimedOut;
            return result;
        }
        pollfd pfd{fd, POLLOUT, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(left));
        if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLOUT)) {
            result.outcome = WriteResult::Outcome::Gone;
            result.error = EPIPE;
            return result;
        }
    }
    return result;
}

}  // namespace linkport
