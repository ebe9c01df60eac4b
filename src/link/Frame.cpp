/*
 * Builds and reads the serial frames. EncodeFrame lays out the start byte, ID, LEN, data and a
 * CRC-16 sent high byte first. FrameParser takes one byte per Feed through a state machine, checks
 * the frame with the same Crc16 and hands a good frame out through delivered_. Expire sends a
 * half-read frame back to the start search after long silence; there is no byte stuffing, so a
 * start byte inside data is just data.
 */
#include "link/Frame.h"

#include <array>
#include <cstring>

namespace zuvo {
namespace {

constexpr std::array<std::uint16_t, 256> MakeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr auto kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x8005 && kCrcTable[255] == 0x0202);

}  // namespace

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count)
{
    // Table-driven, most significant bit first, starting from 0xFFFF with no final inversion.
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
    return crc;
}

std::size_t EncodeFrame(const RFMSG& msg, std::uint8_t* out)
{
    const std::size_t n = msg.dataLen;
    out[0] = kFrameStart;
    out[1] = msg.id;
    // LEN counts the whole frame: 3 data bytes give 8, and 250 data bytes give 255, the most one
    // byte holds.
    out[2] = static_cast<std::uint8_t>(n + kFrameOverhead);
    std::memcpy(out + 3, msg.data, n);
    // The CRC covers ID, LEN and data, but not the start byte.
    const std::uint16_t crc = Crc16(out + 1, n + 2);
    out[3 + n] = static_cast<std::uint8_t>(crc >> 8);
    out[4 + n] = static_cast<std::uint8_t>(crc & 0xFF);
    return n + kFrameOverhead;
}

std::vector<std::uint8_t> EncodeFrame(const RFMSG& msg)
{
    std::vector<std::uint8_t> out(msg.dataLen + kFrameOverhead);
    EncodeFrame(msg, out.data());
    return out;
}

FrameParser::FrameParser(std::int64_t nowMs, LinkFrames linkFrames)
    : linkFrames_(linkFrames), lastByteMs_(nowMs)
{
}

FrameParser::Outcome FrameParser::Feed(std::uint8_t byte, std::int64_t nowMs)
{
    lastByteMs_ = nowMs;
    switch (state_) {
    case State::AwaitStart:
        if (byte == kFrameStart)
            state_ = State::AwaitId;
        return Outcome::None;
    case State::AwaitId:
        record_.id = byte;
        dataCount_ = 0;
        state_ = State::AwaitLen;
        return Outcome::None;
    case State::AwaitLen:
        record_.len = byte;
        state_ = State::Data;
        return Outcome::None;
    case State::Data:
        // Signed on purpose: LEN 0..5 means the next byte is already the CRC.
        if (dataCount_ < static_cast<int>(record_.len) - static_cast<int>(kFrameOverhead)) {
            // For LEN 7 the bound is 2: two data bytes are stored, and the third byte is taken as
            // the CRC high byte.
            record_.data[dataCount_++] = byte;
        } else {
            receivedCrc_ = static_cast<std::uint16_t>(byte << 8);
            state_ = State::AwaitCrcLow;
        }
        return Outcome::None;
    case State::AwaitCrcLow:
        break;
    }

    // The low byte of receivedCrc_ is still zero here, so adding sets it.
    receivedCrc_ = static_cast<std::uint16_t>(receivedCrc_ + byte);
    state_ = State::AwaitStart;
    record_.dataLen = static_cast<std::uint8_t>(dataCount_);
    // In Drop mode, ACK and NAK frames end here unchecked and are never Rejected.
    if (record_.id < 0x03 && linkFrames_ == LinkFrames::Drop)
        return Outcome::None;

    std::uint8_t covered[2 + kMaxFrameData];
    covered[0] = record_.id;
    covered[1] = record_.len;
    std::memcpy(covered + 2, record_.data, record_.dataLen);
    if (Crc16(covered, 2u + record_.dataLen) != receivedCrc_)
        return Outcome::Rejected;

    delivered_ = record_;
    // Reset only on delivery: after a rejection, record_ keeps the ID that RejectedId reads.
    record_ = RFMSG{};
    return Outcome::Delivered;
}

void FrameParser::Expire(std::int64_t nowMs)
{
    // Only a frame in progress times out, and silence of exactly kFrameSilenceMs does not.
    if (state_ != State::AwaitStart && nowMs - lastByteMs_ > kFrameSilenceMs)
        state_ = State::AwaitStart;
}

}  // namespace zuvo
