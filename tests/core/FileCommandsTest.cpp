/*
 * Tests the core's configuration file commands (New, Open, Save and Save As) against the scripted
 * host from CoreFixture. The host records the boxes, the save and open offers and the refresh
 * flags, and it replies from queued choices and answers. Each test fills the tables through
 * SetPlace, SetField or SetDescription and runs a command. It then checks the tables, the
 * configuration name, the changed and unsaved flags and the bytes written in the scratch folder.
 * Failed reads and writes must show an error box, and a file that is opened and saved must come
 * back unchanged.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "ConfiguratorTestPeer.h"
#include "CoreFixture.h"
#include "KeptFiles.h"
#include "config/ConfigFile.h"
#include "config/IniFile.h"

namespace zuvo {
namespace {

using test::CoreFixture;
using test::KeptFile;
using test::ReadBytes;
using test::WriteBytes;

// gtest builds a new fixture object for each TEST_F, so every test starts with its own core and
// host.
class FileCommands : public ::testing::Test, public CoreFixture {};

TEST_F(FileCommands, NewResetsTablesUnlocksAndHidesTheOldDevicesDescriptions)
{
    SetPlace(3, "00ABCD,1,0,1,0,0,0,0,1");
    // Tamper on output 1 is what locks that output's flag in the place rows; the loop below checks
    // the lock is gone.
    test::SetField(core, 1, OutputField::RelayMode, "Tamper");
    core.SetDescription(3, "Hall");
    ConfiguratorTestPeer::SetConfigurationName(core, "/x/y.zuvo");
    core.SetChanged(true);  // not connected: no question
    core.OnNewConfig();
    // The core is not connected, so New asks nothing and shows no box.
    EXPECT_TRUE(host.boxes.empty());
    for (int r = 0; r < 180; ++r)
        ASSERT_EQ(Place(r), "000000,0,0,0,0,0,0,0,0") << r;
    // Each of the five outputs: its flag in place 0 can be edited again, and every output field is
    // back at its default.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(test::IsFieldEditable(core, 0, OutputFlag(i)));
        for (OutputField field : kAllOutputFields)
            EXPECT_EQ(Field(i, field), OutputFieldDefault(field));
    }
    // Written for the device that was there, not for the empty place.
    EXPECT_EQ(core.Description(3), "");
    EXPECT_EQ(core.ConfigurationName(), "New ZUVO Configuration");
    // New does not clear the changed flag set before it.
    EXPECT_TRUE(core.IsChanged());
}

TEST_F(FileCommands, SaveWithoutAFileAsksForOne)
{
    // Each of these three names counts as having no file, so Save opens the dialog instead of
    // writing.
    for (const std::string name : {"New ZUVO Configuration", "Configuration from ZUVO", ""}) {
        host.saveOffers.clear();
        ConfiguratorTestPeer::SetConfigurationName(core, name);
        host.refreshed = 0;
        // A single nullopt choice scripts one cancelled dialog.
        host.saveChoices = {std::nullopt};
        core.OnSaveConfig();
        EXPECT_EQ(host.saveOffers, std::vector<std::string>{""});
        // Cancelling still empties the name, but the title is not refreshed, so it still shows the
        // old name.
        EXPECT_EQ(core.ConfigurationName(), "");
        EXPECT_EQ(host.refreshed & refresh::Title, 0u);  // the title still shows the old name
        host.saveChoices = {std::nullopt};
        core.OnSaveConfig();
        // The second Save asks again, proposing "", which brings the offers to two.
        EXPECT_EQ(host.saveOffers.size(), 2u);
    }
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(FileCommands, SaveAsNamesTheFileAndLaterSavesGoThere)
{
    Reset();
    const std::string path = File("a.zuvo");
    host.saveChoices = {path};
    core.OnSaveConfig();
    EXPECT_EQ(core.ConfigurationName(), path);
    EXPECT_NE(host.refreshed & refresh::Title, 0u);
    IniFile ini;
    ASSERT_TRUE(ini.Load(path).Ok());
    // Keys are 1-based and three digits wide: the last place, index 179, is written under "180",
    // and index 0 under "001".
    EXPECT_EQ(ini.Get("Devices", "180"), "000000,0,0,0,0,0,0,0,0");

    test::SetField(core, 0, PlaceField::Id, "ABCDEF");
    core.OnSaveConfig();  // no dialog now
    // The count is still one, so the second save wrote to the named file without a dialog.
    EXPECT_EQ(host.saveOffers.size(), 1u);
    ASSERT_TRUE(ini.Load(path).Ok());
    EXPECT_EQ(ini.Get("Devices", "001"), "ABCDEF,0,0,0,0,0,0,0,0");

    core.OnSaveConfigAs();  // proposes the file, cancelled: nothing changes
    EXPECT_EQ(host.saveOffers.back(), path);
    EXPECT_EQ(core.ConfigurationName(), path);
}

TEST_F(FileCommands, OpenReadsTheFileAndNamesTheConfiguration)
{
    const std::string path = File("b.zuvo");
    WriteBytes(path, "[Devices]\r\n002=00ABCD,1,0,0,0,0,1,0,0\r\n[Device Descriptions]\r\n002=Hall\r\n"
                     "[Relays]\r\nR4=0,Low Battery,3 sec,4 min\r\n");
    core.SetDescription(0, "kept");
    ConfiguratorTestPeer::SetConfigurationName(core, "Configuration from ZUVO");
    host.openChoices = {path};
    core.OnOpenConfig();
    // The open dialog proposes the current name.
    EXPECT_EQ(host.openOffers, std::vector<std::string>{"Configuration from ZUVO"});
    EXPECT_EQ(core.ConfigurationName(), path);
    // Place 0 is not in the file, so it comes back empty.
    EXPECT_EQ(Place(0), "000000,0,0,0,0,0,0,0,0");
    EXPECT_EQ(Place(1), "00ABCD,1,0,0,0,0,1,0,0");
    // Open leaves the description of a place the file does not mention, unlike New.
    EXPECT_EQ(core.Description(0), "kept");
    EXPECT_EQ(core.Description(1), "Hall");
    // "R4" fills output index 3: Low Battery locks that output's flag in the places, and the flag
    // set on the file's place 002 line still reads "1".
    EXPECT_EQ(Field(3, OutputField::RelayMode), "Low Battery");
    EXPECT_FALSE(test::IsFieldEditable(core, 0, OutputFlag(3)));
    EXPECT_EQ(Field(1, OutputFlag(3)), "1");
    EXPECT_TRUE(host.boxes.empty());
    // A configuration just read from a file counts as unchanged.
    EXPECT_FALSE(core.IsChanged());

    core.OnSaveConfigAs();
    EXPECT_EQ(host.saveOffers.back(), path);
}

TEST_F(FileCommands, CancelledDialogsChangeNothing)
{
    SetPlace(0, "00ABCD,1,0,0,0,0,0,0,0");
    ConfiguratorTestPeer::SetConfigurationName(core, "/x/y.zuvo");
    // The first two commands get no queued choice, and the third gets an empty path; none of them
    // touches place 0 or the name.
    core.OnOpenConfig();
    core.OnSaveConfigAs();
    host.openChoices = {std::string()};
    core.OnOpenConfig();
    EXPECT_EQ(Place(0), "00ABCD,1,0,0,0,0,0,0,0");
    EXPECT_EQ(core.ConfigurationName(), "/x/y.zuvo");
    EXPECT_TRUE(host.boxes.empty());
}

// Failed reads and writes are reported, not passed off as done.
TEST_F(FileCommands, FailuresAreReportedWithFileAndReason)
{
    SetPlace(4, "00ABCD,1,0,1,0,0,0,0,1");
    test::SetField(core, 1, OutputField::RelayMode, "Tamper");
    ConfiguratorTestPeer::SetConfigurationName(core, "Configuration from ZUVO");
    const std::string missing = File("gone.zuvo");
    host.openChoices = {missing};
    core.OnOpenConfig();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "Error!");
    EXPECT_EQ(host.boxes[0].icon, Icon::Error);
    EXPECT_NE(host.boxes[0].text.find(missing), std::string::npos);
    EXPECT_NE(host.boxes[0].text.find("No such file"), std::string::npos);
    // Nothing the user had is cleared for a file that could not be read.
    EXPECT_EQ(core.ConfigurationName(), "Configuration from ZUVO");
    EXPECT_EQ(Place(4), "00ABCD,1,0,1,0,0,0,0,1");
    EXPECT_EQ(Field(1, OutputField::RelayMode), "Tamper");

    // The folder does not exist, so the write fails.
    const std::string unwritable = File("no/such/folder/c.zuvo");
    host.saveChoices = {unwritable};
    core.OnSaveConfigAs();
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].caption, "Error!");
    EXPECT_EQ(host.boxes[1].icon, Icon::Error);
    EXPECT_NE(host.boxes[1].text.find(unwritable), std::string::npos);
    // The chosen path becomes the name even though nothing could be written there.
    EXPECT_EQ(core.ConfigurationName(), unwritable);
}

TEST_F(FileCommands, SaveThenOpenGivesBackEverything)
{
    Reset();
    SetPlace(9, "12A4F0.3,1,0,0,0,1,0,0,1");
    test::SetField(core, 4, OutputField::RelayMode, "Supervision");
    core.SetDescription(9, "Caf\xC3\xA9 \xD7\xA9");  // needs more than the code page
    // Leading and trailing spaces must survive the save and the reopen.
    core.SetDescription(10, " padded ");
    const std::string path = File("d.zuvo");
    host.saveChoices = {path};
    core.OnSaveConfigAs();
    ASSERT_TRUE(host.boxes.empty());
    // The file starts with the UTF-16 little-endian byte order mark.
    EXPECT_EQ(ReadBytes(path).substr(0, 2), "\xFF\xFE");

    // A second, separate core reads the file, so every value it shows came from the bytes alone.
    CoreFixture other;
    other.host.openChoices = {path};
    other.core.OnOpenConfig();
    for (int r = 0; r < 180; ++r) {
        ASSERT_EQ(other.Place(r), Place(r)) << r;
        ASSERT_EQ(other.core.Description(r), core.Description(r)) << r;
    }
    for (int o = 0; o < kOutputs; ++o)
        for (OutputField field : kAllOutputFields)
            EXPECT_EQ(other.Field(o, field), Field(o, field));
    EXPECT_FALSE(test::IsFieldEditable(other.core, 0, PlaceField::Trbl));
}

// One answer to the save question and the results it must lead to.
struct SaveQuestionCase {
    const char* name;
    Answer answer;
    bool replaced;  // the command went on
    bool saved;     // the edits went to the file first
};

// Edits not yet saved to a file are not dropped unasked: New and Open ask
// "Save changes to <name>?" when the question about sending is not asked.
TEST_F(FileCommands, UnsavedEditsAreOfferedForSavingBeforeNewOrOpen)
{
    const SaveQuestionCase cases[] = {
        {"cancel stops", Answer::Cancel, false, false},
        {"no goes on", Answer::No, true, false},
        {"yes saves, then goes on", Answer::Yes, true, true},
    };
    const std::string other = File("other.zuvo");
    WriteBytes(other, "[Devices]\r\n001=222222,1,0,1,0,0,0,0,0\r\n");
    for (const SaveQuestionCase& c : cases) {
        for (const bool open : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (open ? ", open" : ", new"));
            // The site file is deleted first, so finding "001=111111" in it proves that Yes wrote
            // it.
            const std::string site = File("site.zuvo");
            std::remove(site.c_str());
            Reset();
            ConfiguratorTestPeer::SetConfigurationName(core, site);
            // The edit sets the unsaved flag, which shows as "*" before the name in the title.
            core.OnEdit(edit::SetDeviceId{0, "111111"});
            ASSERT_TRUE(core.IsUnsaved());
            EXPECT_NE(core.Title().find(" - *" + site), std::string::npos) << core.Title();

            host.boxes.clear();
            host.answers = {c.answer};
            if (open) {
                host.openChoices = {other};
                core.OnOpenConfig();
            } else {
                core.OnNewConfig();
            }
            // The core is not connected, so only the save question is asked.
            ASSERT_EQ(host.boxes.size(), 1u);
            EXPECT_EQ(host.boxes[0].text, "Save changes to " + site + "?");
            EXPECT_EQ(host.boxes[0].buttons, Buttons::YesNoCancel);
            EXPECT_EQ(ReadBytes(site).find("001=111111,1,") != std::string::npos, c.saved);
            // Worked case: with Yes and open, the edit is saved first, then other.zuvo loads its
            // 001 line, giving "222222".
            const std::string expected = !c.replaced ? "111111" : open ? "222222" : "000000";
            EXPECT_EQ(Field(0, PlaceField::Id), expected);
            EXPECT_EQ(core.IsUnsaved(), !c.replaced);
            EXPECT_EQ(core.Title().find('*') != std::string::npos, !c.replaced);
        }
    }
}

// What a file holds beyond what a receiver stores goes with the
// configuration: saved over itself, into a new file, or taken as the text a
// site snapshot keeps, an opened file comes back byte for byte.
TEST_F(FileCommands, AFileOpenedAndSavedGivesBackItsBytes)
{
    for (const KeptFile& kept : test::KeptFiles()) {
        SCOPED_TRACE(kept.name);
        const std::string path = File("kept.zuvo");
        WriteBytes(path, kept.bytes);
        host.openChoices = {path};
        // Outcome is checked so that a failure stops this kept file before its bytes are compared.
        ASSERT_EQ(core.OnOpenConfig().outcome, Outcome::Done);
        ASSERT_EQ(core.OnSaveConfig().outcome, Outcome::Done);
        EXPECT_EQ(ReadBytes(path), kept.bytes);

        const std::string copy = File("copy.zuvo");
        std::remove(copy.c_str());
        host.saveChoices = {copy};
        ASSERT_EQ(core.OnSaveConfigAs().outcome, Outcome::Done);
        EXPECT_EQ(ReadBytes(copy), kept.bytes);
        // The text built from the configuration in memory must match the file bytes as well.
        EXPECT_EQ(ConfigurationFileText(core.CurrentConfiguration()), kept.bytes);
    }
    EXPECT_TRUE(host.boxes.empty());
}

// An edit replaces the text of the field edited, whatever the file held
// there, and no other: the relay mode no receiver knows stays beside it.
TEST_F(FileCommands, AnEditChangesOnlyThatFieldsText)
{
    // The steps show that the two relay texts become R2 and R3.
    const std::string original = test::KeptPlaces() + test::KeptRelays("0,Pulse,10 sec,20 min", "1,Momentary,300 sec,0 min");
    const std::string path = File("edited.zuvo");
    WriteBytes(path, original);
    host.openChoices = {path};
    core.OnOpenConfig();
    struct Step {
        zuvo::Edit edit;
        std::string line;
    };
    // Each step gives the complete line its relay must read after the edit is saved.
    const Step steps[] = {
        {edit::SetMomentaryTime{1, 12}, "R2=0,Pulse,12 sec,20 min"},
        {edit::SetMode{1, RelayModeCode("Toggle")}, "R2=0,Toggle,12 sec,20 min"},
        {edit::ToggleNormallyOpen{2}, "R3=0,Momentary,300 sec,0 min"},
    };
    // text tracks the expected file, so each step's edit builds on the ones before: step two keeps
    // the 12 sec from step one.
    std::string text = original;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        core.OnEdit(step.edit);
        ASSERT_EQ(core.OnSaveConfig().outcome, Outcome::Done);
        // The first three characters, such as "R2=", locate the relay's line.
        const std::string key = step.line.substr(0, 3);
        const std::size_t at = text.find(key);
        // Only the text from the key up to its CRLF is replaced, so every other byte must stay as
        // it was.
        text.replace(at, text.find("\r\n", at) - at, step.line);
        EXPECT_EQ(ReadBytes(path), text);
    }
}

}  // namespace
}  // namespace zuvo
