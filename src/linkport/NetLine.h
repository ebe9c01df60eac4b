// A line to a serial device server over TCP: tcp://HOST:PORT carries the
// bytes as they are, rfc2217://HOST:PORT speaks Telnet with the com-port
// option. Received bytes are read from the socket into a buffer of line
// data, so what the host sees waiting is line data only, and a closed or
// reset connection is noticed where the host waits for bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "linkport/PortName.h"
#include "linkport/TelnetFilter.h"
#include "text/Status.h"

namespace linkport {

class NetLine {
public:
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr std::size_t kInputLimit = 64 * 1024;
    // Telnet answers that the server does not take within this long end the
    // line: a server that only talks would hold every read for ever.
    static constexpr int kAnswerTimeoutMs = 2000;

    // Resolves, connects within kConnectTimeoutMs and, for rfc2217://, opens
    // the Telnet negotiation. Failed, with the reason, when it cannot.
    static zuvo::Result<std::unique_ptr<NetLine>> Open(const std::string& name, const ComPortSettings& settings,
                                                       const std::string& clientName);
    ~NetLine();
    NetLine(const NetLine&) = delete;
    NetLine& operator=(const NetLine&) = delete;

    const std::string& Name() const { return name_; }
    bool Gone() const { return gone_.load(); }
    // Why the connection is gone, and what to do.
    std::string GoneText() const;

    // All of count bytes within timeoutMs; Failed, with the reason, when not.
    zuvo::Status Send(const std::uint8_t* bytes, std::size_t count, int timeoutMs);
    // Line data waiting, after taking what the socket holds.
    std::size_t Waiting();
    std::size_t Read(std::uint8_t* dest, std::size_t maxCount);
    // 1: line data waiting, 2: wakeFd readable, 0: timeoutMs passed, -1: gone
    // (once the data received before is read).
    int Wait(int wakeFd, int timeoutMs);
    // Drops received data and, for rfc2217://, asks the server to purge.
    void Clear();

private:
    NetLine(std::string name, int fd, bool telnet, const ComPortSettings& settings, const std::string& clientName);
    // Takes what the socket holds into the buffer; with readLock_ held.
    void Pump();
    void MarkGone(int err);
    // With sendLock_ held.
    zuvo::Status SendWire(const std::vector<std::uint8_t>& wire, int timeoutMs);

    const std::string name_;
    const int fd_;
    const bool telnet_;
    std::atomic<bool> gone_{false};
    std::atomic<int> goneError_{0};  // 0: closed by the far end

    std::mutex readLock_;  // taken before sendLock_
    TelnetFilter filter_;  // under readLock_ for receiving, sendLock_ for encoding
    // Line data not yet read by the host, at most kInputLimit bytes: beyond
    // that the socket is left unread, so TCP slows a peer that sends faster
    // than the host takes it.
    std::vector<std::uint8_t> input_;
    std::size_t inputStart_ = 0;
    std::string refusal_;  // set once, before the line is marked gone for it

    std::mutex sendLock_;  // one frame on the connection at a time
};

}  // namespace linkport
