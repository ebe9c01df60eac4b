// Arbitrary line input, with silences, must never crash, overrun or hang the
// frame parser; after any of it a silence and a good frame must come through.
// A parser that also delivers ACK and NAK frames must agree with the host's
// on every other frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "link/Frame.h"
#include "protocol/Messages.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

using Outcome = zuvo::FrameParser::Outcome;

void CheckRecord(const zuvo::RFMSG& msg)
{
    Check(msg.dataLen <= zuvo::kMaxFrameData);
    // Both directions, as the receive thread and the sending path word them.
    Check(!zuvo::FormatLogText(msg, true).empty());
    Check(!zuvo::FormatLogText(msg, false).empty());
}

bool SameFrame(const zuvo::RFMSG& a, const zuvo::RFMSG& b)
{
    return a.id == b.id && a.len == b.len && a.dataLen == b.dataLen && std::memcmp(a.data, b.data, a.dataLen) == 0;
}

// One byte to both parsers: the host's and the one that keeps link frames.
void FeedBoth(zuvo::FrameParser& parser, zuvo::FrameParser& linkParser, std::uint8_t byte, std::int64_t now)
{
    const Outcome outcome = parser.Feed(byte, now);
    const Outcome linkOutcome = linkParser.Feed(byte, now);
    if (outcome == Outcome::Delivered) {
        Check(parser.Delivered().id >= 0x03);
        CheckRecord(parser.Delivered());
    }
    if (linkOutcome == Outcome::Delivered)
        CheckRecord(linkParser.Delivered());
    if (outcome != Outcome::None) {
        Check(linkOutcome == outcome);
        if (outcome == Outcome::Delivered)
            Check(SameFrame(parser.Delivered(), linkParser.Delivered()));
        else
            Check(linkParser.RejectedId() == parser.RejectedId());
    } else if (linkOutcome != Outcome::None) {
        const std::uint8_t id =
            linkOutcome == Outcome::Delivered ? linkParser.Delivered().id : linkParser.RejectedId();
        Check(id < 0x03);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zuvo::FrameParser parser(0);
    zuvo::FrameParser linkParser(0, zuvo::FrameParser::LinkFrames::Deliver);
    std::int64_t now = 0;

    // Input is a run of commands: a control byte, then what it asks for.
    //   0x00..0xEF: feed the next (control & 0x3F) + 1 bytes, 1 ms apart
    //   0xF0..0xFE: advance time by (control - 0xEF) * 1,250 ms, then Expire
    //   0xFF:       advance by a two-byte amount of ms, then Expire
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t control = data[i++];
        if (control < 0xF0) {
            const std::size_t count = (control & 0x3Fu) + 1u;
            for (std::size_t k = 0; k < count && i < size; ++k, ++i) {
                now += 1;
                FeedBoth(parser, linkParser, data[i], now);
            }
        } else {
            std::int64_t step = (control - 0xEF) * 1250;
            if (control == 0xFF && i + 2 <= size) {
                step = (data[i] << 8) | data[i + 1];
                i += 2;
            }
            now += step;
            parser.Expire(now);
            linkParser.Expire(now);
            Check(parser.AwaitingStart() == linkParser.AwaitingStart());
        }
    }

    // Whatever came before: after more than the silence limit, a good frame
    // must be delivered exactly as it was sent.
    zuvo::RFMSG sent{};
    sent.id = 0x0C;
    sent.dataLen = 9;
    for (int k = 0; k < sent.dataLen; ++k)
        sent.data[k] = static_cast<std::uint8_t>(0xA5 ^ (k * 37) ^ size);
    std::uint8_t frame[zuvo::kMaxFrameData + zuvo::kFrameOverhead];
    const std::size_t frameSize = zuvo::EncodeFrame(sent, frame);

    now += zuvo::kFrameSilenceMs + 1;
    parser.Expire(now);
    Check(parser.AwaitingStart());
    int delivered = 0;
    for (std::size_t k = 0; k < frameSize; ++k) {
        const auto outcome = parser.Feed(frame[k], now);
        Check(outcome != Outcome::Rejected);
        if (outcome == Outcome::Delivered) {
            Check(k + 1 == frameSize);
            ++delivered;
        }
    }
    Check(delivered == 1);
    const zuvo::RFMSG& got = parser.Delivered();
    Check(got.id == sent.id && got.len == frameSize && got.dataLen == sent.dataLen);
    Check(std::memcmp(got.data, sent.data, sent.dataLen) == 0);
    CheckRecord(got);
    return 0;
}
