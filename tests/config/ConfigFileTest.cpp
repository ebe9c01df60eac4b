#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "config/ConfigFile.h"
#include "config/IniFile.h"

namespace zuvo {
namespace {

using test::ReadBytes;
using test::WriteBytes;

const std::string kNewPlace = "000000,0,0,0,0,0,0,0,0";

// Both tables and descriptions outside any core object, as the simulator and
// the command-line tool use them.
struct Tables {
    Tables()
    {
        BuildDeviceTable(devices);
        BuildRelayTable(relays);
        ResetConfiguration(devices, relays);
    }
    std::string Place(int row) const
    {
        std::string s = devices.GetCellText(row, 1);
        for (int c = 2; c < devcol::Count; ++c)
            s += "," + devices.GetCellText(row, c);
        return s;
    }
    std::string Output(int i) const
    {
        std::string s;
        for (int r = 0; r < 4; ++r)
            s += (r ? "|" : "") + relays.GetCellText(r, i + 1);
        return s;
    }
    bool Locked(int i) const { return !devices.IsCellEditable(0, devcol::Output(i)); }
    std::string File(const std::string& name) const { return dir.File(name); }
    bool Read(const std::string& text)
    {
        WriteBytes(File("in.zuvo"), text);
        return ReadConfigFile(File("in.zuvo"), devices, relays, descriptions).Ok();
    }

    CellTable devices;
    CellTable relays;
    PlaceDescriptions descriptions{};
    test::ScratchDir dir;
};

class Fixtures : public ::testing::TestWithParam<const char*> {};

TEST_P(Fixtures, ReadInEveryEncoding)
{
    Tables t;
    t.devices.SetColumnEditable(devcol::Output(2), false);
    const Status read =
        ReadConfigFile(std::string(ZUVO_CONFIG_FIXTURES "/") + GetParam(), t.devices, t.relays, t.descriptions);
    ASSERT_TRUE(read.Ok()) << read.text;
    EXPECT_EQ(t.Place(0), "12A4F0.3,1,0,1,0,0,0,0,1");
    EXPECT_EQ(t.Place(1), "00ABCD,1,0,0,1,0,0,0,0");
    EXPECT_EQ(t.Place(2), kNewPlace);
    EXPECT_EQ(t.descriptions[0], "K\xC3\xBC" "che \xE2\x80\x93 Fenster \xE2\x82\xAC");
    EXPECT_EQ(t.descriptions[1], "Entr\xC3\xA9" "e");
    EXPECT_EQ(t.Output(0), "1|Toggle|5 sec|10 min");
    EXPECT_EQ(t.Output(1), "0|Tamper|250 sec|250 min");
    EXPECT_EQ(t.Output(2), "0|Not Active|250 sec|250 min");
    EXPECT_FALSE(t.Locked(0));
    EXPECT_TRUE(t.Locked(1));
    EXPECT_FALSE(t.Locked(2));  // unlocked before the outputs are read
}

INSTANTIATE_TEST_SUITE_P(Encodings, Fixtures, ::testing::Values("ansi.zuvo", "utf8.zuvo", "utf16le.zuvo"));

TEST(ConfigFile, Utf16FixtureKeepsTextOutsideTheCodePage)
{
    Tables t;
    const std::string path = t.File("copy.zuvo");
    WriteBytes(path, ReadBytes(ZUVO_CONFIG_FIXTURES "/utf16le.zuvo"));
    ASSERT_TRUE(ReadConfigFile(path, t.devices, t.relays, t.descriptions).Ok());
    EXPECT_EQ(t.descriptions[2], "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
    t.descriptions[3] = "x";
    ASSERT_TRUE(WriteConfigFile(path, t.devices, t.relays, t.descriptions).Ok());
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    Tables back;
    ASSERT_TRUE(ReadConfigFile(path, back.devices, back.relays, back.descriptions).Ok());
    EXPECT_EQ(back.descriptions, t.descriptions);
}

struct DeviceCase {
    const char* name;
    std::string file;
    std::string place1;       // after reading over a new configuration
    std::string description;  // of place 1, which was "old" before
};

class DeviceValues : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceValues, SplitIntoTheirCells)
{
    const DeviceCase& c = GetParam();
    Tables t;
    t.descriptions[0] = "old";
    ASSERT_TRUE(t.Read(c.file));
    EXPECT_EQ(t.Place(0), c.place1);
    EXPECT_EQ(t.descriptions[0], c.description);
}

INSTANTIATE_TEST_SUITE_P(
    Reading, DeviceValues,
    ::testing::Values(
        DeviceCase{"three_fields", "[Devices]\r\n001=ABC,1,0\r\n", "ABC,1,0,0,0,0,0,0,0", ""},
        DeviceCase{"extra_fields_ignored", "[Devices]\r\n001=1,2,3,4,5,6,7,8,9,10,11\r\n", "1,2,3,4,5,6,7,8,9", ""},
        DeviceCase{"eight_commas", "[Devices]\r\n001=,,,,,,,,\r\n", ",,,,,,,,", ""},
        DeviceCase{"unvalidated", "[Devices]\r\n001=zz,yes,,x\r\n", "zz,yes,,x,0,0,0,0,0", ""},
        DeviceCase{"short_keys_read_as_missing", "[Devices]\r\n1=ABC,1\r\n[Device Descriptions]\r\n1=d\r\n", kNewPlace, "old"},
        DeviceCase{"missing_key_keeps_description", "[Device Descriptions]\r\n001=new\r\n", kNewPlace, "old"},
        DeviceCase{"description_read_with_place", "[Devices]\r\n001=A\r\n[Device Descriptions]\r\n001=new\r\n",
                   "A,0,0,0,0,0,0,0,0", "new"},
        DeviceCase{"no_configuration_file", "\x01\x02garbage", kNewPlace, "old"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RelayCase {
    const char* name;
    std::string value;
    std::string output;  // rows joined by "|"
    bool locked;
};

class RelayValues : public ::testing::TestWithParam<RelayCase> {};

TEST_P(RelayValues, FillTheOutputColumn)
{
    const RelayCase& c = GetParam();
    Tables t;
    t.devices.SetCellText(3, devcol::Output(1), "1");
    ASSERT_TRUE(t.Read("[Relays]\r\nR2=" + c.value + "\r\n"));
    EXPECT_EQ(t.Output(1), c.output);
    EXPECT_EQ(t.Locked(1), c.locked);
    EXPECT_EQ(t.devices.GetCellText(3, devcol::Output(1)), "1");  // never released on reading
    EXPECT_FALSE(t.Locked(0));
}

INSTANTIATE_TEST_SUITE_P(
    Reading, RelayValues,
    ::testing::Values(RelayCase{"two_fields", "1,Toggle", "1|Toggle||", false},
                      RelayCase{"four_fields", "1,Momentary,5 sec,9 min", "1|Momentary|5 sec|9 min", false},
                      RelayCase{"fifth_ignored", "0,Trouble,1 sec,2 min,x", "0|Trouble|1 sec|2 min", true},
                      RelayCase{"indication_locks", "0,Tamper", "0|Tamper||", true},
                      RelayCase{"mode_case_counts", "0,tamper", "0|tamper||", false},
                      RelayCase{"one_field", "x", "x|||", false},
                      RelayCase{"empty_keeps_defaults", "", "0|Not Active|250 sec|250 min", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFile, NewConfigurationIsWrittenInFull)
{
    Tables t;
    const std::string path = t.File("new.zuvo");
    ASSERT_TRUE(WriteConfigFile(path, t.devices, t.relays, t.descriptions).Ok());
    IniFile ini;
    ASSERT_TRUE(ini.Load(path).Ok());
    for (int r = 0; r < 180; ++r) {
        const std::string key = t.devices.GetCellText(r, 0);
        EXPECT_EQ(ini.Get("Devices", key), kNewPlace) << key;
        EXPECT_FALSE(ini.Has("Device Descriptions", key));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ini.Get("Relays", OutputName(i)), "0,Not Active,250 sec,250 min");
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, 39), "[Devices]\r\n001=000000,0,0,0,0,0,0,0,0\r\n");
    EXPECT_NE(bytes.find("\r\n[Relays]\r\nR1=0,Not Active,250 sec,250 min\r\n"), std::string::npos);
}

TEST(ConfigFile, RoundTripKeepsEveryCellAndDescription)
{
    Tables t;
    for (int r = 0; r < 180; r += 7) {
        t.devices.SetCellText(r, devcol::Id, r % 2 ? "12A4F0.3" : "00ABCD");
        t.devices.SetCellText(r, devcol::Active, "1");
        t.devices.SetCellText(r, devcol::Output(r % 5), "1");
        t.devices.SetCellText(r, devcol::Supervision, r % 3 ? "1" : "0");
        t.descriptions[static_cast<std::size_t>(r)] = "Place " + std::to_string(r) + " caf\xC3\xA9";
    }
    t.devices.SetCellText(5, devcol::Id, "");  // empty cells too
    t.relays.SetCellText(1, 5, "Supervision");
    t.relays.SetCellText(2, 3, "17 sec");
    t.relays.SetCellText(0, 1, "1");
    const std::string path = t.File("trip.zuvo");
    ASSERT_TRUE(WriteConfigFile(path, t.devices, t.relays, t.descriptions).Ok());

    Tables back;
    ASSERT_TRUE(ReadConfigFile(path, back.devices, back.relays, back.descriptions).Ok());
    for (int r = 0; r < 180; ++r)
        ASSERT_EQ(back.Place(r), t.Place(r)) << r;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back.Output(i), t.Output(i));
    EXPECT_EQ(back.descriptions, t.descriptions);
    EXPECT_TRUE(back.Locked(4));
}

TEST(ConfigFile, SavingOverAFileKeepsForeignLinesAndDropsEmptiedDescriptions)
{
    Tables t;
    const std::string path = t.File("old.zuvo");
    WriteBytes(path,
               "; site notes\r\n[Installer]\r\nName=A. N. Other\r\n[Device Descriptions]\r\n004=gone\r\n"
               "; hall\r\n005=kept\r\n");
    t.descriptions[4] = "kept";
    ASSERT_TRUE(WriteConfigFile(path, t.devices, t.relays, t.descriptions).Ok());
    IniFile ini;
    ASSERT_TRUE(ini.Load(path).Ok());
    EXPECT_EQ(ini.Get("Installer", "name"), "A. N. Other");
    EXPECT_FALSE(ini.Has("Device Descriptions", "004"));
    EXPECT_EQ(ini.Get("Device Descriptions", "005"), "kept");
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.rfind("; site notes\r\n[Installer]\r\nName=A. N. Other\r\n", 0), 0u);
    EXPECT_NE(bytes.find("; hall\r\n"), std::string::npos);
}

TEST(ConfigFile, UnreadableFileChangesNothing)
{
    Tables t;
    t.devices.SetCellText(0, devcol::Id, "ABCDEF");
    t.devices.SetColumnEditable(devcol::Output(0), false);
    const Status read = ReadConfigFile(t.File("missing.zuvo"), t.devices, t.relays, t.descriptions);
    EXPECT_EQ(read.outcome, Outcome::Failed);
    EXPECT_NE(read.text.find("missing.zuvo"), std::string::npos);
    EXPECT_EQ(t.devices.GetCellText(0, devcol::Id), "ABCDEF");
    EXPECT_TRUE(t.Locked(0));
    const Status written = WriteConfigFile(t.File("no/dir.zuvo"), t.devices, t.relays, t.descriptions);
    EXPECT_EQ(written.outcome, Outcome::Failed);
    EXPECT_NE(written.text.find("no/dir.zuvo"), std::string::npos);
}

}  // namespace
}  // namespace zuvo
