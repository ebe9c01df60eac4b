/*
 * Pins down the byte layouts and texts of the receiver protocol. It covers device entries packed
 * into 32-bit values and output entries packed into three bytes. It also checks the relay mode and
 * device type tables, the key number taken from a status byte, and the log line FormatLogText
 * writes for each message. Message, Counting, ListOf and Hex build the RFMSG records and the
 * expected hex text, so each expectation follows from counting bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/Messages.h"

namespace zuvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

RFMSG Message(std::uint8_t id, const Bytes& data = {})
{
    // Zero-initialised, so bytes past dataLen start at zero; the copy relies on data fitting the
    // data array.
    RFMSG msg{};
    msg.id = id;
    msg.dataLen = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), msg.data);
    return msg;
}

// Compares field by field, so a failure names the field that differs.
void ExpectEntry(const DeviceEntry& actual, const DeviceEntry& expected)
{
    EXPECT_EQ(actual.serial, expected.serial);
    EXPECT_EQ(actual.keyNumber, expected.keyNumber);
    EXPECT_EQ(actual.output, expected.output);
    EXPECT_EQ(actual.supervision, expected.supervision);
    EXPECT_EQ(actual.active, expected.active);
}

struct DeviceEntryCase {
    Bytes listBytes;  // as they stand in a device list
    DeviceEntry entry;
};

TEST(DeviceEntry, DecodeAndEncode)
{
    const DeviceEntryCase cases[] = {
        {{0x45, 0x23, 0x01, 0x8A}, {0x012345, 2, 1, false, true}},
        {{0x00, 0x00, 0x00, 0x00}, {0, 0, 0, false, false}},
        {{0xFF, 0xFF, 0xFF, 0xFF}, {0xFFFFFF, 7, 7, true, true}},
        {{0x00, 0x00, 0x00, 0x40}, {0, 0, 0, true, false}},
        {{0xF0, 0xA4, 0x12, 0xAB}, {0x12A4F0, 3, 5, false, true}},
        {{0x01, 0x00, 0x60, 0x30}, {0x600001, 0, 6, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.listBytes));
        // The four list bytes are read least significant first, so 45 23 01 8A gives 0x8A012345
        // and the low 24 bits are serial 0x012345. In the top byte 0x8A, bits 24 to 26 give key
        // number 2 and bits 27 to 29 give output 1. Bit 30 (supervision) is clear and bit 31
        // (active) is set.
        const std::uint32_t value = ReadDeviceEntryValue(c.listBytes.data());
        ExpectEntry(DecodeDeviceEntry(value), c.entry);
        EXPECT_EQ(EncodeDeviceEntry(c.entry), value);
        Bytes written(4);
        WriteDeviceEntryValue(value, written.data());
        EXPECT_EQ(written, c.listBytes);
    }
}

TEST(DeviceEntry, EncodeKeepsOnlyItsBits)
{
    // Wider fields must not spill into their neighbours.
    EXPECT_EQ(EncodeDeviceEntry({0x7123456, 0, 0, false, false}), 0x00123456u);
    // Each field is masked to its width before shifting: the serial keeps its low 24 bits, key
    // number 9 keeps 1 at bit 24, and output 13 keeps 5, shifted by 27 to 0x28000000.
    EXPECT_EQ(EncodeDeviceEntry({0, 9, 0, false, false}), 0x01000000u);
    EXPECT_EQ(EncodeDeviceEntry({0, 0, 13, false, false}), 0x28000000u);
}

struct OutputEntryCase {
    Bytes bytes;
    OutputEntry entry;
};

TEST(OutputEntry, DecodeAndEncode)
{
    // The first byte holds normally open in bit 0 and the mode in bits 1 to 3, so 0x07 is normally
    // open with mode 3 and 0x0C is mode 6; the next two bytes are the momentary and supervision
    // times.
    const OutputEntryCase cases[] = {
        {{0x07, 0x05, 0x3C}, {true, 3, 5, 60}},
        {{0x00, 0x00, 0xFF}, {false, 0, 0, 255}},
        {{0x0C, 0xFA, 0xFA}, {false, 6, 250, 250}},
        {{0x0F, 0x01, 0x01}, {true, 7, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const OutputEntry e = DecodeOutputEntry(c.bytes.data());
        EXPECT_EQ(e.normallyOpen, c.entry.normallyOpen);
        EXPECT_EQ(e.modeCode, c.entry.modeCode);
        EXPECT_EQ(e.momentaryTime, c.entry.momentaryTime);
        EXPECT_EQ(e.supervisionTime, c.entry.supervisionTime);
        Bytes encoded(3);
        EncodeOutputEntry(c.entry, encoded.data());
        EXPECT_EQ(encoded, c.bytes);
    }
}

TEST(OutputEntry, HighBitsIgnoredWhenReadAndZeroWhenSent)
{
    // 0xFD has bits 4 to 7 set; decoding ignores them and still reads normally open and mode 6.
    const Bytes received = {0xFD, 0x10, 0x20};
    EXPECT_EQ(DecodeOutputEntry(received.data()).modeCode, 6u);
    EXPECT_TRUE(DecodeOutputEntry(received.data()).normallyOpen);

    Bytes encoded(3);
    // Encoding cuts the mode to three bits (15 becomes 7, giving 0x0E) and each time to one byte
    // (300 becomes 44, 256 becomes 0).
    EncodeOutputEntry({false, 15, 300, 256}, encoded.data());
    EXPECT_EQ(encoded, (Bytes{0x0E, 44, 0}));
}

TEST(RelayModes, NamesAndCodes)
{
    const char* names[] = {"Not Active", "Open/Close", "Toggle", "Momentary",
                           "Trouble", "Low Battery", "Tamper", "Supervision"};
    for (int code = 0; code < 8; ++code) {
        EXPECT_EQ(kRelayModeNames[code], names[code]);
        // Lookup is exact, so any change of case, spacing or a trailing character gives -1; codes
        // 4 to 7 are the indication modes.
        EXPECT_EQ(RelayModeCode(names[code]), code);
        EXPECT_EQ(IsIndicationMode(static_cast<unsigned>(code)), code >= 4) << code;
    }
    for (const char* other : {"", "tamper", "Tamper ", "Not active", "NotActive", "Supervision\n"})
        EXPECT_EQ(RelayModeCode(other), -1) << '"' << other << '"';
}

TEST(DeviceTypes, NamesByTypeNibble)
{
    const char* names[16] = {"Unknown", "Unknown", "MiniTransmitter", "PIR",     "Smoke",   "Pendant",
                             "FOB",     "Unknown", "Unknown",         "FOB",     "Unknown", "Unknown",
                             "Unknown", "Unknown", "Unknown",         "Unknown"};
    for (unsigned type = 0; type < 16; ++type) {
        // The type is bits 20 to 23 of the serial, so the low bits 0x0ABCDE never affect it; types
        // 6 and 9 both name FOB, and only those two count as key fobs.
        const std::uint32_t serial = (type << 20) | 0x0ABCDE;
        EXPECT_EQ(DeviceType(serial), type);
        EXPECT_EQ(DeviceTypeName(serial), names[type]) << type;
        EXPECT_EQ(IsKeyFobType(type), type == 6 || type == 9) << type;
    }
}

TEST(DeviceTypes, KeyNumberFromLowNibble)
{
    const unsigned keys[16] = {4, 1, 3, 7, 8, 5, 6, 2, 8, 8, 8, 8, 8, 8, 8, 8};
    for (unsigned code = 0; code < 16; ++code) {
        // Only the low nibble of the status counts, so setting the high nibble gives the same key;
        // codes 8 to 15 all give key 8.
        EXPECT_EQ(KeyNumberFromStatus(static_cast<std::uint8_t>(code)), keys[code]) << code;
        EXPECT_EQ(KeyNumberFromStatus(static_cast<std::uint8_t>(code | 0xF0)), keys[code]) << code;
    }
}

struct LogCase {
    RFMSG msg;
    bool received;
    std::string text;
};

// Two upper-case hex digits per byte, counting up from first and wrapping past 0xFF through the
// byte cast, so Hex(2, 0xFF) is "FF00".
std::string Hex(std::size_t count, std::uint8_t first = 0)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<std::uint8_t>(first + i);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes Counting(std::size_t count, std::uint8_t first = 0)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// The first byte is the list index and the entries count on from first + 1, so ListOf(1, 3, 0xA0)
// is 01 A1 A2 A3.
Bytes ListOf(std::uint8_t list, std::size_t entries, std::uint8_t first)
{
    Bytes bytes = Counting(1 + entries, first);
    bytes[0] = list;
    return bytes;
}

TEST(FormatLogText, Texts)
{
    // Sent messages are marked [H->R] and received ones [R->H]. A version reply is read in pairs,
    // minor byte first, so 3, 1, 0, 2 gives S/W 1.3 and H/W 2.0. List numbers are shown one above
    // the index byte. Device and output lists show at most 20 data bytes, and received 0x0C and
    // 0x85 lines end in "..." even when nothing was cut. Unknown IDs print all their data.
    const LogCase cases[] = {
        {Message(0x01), false, "[H->R]  0x01  Message ID = 01"},
        {Message(0x02), true, "[R->H]  0x02  Message ID = 02"},
        {Message(0x03, {1, 2}), true, "[R->H]  0x03  Reset command"},
        {Message(0x03), false, "[H->R]  0x03  Reset command"},
        {Message(0x04, {9}), true, "[R->H]  0x04  ZUVO initialization done!"},
        {Message(0x05), false, "[H->R]  0x05  ZUVO version request"},
        {Message(0x05, {3, 1, 0, 2}), true, "[R->H]  0x05  ZUVO S/W version 1.3, H/W version 2.0"},
        {Message(0x05, {255, 10, 7, 200}), true, "[R->H]  0x05  ZUVO S/W version 10.255, H/W version 200.7"},
        {Message(0x0C, {0}), false, "[H->R]  0x0C  Request for list #1 of configured devices"},
        {Message(0x0C, {2}), false, "[H->R]  0x0C  Request for list #3 of configured devices"},
        {Message(0x0C, {0}), true, "[R->H]  0x0C  Received list #1 of devices: ..."},
        {Message(0x0C, ListOf(1, 3, 0xA0)), true, "[R->H]  0x0C  Received list #2 of devices: A1A2A3..."},
        {Message(0x0C, ListOf(2, 240, 0x10)), true,
         "[R->H]  0x0C  Received list #3 of devices: " + Hex(20, 0x11) + "..."},
        {Message(0x0C, ListOf(0, 20, 0x10)), true,
         "[R->H]  0x0C  Received list #1 of devices: " + Hex(20, 0x11) + "..."},
        {Message(0x0C, ListOf(0, 19, 0x10)), true,
         "[R->H]  0x0C  Received list #1 of devices: " + Hex(19, 0x11) + "..."},
        {Message(0x0D, {0}), false, "[H->R]  0x0D  Send list #1 of devices: "},
        {Message(0x0D, ListOf(1, 240, 0x10)), false, "[H->R]  0x0D  Send list #2 of devices: " + Hex(20, 0x11)},
        {Message(0x0D, ListOf(2, 2, 0xFE)), true, "[R->H]  0x0D  Send list #3 of devices: FF00"},
        {Message(0x84), false, "[H->R]  0x84  Send output configuration list: "},
        {Message(0x84, Counting(15, 0xE0)), false, "[H->R]  0x84  Send output configuration list: " + Hex(15, 0xE0)},
        {Message(0x84, Counting(25)), true, "[R->H]  0x84  Send output configuration list: " + Hex(20)},
        {Message(0x85), false, "[H->R]  0x85  Request output configurations"},
        {Message(0x85), true, "[R->H]  0x85  Received output configurations: ..."},
        {Message(0x85, Counting(15, 1)), true, "[R->H]  0x85  Received output configurations: " + Hex(15, 1) + "..."},
        {Message(0x85, Counting(21)), true, "[R->H]  0x85  Received output configurations: " + Hex(20) + "..."},
        {Message(0x81, {0x03, 0x41, 0x23, 0x45}), true, "[R->H]  0x81  ZUV device message: Serial # 412345, type Smoke"},
        {Message(0x81, {0x48, 0x41, 0x23, 0x45}), true,
         "[R->H]  0x81  ZUV device message: Serial # 412345, type Smoke, tamper, alarm, battery low, supervision"},
        {Message(0x81, {0x07, 0x20, 0x00, 0x01}), true,
         "[R->H]  0x81  ZUV device message: Serial # 200001, type MiniTransmitter, trouble"},
        {Message(0x81, {0xB3, 0x30, 0x00, 0x01}), true, "[R->H]  0x81  ZUV device message: Serial # 300001, type PIR"},
        {Message(0x81, {0x47, 0x6A, 0xBC, 0xDE}), true,
         "[R->H]  0x81  ZUV device message: Serial # 6ABCDE, type FOB, pressed key 2, supervision"},
        // A key fob reports keys, never tamper or alarm, whatever bits 0-3 say.
        {Message(0x81, {0x00, 0x9F, 0xFF, 0xFF}), true,
         "[R->H]  0x81  ZUV device message: Serial # 9FFFFF, type FOB, pressed key 4"},
        {Message(0x81, {0x0C, 0x90, 0x00, 0x00}), true,
         "[R->H]  0x81  ZUV device message: Serial # 900000, type FOB, pressed key 8"},
        {Message(0x81, {0x43, 0xF0, 0x00, 0x00}), false,
         "[H->R]  0x81  ZUV device message: Serial # F00000, type Unknown, supervision"},
        {Message(0x06, {1, 2, 0xAB}), true, "[R->H]  0x06  Message ID = 06, Data = 0102AB"},
        {Message(0xFF, Counting(250)), false, "[H->R]  0xFF  Message ID = FF, Data = " + Hex(250)},
        {Message(0x00), true, "[R->H]  0x00  Message ID = 00"},
    };
    // A device message takes its serial from bytes 1 to 3, most significant first. With status
    // bits 0 and 1 clear, tamper and alarm are named, bit 2 gives trouble, bit 3 battery low and
    // bit 6 supervision. For a key fob the low nibble gives the pressed key instead, so 0x0C
    // reports key 8 and no battery low.
    for (const auto& c : cases)
        EXPECT_EQ(FormatLogText(c.msg, c.received), c.text);
}

TEST(FormatLogText, ShortMessagesReadMissingBytesAsZero)
{
    // Records are reused: bytes past dataLen may be left from a longer frame.
    struct Case {
        std::uint8_t id;
        Bytes data;
        std::string text;
    };
    const Case cases[] = {
        {0x05, {3, 1}, "[R->H]  0x05  ZUVO S/W version 1.3, H/W version 0.0"},
        {0x05, {}, "[R->H]  0x05  ZUVO S/W version 0.0, H/W version 0.0"},
        {0x0C, {}, "[R->H]  0x0C  Received list #1 of devices: ..."},
        {0x81, {0x03, 0x41}, "[R->H]  0x81  ZUV device message: Serial # 410000, type Smoke"},
        {0x81, {}, "[R->H]  0x81  ZUV device message: Serial # 000000, type Unknown, tamper, alarm"},
    };
    for (const auto& c : cases) {
        RFMSG msg{};
        // Bytes past dataLen are set to 0xEE, so any byte read beyond the message would show
        // instead of the expected zero. Thus {3, 1} gives H/W 0.0, and an empty device message
        // gives serial 000000, type Unknown, with tamper and alarm.
        std::memset(msg.data, 0xEE, sizeof msg.data);
        msg.id = c.id;
        msg.dataLen = static_cast<std::uint8_t>(c.data.size());
        std::copy(c.data.begin(), c.data.end(), msg.data);
        EXPECT_EQ(FormatLogText(msg, true), c.text);
    }
}

}  // namespace
}  // namespace zuvo
