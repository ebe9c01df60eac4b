// The two tables as the grids show them: layout, cell types, locks and the
// texts made from the core's configuration.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "app/CoreFeeds.h"
#include "ui/TableColumns.h"
#include "ui/TableModels.h"

namespace zuvo {
namespace {

using ui::CellType;
namespace devcol = ui::devcol;
namespace relayrow = ui::relayrow;

// Checks every column's heading, width, cell type and lock, and the texts a fresh fixture
// configuration shows.
TEST(TableModels, DeviceTableLayout)
{
    test::CoreFixture f;
    ui::DeviceTableModel t(app::TableFeedOf(f.core));
    struct Col {
        const char* heading;
        int width;
        CellType type;
        bool editable;
    };
    const Col expected[] = {
        {"##", 50, CellType::Text, false},     {"ID", 88, CellType::Text, true},
        {"Active", 60, CellType::Check, true}, {"None", 44, CellType::Option, true},
        {"R1", 40, CellType::Option, true},    {"R2", 40, CellType::Option, true},
        {"R3", 40, CellType::Option, true},    {"R4", 40, CellType::Option, true},
        {"TRBL", 40, CellType::Option, true},  {"Supervision", 76, CellType::Check, true},
    };
    ASSERT_EQ(t.ColumnCount(), 10);
    // One row per place: 180 rows, numbered 0 to 179.
    ASSERT_EQ(t.RowCount(), 180);
    for (int c = 0; c < 10; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(t.Column(c).heading.toStdString(), expected[c].heading);
        EXPECT_EQ(t.Column(c).width, expected[c].width);
        // Only the first and last rows are checked, since a column's type and lock are expected to
        // be the same in every row.
        for (int r : {0, 179}) {
            EXPECT_EQ(t.TypeAt(r, c), expected[c].type);
            EXPECT_EQ(t.IsEditable(r, c), expected[c].editable);
        }
        // A new configuration: "000000" and no mark anywhere, no option chosen.
        if (c > 0) {
            // Row 5 of a fresh configuration shows "000000" in the ID column and "0" in each later
            // column.
            EXPECT_EQ(t.TextAt(5, c).toStdString(), c == 1 ? "000000" : "0");
        }
    }
    // Place numbers are one-based and zero-padded to three digits, so row 41 shows "042".
    EXPECT_EQ(t.TextAt(0, 0).toStdString(), "001");
    EXPECT_EQ(t.TextAt(41, 0).toStdString(), "042");
    EXPECT_EQ(t.TextAt(179, 0).toStdString(), "180");
    // A row past the end returns an empty text instead of failing.
    EXPECT_EQ(t.TextAt(180, 0).toStdString(), "");
}

TEST(TableModels, BlankDeviceTableShowsOnlyThePlaceNumbers)
{
    // A core built directly on a host that answers Cancel, without the fixture, stays blank.
    test::ScriptedHost host{Answer::Cancel};
    Configurator core{host};
    ui::DeviceTableModel t(app::TableFeedOf(core));
    EXPECT_TRUE(core.IsBlank());
    EXPECT_EQ(t.TextAt(7, 0).toStdString(), "008");
    // A blank core leaves every column after the place number empty in the device table.
    for (int c = 1; c < 10; ++c)
        EXPECT_EQ(t.TextAt(7, c).toStdString(), "") << c;
}

TEST(TableModels, OutputColumnLockedWhileItsOutputIndicates)
{
    test::CoreFixture f;
    ui::DeviceTableModel t(app::TableFeedOf(f.core));
    // Setting output 2's relay mode to "Low Battery" locks only its own device column at row 100;
    // the other four output columns stay editable.
    test::SetField(f.core, 2, OutputField::RelayMode, "Low Battery");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t.IsEditable(100, devcol::Output(i)), i != 2) << i;
}

TEST(TableModels, RelayTableLayoutAndDefaults)
{
    test::CoreFixture f;
    ui::RelayTableModel t(app::TableFeedOf(f.core));
    ASSERT_EQ(t.ColumnCount(), 6);
    ASSERT_EQ(t.RowCount(), 4);
    EXPECT_EQ(t.Column(0).heading.toStdString(), "Parameter");
    EXPECT_EQ(t.Column(0).width, 134);
    EXPECT_FALSE(t.IsEditable(0, 0));
    const char* labels[] = {"Normally Open", "Relay Mode", "Momentary Time", "Supervision Time"};
    const char* defaults[] = {"0", "Not Active", "250 sec", "250 min"};
    const CellType types[] = {CellType::Check, CellType::Choice, CellType::Text, CellType::Text};
    // The five outputs fill columns 1 to 5 of the relay table, and each is headed by its
    // OutputName.
    for (int i = 0; i < 5; ++i) {
        const int c = i + 1;
        EXPECT_EQ(t.Column(c).heading.toStdString(), OutputName(i));
        EXPECT_EQ(t.Column(c).width, 95);
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            EXPECT_EQ(t.TextAt(r, 0).toStdString(), labels[r]);
            EXPECT_EQ(t.TextAt(r, c).toStdString(), defaults[r]);
            // The model's default texts match OutputFieldDefault taken in kAllOutputFields order,
            // so the relay rows follow that order.
            EXPECT_EQ(OutputFieldDefault(kAllOutputFields[static_cast<std::size_t>(r)]), defaults[r]);
            EXPECT_EQ(t.TypeAt(r, c), types[r]);
            EXPECT_TRUE(t.IsEditable(r, c));
        }
    }
    // OutputName(4) is the last output, "TRBL", and index 5 past the end gives an empty name.
    EXPECT_STREQ(OutputName(4), "TRBL");
    EXPECT_STREQ(OutputName(5), "");
}

// What is typed is read at the edge into the edit the rules take.
TEST(TableModels, TypedTextsBecomeEdits)
{
    test::CoreFixture f;
    ui::DeviceTableModel devices(app::TableFeedOf(f.core));
    ui::RelayTableModel relays(app::TableFeedOf(f.core));
    // The typed ID "abc" is upper-cased and left-padded with zeros to six characters, giving
    // "000ABC", and the row's Active mark becomes "1".
    EXPECT_EQ(devices.Commit(3, devcol::Id, QStringLiteral("abc")), CellAnswer::Apply);
    EXPECT_EQ(devices.TextAt(3, devcol::Id).toStdString(), "000ABC");
    EXPECT_EQ(devices.TextAt(3, devcol::Active).toStdString(), "1");
    // Committing an empty text returns the ID to "000000".
    EXPECT_EQ(devices.Commit(3, devcol::Id, QString()), CellAnswer::Apply);  // emptied: no device
    EXPECT_EQ(devices.TextAt(3, devcol::Id).toStdString(), "000000");
    // Toggling output R2 sets its mark to "1", and the None column then shows "0".
    EXPECT_EQ(devices.Toggle(3, devcol::Output(1)), CellAnswer::Apply);
    EXPECT_EQ(devices.TextAt(3, devcol::Output(1)).toStdString(), "1");
    EXPECT_EQ(devices.TextAt(3, devcol::None).toStdString(), "0");
    // From "12abc" only the leading number is kept, and it is shown with its unit as "12 sec".
    EXPECT_EQ(relays.Commit(relayrow::MomentaryTime, 2, QStringLiteral("12abc")), CellAnswer::Apply);
    EXPECT_EQ(relays.TextAt(relayrow::MomentaryTime, 2).toStdString(), "12 sec");
    EXPECT_EQ(relays.Commit(relayrow::RelayMode, 2, QStringLiteral("Toggle")), CellAnswer::Apply);
    EXPECT_EQ(relays.TextAt(relayrow::RelayMode, 2).toStdString(), "Toggle");
    EXPECT_EQ(relays.Toggle(relayrow::NormallyOpen, 5), CellAnswer::Apply);
    EXPECT_EQ(relays.TextAt(relayrow::NormallyOpen, 5).toStdString(), "1");
    // The place column is not editable, so a commit to it is refused.
    EXPECT_EQ(devices.Commit(3, devcol::Place, QStringLiteral("9")), CellAnswer::Refuse);
}

}  // namespace
}  // namespace zuvo
