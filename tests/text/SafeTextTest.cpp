#include <gtest/gtest.h>

#include <string>

#include "text/SafeText.h"

namespace zuvo {
namespace {

struct TextCase {
    const char* name;
    std::string in;
    std::string out;
};

// The common spreadsheet guidance: a cell that starts a formula gets an
// apostrophe; quoting as RFC 4180 has it comes after.
TEST(SafeText, CsvCellsStartNoFormula)
{
    const TextCase cases[] = {
        {"plain", "Kitchen door", "Kitchen door"},
        {"equals", "=1+1", "'=1+1"},
        {"plus", "+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"minus", "-2+3", "'-2+3"},
        {"at", "@SUM(1+1)", "'@SUM(1+1)"},
        {"tab", "\t=1", "'\t=1"},
        {"carriage return", "\r=1", "\"'\r=1\""},
        {"formula with a comma and quotes", "=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"inside only", "a=b-c", "a=b-c"},
        {"comma", "Tür, hinten", "\"Tür, hinten\""},
        {"empty", "", ""},
        // A CSV printed to a terminal must not steer it either.
        {"escape sequence", "\x1b]0;owned\x07 door", "\\x1b]0;owned\\x07 door"},
        {"formula after an escape", "\x1b=1", "\\x1b=1"},
        {"C1 control and delete", "\xC2\x9B" "31m\x7f", "\\u009b31m\\x7f"},
        {"line break kept, quoted", "a\nb", "\"a\nb\""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(CsvCell(c.in), c.out) << c.name;
}

TEST(SafeText, TerminalSeesNoControlCharacters)
{
    const TextCase cases[] = {
        {"plain", "K\xC3\xBC" "che 3", "K\xC3\xBC" "che 3"},
        {"escape sequence", "\x1b[2J", "\\x1b[2J"},
        {"line breaks and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
        {"nul and delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 control in UTF-8", "\xC2\x9B" "31m", "\\u009b31m"},
        {"byte that is no UTF-8", "\x9B" "31m", "\\x9b31m"},
        {"cut sequence", "ab\xE2\x82", "ab\\xe2\\x82"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(TerminalText(c.in), c.out) << c.name;
}

// Long plain runs are taken several bytes at a time: a character to escape
// is caught wherever it falls in a line, and the edges of printable ASCII
// (space, tilde) and UTF-8 letters stay as they are.
TEST(SafeText, TerminalCatchesAControlCharacterAtAnyPlace)
{
    const TextCase marks[] = {
        {"nul", std::string(1, '\0'), "\\x00"},     {"unit separator", "\x1f", "\\x1f"},
        {"escape", "\x1b", "\\x1b"},                 {"delete", "\x7f", "\\x7f"},
        {"lone byte 0x80", "\x80", "\\x80"},         {"byte 0xff", "\xff", "\\xff"},
        {"C1 control", "\xC2\x9B", "\\u009b"},       {"space", " ", " "},
        {"tilde", "~", "~"},                          {"u umlaut", "\xC3\xBC", "\xC3\xBC"},
    };
    constexpr std::size_t kLength = 21;
    for (const TextCase& mark : marks) {
        for (std::size_t at = 0; at < kLength; ++at) {
            const std::string before(at, 'a'), after(kLength - at, 'z');
            std::string out = "kept|";
            AppendTerminalText(out, before + mark.in + after);
            EXPECT_EQ(out, "kept|" + before + mark.out + after) << mark.name << " at " << at;
        }
    }
}

TEST(SafeText, JsonStringsAreValidWhateverTheBytes)
{
    const TextCase cases[] = {
        {"plain", "ttyUSB0", "\"ttyUSB0\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"control", "\x1b\n", "\"\\u001b\\n\""},
        {"C1 and delete", "\x7f\xC2\x85", "\"\\u007f\\u0085\""},
        {"no UTF-8", "/dev/port-\xff\xfe", "\"/dev/port-\\\\xff\\\\xfe\""},
        {"UTF-8 kept", "\xC3\xA9", "\"\xC3\xA9\""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(JsonString(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace zuvo
