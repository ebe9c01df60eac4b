// A pseudo-terminal with nobody behind its master end: the program under test
// opens Path(), the test plays the far end byte by byte.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::test {

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        char name[128] = {};
        if (ptsname_r(master_, name, sizeof name) != 0)
            return;
        path_ = name;
        // Raw before anyone opens it: nothing the test writes is echoed back.
        termios tio{};
        tcgetattr(master_, &tio);
        cfmakeraw(&tio);
        tcsetattr(master_, TCSANOW, &tio);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() { CloseMaster(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    int Master() const { return master_; }

    // The far end goes away, as an unplugged adapter does.
    void CloseMaster()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

    // All of bytes, waiting up to 5 s while the terminal's buffer is full.
    bool Write(const std::vector<std::uint8_t>& bytes)
    {
        std::size_t done = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (done < bytes.size() && std::chrono::steady_clock::now() < limit) {
            const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else
                usleep(1000);
        }
        return done == bytes.size();
    }

    // Reads until count bytes arrived or timeoutMs passed.
    std::vector<std::uint8_t> Read(std::size_t count, int timeoutMs)
    {
        std::vector<std::uint8_t> out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (!Poll(20))
                continue;
            std::uint8_t buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0)
                out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }

    // Everything that arrives until the line has been quiet for quietMs.
    std::vector<std::uint8_t> ReadUntilQuiet(int quietMs = 150, int limitMs = 5000)
    {
        std::vector<std::uint8_t> got;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < limit) {
            if (!Poll(quietMs))
                break;
            std::uint8_t chunk[4096];
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }

private:
    bool Poll(int timeoutMs) const
    {
        pollfd pfd{master_, POLLIN, 0};
        return poll(&pfd, 1, timeoutMs) > 0 && (pfd.revents & POLLIN);
    }

    int master_ = -1;
    std::string path_;
};

}  // namespace zuvo::test
