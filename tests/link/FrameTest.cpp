/*
 * Checks the link framing: Crc16 over fixed inputs, EncodeFrame against known byte sequences and
 * the largest frame, and FrameParser fed one byte at a time. Frame builds encoded frames, WithCrc
 * adds a CRC to hand-made ones, and FeedAll turns a byte stream into the list of Delivered and
 * Rejected outcomes, each with the index of the byte it followed. The expected bytes show the
 * layout: 0xA5, ID, LEN, data, then a two-byte CRC sent high byte first. LEN counts the whole
 * frame, so an empty frame has LEN 5. The silence tests drive the parser's clock through Feed's
 * second argument and Expire.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "link/Frame.h"

namespace zuvo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Outcome = FrameParser::Outcome;

// Returns the encoded bytes of a message with this ID and data; msg.len stays zero because the
// encoder works out LEN itself.
Bytes Frame(std::uint8_t id, const Bytes& data = {})
{
    RFMSG msg{};
    msg.id = id;
    msg.dataLen = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), msg.data);
    return EncodeFrame(msg);
}

// Concatenates the parts in order, to build streams of back-to-back frames or of garbage followed
// by a frame.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Builds frames EncodeFrame never produces, such as one with LEN 3 or 0, and rechecks the CRC of
// the largest frame.
Bytes WithCrc(Bytes frame)
{
    // frame holds start, ID, LEN and data; the CRC covers all but the start byte.
    const std::uint16_t crc = Crc16(frame.data() + 1, frame.size() - 1);
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    return frame;
}

struct CrcCase {
    std::string input;
    std::uint16_t crc;
};

TEST(Crc16, CheckValues)
{
    // An empty buffer must yield 0xFFFF, so Crc16 has to accept a zero length.
    const CrcCase cases[] = {
        {"", 0xFFFF},
        {"123456789", 0xAEE7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t*>(c.input.data()), c.input.size()), c.crc)
            << '"' << c.input << '"';
    }
}

struct EncodeCase {
    std::uint8_t id;
    Bytes data;
    Bytes frame;
};

TEST(EncodeFrame, KnownFrames)
{
    // LEN is 5 plus the data length: one data byte gives LEN 0x06 and a six-byte frame.
    const EncodeCase cases[] = {
        {0x01, {}, {0xA5, 0x01, 0x05, 0x06, 0x10}},
        {0x02, {}, {0xA5, 0x02, 0x05, 0x0C, 0x10}},
        {0x05, {}, {0xA5, 0x05, 0x05, 0x9E, 0x13}},
        {0x85, {}, {0xA5, 0x85, 0x05, 0x1E, 0x1A}},
        {0x0C, {0x00}, {0xA5, 0x0C, 0x06, 0x00, 0x9A, 0xF3}},
        {0x0C, {0x01}, {0xA5, 0x0C, 0x06, 0x01, 0x1A, 0xF6}},
        {0x0C, {0x02}, {0xA5, 0x0C, 0x06, 0x02, 0x1A, 0xFC}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Frame(c.id, c.data), c.frame) << "id " << int(c.id);
}

TEST(EncodeFrame, LargestFrameAndBufferForm)
{
    // With kMaxFrameData bytes the frame reaches 255 bytes, the most a one-byte LEN can count, so
    // 5 + kMaxFrameData is 255.
    Bytes data(kMaxFrameData);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes frame = Frame(0x0D, data);
    ASSERT_EQ(frame.size(), 255u);
    EXPECT_EQ(frame[2], 255);
    // Drops the two CRC bytes and recomputes them, proving the encoder's CRC covers everything
    // after the start byte even at full length.
    EXPECT_EQ(WithCrc(Bytes(frame.begin(), frame.end() - 2)), frame);

    RFMSG msg{};
    msg.id = 0x0D;
    msg.dataLen = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), msg.data);
    msg.len = 17;  // ignored by the encoder
    // The buffer form returns the number of bytes written; the array is larger than the frame, so
    // the comparison is bounded by that return value and not by the array size.
    std::uint8_t out[260] = {};
    ASSERT_EQ(EncodeFrame(msg, out), frame.size());
    EXPECT_EQ(Bytes(out, out + frame.size()), frame);
}

// One non-None outcome: after which byte (0-based) and what came out.
struct Event {
    // Position of the byte whose Feed call returned this outcome.
    std::size_t index;
    Outcome outcome;
    std::uint8_t id = 0;
    std::uint8_t len = 0;
    Bytes data = {};

    // The defaulted comparison covers every field, so a Rejected event must keep the default id,
    // len and data, which is how FeedAll records it.
    bool operator==(const Event&) const = default;
};

// gtest calls PrintTo to show an Event in failure messages.
void PrintTo(const Event& e, std::ostream* os)
{
    *os << "{byte " << e.index << ", " << (e.outcome == Outcome::Delivered ? "delivered" : "rejected")
        << ", id " << int(e.id) << ", len " << int(e.len) << ", " << e.data.size() << " data bytes}";
}

// Every byte is fed at time 0, so silence never expires a frame. For a delivery, len is the LEN
// byte as received, while data is cut to dataLen.
std::vector<Event> FeedAll(const Bytes& bytes)
{
    FrameParser parser(0);
    std::vector<Event> events;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const Outcome outcome = parser.Feed(bytes[i], 0);
        if (outcome == Outcome::Delivered) {
            const RFMSG& msg = parser.Delivered();
            events.push_back({i, outcome, msg.id, msg.len, Bytes(msg.data, msg.data + msg.dataLen)});
        } else if (outcome == Outcome::Rejected) {
            events.push_back({i, outcome});
        }
    }
    return events;
}

struct ParseCase {
    const char* name;
    Bytes bytes;
    std::vector<Event> events;
};

TEST(FrameParser, Outcomes)
{
    // 0xA5 bytes inside the data must not restart the parser, because LEN already fixes where the
    // frame ends.
    const Bytes list0 = Frame(0x0C, {0x00, 0xA5, 0xA5, 0x01});
    Bytes corrupt = Frame(0x05, {1, 2, 3, 4});
    // Flips a bit in the first data byte; only the CRC check after the last byte (index 8 of nine)
    // can catch it.
    corrupt[4] ^= 0x10;
    Bytes badCrcAck = Frame(0x01);
    // Breaks the first CRC byte of an ID 1 frame: frames with ID 0, 1 or 2 produce no outcome,
    // even when their CRC is wrong.
    badCrcAck[4] ^= 0xFF;

    // A LEN below 5 still delivers, with no data, once both CRC bytes are read. In the
    // back-to-back case the frames are 9, 5 and 6 bytes long, so deliveries follow bytes 8, 13 and
    // 19.
    const ParseCase cases[] = {
        {"empty message", {0xA5, 0x05, 0x05, 0x9E, 0x13}, {{4, Outcome::Delivered, 0x05, 5}}},
        {"wrong CRC", {0xA5, 0x05, 0x05, 0x9E, 0x14}, {{4, Outcome::Rejected}}},
        {"corrupted data", corrupt, {{8, Outcome::Rejected}}},
        {"data with start bytes inside", list0, {{8, Outcome::Delivered, 0x0C, 9, {0x00, 0xA5, 0xA5, 0x01}}}},
        {"ID 0 discarded", Frame(0x00, {7}), {}},
        {"ID 1 discarded", Frame(0x01), {}},
        {"ID 2 discarded", Frame(0x02, {1, 2}), {}},
        {"ID 1 with wrong CRC discarded", badCrcAck, {}},
        {"LEN 3 has no data", WithCrc({0xA5, 0x05, 0x03}), {{4, Outcome::Delivered, 0x05, 3}}},
        {"LEN 0 has no data", WithCrc({0xA5, 0x81, 0x00}), {{4, Outcome::Delivered, 0x81, 0}}},
        {"second start byte is the ID", Frame(0xA5), {{4, Outcome::Delivered, 0xA5, 5}}},
        {"garbage before the start byte", Join({{0x00, 0x13, 0xFF, 0x5A}, Frame(0x05)}),
         {{8, Outcome::Delivered, 0x05, 5}}},
        {"back to back", Join({Frame(0x05, {3, 1, 0, 2}), Frame(0x85), Frame(0x0C, {2})}),
         {{8, Outcome::Delivered, 0x05, 9, {3, 1, 0, 2}},
          {13, Outcome::Delivered, 0x85, 5},
          {19, Outcome::Delivered, 0x0C, 6, {2}}}},
        {"discarded frame then a good one", Join({Frame(0x01), Frame(0x04)}), {{9, Outcome::Delivered, 0x04, 5}}},
        {"rejected frame then a good one", Join({corrupt, Frame(0x03)}),
         {{8, Outcome::Rejected}, {13, Outcome::Delivered, 0x03, 5}}},
        // A lost byte shifts the frame: LEN swallows the first bytes of the next one.
        {"lost byte", Join({{0xA5, 0x05, 0x06, 0x9E}, Frame(0x05)}), {{5, Outcome::Rejected}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeedAll(c.bytes), c.events) << c.name;
}

TEST(FrameParser, DeliveredRecordIsFresh)
{
    // A long frame, then a short one: the short one must not carry the long one's bytes.
    FrameParser parser(0);
    for (std::uint8_t b : Join({Frame(0x0C, Bytes(241, 0x77)), Frame(0x05, {1})}))
        parser.Feed(b, 0);
    const RFMSG& msg = parser.Delivered();
    EXPECT_EQ(msg.id, 0x05);
    EXPECT_EQ(msg.dataLen, 1);
    EXPECT_EQ(msg.data[0], 1);
    // A zero here shows the record is cleared for each frame, not just overwritten up to dataLen.
    EXPECT_EQ(msg.data[1], 0);
}

struct SilenceCase {
    std::int64_t lastByteAt;  // time of the last byte of the half frame
    std::int64_t expireAt;
    bool kept;
};

// The first two bytes arrive at time 0 and the third at lastByteAt. Expire drops the half frame
// only when more than 10000 has passed since that third byte: 10000 keeps it, 10001 drops it.
TEST(FrameParser, SilenceDropsHalfFrame)
{
    const Bytes frame = Frame(0x05, {3, 1, 0, 2});
    const SilenceCase cases[] = {
        {0, 10000, true},
        {0, 10001, false},
        {5000, 15000, true},   // the silence counts from the last byte, not the first
        {5000, 15001, false},
        {0, 9999, true},
        {0, 500000, false},
    };
    for (const auto& c : cases) {
        FrameParser parser(0);
        parser.Feed(frame[0], 0);
        parser.Feed(frame[1], 0);
        parser.Feed(frame[2], c.lastByteAt);
        parser.Expire(c.expireAt);
        EXPECT_EQ(parser.AwaitingStart(), !c.kept) << c.lastByteAt << " -> " << c.expireAt;

        // Either the rest completes the kept frame, or the rest is skipped as
        // noise and a complete new frame comes through untouched.
        Outcome last = Outcome::None;
        // Once the half frame is dropped, the parser waits for a start byte, so the rest of the
        // old frame gives no outcome, and only a whole new frame delivers.
        for (std::size_t i = 3; i < frame.size(); ++i)
            last = parser.Feed(frame[i], c.expireAt);
        if (!c.kept) {
            EXPECT_EQ(last, Outcome::None);
            for (std::uint8_t b : frame)
                last = parser.Feed(b, c.expireAt);
        }
        ASSERT_EQ(last, Outcome::Delivered) << c.lastByteAt << " -> " << c.expireAt;
        EXPECT_EQ(Bytes(parser.Delivered().data, parser.Delivered().data + 4), (Bytes{3, 1, 0, 2}));
    }
}

TEST(FrameParser, ExpireWhileAwaitingStartKeepsNothingToDrop)
{
    FrameParser parser(0);
    // Expire with no frame begun leaves the parser awaiting a start byte, and a later frame still
    // parses.
    parser.Expire(1'000'000);
    EXPECT_TRUE(parser.AwaitingStart());
    Outcome last = Outcome::None;
    for (std::uint8_t b : Frame(0x05))
        last = parser.Feed(b, 1'000'001);
    EXPECT_EQ(last, Outcome::Delivered);
}

}  // namespace
}  // namespace zuvo
