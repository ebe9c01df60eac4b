// The editing rules on the value: each edit's resulting configuration, its
// warnings and whether it was refused.
#include <gtest/gtest.h>

#include <functional>

#include "config/ConfigFile.h"
#include "config/EditRules.h"

namespace zuvo {
namespace {

using Kind = RuleWarning::Kind;

// Builds a configuration by writing each line into an in-memory INI file and reading it back
// through ConfigurationFromFile, so each case starts from what the file reader makes of it. Places
// are numbered from 1 here, while outputs use the 0-based index that OutputName takes: {1, ...} is
// R2.
Configuration With(std::initializer_list<std::pair<int, std::string>> places,
                   std::initializer_list<std::pair<int, std::string>> outputs = {})
{
    IniFile file;
    for (const auto& [place, line] : places)
        file.Set(cfgfile::kDevices, PlaceText(place), line);
    for (const auto& [output, line] : outputs)
        file.Set(cfgfile::kRelays, OutputName(output), line);
    return ConfigurationFromFile(file);
}

// Joins a place's fields into the comma-separated text of its file line, with no comma before the
// Id field, which the expected texts show to be first. `place` is 1-based, so Line(c, 5) reads
// places[4].
std::string Line(const Configuration& config, int place)
{
    std::string line;
    for (PlaceField field : kAllPlaceFields)
        line += (field == PlaceField::Id ? "" : ",") + PlaceFieldText(config.places[static_cast<std::size_t>(place - 1)], field);
    return line;
}

// A row of the table: the configuration the edit acts on, whether ApplyEdit must refuse it, its
// warnings in order as text and kind, and an optional check of the result that is skipped when
// null.
struct Case {
    const char* name;
    Configuration before;
    Edit edit;
    bool refused;
    std::vector<std::pair<std::string, Kind>> warnings;
    std::function<void(const Configuration&)> check;
};

TEST(ApplyEdit, EachRuleGivesItsValueAndWarnings)
{
    const Configuration blank = NewConfiguration();
    const std::string learnFirst = "Please learn new device before activate it!";
    // Edits take 0-based place and output indices, except PickOutput's output number, which is
    // 1-based: ToggleActive{3} acts on the place With wrote as 4, and PickOutput{3, 2} sets the R2
    // column. SetMode{2, 4} acts on the output its message calls relay #3.
    const Case cases[] = {
        {"typed ID normalised, place active", blank, edit::SetDeviceId{4, "abc"}, false, {},
         [](const Configuration& c) { EXPECT_EQ(Line(c, 5), "000ABC,1,0,0,0,0,0,0,0"); }},
        {"typed key shown even when 0", blank, edit::SetDeviceId{4, "12."}, false, {},
         [](const Configuration& c) { EXPECT_EQ(DeviceIdText(c.places[4].device), "000012.0"); }},
        {"too large serial is the largest", blank, edit::SetDeviceId{0, "1234567"}, false, {},
         [](const Configuration& c) { EXPECT_EQ(DeviceIdText(c.places[0].device), "FFFFFF"); }},
        {"unreadable ID empties the place", With({{1, "00ABCD,1,0,1,0,0,0,0,0"}}), edit::SetDeviceId{0, "FFFFFFFF"},
         false, {}, [](const Configuration& c) { EXPECT_EQ(Line(c, 1), "000000,0,0,1,0,0,0,0,0"); }},
        {"key above 7 refused", blank, edit::SetDeviceId{0, "00ABCD.8"}, true,
         {{"The key number of a device ID may be 0 to 7 only!", Kind::Warning}},
         [&blank](const Configuration& c) { EXPECT_EQ(c, blank); }},
        {"negative key refused", blank, edit::SetDeviceId{0, "00ABCD.-1"}, true,
         {{"The key number of a device ID may be 0 to 7 only!", Kind::Warning}}, nullptr},
        {"active without a device warns and stays off", blank, edit::ToggleActive{3}, false,
         {{learnFirst, Kind::Warning}}, [](const Configuration& c) { EXPECT_FALSE(c.places[3].active); }},
        {"active with a device toggles", With({{4, "00ABCD,0,1,0,0,0,0,0,0"}}), edit::ToggleActive{3}, false, {},
         [](const Configuration& c) { EXPECT_TRUE(c.places[3].active); }},
        {"output picked", With({{4, "00ABCD,1,1,0,0,0,0,0,0"}}), edit::PickOutput{3, 2}, false, {},
         [](const Configuration& c) { EXPECT_EQ(Line(c, 4), "00ABCD,1,0,0,1,0,0,0,0"); }},
        {"same device on the same output refused", With({{7, "00ABCD.2,1,0,0,1,0,0,0,0"}, {20, "00ABCD.2,1,1,0,0,0,0,0,0"}}),
         edit::PickOutput{19, 2}, true,
         {{"Device 00ABCD.2 already assigned to selected output (relay) #2\n\t\t(see place # 007)!", Kind::Warning}},
         [](const Configuration& c) { EXPECT_EQ(Line(c, 20), "00ABCD.2,1,1,0,0,0,0,0,0"); }},
        {"TRBL wording", With({{7, "00ABCD,1,0,0,0,0,0,1,0"}, {20, "00ABCD,1,0,1,0,0,0,0,0"}}),
         edit::PickOutput{19, 5}, true,
         {{"Device 00ABCD already assigned to selected output (relay) TRBL\n\t\t(see place # 007)!", Kind::Warning}},
         [](const Configuration& c) { EXPECT_EQ(Line(c, 20), "00ABCD,1,1,0,0,0,0,0,0"); }},
        {"other key of the fob may share the output", With({{7, "00ABCD.3,1,0,0,1,0,0,0,0"}, {20, "00ABCD.2,1,1,0,0,0,0,0,0"}}),
         edit::PickOutput{19, 2}, false, {}, nullptr},
        {"an output in an indication mode takes no place", With({{4, "00ABCD,1,1,0,0,0,0,0,0"}}, {{1, "0,Tamper,250 sec,250 min"}}),
         edit::PickOutput{3, 2}, true, {}, [](const Configuration& c) { EXPECT_EQ(c.places[3].output, 0); }},
        {"supervised toggles", blank, edit::ToggleSupervised{9}, false, {},
         [](const Configuration& c) { EXPECT_TRUE(c.places[9].supervised); }},
        {"normally open toggles", blank, edit::ToggleNormallyOpen{4}, false, {},
         [](const Configuration& c) { EXPECT_TRUE(c.outputs[4].normallyOpen); }},
        {"times clamped", blank, edit::SetMomentaryTime{0, 300}, false, {},
         [](const Configuration& c) { EXPECT_EQ(OutputFieldText(c.outputs[0], OutputField::MomentaryTime), "250 sec"); }},
        {"times clamped below", blank, edit::SetSupervisionTime{1, 0}, false, {},
         [](const Configuration& c) { EXPECT_EQ(OutputFieldText(c.outputs[1], OutputField::SupervisionTime), "1 min"); }},
        {"indication mode releases its places", With({{4, "00ABC4,1,0,0,0,1,0,0,0"}, {9, "00ABC9,1,0,0,0,1,0,0,0"}}),
         edit::SetMode{2, 4}, false,
         {{"Output (Relay) #3 now defined for <Trouble> indication\nand assigned device(s) # 4,9 are deactivated now!",
           Kind::Error}},
         [](const Configuration& c) {
             // Both places whose column pointed at output 3 come back inactive with their
             // no-output column set, and the output is locked.
             EXPECT_EQ(Line(c, 4), "00ABC4,0,1,0,0,0,0,0,0");
             EXPECT_EQ(Line(c, 9), "00ABC9,0,1,0,0,0,0,0,0");
             EXPECT_TRUE(IsOutputLocked(c, 2));
         }},
        {"supervision with no supervised device warns, then releases", With({{6, "00ABCD,1,0,1,0,0,0,0,0"}}),
         edit::SetMode{0, 7}, false,
         {{"Output (Relay) #1 defined for <Supervision> indication,\nbut not devices defined for sending supervision "
           "state!",
           Kind::Warning},
          {"Output (Relay) #1 now defined for <Supervision> indication\nand assigned device(s) # 6 are deactivated "
           "now!",
           Kind::Error}},
         nullptr},
        {"supervision with a supervised device", With({{150, "111111,0,1,0,0,0,0,0,1"}}), edit::SetMode{4, 7}, false,
         {}, [](const Configuration& c) { EXPECT_TRUE(IsOutputLocked(c, 4)); }},
        {"ordinary mode unlocks, keeps released places", With({{8, "00ABCD,0,1,0,0,0,0,0,0"}}, {{3, "0,Tamper,250 sec,250 min"}}),
         edit::SetMode{3, 2}, false, {},
         [](const Configuration& c) {
             // Switching output index 3 back to an ordinary mode unlocks it but leaves place 8,
             // released earlier, inactive.
             EXPECT_FALSE(IsOutputLocked(c, 3));
             EXPECT_EQ(Line(c, 8), "00ABCD,0,1,0,0,0,0,0,0");
         }},
        {"unknown mode refused", blank, edit::SetMode{0, -1}, true, {}, nullptr},
        {"place out of range refused", blank, edit::ToggleActive{180}, true, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "key above 7" case compares the result with the blank configuration it started from,
        // so a refused edit must hand back the input unchanged.
        const EditOutcome out = ApplyEdit(c.before, c.edit);
        EXPECT_EQ(out.refused, c.refused);
        // This is an ASSERT so that the loop below cannot index past either vector when the counts
        // differ.
        ASSERT_EQ(out.warnings.size(), c.warnings.size());
        for (std::size_t i = 0; i < c.warnings.size(); ++i) {
            EXPECT_EQ(out.warnings[i].text, c.warnings[i].first);
            EXPECT_EQ(out.warnings[i].kind, c.warnings[i].second);
            // Every warning carries the same caption, whether its kind is Warning or Error.
            EXPECT_EQ(out.warnings[i].caption, "Warning!");
        }
        if (c.check)
            c.check(out.config);
    }
}

// A description written for an empty place goes with the device typed there.
TEST(ApplyEdit, TypedDeviceTakesTheEmptyPlacesDescription)
{
    Configuration config = NewConfiguration();
    // The description belongs to an empty place: its device is left empty ({}). Once SetDeviceId
    // fills that place, DescriptionAt must still return it.
    config.descriptions[2] = {"Hall", {}};
    const EditOutcome out = ApplyEdit(config, edit::SetDeviceId{2, "00ABCD"});
    EXPECT_EQ(out.config.DescriptionAt(2), "Hall");
}

}  // namespace
}  // namespace zuvo
