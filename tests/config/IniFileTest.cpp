#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ScriptHost.h"
#include "config/IniFile.h"
#include "config/TextCodec.h"

namespace zuvo {
namespace {

using test::ReadBytes;
using test::WriteBytes;

struct ReadCase {
    const char* name;
    std::string file;
    std::string section;
    std::string key;
    std::string expected;
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ReadsAsTheProfileFunctionsDo)
{
    const ReadCase& c = GetParam();
    IniFile ini;
    ini.Parse(c.file);
    EXPECT_EQ(ini.Get(c.section, c.key), c.expected);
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

TEST(IniFile, WritingKeepsOtherLinesAndPlacesNewOnes)
{
    IniFile ini;
    ini.Parse("; kept\n[A]\nx = 1 ; not a comment\n; inner\n\n[B]\ny=2\n");
    ini.Set("a", "X", "9");
    ini.Set("A", "z", "3");
    ini.Set("C", "w", "4");
    EXPECT_EQ(ini.Serialize(), "; kept\r\n[A]\r\nX=9\r\nz=3\r\n; inner\r\n\r\n[B]\r\ny=2\r\n[C]\r\nw=4\r\n");
}

TEST(IniFile, ClearSectionRemovesOnlyItsKeys)
{
    IniFile ini;
    ini.Parse("[A]\r\na=1\r\n; note\r\nb=2\r\n[B]\r\nc=3\r\n");
    ini.ClearSection("a");
    EXPECT_EQ(ini.Serialize(), "[A]\r\n; note\r\n[B]\r\nc=3\r\n");
    ini.ClearSection("missing");
    EXPECT_EQ(ini.Get("B", "c"), "3");
}

TEST(IniFile, ValuesComeBackAsTheyWereSet)
{
    const std::string values[] = {"plain", " leading", "trailing\t", "\"quoted\"", "'single'", "\"", "a=b;c",
                                  "", "K\xC3\xBC" "che"};
    IniFile ini;
    for (const auto& v : values) {
        ini.Set("S", "k", v);
        ini.Parse(ini.Serialize());
        EXPECT_EQ(ini.Get("S", "k"), v) << v;
    }
}

// A description holding a line break must not add lines to the file.
TEST(IniFile, LineBreaksInValuesNeverStartALine)
{
    const std::string breaks[] = {"\r", "\n", "\r\n", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\v", "\f"};
    for (const auto& br : breaks) {
        IniFile ini;
        ini.Set("S", "k", "a" + br + "[Evil]" + br + "x=1");
        ini.Set("Evil", "y", "2");
        IniFile back;
        back.Parse(ini.Serialize());
        const std::string value = back.Get("S", "k");
        EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(value.substr(0, 2), "a ");
        EXPECT_EQ(back.Get("Evil", "x"), "");
        EXPECT_EQ(back.Get("Evil", "y"), "2");
    }
}

TEST(IniFile, EncodingIsKeptOnWrite)
{
    const std::string u16le("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0", 22);
    const std::string u16be("\xFE\xFF\0[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n", 22);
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
        EXPECT_EQ(back.Serialize().substr(2, 10), std::string(";\0 \0C\0a\0f\0", 10));  // other lines kept
    }
    // The same bytes beside other text of the code page stay in it.
    IniFile ini;
    ini.Parse("; Caf\xE9\r\n");
    ini.Set("S", "d", "\xC3\x83\xC2\xA9");
    EXPECT_EQ(ini.Serialize(), "; Caf\xE9\r\n[S]\r\nd=\xC3\xA9\r\n");
}

struct TempDir {
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zuvo-ini-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::size_t Entries() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path), {}));
    }
    std::string path;
};

TEST(IniFileSave, KeepsPermissionsAndWritesThroughLinks)
{
    TempDir dir;
    const std::string file = dir.File("a.zuvo");
    WriteBytes(file, "; mine\n[S]\nk=1\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(symlink("a.zuvo", dir.File("link.zuvo").c_str()), 0);
    IniFile ini;
    ASSERT_TRUE(ini.Load(dir.File("link.zuvo")));
    ini.Set("S", "k", "2");
    std::string error;
    ASSERT_TRUE(ini.Save(dir.File("link.zuvo"), &error)) << error;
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
    TempDir dir;
    const std::string file = dir.File("a.zuvo");
    const std::string old = "[S]\r\nk=1\r\n";
    WriteBytes(file, old);
    IniFile ini;
    ASSERT_TRUE(ini.Load(file));
    ini.Set("S", "big", std::string(100000, 'x'));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool saved_ok = ini.Save(file, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_NE(error.find(file), std::string::npos);
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(dir.Entries(), 1u);
}

TEST(IniFileSave, ErrorsNameTheFileAndTheReason)
{
    TempDir dir;
    const std::string missingDir = dir.File("no/such/dir.zuvo");
    IniFile ini;
    ini.Set("S", "k", "v");
    std::string error;
    EXPECT_FALSE(ini.Save(missingDir, &error));
    EXPECT_NE(error.find(missingDir), std::string::npos);
    EXPECT_NE(error.find("No such file"), std::string::npos);
    EXPECT_FALSE(ini.Save(dir.path, &error));  // a folder
    EXPECT_FALSE(IniFile().Load(dir.File("missing"), &error));
    EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(IniFileSave, ReadOnlyFileIsNotReplaced)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir dir;
    const std::string file = dir.File("ro.zuvo");
    WriteBytes(file, "[S]\r\nk=1\r\n");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    IniFile ini;
    ini.Set("S", "k", "2");
    std::string error;
    EXPECT_FALSE(ini.Save(file, &error));
    EXPECT_EQ(ReadBytes(file), "[S]\r\nk=1\r\n");
}

TEST(TextCodec, ConvertsAtTheEdges)
{
    EXPECT_EQ(Utf8ToAnsi("K\xC3\xBC" "che \xE2\x82\xAC"), "K\xFC" "che \x80");
    EXPECT_EQ(AnsiToUtf8("K\xFC" "che \x80"), "K\xC3\xBC" "che \xE2\x82\xAC");
    EXPECT_EQ(Utf8ToAnsi("a\xD7\x90z"), "a?z");
    std::string out;
    EXPECT_FALSE(Utf8ToAnsiExact("\xD7\x90", out));
    EXPECT_TRUE(Utf8ToAnsiExact("\xC3\xA9", out));
    // Bytes the code page leaves undefined survive a read and a write.
    for (const char b : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'})
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(std::string(1, b))), std::string(1, b));

    const std::string before = AnsiCodePage();
    SetAnsiCodePage("no-such-code-page");
    EXPECT_EQ(AnsiCodePage(), before);
    SetAnsiCodePage("CP1255");
    EXPECT_EQ(Utf8ToAnsi("\xD7\x90"), "\xE0");
    EXPECT_EQ(AnsiToUtf8("\xE0"), "\xD7\x90");
    SetAnsiCodePage(before);

    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u);
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
    for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    EXPECT_TRUE(IsValidUtf8("a\xC3\xA9\xF0\x9F\x98\x80"));
}

}  // namespace
}  // namespace zuvo
