/*
 * WriteAll keeps calling write or send until every byte is out, waiting on poll for POLLOUT
 * between tries, all under one deadline. IsHangup sorts errors into Gone or Failed. In mayBlock
 * mode no write is tried until poll has reported room, and each write is capped at 4096 bytes.
 */
#include "linkport/WriteAll.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text/Clock.h"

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

WriteResult WriteAll(int fd, const std::uint8_t* bytes, std::size_t count, int timeoutMs, bool socket,
                     bool mayBlock)
{
    const zuvo::Deadline deadline(timeoutMs);
    WriteResult result;
    // In mayBlock mode the first pass skips the write and goes straight to poll.
    bool roomSeen = !mayBlock;
    while (result.done < count) {
        // After POLLOUT a pipe takes a page without blocking.
        const std::size_t size = mayBlock ? std::min<std::size_t>(count - result.done, 4096) : count - result.done;
        const ssize_t n = !roomSeen ? -1
                          : socket  ? send(fd, bytes + result.done, size, MSG_NOSIGNAL)
                                    : write(fd, bytes + result.done, size);
        // A write that was not attempted and a zero-byte write are both treated as EAGAIN, which
        // leads to a poll.
        const int err = n < 0 ? (roomSeen ? errno : EAGAIN) : n == 0 ? EAGAIN : 0;
        // In mayBlock mode, room must be seen again before each further write.
        roomSeen = !mayBlock;
        if (n > 0) {
            result.done += static_cast<std::size_t>(n);
            continue;
        }
        if (err == EINTR)
            continue;
        if (err != EAGAIN && err != EWOULDBLOCK) {
            result.outcome = IsHangup(err) ? WriteResult::Outcome::Gone : WriteResult::Outcome::Failed;
            result.error = err;
            return result;
        }
        if (deadline.Passed()) {
            result.outcome = WriteResult::Outcome::TimedOut;
            return result;
        }
        pollfd pfd{fd, POLLOUT, 0};
        const int ready = poll(&pfd, 1, deadline.RemainingMs());
        // A hangup or error with no POLLOUT means the far end is gone: EBADF for POLLNVAL, EPIPE
        // otherwise.
        if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLOUT)) {
            result.outcome = WriteResult::Outcome::Gone;
            result.error = pfd.revents & POLLNVAL ? EBADF : EPIPE;
            return result;
        }
        // A poll timeout or failure leaves roomSeen false, and the next pass ends at the deadline
        // check.
        roomSeen = ready > 0 && (pfd.revents & POLLOUT);
    }
    return result;
}

}  // namespace linkport
