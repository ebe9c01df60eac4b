/*
 * Drives the core through the Rules fixture and checks how typed values in place and output cells
 * are normalised, refused or turned into side effects. Change routes to test::ChangeField and
 * returns the core's CellAnswer, while Field and Place read back the stored result. Host.events
 * records beeps and boxes in the order they happen, so several tests compare the exact sequence of
 * events. Most cases call Reset first so that places and output modes set by one case do not carry
 * over into the next.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "config/ConfigFile.h"
#include "config/EditRules.h"

namespace zuvo {
namespace {

using test::CoreFixture;

class Rules : public ::testing::Test, public CoreFixture {
protected:
    // The two overloads are chosen by the field enum, so the first argument is a place number for
    // PlaceField and an output index for OutputField.
    CellAnswer Change(int place, PlaceField field, const std::string& typed = {})
    {
        return test::ChangeField(core, place, field, typed);
    }
    CellAnswer Change(int output, OutputField field, const std::string& typed = {})
    {
        return test::ChangeField(core, output, field, typed);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& b : host.boxes)
            t.push_back(b.text);
        return t;
    }
};

struct TimeCase {
    OutputField field;
    std::string typed;
    std::string expected;
};

TEST_F(Rules, TimesAreClampedAndGetTheirUnit)
{
    // Momentary times are stored with " sec" and supervision times with " min".
    constexpr OutputField kSec = OutputField::MomentaryTime, kMin = OutputField::SupervisionTime;
    // Values are clamped to 1..250: "0", "-4", "" and "abc" give 1, while "300" and "99999999999"
    // give 250. "12abc" keeps its leading digits, and " 7 sec" shows that leading spaces and a
    // typed unit are accepted.
    const TimeCase cases[] = {
        {kSec, "0", "1 sec"},       {kSec, "300", "250 sec"}, {kSec, "abc", "1 sec"},   {kMin, "12abc", "12 min"},
        {kSec, " 7 sec", "7 sec"},  {kMin, "-4", "1 min"},    {kSec, "99999999999", "250 sec"},
        {kMin, "250", "250 min"},   {kSec, "", "1 sec"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Change(2, c.field, c.typed), CellAnswer::Apply);
        EXPECT_EQ(Field(2, c.field), c.expected) << c.typed;
    }
    // Clamping happens silently, without any box.
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(Rules, EveryNotificationMarksTheConfigurationChanged)
{
    // Applied or refused, each edit marks the configuration changed.
    const std::pair<Edit, CellAnswer> edits[] = {
        {edit::ToggleNormallyOpen{0}, CellAnswer::Apply},
        {edit::PickOutput{0, 0}, CellAnswer::Apply},
        {edit::ToggleSupervised{5}, CellAnswer::Apply},
        {edit::SetDeviceId{4, "00ABCD.9"}, CellAnswer::Refuse},
        {edit::SetMode{2, -1}, CellAnswer::Refuse},
    };
    // The changed flag is cleared before each edit, so every check depends only on that one edit,
    // whether it is applied or refused.
    for (const auto& [e, answer] : edits) {
        core.SetChanged(false);
        EXPECT_EQ(core.OnEdit(e), answer);
        EXPECT_TRUE(core.IsChanged());
        EXPECT_TRUE(core.IsUnsaved());
    }
}

struct IdCase {
    std::string typed;
    std::string id;
    std::string active;
};

TEST_F(Rules, TypedIdsAreNormalised)
{
    // IDs become six uppercase hex digits, with an optional ".key". Values above FFFFFF such as
    // "1234567" and "7FFFFFFF" give FFFFFF, while "FFFFFFFF", "80000000" and overlong input give
    // 000000. "12." gets key 0, "12.3.4" keeps the first key, and "12x.3" drops the key. Active
    // becomes "1" only when the ID is not 000000.
    const IdCase cases[] = {
        {"abc", "000ABC", "1"},        {"1234567", "FFFFFF", "1"},    {"FFFFFFFF", "000000", "0"},
        {"12.3", "000012.3", "1"},     {"12.", "000012.0", "1"},      {"12.3.4", "000012.3", "1"},
        {"12x.3", "000012", "1"},      {"", "000000", "0"},           {"xyz", "000000", "0"},
        {".5", "000000", "0"},         {"-5", "000000", "0"},         {"0x1f", "00001F", "1"},
        {"  ab", "0000AB", "1"},       {"7FFFFFFF", "FFFFFF", "1"},   {"80000000", "000000", "0"},
        {"123456789AB", "000000", "0"}, {"0", "000000", "0"},         {"ffffff.7", "FFFFFF.7", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Change(4, PlaceField::Id, c.typed), CellAnswer::Apply);
        EXPECT_EQ(Field(4, PlaceField::Id), c.id) << c.typed;
        EXPECT_EQ(Field(4, PlaceField::Active), c.active) << c.typed;
        EXPECT_EQ(NormaliseDeviceId(c.typed), c.id);
    }
    EXPECT_TRUE(host.boxes.empty());
}

// The receiver keeps three bits of key: a larger typed key would be shown
// here and sent as another one, so it is refused with a warning.
TEST_F(Rules, KeyNumbersAboveSevenAreRefused)
{
    // The refused keys include an overflowing key and a negative key, as well as 8 and 9.
    for (const std::string typed : {"00ABCD.8", "00ABCD.9", "ab.12", "00ABCD.99999999999", "00ABCD.-1"}) {
        host.events.clear();
        EXPECT_EQ(Change(4, PlaceField::Id, typed), CellAnswer::Refuse) << typed;
        EXPECT_EQ(host.events,
                  (std::vector<std::string>{"beep:warning", "box:The key number of a device ID may be 0 to 7 only!"}));
        EXPECT_EQ(host.boxes.back().caption, "Warning!");
    }
    for (const std::string typed : {"00ABCD.7", "00ABCD.0", "00ABCD.1"}) {
        host.events.clear();
        EXPECT_EQ(Change(4, PlaceField::Id, typed), CellAnswer::Apply) << typed;
        EXPECT_TRUE(host.events.empty()) << typed;
    }
}

TEST_F(Rules, ActiveNeedsADevice)
{
    // All three IDs count as having no device, so turning Active on is undone with a warning.
    for (const std::string id : {"000000", "0", ""}) {
        host.events.clear();
        test::SetField(core, 2, PlaceField::Id, id);
        test::SetField(core, 2, PlaceField::Active, "0");
        EXPECT_EQ(Change(2, PlaceField::Active), CellAnswer::Apply);
        EXPECT_EQ(Field(2, PlaceField::Active), "0");
        EXPECT_EQ(host.events, (std::vector<std::string>{"beep:warning", "box:Please learn new device before activate it!"}));
        EXPECT_EQ(host.boxes.back().caption, "Warning!");
        EXPECT_EQ(host.boxes.back().icon, Icon::Warning);
        EXPECT_EQ(host.boxes.back().buttons, Buttons::Ok);
    }
    host.events.clear();
    test::SetField(core, 2, PlaceField::Id, "00ABCD");
    for (const std::string state : {"0", "1"}) {
        test::SetField(core, 2, PlaceField::Active, state);
        EXPECT_EQ(Change(2, PlaceField::Active), CellAnswer::Apply);
        // Once a device is present, Active toggles both ways without any event.
        EXPECT_EQ(Field(2, PlaceField::Active), state == "0" ? "1" : "0");
    }
    EXPECT_TRUE(host.events.empty());
}

struct ConflictCase {
    std::string otherId;
    PlaceField field;
    std::string warning;  // empty: no conflict
};

TEST_F(Rules, OneDeviceGoesToOneOutputOnce)
{
    // Only an identical ID with the same key conflicts. Another key of the same fob, or the bare
    // ID, may share the output. Messages number relays from 1 and show place 6 as "007".
    const ConflictCase cases[] = {
        {"00ABCD.2", OutputFlag(1),
         "Device 00ABCD.2 already assigned to selected output (relay) #2\n\t\t(see place # 007)!"},
        {"00ABCD.2", PlaceField::Trbl,
         "Device 00ABCD.2 already assigned to selected output (relay) TRBL\n\t\t(see place # 007)!"},
        {"00ABCD.3", OutputFlag(1), ""},  // another key of the same fob
        {"00ABCD", OutputFlag(1), ""},
    };
    for (const auto& c : cases) {
        Reset();
        host.events.clear();
        SetPlace(6, c.otherId + ",1,0,0,0,0,0,0,0");
        // None is cleared so that place 6 counts as sitting on that output.
        test::SetField(core, 6, c.field, "1");
        test::SetField(core, 6, PlaceField::NoOutput, "0");
        // Place 19 carries the same ID, so setting the field would put it on place 6's output a
        // second time.
        SetPlace(19, "00ABCD.2,1,1,0,0,0,0,0,0");
        const CellAnswer answer = Change(19, c.field);
        if (c.warning.empty()) {
            EXPECT_EQ(answer, CellAnswer::Apply);
            EXPECT_TRUE(host.events.empty());
            EXPECT_EQ(Field(19, c.field), "1");
            continue;
        }
        EXPECT_EQ(answer, CellAnswer::Refuse);
        EXPECT_EQ(host.events, (std::vector<std::string>{"beep:warning", "box:" + c.warning}));
        EXPECT_EQ(host.boxes.back().caption, "Warning!");
        EXPECT_EQ(host.boxes.back().icon, Icon::Warning);
        // A refused change leaves place 19 exactly as it was.
        EXPECT_EQ(Place(19), "00ABCD.2,1,1,0,0,0,0,0,0");
    }
}

struct ModeCase {
    int output;
    std::string mode;
    std::vector<int> rowsOnOutput;
    bool supervised;  // some place with a device has "Supervision" set
    std::vector<std::string> events;
    bool locked;
};

TEST_F(Rules, RelayModesLockReleaseAndWarn)
{
    // Trouble, Low Battery, Tamper and Supervision lock the output column and release every place
    // on it, reported 1-based, so rows 3 and 8 are shown as "# 4,9". Supervision first warns when
    // no place sends supervision, and that warning comes before the release error. Toggle and
    // Open/Close lock nothing.
    const ModeCase cases[] = {
        {2, "Trouble", {3, 8}, false,
         {"beep:error", "box:Output (Relay) #3 now defined for <Trouble> indication\nand assigned device(s) # 4,9 are "
                        "deactivated now!"},
         true},
        {4, "Low Battery", {0}, false,
         {"beep:error", "box:Output (Relay) TRBL now defined for <Low Battery> indication\nand assigned device(s) # 1 "
                        "are deactivated now!"},
         true},
        {1, "Tamper", {}, false, {}, true},
        {0, "Supervision", {5}, false,
         {"beep:warning",
          "box:Output (Relay) #1 defined for <Supervision> indication,\nbut not devices defined for sending "
          "supervision state!",
          "beep:error",
          "box:Output (Relay) #1 now defined for <Supervision> indication\nand assigned device(s) # 6 are deactivated "
          "now!"},
         true},
        {4, "Supervision", {}, false,
         {"beep:warning", "box:Output (Relay) TRBL defined for <Supervision> indication,\nbut not devices defined for "
                          "sending supervision state!"},
         true},
        {3, "Supervision", {}, true, {}, true},
        {3, "Toggle", {7}, false, {}, false},
        {3, "Open/Close", {}, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + " on " + OutputName(c.output));
        Reset();
        host.events.clear();
        for (int r : c.rowsOnOutput) {
            SetPlace(r, "00ABC" + std::to_string(r) + ",1,0,0,0,0,0,0,0");
            test::SetField(core, r, OutputFlag(c.output), "1");
        }
        if (c.supervised)
            SetPlace(150, "111111,0,1,0,0,0,0,0,1");
        // The Toggle case starts from Tamper, which shows that leaving an indication mode unlocks
        // the column.
        if (c.mode == "Toggle")
            test::SetField(core, c.output, OutputField::RelayMode, "Tamper");
        EXPECT_EQ(Change(c.output, OutputField::RelayMode, c.mode), CellAnswer::Apply);
        EXPECT_EQ(host.events, c.events);
        for (const auto& b : host.boxes) {
            EXPECT_EQ(b.caption, "Warning!");
            EXPECT_EQ(b.buttons, Buttons::Ok);
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(test::IsFieldEditable(core, 100, OutputFlag(i)), i != c.output || !c.locked) << i;
        for (int r : c.rowsOnOutput) {
            // Indication modes release the place; other modes leave it on the output.
            EXPECT_EQ(Field(r, PlaceField::Active), c.locked ? "0" : "1");
            EXPECT_EQ(Field(r, OutputFlag(c.output)), c.locked ? "0" : "1");
            EXPECT_EQ(Field(r, PlaceField::NoOutput), c.locked ? "1" : "0");
        }
        // Every mode change asks for a refresh of the device table, whether it locks or not.
        EXPECT_NE(host.refreshed & refresh::DeviceTable, 0u);
    }
}

TEST_F(Rules, ChoosingTheSameIndicationAgainWarnsNoMore)
{
    SetPlace(3, "00ABCD,1,0,0,0,1,0,0,0");
    // The first Trouble releases place 3 and shows one box; choosing Trouble again finds nothing
    // left to release, so no box follows.
    Change(2, OutputField::RelayMode, "Trouble");
    EXPECT_EQ(host.boxes.size(), 1u);
    Change(2, OutputField::RelayMode, "Trouble");
    EXPECT_EQ(host.boxes.size(), 1u);
    Change(2, OutputField::RelayMode, "Toggle");
    EXPECT_TRUE(test::IsFieldEditable(core, 3, OutputFlag(2)));
    // Switching to Toggle unlocks the column, but place 3 stays inactive with None set.
    EXPECT_EQ(Place(3), "00ABCD,0,1,0,0,0,0,0,0");  // released places are not restored
}

TEST_F(Rules, PlaceSelectionShowsItsDescription)
{
    core.SetDescription(4, "Hall");
    core.OnPlaceSelected(4);
    EXPECT_EQ(core.DescriptionText(), "Hall");
    // Selecting -1 clears the description text.
    core.OnPlaceSelected(-1);
    EXPECT_EQ(core.DescriptionText(), "");
}

}  // namespace
}  // namespace zuvo
