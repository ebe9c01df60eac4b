/*
 * Checks how two parsed configurations are compared. FromText turns INI text into a Configuration,
 * CompareConfigurations lists the fields a receiver would hold differently, and Lines renders each
 * difference for the expectations. FileOnlyDifferences names what only the file carries, which
 * Configuration equality counts but StoredForm drops. The ZoneList tests render the same parsed
 * data as CSV.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "DifferenceLines.h"
#include "config/IniFile.h"
#include "protocol/Compare.h"
#include "config/ConfigFile.h"
#include "protocol/ConfigCodec.h"
#include "report/ZoneList.h"

namespace zuvo {
namespace {

Configuration FromText(const std::string& text)
{
    IniFile file;
    file.Parse(text);
    return ConfigurationFromFile(file);
}

// "where field a|b", with "*" after a yes/no field.
std::vector<std::string> Lines(const std::vector<Difference>& differences)
{
    std::vector<std::string> lines;
    for (const Difference& d : differences)
        lines.push_back(test::DifferenceLine(d) + (std::holds_alternative<bool>(d.a) ? "*" : ""));
    return lines;
}

// Read against the expected lines, the eight flags after each ID are Active, then one set flag for
// the output (position 2 None, 3 R1, 5 R3, 7 TRBL), then Supervision. The relay line holds
// normally open, relay mode, momentary time and supervision time.
const std::string kBase =
    "[Devices]\r\n"
    "001=4A12F0,1,0,1,0,0,0,0,1\r\n"
    "002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
    "[Device Descriptions]\r\n001=Kitchen\r\n002=Hall\r\n"
    "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\n";

struct CompareCase {
    const char* name;
    std::string other;  // compared against kBase
    std::vector<std::string> expected;
};

TEST(Compare, FieldByFieldAsTheReceiverWouldHoldIt)
{
    // An ID of 000000 marks an empty place, which is dropped, so 002 and 003 move up to 001 and
    // 002. The TRBL line differs only in its 12 min, because 0, Not Active and 250 sec are what an
    // unlisted output already has. When a device goes, the last place compares against an empty
    // one: ID 000000, inactive, output None, no description.
    const CompareCase cases[] = {
        {"the same", kBase, {}},
        {"lower-case ID and a place left empty before the devices: the same after the compaction",
         "[Devices]\r\n001=000000,0,1,0,0,0,0,0,0\r\n002=4a12f0,1,0,1,0,0,0,0,1\r\n"
         "003=612A4F.2,1,0,0,0,1,0,0,0\r\n"
         "[Device Descriptions]\r\n002=Kitchen\r\n003=Hall\r\n"
         "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\n",
         {}},
        {"another device, output and supervision",
         "[Devices]\r\n001=4A12F0,0,0,0,0,0,0,1,0\r\n002=7B0001,1,0,0,0,1,0,0,0\r\n"
         "[Device Descriptions]\r\n001=Kitchen\r\n002=Hall\r\n"
         "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\n",
         {"001 Active 1|0*", "001 Output R1|TRBL", "001 Supervision 1|0*", "002 ID 612A4F.2|7B0001"}},
        {"a description and a relay setting",
         "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
         "[Device Descriptions]\r\n001=Kitchen door\r\n002=Hall\r\n"
         "[Relays]\r\nR1=0,Toggle,5 sec,60 min\r\nTRBL=0,Not Active,250 sec,12 min\r\n",
         {"001 Description Kitchen|Kitchen door", "R1 Normally Open 1|0*", "R1 Relay Mode Open/Close|Toggle",
          "TRBL Supervision Time 250 min|12 min"}},
        {"a device gone: the next moves up",
         "[Devices]\r\n001=612A4F.2,1,0,0,0,1,0,0,0\r\n[Device Descriptions]\r\n001=Hall\r\n"
         "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\n",
         {"001 ID 4A12F0|612A4F.2", "001 Supervision 1|0*", "001 Output R1|R3", "001 Description Kitchen|Hall",
          "002 ID 612A4F.2|000000", "002 Active 1|0*", "002 Output R3|None", "002 Description Hall|"}},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are sorted, so the test does not depend on the order in which differences are
        // reported.
        std::vector<std::string> got = Lines(CompareConfigurations(FromText(kBase), FromText(c.other), CompareDescriptions::Yes));
        std::vector<std::string> expected = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
}

// With no descriptions on one side, the default comparison finds nothing in either direction;
// CompareDescriptions::Yes finds one difference per described device, which is two here.
TEST(Compare, DescriptionsCountOnlyWhenAskedFor)
{
    Configuration receiver = FromText(kBase);
    receiver.descriptions = {};
    EXPECT_TRUE(CompareConfigurations(FromText(kBase), receiver).empty());
    EXPECT_TRUE(CompareConfigurations(receiver, FromText(kBase)).empty());
    EXPECT_EQ(CompareConfigurations(FromText(kBase), receiver, CompareDescriptions::Yes).size(), 2u);
}

// What a receiver cannot store never makes two configurations differ as a
// receiver holds them; it makes the values unequal, and FileOnlyDifferences
// says where.
TEST(Compare, FileOnlyContentCountsForEqualityAndIsToldApart)
{
    const Configuration base = FromText(kBase);
    EXPECT_EQ(base, FromText(kBase));
    Configuration copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_TRUE(FileOnlyDifferences(base, copy).empty());

    // Neither case changes what a receiver holds, as the empty comparison and equal StoredForm
    // show. A comment and an extra section never reach it, and Pulse is no relay mode a receiver
    // knows. So only FileOnlyDifferences reports these, against the Not Active and 250 min an
    // unlisted R2 has.
    const CompareCase cases[] = {
        {"a comment and another section", "; by hand\r\n" + kBase + "[Site]\r\nName=Main\r\n",
         {"File Other line 1 |; by hand"}},
        {"a relay mode no receiver knows",
         "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
         "[Device Descriptions]\r\n001=Kitchen\r\n002=Hall\r\n"
         "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\nR2=0,Pulse,250 sec,300 min\r\n",
         {"R2 Relay Mode Not Active|Pulse", "R2 Supervision Time 250 min|300 min"}},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Configuration other = FromText(c.other);
        EXPECT_NE(other, base);
        EXPECT_TRUE(CompareConfigurations(base, other, CompareDescriptions::Yes).empty());
        EXPECT_EQ(Lines(FileOnlyDifferences(base, other)), c.expected);
        // The receiver's own rule leaves nothing of the file.
        EXPECT_EQ(StoredForm(other), StoredForm(base));
    }
}

// Fields holding a comma, a quote or a line break are quoted, with inner quotes doubled; other
// text, non-ASCII included, stays plain, and every line ends in CRLF.
TEST(ZoneList, PlacesInUseAsCsv)
{
    const Configuration config = FromText(
        "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n004=612A4F.2,0,1,0,0,0,0,0,0\r\n"
        "[Device Descriptions]\r\n001=Kitchen, back door\r\n004=Say \"hi\"\r\n");
    const std::vector<Zone> zones = ZoneList(config);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(ZoneListCsv(zones),
              "Place,Device ID,Description,Active,Output,Supervision\r\n"
              "001,4A12F0,\"Kitchen, back door\",Yes,R1,Yes\r\n"
              "004,612A4F.2,\"Say \"\"hi\"\"\",No,None,No\r\n");
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(CsvField("Küche"), "Küche");
}

// Every output from R1 to R4, then TRBL, gets a line; one missing from the file shows the defaults
// No, Not Active, 250 sec and 250 min.
TEST(ZoneList, RelayTableAsCsvOneLinePerOutput)
{
    const Configuration config =
        FromText("[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\nR4=0,Toggle,1 sec,1 min\r\nTRBL=1,Tamper,250 sec,12 min\r\n");
    EXPECT_EQ(RelayTableCsv(config.outputs),
              "Output,Normally Open,Relay Mode,Momentary Time,Supervision Time\r\n"
              "R1,Yes,Open/Close,5 sec,60 min\r\n"
              "R2,No,Not Active,250 sec,250 min\r\n"
              "R3,No,Not Active,250 sec,250 min\r\n"
              "R4,No,Toggle,1 sec,1 min\r\n"
              "TRBL,Yes,Tamper,250 sec,12 min\r\n");
}

}  // namespace
}  // namespace zuvo
