// Frames on the serial line: start byte, ID, LEN, data, CRC-16 (high byte first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuvo {

constexpr std::uint8_t kFrameStart = 0xA5;
constexpr std::size_t kFrameOverhead = 5;   // start, ID, LEN, CRC high, CRC low
constexpr std::size_t kMaxFrameData = 250;  // LEN is one byte
constexpr std::uint8_t kIdAck = 0x01;
constexpr std::uint8_t kIdNak = 0x02;
constexpr std::int64_t kFrameSilenceMs = 10000;
// Acknowledgement and refusal: link frames that carry no message.
constexpr bool IsLinkFrame(std::uint8_t id) { return id < 0x03; }

// One message as a plain value: copied whole, owns nothing.
struct RFMSG {
    std::uint8_t id = 0;
    std::uint8_t len = 0;
    std::uint8_t data[1024] = {};
    std::uint8_t dataLen = 0;
};

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count);

// Precondition: msg.dataLen <= kMaxFrameData.
std::vector<std::uint8_t> EncodeFrame(const RFMSG& msg);
// Same, into a caller's buffer of at least dataLen + 5 bytes; returns the length.
std::size_t EncodeFrame(const RFMSG& msg, std::uint8_t* out);

class FrameParser {
public:
    enum class Outcome { None, Delivered, Rejected };
    // ACK and NAK frames carry no message: the host drops them unchecked. The
    // receiver's end counts the host's acknowledgements, so it asks for them.
    enum class LinkFrames { Drop, Deliver };

    explicit FrameParser(std::int64_t nowMs = 0, LinkFrames linkFrames = LinkFrames::Drop);

    Outcome Feed(std::uint8_t byte, std::int64_t nowMs);
    void Expire(std::int64_t nowMs);

    // The frame just delivered; valid until the next Feed.
    const RFMSG& Delivered() const { return delivered_; }
    // The ID of the frame just rejected; valid until the next Feed.
    std::uint8_t RejectedId() const { return record_.id; }
    bool AwaitingStart() const { return state_ == State::AwaitStart; }

private:
    enum class State { AwaitStart, AwaitId, AwaitLen, Data, AwaitCrcLow };
    State state_ = State::AwaitStart;
    LinkFrames linkFrames_;
    RFMSG record_{};
    RFMSG delivered_{};
    int dataCount_ = 0;
    std::uint16_t receivedCrc_ = 0;
    std::int64_t lastByteMs_ = 0;
};

}  // namespace zuvo
