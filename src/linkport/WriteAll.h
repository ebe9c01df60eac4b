// Writing a whole buffer to a non-blocking descriptor within a time limit,
// for the serial line and the network alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace linkport {

struct WriteResult {
    enum class Outcome { Done, Gone, Failed, TimedOut };
    Outcome outcome = Outcome::Done;
    int error = 0;          // errno for Gone and Failed
    std::size_t done = 0;   // bytes written
};

// The far end is gone for good: an unplugged adapter, a hung-up terminal, a
// closed or reset connection.
bool IsHangup(int err);

// A socket is written without raising SIGPIPE in the loading program.
// mayBlock: the descriptor may be in blocking mode (one shared with others,
// such as standard output, whose mode is not ours to change): each write
// then waits for room first and takes at most a page, so that no write
// outlives the time limit by much.
WriteResult WriteAll(int fd, const std::uint8_t* bytes, std::size_t count, int timeoutMs, bool socket,
                     bool mayBlock = false);

}  // namespace linkport
