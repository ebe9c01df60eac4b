/*
 * Checks that configurations read from and write to files cell for cell: fixtures in three
 * encodings, device and relay values split into their cells, a new configuration written in full,
 * round trips, saves over existing files, and reads or writes that fail. Tables holds a
 * Configuration and a scratch folder, and turns places and outputs into the joined texts the cases
 * compare against. SetPlace parses a place line through ApplyConfigFile as a file would give it,
 * and Read writes raw bytes to a file before ReadConfigFile reads over the current configuration.
 * Expected values are written as those texts, so a mismatch shows the whole row.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "config/ConfigFile.h"
#include "config/Difference.h"
#include "config/EditRules.h"
#include "config/IniFile.h"

namespace zuvo {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// The text of an untouched place: a zero device and every flag off. Reads that find nothing usable
// for place 1 compare against it.
const std::string kNewPlace = "000000,0,0,0,0,0,0,0,0";

// A configuration outside any core object, as the simulator and the
// command-line tool use it, seen as the tables' texts.
struct Tables {
    // Joins a place's fields with commas, with none before the Id field, which the expected texts
    // show coming first. `row` is 0-based here, so Place(0) is the file's key 001.
    std::string Place(int row) const
    {
        std::string s;
        for (PlaceField field : kAllPlaceFields)
            s += (field == PlaceField::Id ? "" : ",") + PlaceFieldText(config.places[static_cast<std::size_t>(row)], field);
        return s;
    }
    // Joins an output's fields with "|", starting with NormallyOpen, so a default output reads
    // "0|Not Active|250 sec|250 min".
    std::string Output(int i) const
    {
        std::string s;
        for (OutputField field : kAllOutputFields)
            s += (field == OutputField::NormallyOpen ? "" : "|") +
                 OutputFieldText(config.outputs[static_cast<std::size_t>(i)], field);
        return s;
    }
    bool Locked(int i) const { return IsOutputLocked(config, i); }
    const std::string& Description(int row) const { return config.descriptions[static_cast<std::size_t>(row)].text; }
    // Stores the text together with the device the place holds at that moment, not just the text.
    void SetDescription(int row, const std::string& text)
    {
        config.descriptions[static_cast<std::size_t>(row)] = {text, config.places[static_cast<std::size_t>(row)].device};
    }
    // `row` is 0-based while the file key is PlaceText(row + 1). The descriptions are saved before
    // ApplyConfigFile and put back after it, so whatever it does to them is undone and only the
    // place line changes.
    void SetPlace(int row, const std::string& line)
    {
        IniFile file;
        file.Set(cfgfile::kDevices, PlaceText(row + 1), line);
        const auto descriptions = config.descriptions;
        ApplyConfigFile(file, config);
        config.descriptions = descriptions;
    }
    std::string File(const std::string& name) const { return dir.File(name); }
    // Writes the given bytes to in.zuvo and reads them over the current configuration. The
    // no_configuration_file case shows that bytes which are no configuration still return Ok and
    // leave every place as it was.
    bool Read(const std::string& text)
    {
        WriteBytes(File("in.zuvo"), text);
        return ReadConfigFile(File("in.zuvo"), config).Ok();
    }

    // Starts from NewConfiguration, so places no case touches read as kNewPlace and outputs keep
    // 250 sec and 250 min.
    Configuration config = NewConfiguration();
    test::ScratchDir dir;
};

class Fixtures : public ::testing::TestWithParam<const char*> {};

// Every fixture must give the same values whatever its encoding. Output 1, in Tamper mode, is the
// only locked one, and place 2, absent from the fixture, stays new.
TEST_P(Fixtures, ReadInEveryEncoding)
{
    Tables t;
    const Status read = ReadConfigFile(std::string(ZUVO_CONFIG_FIXTURES "/") + GetParam(), t.config);
    ASSERT_TRUE(read.Ok()) << read.text;
    EXPECT_EQ(t.Place(0), "12A4F0.3,1,0,1,0,0,0,0,1");
    EXPECT_EQ(t.Place(1), "00ABCD,1,0,0,1,0,0,0,0");
    EXPECT_EQ(t.Place(2), kNewPlace);
    EXPECT_EQ(t.Description(0), "K\xC3\xBC" "che \xE2\x80\x93 Fenster \xE2\x82\xAC");
    EXPECT_EQ(t.Description(1), "Entr\xC3\xA9" "e");
    EXPECT_EQ(t.Output(0), "1|Toggle|5 sec|10 min");
    EXPECT_EQ(t.Output(1), "0|Tamper|250 sec|250 min");
    EXPECT_EQ(t.Output(2), "0|Not Active|250 sec|250 min");
    EXPECT_FALSE(t.Locked(0));
    EXPECT_TRUE(t.Locked(1));
    EXPECT_FALSE(t.Locked(2));
}

// Names each instantiation by the file name up to its first dot, so "utf16le.zuvo" becomes
// "utf16le".
INSTANTIATE_TEST_SUITE_P(Encodings, Fixtures, ::testing::Values("ansi.zuvo", "utf8.zuvo", "utf16le.zuvo"),
                         [](const auto& info) {
                             const std::string file = info.param;
                             return file.substr(0, file.find('.'));
                         });

// The fixture is copied first so that writing back cannot change it. After the save the file must
// still begin with the UTF-16LE mark FF FE, and all 180 descriptions must read back equal, the one
// kept from the fixture and the one just added.
TEST(ConfigFile, Utf16FixtureKeepsTextOutsideTheCodePage)
{
    Tables t;
    const std::string path = t.File("copy.zuvo");
    WriteBytes(path, ReadBytes(ZUVO_CONFIG_FIXTURES "/utf16le.zuvo"));
    ASSERT_TRUE(ReadConfigFile(path, t.config).Ok());
    EXPECT_EQ(t.Description(2), "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
    t.SetDescription(3, "x");
    ASSERT_TRUE(WriteConfigFile(path, t.config).Ok());
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    Tables back;
    ASSERT_TRUE(ReadConfigFile(path, back.config).Ok());
    for (int row = 0; row < 180; ++row)
        EXPECT_EQ(back.config.DescriptionAt(row), t.config.DescriptionAt(row)) << row;
}

// A file's bytes, with the text place 1 must read as and the description it must have afterwards.
struct DeviceCase {
    const char* name;
    std::string file;
    std::string place1;       // after reading over a new configuration
    std::string description;  // of place 1, which was "old" before
};

// Cases read as their names in a test's output.
void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.name; }

class DeviceValues : public ::testing::TestWithParam<DeviceCase> {};

// Place 1 gets the description "old" before reading, so each case shows whether the file replaced
// it. It survives when the file gives place 1 no line: the key "1" in short_keys_read_as_missing
// does not match "001".
TEST_P(DeviceValues, SplitIntoTheirCells)
{
    const DeviceCase& c = GetParam();
    Tables t;
    t.SetDescription(0, "old");
    ASSERT_TRUE(t.Read(c.file));
    EXPECT_EQ(t.Place(0), c.place1);
    EXPECT_EQ(t.config.DescriptionAt(0), c.description);
}

// In first_output_wins the R2 and R3 columns are both set and only R2 is kept.
INSTANTIATE_TEST_SUITE_P(
    Reading, DeviceValues,
    ::testing::Values(
        DeviceCase{"three_fields", "[Devices]\r\n001=ABC,1,0\r\n", "000ABC,1,0,0,0,0,0,0,0", ""},
        DeviceCase{"extra_fields_ignored", "[Devices]\r\n001=1,2,3,4,5,6,7,8,1,10,11\r\n", "000001,0,0,0,0,0,0,0,1", ""},
        DeviceCase{"eight_commas", "[Devices]\r\n001=,,,,,,,,\r\n", kNewPlace, ""},
        DeviceCase{"read_as_the_receiver_would", "[Devices]\r\n001=zz,yes,,x\r\n", kNewPlace, ""},
        DeviceCase{"first_output_wins", "[Devices]\r\n001=12.9,1,1,0,1,1,0,0,0\r\n", "000012.1,1,0,0,1,0,0,0,0", ""},
        DeviceCase{"short_keys_read_as_missing", "[Devices]\r\n1=ABC,1\r\n[Device Descriptions]\r\n1=d\r\n", kNewPlace, "old"},
        DeviceCase{"missing_key_keeps_description", "[Device Descriptions]\r\n001=new\r\n", kNewPlace, "old"},
        DeviceCase{"description_read_with_place", "[Devices]\r\n001=A\r\n[Device Descriptions]\r\n001=new\r\n",
                   "00000A,0,0,0,0,0,0,0,0", "new"},
        DeviceCase{"no_configuration_file", "\x01\x02garbage", kNewPlace, "old"}),
    [](const auto& info) { return std::string(info.param.name); });

// A relay line's value for R2, the joined output text it must read as, and whether output index 1
// must then be locked.
struct RelayCase {
    const char* name;
    std::string value;
    std::string output;  // rows joined by "|"
    bool locked;
};

void PrintTo(const RelayCase& c, std::ostream* out) { *out << c.name; }

class RelayValues : public ::testing::TestWithParam<RelayCase> {};

// Place index 3 drives output 2 before the read. Even a relay line that puts that output into an
// indication mode leaves the place assigned, unlike SetMode in ApplyEditTest, which releases such
// places.
TEST_P(RelayValues, FillTheOutputColumn)
{
    const RelayCase& c = GetParam();
    Tables t;
    t.SetPlace(3, "00ABCD,1,0,0,1,0,0,0,0");
    ASSERT_TRUE(t.Read("[Relays]\r\nR2=" + c.value + "\r\n"));
    EXPECT_EQ(t.Output(1), c.output);
    EXPECT_EQ(t.Locked(1), c.locked);
    EXPECT_EQ(t.config.places[3].output, 2);  // never released on reading
    EXPECT_FALSE(t.Locked(0));
}

// A value with fields missing reads them as 0 sec and 0 min, while an empty value keeps the
// defaults. Mode names must match in case ("tamper" gives Not Active). Times are not clamped on
// reading: 300 sec stays, and "12abc" gives 12 min.
INSTANTIATE_TEST_SUITE_P(
    Reading, RelayValues,
    ::testing::Values(RelayCase{"two_fields", "1,Toggle", "1|Toggle|0 sec|0 min", false},
                      RelayCase{"four_fields", "1,Momentary,5 sec,9 min", "1|Momentary|5 sec|9 min", false},
                      RelayCase{"fifth_ignored", "0,Trouble,1 sec,2 min,x", "0|Trouble|1 sec|2 min", true},
                      RelayCase{"indication_locks", "0,Tamper", "0|Tamper|0 sec|0 min", true},
                      RelayCase{"mode_case_counts", "0,tamper", "0|Not Active|0 sec|0 min", false},
                      RelayCase{"times_as_they_stand", "0,Toggle,300 sec,12abc", "0|Toggle|300 sec|12 min", false},
                      RelayCase{"one_field", "x", "0|Not Active|0 sec|0 min", false},
                      RelayCase{"empty_keeps_defaults", "", "0|Not Active|250 sec|250 min", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A new configuration writes every place, no description keys and all five relays, starting with
// the Devices section.
TEST(ConfigFile, NewConfigurationIsWrittenInFull)
{
    Tables t;
    const std::string path = t.File("new.zuvo");
    ASSERT_TRUE(WriteConfigFile(path, t.config).Ok());
    IniFile ini;
    ASSERT_TRUE(ini.Load(path).Ok());
    for (int r = 0; r < 180; ++r) {
        const std::string key = PlaceText(r + 1);
        EXPECT_EQ(ini.Get("Devices", key), kNewPlace) << key;
        EXPECT_FALSE(ini.Has("Device Descriptions", key));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ini.Get("Relays", OutputName(i)), "0,Not Active,250 sec,250 min");
    const std::string bytes = ReadBytes(path);
    // 39 bytes is the header "[Devices]\r\n" (11) plus "001=" (4), the 22-character new place and
    // CRLF (2).
    EXPECT_EQ(bytes.substr(0, 39), "[Devices]\r\n001=000000,0,0,0,0,0,0,0,0\r\n");
    EXPECT_NE(bytes.find("\r\n[Relays]\r\nR1=0,Not Active,250 sec,250 min\r\n"), std::string::npos);
}

// Rows 0, 7, …, 175 (26 rows) get a device, an output r % 5 + 1, supervision unless r is a
// multiple of 3, and a description holding UTF-8 text. Row 6 is set apart from these, with an
// explicit key 0.
TEST(ConfigFile, RoundTripKeepsEveryFieldAndDescription)
{
    Tables t;
    for (int r = 0; r < 180; r += 7) {
        t.SetPlace(r, std::string(r % 2 ? "12A4F0.3" : "00ABCD") + ",1,0");
        t.config.places[static_cast<std::size_t>(r)].output = static_cast<std::uint8_t>(r % 5 + 1);
        t.config.places[static_cast<std::size_t>(r)].supervised = r % 3 != 0;
        t.SetDescription(r, "Place " + std::to_string(r) + " caf\xC3\xA9");
    }
    t.SetPlace(6, "12A4F0.0,1,0,1,0,0,0,0,0");  // a key 0 written out stays so
    t.config.outputs[4].mode = 7;
    t.config.outputs[2].momentarySeconds = 17;
    t.config.outputs[0].normallyOpen = true;
    const std::string path = t.File("trip.zuvo");
    ASSERT_TRUE(WriteConfigFile(path, t.config).Ok());

    Tables back;
    ASSERT_TRUE(ReadConfigFile(path, back.config).Ok());
    for (int r = 0; r < 180; ++r)
        ASSERT_EQ(back.Place(r), t.Place(r)) << r;
    EXPECT_EQ(back.Place(6), "12A4F0.0,1,0,1,0,0,0,0,0");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back.Output(i), t.Output(i));
    EXPECT_TRUE(Differences(back.config, t.config, CompareDescriptions::Yes).empty());
    // Mode 7 set on output index 4 must still lock it after the round trip.
    EXPECT_TRUE(back.Locked(4));
}

// The old file has a foreign section, a comment, a description for key 004 that the configuration
// no longer holds and one for 005 that it does. The save keeps the foreign lines at the start and
// the comment. It drops 004 because the description at index 3 is empty and keeps 005. The
// lowercase "name" in Get shows that keys are found in any case.
TEST(ConfigFile, SavingOverAFileKeepsForeignLinesAndDropsEmptiedDescriptions)
{
    Tables t;
    const std::string path = t.File("old.zuvo");
    WriteBytes(path,
               "; site notes\r\n[Installer]\r\nName=A. N. Other\r\n[Device Descriptions]\r\n004=gone\r\n"
               "; hall\r\n005=kept\r\n");
    t.SetDescription(4, "kept");
    ASSERT_TRUE(WriteConfigFile(path, t.config).Ok());
    IniFile ini;
    ASSERT_TRUE(ini.Load(path).Ok());
    EXPECT_EQ(ini.Get("Installer", "name"), "A. N. Other");
    EXPECT_FALSE(ini.Has("Device Descriptions", "004"));
    EXPECT_EQ(ini.Get("Device Descriptions", "005"), "kept");
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.rfind("; site notes\r\n[Installer]\r\nName=A. N. Other\r\n", 0), 0u);
    EXPECT_NE(bytes.find("; hall\r\n"), std::string::npos);
}

// A failed read must leave the configuration equal to what it was, and both failures must name the
// path they were given.
TEST(ConfigFile, UnreadableFileChangesNothing)
{
    Tables t;
    t.SetPlace(0, "ABCDEF");
    t.config.outputs[0].mode = 5;
    const Configuration before = t.config;
    const Status read = ReadConfigFile(t.File("missing.zuvo"), t.config);
    EXPECT_EQ(read.outcome, Outcome::Failed);
    EXPECT_NE(read.text.find("missing.zuvo"), std::string::npos);
    EXPECT_EQ(t.config, before);
    const Status written = WriteConfigFile(t.File("no/dir.zuvo"), t.config);
    EXPECT_EQ(written.outcome, Outcome::Failed);
    EXPECT_NE(written.text.find("no/dir.zuvo"), std::string::npos);
}

}  // namespace
}  // namespace zuvo
