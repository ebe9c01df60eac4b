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
WriteResult WriteAll(int fd, const std::uint8_t* bytes, std::size_t count, int timeoutMs, bool socket);

}  // namespace linkport
