// The Telnet filter of rfc2217:// ports as a byte-stream state machine: what
// a server's bytes turn into, what is answered, and how data is escaped.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "linkport/TelnetFilter.h"

namespace {

using linkport::TelnetFilter;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, NOP = 241,
                       GA = 249;
constexpr std::uint8_t BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, COMPORT = 44;

struct Split {
    Bytes data, reply;
};

Split Feed(TelnetFilter& filter, const Bytes& bytes)
{
    Split out;
    filter.Receive(bytes.data(), bytes.size(), out.data, out.reply);
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What agreeing to the com-port option sends back: the settings of a
// 115200 8N1 line without flow control.
const Bytes kSettings = {
    IAC, SB, COMPORT, 1, 0x00, 0x01, 0xC2, 0x00, IAC, SE,  // 115200 baud
    IAC, SB, COMPORT, 2, 8, IAC, SE,                       // 8 data bits
    IAC, SB, COMPORT, 3, 1, IAC, SE,                       // no parity
    IAC, SB, COMPORT, 4, 1, IAC, SE,                       // 1 stop bit
    IAC, SB, COMPORT, 5, 1, IAC, SE,                       // no flow control
    IAC, SB, COMPORT, 5, 14, IAC, SE,                      // none inbound either
    IAC, SB, COMPORT, 5, 8, IAC, SE,                       // DTR on
    IAC, SB, COMPORT, 5, 11, IAC, SE,                      // RTS on
    IAC, SB, COMPORT, 10, 0, IAC, SE,                      // no line state reports
    IAC, SB, COMPORT, 11, 0, IAC, SE,                      // no modem state reports
};

TEST(TelnetFilter, OffersTheComPortOptionAndSetsTheLineOnceAgreed)
{
    TelnetFilter filter;
    EXPECT_EQ(filter.Opening(),
              (Bytes{IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL, COMPORT}));
    EXPECT_TRUE(filter.Purge().empty()) << "nothing to purge with before the server agrees";

    const Split agreed = Feed(filter, {IAC, DO, COMPORT});
    EXPECT_EQ(agreed.reply, kSettings);
    EXPECT_TRUE(filter.ComPortAgreed());
    // Asked again: already agreed, nothing more to say.
    EXPECT_TRUE(Feed(filter, {IAC, DO, COMPORT}).reply.empty());
    EXPECT_EQ(filter.Purge(), (Bytes{IAC, SB, COMPORT, 12, 3, IAC, SE}));

    EXPECT_FALSE(filter.SettingsAcknowledged());
    Feed(filter, {IAC, SB, COMPORT, 101, 0x00, 0x01, 0xC2, 0x00, IAC, SE});
    EXPECT_TRUE(filter.SettingsAcknowledged());

    // A value with 0xFF in it is escaped inside the subnegotiation too.
    linkport::ComPortSettings odd;
    odd.baud = 0x0001FFFF;
    odd.parity = 'E';
    TelnetFilter other(odd);
    const Bytes reply = Feed(other, {IAC, DO, COMPORT}).reply;
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 12), (Bytes{IAC, SB, COMPORT, 1, 0x00, 0x01, IAC, IAC, IAC, IAC, IAC, SE}));
    EXPECT_EQ(Bytes(reply.begin() + 19, reply.begin() + 26), (Bytes{IAC, SB, COMPORT, 3, 3, IAC, SE}));
}

struct ReceiveCase {
    const char* name;
    Bytes in;
    Bytes data;
    Bytes reply;
};

TEST(TelnetFilter, EveryNegotiationIsAnsweredAndDataComesThroughWhole)
{
    const ReceiveCase cases[] = {
        {"plain data", {0xA5, 0x05, 0x05, 0x9E}, {0xA5, 0x05, 0x05, 0x9E}, {}},
        {"escaped 0xFF", {0x01, IAC, IAC, 0x02, IAC, IAC, IAC, IAC}, {0x01, 0xFF, 0x02, 0xFF, 0xFF}, {}},
        {"echo offered: refused", {IAC, WILL, ECHO}, {}, {IAC, DONT, ECHO}},
        {"terminal type asked: refused", {IAC, DO, TTYPE}, {}, {IAC, WONT, TTYPE}},
        {"server offers com-port itself: refused", {IAC, WILL, COMPORT}, {}, {IAC, DONT, COMPORT}},
        {"binary agreed both ways: nothing more", {IAC, DO, BINARY, IAC, WILL, BINARY}, {}, {}},
        {"go-ahead refused: accepted quietly", {IAC, WONT, SGA, IAC, DONT, SGA}, {}, {}},
        {"binary taken back after agreeing", {IAC, DO, BINARY, IAC, DONT, BINARY}, {}, {IAC, WONT, BINARY}},
        {"unknown option declined: no answer", {IAC, WONT, TTYPE, IAC, DONT, TTYPE}, {}, {}},
        {"no-ops and go-aheads between data", {0x10, IAC, NOP, 0x11, IAC, GA, 0x12}, {0x10, 0x11, 0x12}, {}},
        {"subnegotiation with 0xFF inside", {0x20, IAC, SB, COMPORT, 107, IAC, IAC, IAC, SE, 0x21}, {0x20, 0x21}, {}},
        {"signature asked for", {IAC, SB, COMPORT, 100, IAC, SE}, {}, {IAC, SB, COMPORT, 0, 'Z', 'U', IAC, SE}},
        {"subnegotiation cut short by a request", {IAC, SB, COMPORT, 106, IAC, DO, TTYPE, 0x30}, {0x30}, {IAC, WONT, TTYPE}},
        {"other option's subnegotiation", {IAC, SB, TTYPE, 1, IAC, SE, 0x31}, {0x31}, {}},
        {"CR NUL kept while binary is pending", {0x0D, 0x00}, {0x0D, 0x00}, {}},
    };
    for (const ReceiveCase& c : cases) {
        TelnetFilter filter({}, "ZU");
        const Split whole = Feed(filter, c.in);
        EXPECT_EQ(whole.data, c.data) << c.name;
        EXPECT_EQ(whole.reply, c.reply) << c.name;
    }
}

// A read may end anywhere: in a command, an option, a subnegotiation.
TEST(TelnetFilter, AnySplitOfTheStreamGivesTheSameResult)
{
    const Bytes stream = Concat({{0x01, IAC, IAC, 0x02}, {IAC, DO, COMPORT}, {IAC, WILL, ECHO, 0x03},
                                 {IAC, SB, COMPORT, 101, 0x00, 0x01, 0xC2, 0x00, IAC, SE},
                                 {IAC, SB, COMPORT, 107, IAC, IAC, IAC, SE, 0xFE}, {IAC, DO, TTYPE, IAC, IAC}});
    TelnetFilter reference;
    const Split whole = Feed(reference, stream);
    ASSERT_EQ(whole.data, (Bytes{0x01, 0xFF, 0x02, 0x03, 0xFE, 0xFF}));
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        TelnetFilter filter;
        Split out;
        filter.Receive(stream.data(), cut, out.data, out.reply);
        filter.Receive(stream.data() + cut, stream.size() - cut, out.data, out.reply);
        EXPECT_EQ(out.data, whole.data) << "cut at " << cut;
        EXPECT_EQ(out.reply, whole.reply) << "cut at " << cut;
    }
    TelnetFilter byByte;
    Split out;
    for (const std::uint8_t b : stream)
        byByte.Receive(&b, 1, out.data, out.reply);
    EXPECT_EQ(out.data, whole.data);
    EXPECT_EQ(out.reply, whole.reply);
    EXPECT_TRUE(byByte.SettingsAcknowledged());
}

TEST(TelnetFilter, DataIsEscapedAndFollowsTheServersBinaryAnswer)
{
    const Bytes frame = {0xA5, 0xFF, 0x0D, 0x00, 0x0D, 0xFF};
    TelnetFilter binary;
    Bytes wire;
    binary.Encode(frame.data(), frame.size(), wire);
    EXPECT_EQ(wire, (Bytes{0xA5, 0xFF, 0xFF, 0x0D, 0x00, 0x0D, 0xFF, 0xFF}));

    // A server that refuses binary gets (and sends) a CR as CR NUL.
    TelnetFilter text;
    Feed(text, {IAC, DONT, BINARY, IAC, WONT, BINARY});
    wire.clear();
    text.Encode(frame.data(), frame.size(), wire);
    EXPECT_EQ(wire, (Bytes{0xA5, 0xFF, 0xFF, 0x0D, 0x00, 0x00, 0x0D, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(Feed(text, {0x0D, 0x00, 0x0D, 0x0A, 0x00}).data, (Bytes{0x0D, 0x0D, 0x0A, 0x00}));
}

// The server's answers to the line settings: the same values pass; another
// speed, data size, parity or stop size, or the com-port option refused,
// is told, naming what the server does instead.
TEST(TelnetFilter, ALineSettingTheServerRefusesIsTold)
{
    struct Case {
        const char* name;
        Bytes answer;
        const char* refusal;  // part of the text; empty: none
    };
    const Case cases[] = {
        {"the settings taken",
         {IAC, SB, COMPORT, 101, 0x00, 0x01, 0xC2, 0x00, IAC, SE, IAC, SB, COMPORT, 102, 8, IAC, SE,
          IAC, SB, COMPORT, 103, 1, IAC, SE, IAC, SB, COMPORT, 104, 1, IAC, SE},
         ""},
        {"another speed", {IAC, SB, COMPORT, 101, 0x00, 0x00, 0x25, 0x80, IAC, SE}, "at 9600 baud, not 115200"},
        {"another data size", {IAC, SB, COMPORT, 102, 7, IAC, SE}, "data bits"},
        {"another parity", {IAC, SB, COMPORT, 103, 3, IAC, SE}, "parity"},
        {"another stop size", {IAC, SB, COMPORT, 104, 2, IAC, SE}, "stop bits"},
        {"the option refused", {IAC, DONT, COMPORT}, "refused the com-port option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetFilter filter;
        if (c.answer[1] != DONT)
            Feed(filter, {IAC, DO, COMPORT});
        Feed(filter, c.answer);
        if (*c.refusal == '\0')
            EXPECT_EQ(filter.Refusal(), "");
        else
            EXPECT_NE(filter.Refusal().find(c.refusal), std::string::npos) << filter.Refusal();
    }
}

}  // namespace
