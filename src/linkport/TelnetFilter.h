// The Telnet side of an rfc2217:// connection: a byte-stream state machine
// with no I/O of its own, so it can be tested and fuzzed on its own. It
// splits what the terminal server sends into line data and Telnet commands,
// answers every option negotiation (taking binary transmission, suppressed
// go-ahead and the com-port option, refusing the rest), and escapes what the
// host sends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace linkport {

// What the com-port option asks of the server's serial line.
struct ComPortSettings {
    std::uint32_t baud = 115200;
    std::uint8_t dataBits = 8;
    char parity = 'N';  // N, E or O
    std::uint8_t stopBits = 1;
};

class TelnetFilter {
public:
    using Bytes = std::vector<std::uint8_t>;

    // signature: what the client calls itself when the server asks.
    explicit TelnetFilter(const ComPortSettings& settings = {}, std::string signature = {});

    // What the client sends first: its offers and requests. The filter
    // starts as having sent them.
    Bytes Opening() const;

    // Splits received bytes: line data is appended to data, what must go back
    // to the server to reply (negotiation answers, the line settings once the
    // server takes the com-port option) to reply. Any split of a stream
    // gives the same result as the whole.
    void Receive(const std::uint8_t* bytes, std::size_t count, Bytes& data, Bytes& reply);

    // Line data as it goes on the wire: 0xFF doubled, and a CR followed by
    // NUL where the server refused binary transmission.
    void Encode(const std::uint8_t* bytes, std::size_t count, Bytes& wire) const;

    // Asks the server to drop what both its buffers hold; empty until the
    // server has taken the com-port option.
    Bytes Purge() const;

    bool ComPortAgreed() const { return us_[kComPort].enabled; }
    // The server acknowledged the baud rate it was asked for.
    bool SettingsAcknowledged() const { return baudAcknowledged_; }
    // Why the server's line does not run as asked (the com-port option
    // refused, or a setting answered with another value); empty while
    // nothing was refused.
    const std::string& Refusal() const { return refusal_; }

private:
    enum class State { Data, Command, Option, Sub, SubCommand };
    struct Side {
        bool enabled = false;
        bool pending = false;  // asked for, no answer yet
    };
    static constexpr std::uint8_t kComPort = 44;
    static constexpr std::size_t kMaxSub = 512;

    void Negotiate(std::uint8_t verb, std::uint8_t option, Bytes& reply);
    void SubnegotiationEnded(Bytes& reply);
    void AppendSettings(Bytes& reply) const;
    bool ServerSendsNvt() const;
    bool ClientSendsNvt() const;

    ComPortSettings settings_;
    std::string signature_;
    std::array<Side, 256> us_{};   // options this side performs
    std::array<Side, 256> him_{};  // options the server performs
    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    bool afterCr_ = false;
    bool subOverflow_ = false;
    Bytes sub_;
    bool baudAcknowledged_ = false;
    std::string refusal_;
};

}  // namespace linkport
