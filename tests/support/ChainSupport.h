// Pieces the chain tests share: a scratch folder, the raw end of a
// pseudo-terminal, module paths, log lines without their time stamps.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/CommLog.h"
#include "link/Frame.h"
#include "link/LinkModule.h"

namespace zuvo::testing {

class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zuvo-chain-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The line's other end, driven by the test byte by byte.
class RawLine {
public:
    RawLine()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        if (const char* name = ptsname(master_))
            path_ = name;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~RawLine()
    {
        if (master_ >= 0)
            close(master_);
    }
    RawLine(const RawLine&) = delete;
    RawLine& operator=(const RawLine&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& PortPath() const { return path_; }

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

    // Everything that arrives until the line has been quiet for quietMs.
    std::vector<std::uint8_t> ReadUntilQuiet(int quietMs = 150, int limitMs = 5000)
    {
        std::vector<std::uint8_t> got;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < limit) {
            pollfd pfd{master_, POLLIN, 0};
            if (poll(&pfd, 1, quietMs) <= 0 || !(pfd.revents & POLLIN))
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
    int master_ = -1;
    std::string path_;
};

inline std::string ModulePath(const std::string& file)
{
    return LinkModule::ExecutableDir() + file;
}

inline std::vector<std::uint8_t> Frame(std::uint8_t id, std::vector<std::uint8_t> data = {})
{
    RFMSG msg{};
    msg.id = id;
    msg.dataLen = static_cast<std::uint8_t>(data.size());
    for (std::size_t i = 0; i < data.size(); ++i)
        msg.data[i] = data[i];
    return EncodeFrame(msg);
}

inline std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A receiver written by hand: each request from the host (acknowledgements
// aside) is answered with whatever frames the test's function returns, so a
// test can send replies no real receiver would.
class ScriptedReceiver {
public:
    using Reply = std::function<std::vector<std::uint8_t>(const RFMSG& request)>;

    explicit ScriptedReceiver(Reply reply) : reply_(std::move(reply))
    {
        if (line_.Ok())
            thread_ = std::thread([this] { Run(); });
    }
    ~ScriptedReceiver()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    ScriptedReceiver(const ScriptedReceiver&) = delete;
    ScriptedReceiver& operator=(const ScriptedReceiver&) = delete;

    bool Ok() const { return line_.Ok(); }
    const std::string& PortPath() const { return line_.PortPath(); }
    // IDs of the requests heard so far, in order.
    std::vector<std::uint8_t> Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Run()
    {
        FrameParser parser;
        while (!stop_) {
            const std::vector<std::uint8_t> bytes = line_.ReadUntilQuiet(20, 100);
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
            for (const std::uint8_t byte : bytes) {
                if (parser.Feed(byte, now) != FrameParser::Outcome::Delivered)
                    continue;
                const RFMSG request = parser.Delivered();
                if (request.id == kIdAck || request.id == kIdNak)
                    continue;
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request.id);
                }
                line_.Write(reply_(request));
            }
        }
    }

    RawLine line_;
    Reply reply_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> requests_;
    std::thread thread_;
};

// Log file lines with the "HH:MM:SS  " stamp cut off.
inline std::vector<std::string> LogTexts(const CommLog& log)
{
    std::vector<std::string> texts;
    for (const auto& line : log.ReadLines())
        texts.push_back(line.size() >= 10 ? line.substr(10) : line);
    return texts;
}

}  // namespace zuvo::testing
