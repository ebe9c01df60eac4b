/*
 * Runs the same texts-and-entries cases as the table codec tests, but through a Configuration
 * instead of table cells. Received entries go in as a device list or output list message, are read
 * into a Configuration and come out as the texts PlaceFieldText and OutputFieldText give. Texts go
 * in as a line of an IniFile, become a Configuration through ConfigurationFromFile and come out in
 * the message built from it. The round trips chain both directions, so a value must survive being
 * shown as text and read back from a file.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/Tables.h"
#include "protocol/ConfigCodec.h"
#include "protocol/Messages.h"

namespace zuvo {
namespace {

using Texts = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// What the tables show of the entries a receiver sends, and what the texts a
// file holds are sent as: both through the configuration value.
Texts PlaceTexts(const Place& place)
{
    Texts texts;
    // Gives one text per field in kAllPlaceFields order, which the cases expect to be ID, Active,
    // None, R1..R4, TRBL, Supervision.
    for (PlaceField field : kAllPlaceFields)
        texts.push_back(PlaceFieldText(place, field));
    return texts;
}

Place PlaceFromEntry(std::uint32_t value)
{
    // The message is zeroed, so every other entry of list 1 is zero. The value goes into the
    // second entry, after the list number byte, and is read back as places[61], so entry 1 of list
    // 1 must be place 61, as with 60 places per list.
    RFMSG msg{};
    msg.id = msgid::DeviceList;
    msg.dataLen = kDeviceListDataLen;
    msg.data[0] = 1;
    WriteDeviceEntryValue(value, &msg.data[1 + 4 * 1]);
    Configuration config;
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros work only in functions
    // returning void; a failed read still returns a place, and the later comparison fails as well.
    EXPECT_TRUE(ReadDeviceListMessage(msg, config));
    return config.places[61];
}

std::uint32_t EntryFromTexts(const Texts& texts)
{
    std::string line;
    for (const std::string& text : texts)
        line += (line.empty() && &text == &texts.front() ? "" : ",") + text;
    IniFile file;
    // The file key is one-based: place "180" comes back as entry 59 of list 2, that is index 179
    // with 60 places per list.
    file.Set(cfgfile::kDevices, "180", line);
    const RFMSG msg = DeviceListMessage(ConfigurationFromFile(file), 2);
    return ReadDeviceEntryValue(&msg.data[1 + 4 * 59]);
}

Texts OutputTexts(const Bytes& bytes)
{
    RFMSG msg{};
    msg.id = msgid::OutputConfig;
    msg.dataLen = kOutputListDataLen;
    // The bytes go in at offset 9, the fourth three-byte entry, and are read back from outputs[3];
    // the rest of the message stays zero.
    std::copy(bytes.begin(), bytes.end(), &msg.data[3 * 3]);
    Configuration config;
    EXPECT_TRUE(ReadOutputListMessage(msg, config));
    Texts texts;
    for (OutputField field : kAllOutputFields)
        texts.push_back(OutputFieldText(config.outputs[3], field));
    return texts;
}

// The bytes output TRBL is sent as, and whether its mode was one of the eight.
std::pair<Bytes, bool> BytesFromTexts(const Texts& texts)
{
    std::string line;
    for (std::size_t i = 0; i < texts.size(); ++i)
        line += (i ? "," : "") + texts[i];
    IniFile file;
    // The TRBL line is read back from offset 12, the fifth three-byte entry. UnknownRelayModes on
    // the same file gives the flag, which is true when it names no mode.
    file.Set(cfgfile::kRelays, "TRBL", line);
    const RFMSG msg = OutputListMessage(ConfigurationFromFile(file));
    return {Bytes(&msg.data[3 * 4], &msg.data[3 * 4] + 3), UnknownRelayModes(file).empty()};
}

struct IdTextCase {
    std::uint32_t serial;
    unsigned key;
    const char* text;
};

TEST(DeviceIdText, Formats)
{
    const IdTextCase cases[] = {
        {0, 0, "000000"}, {0x12A4F0, 3, "12A4F0.3"}, {0x12A4F0, 0, "12A4F0"},
        {0xABC, 7, "000ABC.7"}, {0xFFFFFF, 8, "FFFFFF.8"},
    };
    // Same cases as the codec test: the key is printed unmasked, so 8 shows as ".8".
    for (const auto& c : cases)
        EXPECT_EQ(DeviceIdText(c.serial, c.key), c.text);
}

TEST(RelayTimes, AreReadAsTheEditingRulesReadThem)
{
    const struct {
        const char* text;
        unsigned sent;
    } cases[] = {
        {"250 sec", 250}, {"5 sec", 5}, {" 5 sec", 5}, {"+7 sec", 7}, {"300 sec", 250}, {"0 sec", 1},
        {"-5 sec", 1},    {"abc", 1},   {"", 1},       {"99999999999999999999 sec", 250},
    };
    for (const auto& c : cases) {
        // Only the momentary time varies; the other texts are valid, so the rest of the line reads
        // normally. The file path must clamp to 1..250 exactly as the table path does.
        const Bytes bytes = BytesFromTexts({"0", "Toggle", c.text, "250 min"}).first;
        EXPECT_EQ(DecodeOutputEntry(bytes.data()).momentaryTime, c.sent) << '"' << c.text << '"';
    }
}

struct WriteRowCase {
    std::uint32_t value;
    Texts texts;  // ID, Active, None, R1, R2, R3, R4, TRBL, Supervision
};

TEST(TableTexts, OfAReceivedDeviceEntry)
{
    const WriteRowCase cases[] = {
        {0x00000000, {"000000", "0", "1", "0", "0", "0", "0", "0", "0"}},
        {0x8A012345, {"012345.2", "1", "0", "1", "0", "0", "0", "0", "0"}},
        {0x8D412345, {"412345.5", "1", "0", "1", "0", "0", "0", "0", "0"}},
        {0x40412345, {"412345", "0", "1", "0", "0", "0", "0", "0", "1"}},
        {0xE8300001, {"300001", "1", "0", "0", "0", "0", "0", "1", "1"}},
        {0x10300001, {"300001", "0", "0", "0", "1", "0", "0", "0", "0"}},
        {0x20300001, {"300001", "0", "0", "0", "0", "0", "1", "0", "0"}},
        {0x30300001, {"300001", "0", "0", "0", "0", "0", "0", "0", "0"}},
        {0xB8300001, {"300001", "1", "0", "0", "0", "0", "0", "0", "0"}},
    };
    // Value, then place, then texts. For example, 0xE8300001 sets Active, Supervision and output
    // 5, so "1" shows under Active, TRBL and Supervision, and the serial 300001 has no key suffix.
    for (const auto& c : cases)
        EXPECT_EQ(PlaceTexts(PlaceFromEntry(c.value)), c.texts) << std::hex << c.value;
}

struct RowEntryCase {
    Texts texts;  // ID, Active, None, R1, R2, R3, R4, TRBL, Supervision
    DeviceEntry entry;
};

TEST(TableTexts, SentAsADeviceEntry)
{
    const RowEntryCase cases[] = {
        {{"12A4F0.3", "1", "0", "0", "1", "0", "0", "0", "1"}, {0x12A4F0, 3, 2, true, true}},
        {{"012345", "0", "1", "0", "0", "0", "0", "0", "0"}, {0x012345, 0, 0, false, false}},
        {{"000000", "0", "0", "0", "0", "0", "0", "0", "0"}, {0, 0, 0, false, false}},
        // The first output holding "1" wins; "None" is not read.
        {{"000ABC", "1", "1", "1", "0", "1", "0", "0", "0"}, {0xABC, 0, 1, false, true}},
        {{"000ABC", "1", "0", "0", "0", "0", "0", "1", "0"}, {0xABC, 0, 5, false, true}},
        // Key numbers keep their low three bits; a missing one is 0.
        {{"12A4F0.9", "1", "0", "0", "0", "0", "0", "0", "0"}, {0x12A4F0, 1, 0, false, true}},
        {{"12A4F0.8", "1", "0", "0", "0", "0", "0", "0", "0"}, {0x12A4F0, 0, 0, false, true}},
        {{"12A4F0.", "1", "0", "0", "0", "0", "0", "0", "0"}, {0x12A4F0, 0, 0, false, true}},
        {{"12A4F0.15x", "1", "0", "0", "0", "0", "0", "0", "0"}, {0x12A4F0, 7, 0, false, true}},
        {{"1.4294967303", "0", "0", "0", "0", "0", "0", "0", "0"}, {1, 7, 0, false, false}},
        {{"000000.5", "0", "0", "0", "0", "0", "0", "0", "0"}, {0, 5, 0, false, false}},
        // An ID starting with the point reads as a whole hex number: nothing.
        {{".5", "1", "0", "0", "0", "0", "0", "0", "0"}, {0, 0, 0, false, true}},
        {{"12G.3", "0", "0", "0", "0", "0", "0", "0", "0"}, {0x12, 0, 0, false, false}},
        // Serial numbers keep their low 24 bits.
        {{"1234567", "0", "0", "0", "0", "0", "0", "0", "0"}, {0x234567, 0, 0, false, false}},
        {{"abcdef123", "0", "0", "0", "0", "0", "0", "0", "0"}, {0xDEF123, 0, 0, false, false}},
        // Only "1" counts as set.
        {{"", "", "", "", "", "", "", "", ""}, {0, 0, 0, false, false}},
        {{"000001", "yes", "0", "01", "0", "0", "0", "0", "1 "}, {1, 0, 0, false, false}},
    };
    // Each row of texts becomes the line of place 180 and must send what EncodeDeviceEntry builds.
    // So the file path reads IDs and flags as the table path does: "12A4F0.9" keeps key 9 & 7 = 1,
    // and "1234567" keeps serial 0x234567.
    for (const auto& c : cases)
        EXPECT_EQ(EntryFromTexts(c.texts), EncodeDeviceEntry(c.entry)) << ::testing::PrintToString(c.texts);
}

TEST(TableTexts, DeviceEntriesRoundTrip)
{
    for (std::uint32_t output = 0; output <= 5; ++output) {
        for (std::uint32_t flags : {0u, 1u, 2u, 3u}) {
            for (std::uint32_t key : {0u, 1u, 7u}) {
                const std::uint32_t value =
                    (flags << 30) | (output << 27) | (key << 24) | (0x9A0000u + output * 0x111u + key);
                // The value passes through received entry, place, texts, file line and sent entry.
                // Outputs stop at 5 because 6 and 7 show in no column and would come back as 0.
                EXPECT_EQ(EntryFromTexts(PlaceTexts(PlaceFromEntry(value))), value) << std::hex << value;
            }
        }
    }
}

struct WriteColumnCase {
    Bytes bytes;
    Texts texts;  // Normally Open, Relay Mode, Momentary Time, Supervision Time
};

TEST(TableTexts, OfAReceivedOutputEntry)
{
    const WriteColumnCase cases[] = {
        {{0x07, 0x05, 0x3C}, {"1", "Momentary", "5 sec", "60 min"}},
        {{0x00, 0x00, 0xFF}, {"0", "Not Active", "1 sec", "250 min"}},
        {{0x0C, 0xFA, 0xFB}, {"0", "Tamper", "250 sec", "250 min"}},
        {{0xFD, 0x01, 0x01}, {"1", "Tamper", "1 sec", "1 min"}},
        {{0x0A, 0x80, 0x02}, {"0", "Low Battery", "128 sec", "2 min"}},
        {{0x0E, 0xF9, 0x00}, {"0", "Supervision", "249 sec", "1 min"}},
    };
    // For example, 0x0A has mode bits 101 = 5 and bit 0 clear, so it shows "Low Battery" with
    // Normally Open "0"; the time bytes 0x80 and 0x02 show as "128 sec" and "2 min".
    for (const auto& c : cases)
        EXPECT_EQ(OutputTexts(c.bytes), c.texts) << ::testing::PrintToString(c.bytes);
    // The mode field's name is the same label the relay table shows in its parameter column.
    EXPECT_STREQ(OutputFieldName(OutputField::RelayMode), "Relay Mode");
}

struct ReadColumnCase {
    Texts texts;  // Normally Open, Relay Mode, Momentary Time, Supervision Time
    Bytes bytes;
    bool known;
};

TEST(TableTexts, SentAsAnOutputEntry)
{
    const ReadColumnCase cases[] = {
        {{"1", "Momentary", "5 sec", "60 min"}, {0x07, 0x05, 0x3C}, true},
        {{"0", "Not Active", "250 sec", "250 min"}, {0x00, 0xFA, 0xFA}, true},
        {{"0", "Tamper", "1 sec", "1 min"}, {0x0C, 0x01, 0x01}, true},
        {{"1", "Supervision", "17", "3min"}, {0x0F, 17, 3}, true},
        {{"yes", "Open/Close", "5 sec", "60 min"}, {0x02, 0x05, 0x3C}, true},
        // Unknown mode names are sent as "Not Active" and named.
        {{"1", "tamper", "5 sec", "60 min"}, {0x01, 0x05, 0x3C}, false},
        {{"0", "", "", ""}, {0x00, 0x01, 0x01}, false},
        // Times out of range are sent clamped, never as their low byte.
        {{"0", "Toggle", "300 sec", "256 min"}, {0x04, 250, 250}, true},
        {{"0", "Toggle", "0 sec", "abc"}, {0x04, 1, 1}, true},
        {{"0", "Toggle", "99999999999 sec", "-5 min"}, {0x04, 250, 1}, true},
    };
    for (const auto& c : cases) {
        // known comes from UnknownRelayModes, not from the bytes. The "tamper" case still sends
        // mode 0 with Normally Open set (0x01), yet reports false.
        const auto [bytes, known] = BytesFromTexts(c.texts);
        EXPECT_EQ(known, c.known) << ::testing::PrintToString(c.texts);
        EXPECT_EQ(bytes, c.bytes) << ::testing::PrintToString(c.texts);
    }
}

TEST(TableTexts, OutputEntriesRoundTrip)
{
    for (unsigned mode = 0; mode < 8; ++mode) {
        for (unsigned time : {1u, 2u, 60u, 249u, 250u}) {
            const Bytes bytes = {static_cast<std::uint8_t>((mode << 1) | (mode & 1)),
                                 static_cast<std::uint8_t>(time), static_cast<std::uint8_t>(251 - time)};
            // Bytes become texts, then a file line, then bytes again. Every mode has a known name
            // and every time stays inside 1..250, so the bytes must return unchanged and no mode
            // may be reported unknown.
            const auto [back, known] = BytesFromTexts(OutputTexts(bytes));
            EXPECT_TRUE(known);
            EXPECT_EQ(back, bytes);
        }
    }
}

}  // namespace
}  // namespace zuvo
