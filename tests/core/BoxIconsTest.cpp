// Each box the core shows under a caption carries the icon of the caption's
// kind: a warning's box is not dressed as an error, whatever beep goes first.
#include <gtest/gtest.h>

#include <functional>

#include "CoreFixture.h"
#include "config/EditRules.h"

namespace zuvo {
namespace {

using test::CoreFixture;

// Reset runs in SetUp and again before each case, so no case sees places, host choices or boxes
// left by another.
class BoxIcons : public ::testing::Test, public CoreFixture {
protected:
    void SetUp() override { Reset(); }
};

// Gives the icon each caption must carry; "Error!" and "ERROR!" both expect the error icon, and
// any other caption expects none.
Icon IconOfCaption(const std::string& caption)
{
    if (caption == "Warning!")
        return Icon::Warning;
    if (caption == "Error!" || caption == "ERROR!")
        return Icon::Error;
    if (caption == "Confirmation")
        return Icon::Question;
    return Icon::None;
}

TEST_F(BoxIcons, EachCaptionCarriesTheIconOfItsKind)
{
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* caption;  // of the box the case shows
    };
    // A case may show several boxes. It passes if one of them has the named caption and every box
    // carries its caption's icon.
    const Case cases[] = {
        {"an indication mode releases places",
         [&] {
             // The place string lists ID, Active, None, R1 to R4, TRBL and Supervision, so place 3
             // sits on output index 2.
             SetPlace(3, "00ABC3,1,0,0,0,1,0,0,0");
             core.OnEdit(edit::SetMode{2, RelayModeCode("Trouble")});
         },
         "Warning!"},
        {"supervision with no supervised device",
         [&] {
             core.OnEdit(edit::SetMode{3, RelayModeCode("Supervision")});
         },
         "Warning!"},
        {"a key number above seven",
         [&] {
             core.OnEdit(edit::SetDeviceId{4, "00ABCD.9"});
         },
         "Warning!"},
        {"active without a device",
         [&] {
             core.OnEdit(edit::ToggleActive{2});
         },
         "Warning!"},
        {"one device twice on an output",
         [&] {
             SetPlace(6, "00ABCD,1,0,0,1,0,0,0,0");
             SetPlace(19, "00ABCD,1,1,0,0,0,0,0,0");
             core.OnEdit(edit::PickOutput{19, 2});
         },
         "Warning!"},
        {"a file that cannot be opened",
         [&] {
             // The open dialog returns "gone.zuvo", which the case expects to fail to open.
             host.openChoices = {File("gone.zuvo")};
             core.OnOpenConfig();
         },
         "Error!"},
        {"a file that cannot be written",
         [&] {
             host.saveChoices = {File("no/such/folder/c.zuvo")};
             core.OnSaveConfigAs();
         },
         "Error!"},
        {"deleting every device",
         [&] {
             // A confirmation box is expected even when the answer is No.
             host.answers = {Answer::No};
             core.OnDeleteAllDevices();
         },
         "Confirmation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        host.boxes.clear();
        c.run();
        bool shown = false;
        for (const test::Box& box : host.boxes) {
            // Every box is checked, not only the one the case names, so a stray box with the wrong
            // icon also fails.
            shown = shown || box.caption == c.caption;
            EXPECT_EQ(box.icon, IconOfCaption(box.caption)) << box.caption << ": " << box.text;
        }
        EXPECT_TRUE(shown) << "no \"" << c.caption << "\" box";
    }
}

}  // namespace
}  // namespace zuvo
