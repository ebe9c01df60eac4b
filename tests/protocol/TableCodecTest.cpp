/*
 * Checks the conversion between device and relay table cells and the receiver's binary entries, in
 * both directions. The fixture builds a fresh device table and relay table for each test. The
 * helpers read or fill one device row, from the ID column on, or one relay output column across
 * every relay row. Each table of cases either writes an entry into the cells and compares the
 * texts, or fills the cells and compares the result with EncodeDeviceEntry's value or the expected
 * bytes. The round-trip tests then pass many values through both directions.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "config/Tables.h"
#include "protocol/Messages.h"
#include "protocol/TableCodec.h"

namespace zuvo {
namespace {

using Texts = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// "ID", "Active", "None", "R1".."TRBL", "Supervision" of a row.
Texts RowTexts(const CellTable& devices, int row)
{
    Texts texts;
    // Walks the columns from devcol::Id up to devcol::Count, giving one text per column in that
    // order, which is the order the cases list as ID, Active, None, R1..R4, TRBL, Supervision.
    for (int column = devcol::Id; column < devcol::Count; ++column)
        texts.push_back(devices.GetCellText(row, column));
    return texts;
}

void SetRowTexts(CellTable& devices, int row, const Texts& texts)
{
    // Writes texts[i] into the i-th column after devcol::Id; a shorter list leaves the later
    // columns as they were.
    for (std::size_t i = 0; i < texts.size(); ++i)
        devices.SetCellText(row, devcol::Id + static_cast<int>(i), texts[i]);
}

Texts ColumnTexts(const CellTable& relays, int output)
{
    Texts texts;
    // Reads every relay row of one output column in row order, so the texts line up with Normally
    // Open, Relay Mode, Momentary Time, Supervision Time as the cases list them.
    for (int row = 0; row < relayrow::Count; ++row)
        texts.push_back(relays.GetCellText(row, relaycol::Output(output)));
    return texts;
}

class TableCodec : public ::testing::Test {
protected:
    // Each test gets freshly built tables, so texts one test writes cannot leak into the defaults
    // another compares against.
    void SetUp() override
    {
        BuildDeviceTable(devices);
        BuildRelayTable(relays);
    }
    CellTable devices;
    CellTable relays;
};

struct IdTextCase {
    std::uint32_t serial;
    unsigned key;
    const char* text;
};

TEST(DeviceIdText, Formats)
{
    // Key 0 drops the suffix, and the serial is six upper-case hex digits with leading zeros. A
    // key of 8 is printed as given, unlike reading, which keeps only the low three bits.
    const IdTextCase cases[] = {
        {0, 0, "000000"}, {0x12A4F0, 3, "12A4F0.3"}, {0x12A4F0, 0, "12A4F0"},
        {0xABC, 7, "000ABC.7"}, {0xFFFFFF, 8, "FFFFFF.8"},
    };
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
    // A fresh relay table per case keeps the other cells at their built defaults. Times are
    // clamped to 1..250: "300 sec" gives 250; "0 sec", "-5 sec", "abc" and the empty text give 1;
    // and a number too big for any integer still gives 250, not a wrapped value.
    for (const auto& c : cases) {
        CellTable relays;
        BuildRelayTable(relays);
        relays.SetCellText(relayrow::MomentaryTime, relaycol::Output(0), c.text);
        // Three zeroed bytes receive output 0; only the momentary time decoded from them is
        // checked.
        std::uint8_t entry[3] = {};
        OutputEntryFromColumn(relays, 0, entry);
        EXPECT_EQ(DecodeOutputEntry(entry).momentaryTime, c.sent) << '"' << c.text << '"';
    }
}

struct WriteRowCase {
    std::uint32_t value;
    Texts texts;  // ID, Active, None, R1, R2, R3, R4, TRBL, Supervision
};

TEST_F(TableCodec, WriteDeviceEntryToRow)
{
    // Bits 31 and 30 are Active and Supervision, bits 27-29 the output (0 None, 1-4 R1-R4, 5
    // TRBL), bits 24-26 the key and the low 24 bits the serial. So 0x8D412345 has bit 31 set,
    // output 1 and key 5, giving "412345.5", Active and R1. Outputs 6 and 7 (0x30300001,
    // 0xB8300001) mark no column at all, not even None.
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
    for (const auto& c : cases) {
        // Every cell starts as "x", so a column the write leaves alone shows up as a mismatch.
        SetRowTexts(devices, 61, {"x", "x", "x", "x", "x", "x", "x", "x", "x"});
        WriteDeviceEntryToRow(c.value, devices, 61);
        EXPECT_EQ(RowTexts(devices, 61), c.texts) << std::hex << c.value;
        // Row 61 still shows place "062" and the neighbouring rows keep their empty IDs, so the
        // write stays inside its own row and leaves the place column alone.
        EXPECT_EQ(devices.GetCellText(61, devcol::Place), "062");
        EXPECT_EQ(devices.GetCellText(60, devcol::Id), "");
        EXPECT_EQ(devices.GetCellText(62, devcol::Id), "");
    }
}

struct RowEntryCase {
    Texts texts;  // ID, Active, None, R1, R2, R3, R4, TRBL, Supervision
    // From the first case, where Active and Supervision are both "1", and the fourth, where only
    // Active is, the entry's fourth field is supervision and its fifth is active, after serial,
    // key and output.
    DeviceEntry entry;
};

TEST_F(TableCodec, DeviceEntryFromRow)
{
    // Worked reads: "12A4F0.15x" parses 15, stops at 'x' and keeps 15 & 7 = 7. "1.4294967303" is
    // 2^32 + 7, whose low three bits are 7. "abcdef123" keeps 0xDEF123. "12G.3" stops at 'G',
    // giving 0x12, and loses its ".3".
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
    for (const auto& c : cases) {
        // All nine texts are written over row 179 each time, so no case depends on the one before.
        SetRowTexts(devices, 179, c.texts);
        EXPECT_EQ(DeviceEntryFromRow(devices, 179), EncodeDeviceEntry(c.entry))
            << ::testing::PrintToString(c.texts);
    }
}

TEST_F(TableCodec, DeviceRowsRoundTrip)
{
    for (std::uint32_t output = 0; output <= 5; ++output) {
        for (std::uint32_t flags : {0u, 1u, 2u, 3u}) {
            for (std::uint32_t key : {0u, 1u, 7u}) {
                // Example: output 2, flags 3 and key 7 give a top byte of 0xD7 (11 010 111) and a
                // serial of 0x9A0000 + 0x222 + 7 = 0x9A0229. Outputs stop at 5 because 6 and 7
                // show in no column and would read back as 0.
                const std::uint32_t value =
                    (flags << 30) | (output << 27) | (key << 24) | (0x9A0000u + output * 0x111u + key);
                // Row 0 is rewritten every time, so each read sees only the value just written.
                WriteDeviceEntryToRow(value, devices, 0);
                EXPECT_EQ(DeviceEntryFromRow(devices, 0), value) << std::hex << value;
            }
        }
    }
}

struct WriteColumnCase {
    Bytes bytes;
    Texts texts;  // Normally Open, Relay Mode, Momentary Time, Supervision Time
};

TEST_F(TableCodec, WriteOutputEntryToColumn)
{
    // Bit 0 of the first byte is Normally Open and bits 1-3 are the mode (0 Not Active, 3
    // Momentary, 5 Low Battery, 6 Tamper, 7 Supervision). Higher bits are ignored: 0xFD shows
    // Tamper just as 0x0C does. The second and third bytes are the momentary and supervision
    // times, shown clamped to 1..250, so 0x00 shows 1 and 0xFB or 0xFF show 250.
    const WriteColumnCase cases[] = {
        {{0x07, 0x05, 0x3C}, {"1", "Momentary", "5 sec", "60 min"}},
        {{0x00, 0x00, 0xFF}, {"0", "Not Active", "1 sec", "250 min"}},
        {{0x0C, 0xFA, 0xFB}, {"0", "Tamper", "250 sec", "250 min"}},
        {{0xFD, 0x01, 0x01}, {"1", "Tamper", "1 sec", "1 min"}},
        {{0x0A, 0x80, 0x02}, {"0", "Low Battery", "128 sec", "2 min"}},
        {{0x0E, 0xF9, 0x00}, {"0", "Supervision", "249 sec", "1 min"}},
    };
    for (const auto& c : cases) {
        // Every case writes over the same output 3, so each case also checks that all four cells
        // of the column are replaced.
        WriteOutputEntryToColumn(c.bytes.data(), relays, 3);
        EXPECT_EQ(ColumnTexts(relays, 3), c.texts) << ::testing::PrintToString(c.bytes);
    }
    // The other outputs and the labels keep their texts.
    const Texts defaults = {"0", "Not Active", "250 sec", "250 min"};
    // Outputs 0-2 and 4 must still hold the texts BuildRelayTable gave them.
    for (int output : {0, 1, 2, 4})
        EXPECT_EQ(ColumnTexts(relays, output), defaults) << output;
    EXPECT_EQ(relays.GetCellText(relayrow::RelayMode, relaycol::Parameter), "Relay Mode");
}

struct ReadColumnCase {
    Texts texts;  // Normally Open, Relay Mode, Momentary Time, Supervision Time
    Bytes bytes;
    bool known;
};

TEST_F(TableCodec, OutputEntryFromColumn)
{
    // Only the text "1" sets Normally Open. Mode names must match exactly, so "tamper" is unknown.
    // A time may lack its unit or the space before it ("17", "3min"). An unknown or empty mode
    // sends mode 0 but keeps the Normally Open bit (0x01 for "tamper") and makes the call return
    // false; empty times send 1.
    const ReadColumnCase cases[] = {
        {{"1", "Momentary", "5 sec", "60 min"}, {0x07, 0x05, 0x3C}, true},
        {{"0", "Not Active", "250 sec", "250 min"}, {0x00, 0xFA, 0xFA}, true},
        {{"0", "Tamper", "1 sec", "1 min"}, {0x0C, 0x01, 0x01}, true},
        {{"1", "Supervision", "17", "3min"}, {0x0F, 17, 3}, true},
        {{"yes", "Open/Close", "5 sec", "60 min"}, {0x02, 0x05, 0x3C}, true},
        // Unknown mode names are sent as "Not Active" and reported.
        {{"1", "tamper", "5 sec", "60 min"}, {0x01, 0x05, 0x3C}, false},
        {{"0", "", "", ""}, {0x00, 0x01, 0x01}, false},
        // Times out of range are sent clamped, never as their low byte.
        {{"0", "Toggle", "300 sec", "256 min"}, {0x04, 250, 250}, true},
        {{"0", "Toggle", "0 sec", "abc"}, {0x04, 1, 1}, true},
        {{"0", "Toggle", "99999999999 sec", "-5 min"}, {0x04, 250, 1}, true},
    };
    for (const auto& c : cases) {
        // Overwrites every row of output 4's column, relying on the case texts being listed in
        // relay row order.
        for (int row = 0; row < relayrow::Count; ++row)
            relays.SetCellText(row, relaycol::Output(4), c.texts[static_cast<std::size_t>(row)]);
        // Filling with 0xEE first makes any byte the call fails to write show up in the
        // comparison.
        Bytes bytes(3, 0xEE);
        EXPECT_EQ(OutputEntryFromColumn(relays, 4, bytes.data()), c.known) << ::testing::PrintToString(c.texts);
        EXPECT_EQ(bytes, c.bytes) << ::testing::PrintToString(c.texts);
    }
}

TEST_F(TableCodec, OutputColumnsRoundTrip)
{
    for (unsigned mode = 0; mode < 8; ++mode) {
        for (unsigned time : {1u, 2u, 60u, 249u, 250u}) {
            // Bit 0 copies the mode's low bit, so Normally Open is covered both ways across the
            // eight modes. The times 1, 2, 60, 249, 250 pair with 251 - time (250, 249, 191, 2,
            // 1), all inside 1..250, so no clamping alters them, and every mode has a known name,
            // so the read must return true.
            const Bytes bytes = {static_cast<std::uint8_t>((mode << 1) | (mode & 1)),
                                 static_cast<std::uint8_t>(time), static_cast<std::uint8_t>(251 - time)};
            WriteOutputEntryToColumn(bytes.data(), relays, 0);
            Bytes back(3);
            EXPECT_TRUE(OutputEntryFromColumn(relays, 0, back.data()));
            EXPECT_EQ(back, bytes);
        }
    }
}

}  // namespace
}  // namespace zuvo
