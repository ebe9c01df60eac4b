/*
 * Checks IniFile and the text conversions it relies on. Reads are checked against case tables that
 * mirror how profile-style files are read. Edits are checked against LineRules, a plain
 * line-by-line model of where Set and ClearSection must land, driven by random runs of edits.
 * Saves are checked on real files in a scratch folder: through symbolic links, with set
 * permissions, under a file-size limit and in folders that do not exist. Written files always use
 * CRLF and keep the encoding that was detected, unless the text can only be held by switching to
 * UTF-16LE.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "CoreFixture.h"
#include "config/IniFile.h"
#include "text/TextCodec.h"

namespace zuvo {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// A file's bytes, the section and key asked for, and the value Get must return; an empty expected
// value means nothing is there, except in the empty_value case.
struct ReadCase {
    const char* name;
    std::string file;
    std::string section;
    std::string key;
    std::string expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ReadsAsTheProfileFunctionsDo)
{
    const ReadCase& c = GetParam();
    IniFile ini;
    ini.Parse(c.file);
    EXPECT_EQ(ini.Get(c.section, c.key), c.expected);
    // Has must be true wherever a value was found, and also for empty_value, where the key exists
    // but holds nothing.
    EXPECT_EQ(ini.Has(c.section, c.key), !c.expected.empty() || c.name == std::string("empty_value"));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, IniRead,
    ::testing::Values(
        ReadCase{"names_any_case", "[Devices]\r\n001=a\r\n", "dEVICES", "001", "a"},
        ReadCase{"key_any_case", "[S]\r\nKey=a\r\n", "S", "kEY", "a"},
        ReadCase{"only_ascii_letters_fold", "[\xC3\x84]\r\nk=v\r\n", "\xC3\xA4", "k", ""},
        ReadCase{"non_ascii_same_case", "[\xC3\x84]\r\nk=v\r\n", "\xC3\x84", "k", "v"},
        ReadCase{"asked_names_trimmed", "[Devices]\r\n001=a\r\n", " \tDevices ", "\t001 ", "a"},
        ReadCase{"header_blanks_and_tail", "  [ Devices ]  ; note\r\nk=v\r\n", "Devices", "k", "v"},
        ReadCase{"header_to_last_bracket", "[a]b]\r\nk=v\r\n", "a]b", "k", "v"},
        ReadCase{"bracket_without_close_is_no_header", "[S]\r\n[T\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"keys_before_header_have_no_section", "k=v\r\n[S]\r\n", "", "k", ""},
        ReadCase{"blanks_around_key_and_value", "[S]\r\n \t my key \t= \t a  b \t\r\n", "S", "my key", "a  b"},
        ReadCase{"first_equals_splits", "[S]\r\nk = a=b \r\n", "S", "k", "a=b"},
        ReadCase{"line_without_equals_ignored", "[S]\r\nk\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"semicolon_comment", "[S]\r\n ;k=x\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"hash_is_a_key", "[S]\r\n#k=x\r\n", "S", "#k", "x"},
        ReadCase{"double_quotes", "[S]\r\nk=\" a \"\r\n", "S", "k", " a "},
        ReadCase{"single_quotes", "[S]\r\nk='a'\r\n", "S", "k", "a"},
        ReadCase{"mixed_quotes_stay", "[S]\r\nk=\"a'\r\n", "S", "k", "\"a'"},
        ReadCase{"one_quote_stays", "[S]\r\nk=\"\r\n", "S", "k", "\""},
        ReadCase{"only_one_pair_goes", "[S]\r\nk=\"\"a\"\"\r\n", "S", "k", "\"a\""},
        ReadCase{"empty_value", "[S]\r\nk=\r\n", "S", "k", ""},
        ReadCase{"first_key_wins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        ReadCase{"second_section_unread", "[S]\r\nk=1\r\n[T]\r\n[s]\r\nj=3\r\n", "S", "j", ""},
        ReadCase{"lf_only", "[S]\nk=v\nj=w\n", "S", "j", "w"},
        ReadCase{"cr_only", "[S]\rk=v\rj=w\r", "S", "j", "w"},
        ReadCase{"mixed_and_no_final", "[S]\r\nk=v\rj=w\nl=x", "S", "l", "x"},
        ReadCase{"value_cut", "[S]\r\nk=" + std::string(1500, 'x') + "\r\n", "S", "k", std::string(1023, 'x')},
        ReadCase{"cut_counts_characters", "\xEF\xBB\xBF[S]\r\nk=" + [] {
            // 1100 two-byte characters (2200 bytes) behind a UTF-8 mark. The expected 1023 of them
            // show that the 1023 limit of value_cut counts characters, not bytes.
            std::string s;
            for (int i = 0; i < 1100; ++i)
                s += "\xC3\xA9";
            return s;
        }(), "S", "k", [] {
            std::string s;
            for (int i = 0; i < 1023; ++i)
                s += "\xC3\xA9";
            return s;
        }()},
        ReadCase{"cut_keeps_pairs_whole", "\xEF\xBB\xBF[S]\r\nk=" + [] {
            // 600 four-byte characters, each taking two UTF-16 units. 511 of them make 1022 units,
            // and a 512th would need 1024, past the limit of 1023, so the cut stops before
            // splitting a pair.
            std::string s;
            for (int i = 0; i < 600; ++i)
                s += "\xF0\x9F\x98\x80";
            return s;
        }(), "S", "k", [] {
            std::string s;
            for (int i = 0; i < 511; ++i)
                s += "\xF0\x9F\x98\x80";
            return s;
        }()},
        ReadCase{"ansi_bytes", "[S]\r\nk=K\xFC" "che \x80\r\n", "S", "k", "K\xC3\xBC" "che \xE2\x82\xAC"},
        ReadCase{"utf8_without_mark", "[S]\r\nk=K\xC3\xBC" "che\r\n", "S", "k", "K\xC3\xBC" "che"},
        ReadCase{"utf8_mark", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"utf16le", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xAC\x20", 18), "S", "k", "\xE2\x82\xAC"},
        ReadCase{"utf16be", std::string("\xFE\xFF\0[\0S\0]\0\n\0k\0=\x05\xD0", 16), "S", "k", "\xD7\x90"}),
    [](const auto& info) { return std::string(info.param.name); });

// ASCII-only text and bytes that are not valid UTF-8 both count as Ansi. Valid multi-byte UTF-8
// without a mark counts as Utf8, and the leading marks pick the other three.
TEST(IniFile, EncodingOfTheFileIsSeen)
{
    const std::pair<std::string, IniFile::Encoding> cases[] = {
        {"[S]\r\n", IniFile::Encoding::Ansi},
        {"[S]\r\nk=\xE9\r\n", IniFile::Encoding::Ansi},
        {"[S]\r\nk=\xC3\xA9\r\n", IniFile::Encoding::Utf8},
        {"\xEF\xBB\xBF[S]\r\n", IniFile::Encoding::Utf8Bom},
        {std::string("\xFF\xFE[\0", 4), IniFile::Encoding::Utf16LE},
        {std::string("\xFE\xFF\0[", 4), IniFile::Encoding::Utf16BE},
    };
    for (const auto& [bytes, encoding] : cases) {
        IniFile ini;
        ini.Parse(bytes);
        EXPECT_EQ(ini.GetEncoding(), encoding) << bytes;
    }
}

// Setting "X" in section "a" rewrites the existing "x = 1 ; not a comment" line whole, in the
// spelling given and without its spacing or tail. A new key "z" lands after the section's last key
// line, before "; inner", and the unknown section C is appended at the end.
TEST(IniFile, WritingKeepsOtherLinesAndPlacesNewOnes)
{
    IniFile ini;
    ini.Parse("; kept\n[A]\nx = 1 ; not a comment\n; inner\n\n[B]\ny=2\n");
    ini.Set("a", "X", "9");
    ini.Set("A", "z", "3");
    ini.Set("C", "w", "4");
    EXPECT_EQ(ini.Serialize(), "; kept\r\n[A]\r\nX=9\r\nz=3\r\n; inner\r\n\r\n[B]\r\ny=2\r\n[C]\r\nw=4\r\n");
}

// Only key lines go. The header and the comment stay, the section name matches in any case, and
// clearing a missing section changes nothing.
TEST(IniFile, ClearSectionRemovesOnlyItsKeys)
{
    IniFile ini;
    ini.Parse("[A]\r\na=1\r\n; note\r\nb=2\r\n[B]\r\nc=3\r\n");
    ini.ClearSection("a");
    EXPECT_EQ(ini.Serialize(), "[A]\r\n; note\r\n[B]\r\nc=3\r\n");
    ini.ClearSection("missing");
    EXPECT_EQ(ini.Get("B", "c"), "3");
}

// Where edits land, including keys whose line reads back as something else.
TEST(IniFile, EditsLandWhereTheLineRulesPutThem)
{
    struct Case {
        const char* name;
        std::string file;
        std::function<void(IniFile&)> edit;
        std::string expected;
    };
    const Case cases[] = {
        {"cleared_section_takes_keys_after_its_header", "[D]\r\na=1\r\n; c\r\nb=2\r\n; d\r\n[R]\r\nx=1\r\n",
         [](IniFile& ini) {
             // With its keys gone, the section's first new key goes straight after the header, and
             // the next one after that.
             ini.ClearSection("d");
             ini.Set("D", "n", "1");
             ini.Set("D", "m", "2");
         },
         "[D]\r\nn=1\r\nm=2\r\n; c\r\n; d\r\n[R]\r\nx=1\r\n"},
        {"only_the_first_of_two_sections", "[S]\r\nk=1\r\n[T]\r\n[s]\r\nk=2\r\nj=3\r\n",
         [](IniFile& ini) {
             // Only the first [S] section is searched, whatever case it is asked in. "K" therefore
             // rewrites k=1 there, "j" is added there, and the later [s] is left as it was.
             ini.Set("S", "j", "4");
             ini.Set("s", "K", "5");
             ini.ClearSection("T");
         },
         "[S]\r\nK=5\r\nj=4\r\n[T]\r\n[s]\r\nk=2\r\nj=3\r\n"},
        {"key_that_makes_a_comment", "[S]\r\na=1\r\n; c\r\n",
         [](IniFile& ini) {
             // The line ";k=v" reads back as a comment, so it never counts as the section's last
             // key line, and "b" is placed before it.
             ini.Set("S", ";k", "v");
             ini.Set("S", "b", "2");
         },
         "[S]\r\na=1\r\nb=2\r\n;k=v\r\n; c\r\n"},
        {"key_that_makes_a_header", "[S]\r\na=1\r\n[T]\r\nt=1\r\n",
         [](IniFile& ini) {
             // The line "[h=x]" reads back as a header, which ends section S: "b" goes above it,
             // and section "h=x" now exists to take "c".
             ini.Set("S", "[h", "x]");
             ini.Set("S", "b", "2");
             ini.Set("h=x", "c", "3");
             ini.Set("T", "t", "4");
         },
         "[S]\r\na=1\r\nb=2\r\n[h=x]\r\nc=3\r\n[T]\r\nt=4\r\n"},
        {"key_holding_equals_is_never_found", "[S]\r\na=1\r\n",
         [](IniFile& ini) {
             // The line "a=b=v" reads back as key "a", so "a=b" is never found and each Set
             // appends another line. The later Set of "a" rewrites the first "a" line, the
             // original a=1.
             ini.Set("S", "a=b", "v");
             ini.Set("S", "a=b", "w");
             ini.Set("S", "a", "2");
         },
         "[S]\r\na=2\r\na=b=v\r\na=b=w\r\n"},
        {"keys_before_any_header_stay_apart", "k=1\r\n; c\r\n",
         [](IniFile& ini) {
             // The keys before the first header belong to no section that Set can find. Set("", …)
             // therefore appends a "[]" header with k=2, and ClearSection("") then removes only
             // that new k=2.
             ini.Set("", "k", "2");
             ini.ClearSection("");
         },
         "k=1\r\n; c\r\n[]\r\n"},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.Parse(c.file);
        c.edit(ini);
        EXPECT_EQ(ini.Serialize(), c.expected) << c.name;
    }
}

// The rules put as plainly as they can be, one line at a time: after any run
// of edits the file must read and write as they do.
class LineRules {
public:
    // Holds the file as its lines without endings and applies every rule to one line at a time, so
    // that each IniFile result can be checked against it.
    explicit LineRules(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // Returns nullopt, not an empty string, when the section or the key is absent, so an absent
    // key and an empty value stay apart. Only the first matching header is searched, and the first
    // matching key in it wins.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const
    {
        const std::size_t header = FindSection(Trim(section));
        if (header == std::string::npos)
            return std::nullopt;
        for (std::size_t i = header + 1; i < lines_.size(); ++i) {
            const Line line = Classify(lines_[i]);
            if (line.kind == '[')
                break;
            if (line.kind == '=' && Same(line.name, Trim(key)))
                return std::string(Unquote(line.value));
        }
        return std::nullopt;
    }
    // Values that need no quotes; names already trimmed.
    void Set(const std::string& section, const std::string& key, const std::string& value)
    {
        const std::string text = key + "=" + value;
        // The names given here are compared untrimmed, unlike in Get.
        const std::size_t header = FindSection(section);
        // A section that is missing is appended at the end of the file together with its first
        // line.
        if (header == std::string::npos) {
            lines_.push_back("[" + section + "]");
            lines_.push_back(text);
            return;
        }
        // `at` starts just after the header and moves past each key line. A new key therefore
        // lands after the section's last key line but before any comments or blank lines that
        // follow: in "[S] a=1 ; c" it goes in at index 2.
        std::size_t at = header + 1;
        for (std::size_t i = header + 1; i < lines_.size(); ++i) {
            const Line line = Classify(lines_[i]);
            if (line.kind == '[')
                break;
            // The first matching line is replaced whole, so its old spacing and quotes are lost.
            if (line.kind == '=' && Same(line.name, key)) {
                lines_[i] = text;
                return;
            }
            if (line.kind == '=')
                at = i + 1;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), text);
    }
    // Clears only the first matching section, removing key lines up to the next header and keeping
    // comments, blanks and lines without '='.
    void ClearSection(const std::string& section)
    {
        const std::size_t header = FindSection(section);
        if (header == std::string::npos)
            return;
        std::size_t end = header + 1;
        while (end < lines_.size() && Classify(lines_[end]).kind != '[')
            ++end;
        const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(header + 1);
        const auto last = lines_.begin() + static_cast<std::ptrdiff_t>(end);
        lines_.erase(std::remove_if(first, last, [](const std::string& l) { return Classify(l).kind == '='; }),
                     last);
    }
    // Every line ends with CRLF, the last included, and no lines give an empty text.
    std::string Text() const
    {
        std::string text;
        for (const std::string& line : lines_)
            text += line + "\r\n";
        return text;
    }

private:
    struct Line {
        // `name` and `value` point into the line passed to Classify, so they are valid only while
        // that line is.
        char kind = ' ';  // '[' header, '=' key, ' ' other
        std::string_view name, value;
    };
    // Trims only spaces and tabs.
    static std::string_view Trim(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1);
        return s;
    }
    // Folds only ASCII a–z; every other byte must match exactly, as the only_ascii_letters_fold
    // case expects.
    static bool Same(std::string_view a, std::string_view b)
    {
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [&](char x, char y) { return up(x) == up(y); });
    }
    // Removes one pair of matching quotes only. A lone quote of size 1 and mixed quotes stay as
    // they are.
    static std::string_view Unquote(std::string_view v)
    {
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            return v.substr(1, v.size() - 2);
        return v;
    }
    // After trimming, an empty line or one starting with ';' is "other". A '[' counts as a header
    // only if a ']' appears somewhere, and the name runs to the last ']': " [ T ] tail" is header
    // "T". Otherwise the line splits at its first '=', so "[h=4" is key "[h" with value "4".
    static Line Classify(std::string_view text)
    {
        Line line;
        const std::string_view t = Trim(text);
        if (t.empty() || t.front() == ';')
            return line;
        if (t.front() == '[' && t.rfind(']') != std::string_view::npos) {
            line.kind = '[';
            line.name = Trim(t.substr(1, t.rfind(']') - 1));
            return line;
        }
        const std::size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            return line;
        line.kind = '=';
        line.name = Trim(t.substr(0, eq));
        line.value = Trim(t.substr(eq + 1));
        return line;
    }
    std::size_t FindSection(std::string_view section) const
    {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Line line = Classify(lines_[i]);
            if (line.kind == '[' && Same(line.name, section))
                return i;
        }
        return std::string::npos;
    }

    std::vector<std::string> lines_;
};

// The lines mix headers that differ only in case, a header with a tail, "[]", "[a]b]", a '[' line
// with no ']', junk with no '=', an empty key and a quoted value. The names and values include
// ones that write lines which read back as something else.
TEST(IniFile, AnyRunOfEditsAgreesWithTheLineRules)
{
    const std::vector<std::string> fileLines = {"[S]", "[s]", " [ T ] tail", "[]", "[a]b]", "; note", "",
                                                "k=1", "K = 2", "a=3", "[h=4", "junk", "=e", "k2='q'"};
    const std::vector<std::string> sections = {"S", "s", "T", "", "a]b", "U", "h=x"};
    const std::vector<std::string> keys = {"k", "K", "k2", "a", "a=b", ";c", "[h", "", "new"};
    const std::vector<std::string> values = {"v", "x]", "]", "w=1", ";z", ""};
    // A fixed seed, so a failure repeats the same runs.
    std::mt19937 random(7);
    const auto pick = [&random](const std::vector<std::string>& from) -> const std::string& {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    for (int run = 0; run < 300; ++run) {
        // Each of the 300 runs starts from 0 to 12 random lines.
        std::vector<std::string> lines(std::uniform_int_distribution<std::size_t>(0, 12)(random));
        for (std::string& line : lines)
            line = pick(fileLines);
        LineRules rules(lines);
        IniFile ini;
        ini.Parse(rules.Text());
        std::string done;
        for (int step = 0; step < 25; ++step) {
            const std::string& section = pick(sections);
            // About one step in six clears a section; the rest set a key.
            if (random() % 6 == 0) {
                ini.ClearSection(section);
                rules.ClearSection(section);
                done += "clear " + section + "\n";
            } else {
                const std::string& key = pick(keys);
                const std::string& value = pick(values);
                ini.Set(section, key, value);
                rules.Set(section, key, value);
                done += "set " + section + " " + key + " " + value + "\n";
            }
            // After every step each section and key pair must agree with the model on both Has and
            // Get. `done` lists the steps so far for the failure message.
            for (const std::string& s : sections) {
                for (const std::string& k : keys) {
                    const std::optional<std::string> expected = rules.Get(s, k);
                    ASSERT_EQ(ini.Has(s, k), expected.has_value()) << s << " " << k << "\n" << done;
                    ASSERT_EQ(ini.Get(s, k), expected.value_or("")) << s << " " << k << "\n" << done;
                }
            }
        }
        // The written text must match the model's lines exactly, order included.
        ASSERT_EQ(ini.Serialize(), rules.Text()) << done;
    }
}

TEST(IniFile, ValuesComeBackAsTheyWereSet)
{
    // Values with blanks at either end or with quotes would be trimmed or unquoted by a plain
    // read. Whatever Serialize writes must therefore bring them back as they were set.
    const std::string values[] = {"plain", " leading", "trailing\t", "\"quoted\"", "'single'", "\"", "a=b;c",
                                  "", "K\xC3\xBC" "che"};
    IniFile ini;
    for (const auto& v : values) {
        ini.Set("S", "k", v);
        // The same object parses its own output each time, replacing its lines, so each value is
        // checked after a full write and read.
        ini.Parse(ini.Serialize());
        EXPECT_EQ(ini.Get("S", "k"), v) << v;
    }
}

// A description holding a line break must not add lines to the file.
TEST(IniFile, LineBreaksInValuesNeverStartALine)
{
    // Each break is tried as CR, LF, CRLF, the Unicode line and paragraph breaks, vertical tab and
    // form feed.
    const std::string breaks[] = {"\r", "\n", "\r\n", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\v", "\f"};
    for (const auto& br : breaks) {
        IniFile ini;
        // Without that handling, the "[Evil]" part would start a section and "x=1" would become a
        // key in it.
        ini.Set("S", "k", "a" + br + "[Evil]" + br + "x=1");
        ini.Set("Evil", "y", "2");
        IniFile back;
        back.Parse(ini.Serialize());
        const std::string value = back.Get("S", "k");
        EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos);
        // The break after "a" must read back as a space.
        EXPECT_EQ(value.substr(0, 2), "a ");
        EXPECT_EQ(back.Get("Evil", "x"), "");
        EXPECT_EQ(back.Get("Evil", "y"), "2");
    }
}

TEST(IniFile, EncodingIsKeptOnWrite)
{
    // The length of 22 keeps the zero bytes that a plain string literal would stop at.
    const std::string u16le("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0", 22);
    const std::string u16be("\xFE\xFF\0[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n", 22);
    // UTF-16 files keep their mark and byte order, and a file with the UTF-8 mark keeps it. A file
    // already holding multi-byte UTF-8 stays UTF-8. ASCII-only and empty files get the set
    // character as the single code-page byte the expected text shows.
    const std::pair<std::string, std::string> cases[] = {
        {u16le, std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0", 22)},
        {u16be, std::string("\xFE\xFF\0[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n", 22)},
        {"\xEF\xBB\xBF[S]\nk=v\n", "\xEF\xBB\xBF[S]\r\nk=\xC3\xA9\r\n"},
        {"[S]\nk=\xC3\xBC\n", "[S]\r\nk=\xC3\xA9\r\n"},
        {"[S]\nk=v\n", "[S]\r\nk=\xE9\r\n"},
        {"", "[S]\r\nk=\xE9\r\n"},
    };
    for (const auto& [before, after] : cases) {
        IniFile ini;
        ini.Parse(before);
        ini.Set("S", "k", "\xC3\xA9");
        EXPECT_EQ(ini.Serialize(), after);
    }
}

// Text the code page cannot hold, or whose bytes there would read back as
// UTF-8, is kept by writing the file as UTF-16LE.
TEST(IniFile, TextOutsideTheCodePageTurnsTheFileToUtf16)
{
    const std::pair<std::string, std::string> cases[] = {
        // Hebrew and Polish beside a line in the code page
        {"; Caf\xE9\r\n[S]\r\nk=v\r\n", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xC5\x81\xC3\xB3\x64\xC5\xBA"},
        // the code page's bytes C3 A9 alone in the file
        {"; Cafe\r\n[S]\r\nk=v\r\n", "\xC3\x83\xC2\xA9"},
    };
    for (const auto& [file, value] : cases) {
        IniFile ini;
        ini.Parse(file);
        ini.Set("S", "d", value);
        const std::string bytes = ini.Serialize();
        ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        EXPECT_EQ(ini.GetEncoding(), IniFile::Encoding::Utf16LE);
        IniFile back;
        back.Parse(bytes);
        EXPECT_EQ(back.Get("S", "d"), value);
        EXPECT_EQ(back.Get("S", "k"), "v");
        // After the two-byte mark, bytes 2 to 11 are "; Caf" in UTF-16LE, so the comment line was
        // carried over.
        EXPECT_EQ(back.Serialize().substr(2, 10), std::string(";\0 \0C\0a\0f\0", 10));  // other lines kept
    }
    // The same bytes beside other text of the code page stay in it.
    IniFile ini;
    // This file already holds a code-page byte that is not valid UTF-8, so it keeps being read as
    // Ansi. The value can then be written in the code page without being misread on the next
    // parse.
    ini.Parse("; Caf\xE9\r\n");
    ini.Set("S", "d", "\xC3\x83\xC2\xA9");
    EXPECT_EQ(ini.Serialize(), "; Caf\xE9\r\n[S]\r\nd=\xC3\xA9\r\n");
}

using test::ScratchDir;

// The file is loaded and saved through a symbolic link. Afterwards the link must still be a link
// and the target must hold the new text, keeping its 0640 mode.
TEST(IniFileSave, KeepsPermissionsAndWritesThroughLinks)
{
    ScratchDir dir;
    const std::string file = dir.File("a.zuvo");
    WriteBytes(file, "; mine\n[S]\nk=1\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(symlink("a.zuvo", dir.File("link.zuvo").c_str()), 0);
    IniFile ini;
    ASSERT_TRUE(ini.Load(dir.File("link.zuvo")).Ok());
    ini.Set("S", "k", "2");
    const Status saved = ini.Save(dir.File("link.zuvo"));
    ASSERT_TRUE(saved.Ok()) << saved.text;
    EXPECT_EQ(ReadBytes(file), "; mine\r\n[S]\r\nk=2\r\n");
    struct stat st {};
    ASSERT_EQ(lstat(dir.File("link.zuvo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Entries(), 2u);  // no temporary file left
}

// A write that fails half-way (here: the file size limit, as a full disk
// would) leaves the old file whole and no temporary file behind.
TEST(IniFileSave, FailedWriteLeavesTheOldFileWhole)
{
    ScratchDir dir;
    const std::string file = dir.File("a.zuvo");
    const std::string old = "[S]\r\nk=1\r\n";
    WriteBytes(file, old);
    IniFile ini;
    ASSERT_TRUE(ini.Load(file).Ok());
    ini.Set("S", "big", std::string(100000, 'x'));

    // The limit of 4096 bytes is lowered only around Save and put back before any check, so a
    // failing expectation cannot leave it in place. SIGXFSZ is ignored so that passing the limit
    // makes the write fail instead of ending the test process.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status written = ini.Save(file);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(written.outcome, Outcome::Failed);
    EXPECT_NE(written.text.find(file), std::string::npos);
    EXPECT_EQ(ReadBytes(file), old);
    // Only a.zuvo is left: no partly written file remains.
    EXPECT_EQ(dir.Entries(), 1u);
}

TEST(IniFileSave, ErrorsNameTheFileAndTheReason)
{
    ScratchDir dir;
    const std::string missingDir = dir.File("no/such/dir.zuvo");
    IniFile ini;
    ini.Set("S", "k", "v");
    const Status intoNothing = ini.Save(missingDir);
    EXPECT_EQ(intoNothing.outcome, Outcome::Failed);
    EXPECT_NE(intoNothing.text.find(missingDir), std::string::npos);
    // The reason is the system's error text for a missing folder, placed after the path.
    EXPECT_NE(intoNothing.text.find("No such file"), std::string::npos);
    EXPECT_FALSE(ini.Save(dir.Path()).Ok());  // a folder
    const Status missing = IniFile().Load(dir.File("missing"));
    EXPECT_FALSE(missing.Ok());
    EXPECT_NE(missing.text.find("missing"), std::string::npos);
}

TEST(IniFileSave, ReadOnlyFileIsNotReplaced)
{
    // The superuser is not held to file mode bits, so the save could succeed there.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    ScratchDir dir;
    const std::string file = dir.File("ro.zuvo");
    WriteBytes(file, "[S]\r\nk=1\r\n");
    // A mode of 0444 must keep the save from replacing the file by any route; the old text has to
    // stay.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    IniFile ini;
    ini.Set("S", "k", "2");
    EXPECT_FALSE(ini.Save(file).Ok());
    EXPECT_EQ(ReadBytes(file), "[S]\r\nk=1\r\n");
}

TEST(TextCodec, ConvertsAtTheEdges)
{
    // With no code page given, characters the code page has convert both ways, and one it lacks
    // becomes "?". Utf8ToAnsiExact reports the loss instead of hiding it.
    EXPECT_EQ(Utf8ToAnsi("K\xC3\xBC" "che \xE2\x82\xAC"), "K\xFC" "che \x80");
    EXPECT_EQ(AnsiToUtf8("K\xFC" "che \x80"), "K\xC3\xBC" "che \xE2\x82\xAC");
    EXPECT_EQ(Utf8ToAnsi("a\xD7\x90z"), "a?z");
    std::string out;
    EXPECT_FALSE(Utf8ToAnsiExact("\xD7\x90", out));
    EXPECT_TRUE(Utf8ToAnsiExact("\xC3\xA9", out));
    // Bytes the code page leaves undefined survive a read and a write.
    for (const char b : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'})
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(std::string(1, b))), std::string(1, b));

    // Another code page is passed, not set for the whole process.
    EXPECT_EQ(Utf8ToAnsi("\xD7\x90", "CP1255"), "\xE0");
    EXPECT_EQ(AnsiToUtf8("\xE0", "CP1255"), "\xD7\x90");
    EXPECT_EQ(Utf8ToAnsi("\xD7\x90"), "?");

    // A four-byte character takes two UTF-16 units, a lone high surrogate becomes the replacement
    // character, and IsValidUtf8 rejects each listed malformed sequence.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u);
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
    for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    EXPECT_TRUE(IsValidUtf8("a\xC3\xA9\xF0\x9F\x98\x80"));
}

// A long text converts as its characters do one by one, wherever they fall:
// refused characters, undefined bytes, stray continuation bytes among text of
// the code page.
TEST(TextCodec, LongTextsConvertAsTheirCharacters)
{
    // Each UTF-8 piece is paired with the code-page bytes expected for it, with "?" marking a
    // refusal: a character outside the code page, a stray continuation byte and a four-byte
    // character.
    const std::pair<std::string, std::string> atoms[] = {
        {"a", "a"},           {"\xC3\xA9", "\xE9"},       {"\xE2\x82\xAC", "\x80"}, {"\xC2\x81", "\x81"},
        {"\xC2\x9D", "\x9D"},  {"\xD7\x90", "?"},          {"\x80", "?"},            {"\xF0\x9F\x98\x80", "?"},
    };
    // A fixed seed, so each length builds the same text on every run.
    std::mt19937 random(11);
    for (const std::size_t length : {1000u, 20000u, 200000u}) {
        std::string text, expected;
        bool exact = true;
        for (std::size_t count = 0; count < length;) {
            // Runs of one kind now and then, so refusals come both alone and in crowds.
            const auto& [utf8, ansi] = atoms[random() % std::size(atoms)];
            // One pick in three repeats its piece 1 to 40 times. `count` counts pieces and the run
            // is not cut at `length`, so a text can hold up to 39 pieces more than `length`.
            for (std::size_t run = random() % 3 == 0 ? 1 + random() % 40 : 1; run > 0; --run, ++count) {
                text += utf8;
                expected += ansi;
            }
            // `exact` turns false once any refused piece is used. `out` is still compared in full,
            // since the expected text holds "?" for each refusal even when the call returns false.
            exact = exact && ansi != "?";
        }
        std::string out;
        EXPECT_EQ(Utf8ToAnsiExact(text, out), exact) << length;
        EXPECT_EQ(out, expected) << length;
    }
}

}  // namespace
}  // namespace zuvo
