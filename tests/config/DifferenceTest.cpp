// A difference as a value, and the one wording of it that every front end
// shows.
#include <gtest/gtest.h>

#include <string>

#include "config/Difference.h"

namespace zuvo {
namespace {

using PlaceAspect = Difference::PlaceAspect;
using FileAspect = Difference::FileAspect;
using DifferenceKind = Difference::Kind;

TEST(Difference, WordedFromItsValue)
{
    // One difference, the wording asked for, and the kind and the four texts (where, field, a, b)
    // it must give.
    struct Case {
        const char* name;
        Difference difference;
        FlagWords words;
        DifferenceKind kind;
        DifferenceText expected;
    };
    // The empty side of a description or other-line difference.
    const std::string none;
    // Places are named by a 3-digit 1-based number, so index 179 is "180"; outputs are R1 to R4
    // with index 4 named "TRBL". An output value 5 reads "TRBL" and 0 reads "None", and relay mode
    // 6 reads "Tamper". Times such as 300 sec stay unclamped, and a key 0 marked as written is
    // still dropped from the ID text.
    const Case cases[] = {
        {"a device, its key after a dot", {0, PlaceField::Id, DeviceId{0x4A12F0}, DeviceId{0x612A4F, 2}},
         FlagWords::Digits, DifferenceKind::Place, {"001", "ID", "4A12F0", "612A4F.2"}},
        {"a key 0 as written is no part of the device", {2, PlaceField::Id, DeviceId{0x00ABCD, 0, true}, DeviceId{}},
         FlagWords::Digits, DifferenceKind::Place, {"003", "ID", "00ABCD", "000000"}},
        {"a place's flag as digits", {179, PlaceField::Active, true, false},
         FlagWords::Digits, DifferenceKind::Place, {"180", "Active", "1", "0"}},
        {"a place's flag as words", {179, PlaceField::Supervision, false, true},
         FlagWords::YesNo, DifferenceKind::Place, {"180", "Supervision", "No", "Yes"}},
        {"the output a place drives", {4, PlaceAspect::Output, 5, 0},
         FlagWords::YesNo, DifferenceKind::Place, {"005", "Output", "TRBL", "None"}},
        {"a description", {1, PlaceAspect::Description, std::string("Hall"), none},
         FlagWords::Digits, DifferenceKind::Place, {"002", "Description", "Hall", ""}},
        {"a flag's text as a file kept it is never reworded", {6, PlaceField::R3, std::string("1"), std::string("01")},
         FlagWords::YesNo, DifferenceKind::Place, {"007", "R3", "1", "01"}},
        {"an output's flag as digits", {0, OutputField::NormallyOpen, true, false},
         FlagWords::Digits, DifferenceKind::Output, {"R1", "Normally Open", "1", "0"}},
        {"an output's flag as words", {0, OutputField::NormallyOpen, true, false},
         FlagWords::YesNo, DifferenceKind::Output, {"R1", "Normally Open", "Yes", "No"}},
        {"a relay mode by its code", {4, OutputField::RelayMode, 0, 6},
         FlagWords::Digits, DifferenceKind::Output, {"TRBL", "Relay Mode", "Not Active", "Tamper"}},
        {"a momentary time as it stands", {1, OutputField::MomentaryTime, 5, 300},
         FlagWords::Digits, DifferenceKind::Output, {"R2", "Momentary Time", "5 sec", "300 sec"}},
        {"a supervision time", {3, OutputField::SupervisionTime, 60, 12},
         FlagWords::YesNo, DifferenceKind::Output, {"R4", "Supervision Time", "60 min", "12 min"}},
        {"a file's encoding", {0, FileAspect::Encoding, IniFile::Encoding::Utf8Bom, IniFile::Encoding::Ansi},
         FlagWords::Digits, DifferenceKind::File, {"File", "Encoding", "UTF-8 with BOM", "ANSI"}},
        {"a file's other line by its number", {3, FileAspect::OtherLine, std::string("; by hand"), none},
         FlagWords::Digits, DifferenceKind::File, {"File", "Other line 3", "; by hand", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind follows from the field or aspect the Difference was built with: place fields
        // and aspects give Place, output fields give Output, and file aspects give File.
        EXPECT_EQ(c.difference.KindOf(), c.kind);
        // FlagWords changes only flags held as booleans: a flag kept as the file's text, such as
        // "01", comes back as it stood.
        const DifferenceText got = DifferenceTexts(c.difference, c.words);
        EXPECT_EQ(got.where, c.expected.where);
        EXPECT_EQ(got.field, c.expected.field);
        EXPECT_EQ(got.a, c.expected.a);
        EXPECT_EQ(got.b, c.expected.b);
    }
}

}  // namespace
}  // namespace zuvo
