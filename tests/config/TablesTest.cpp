/*
 * Tests CellTable's bounds, capacity, per-slot flags and revision counter, then checks the layouts
 * that BuildDeviceTable and BuildRelayTable build into an empty table. Reads outside the table
 * return empty text, and writes outside it leave both the cells and the revision untouched. Cell
 * type and editability belong to row slots rather than to row contents. They therefore stay in
 * place when a row is deleted, and they can be read for slots far beyond RowCount.
 */
#include <gtest/gtest.h>

#include "config/CellTable.h"
#include "config/Tables.h"

namespace zuvo {
namespace {

TEST(CellTable, OutOfRangeReadsAreEmptyAndWritesIgnored)
{
    CellTable t;
    t.InsertColumn(0, {"A", Align::Center, 10});
    t.InsertColumn(1, {"B", Align::Center, 10});
    t.InsertRow(0, "r0");
    // The revision is taken after setup, so any out-of-range write below that counted as a change
    // would show at the final comparison.
    const auto rev = t.Revision();
    // The table has one row and two columns, so these pairs lie one step outside each edge: row 1
    // and column 2 are just past the end.
    for (auto [r, c] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 2}}) {
        t.SetCellText(r, c, "x");
        EXPECT_EQ(t.GetCellText(r, c), "");
    }
    // kMaxRows and kMaxColumns are one past the last slot index, so even slot-wide attributes
    // refuse them.
    t.SetCellType(CellTable::kMaxRows, 0, CellType::Check);
    t.SetCellType(0, CellTable::kMaxColumns, CellType::Check);
    EXPECT_EQ(t.Revision(), rev);
    EXPECT_EQ(t.GetCellText(0, 0), "r0");
}

TEST(CellTable, NeverMoreThanItsRowAndColumnSlots)
{
    CellTable t;
    for (int c = 0; c < CellTable::kMaxColumns; ++c)
        ASSERT_EQ(t.InsertColumn(c, {"c", Align::Center, 1}), c);
    // InsertColumn returns the index it used, or -1 once every slot is taken, even for a valid
    // position such as 0.
    EXPECT_EQ(t.InsertColumn(0, {"x", Align::Center, 1}), -1);
    for (int r = 0; r < CellTable::kMaxRows; ++r)
        ASSERT_EQ(t.InsertRow(r, "r"), r);
    // Position 5 lies inside the filled rows, so only capacity can cause this refusal.
    EXPECT_EQ(t.InsertRow(5, "x"), -1);
    EXPECT_EQ(t.RowCount(), CellTable::kMaxRows);
    EXPECT_EQ(t.ColumnCount(), CellTable::kMaxColumns);
}

TEST(CellTable, FlagsAndTypesStayWithTheirSlotsWhenRowsMove)
{
    CellTable t;
    t.InsertColumn(0, {"A", Align::Center, 10});
    t.InsertColumn(1, {"B", Align::Center, 10});
    for (int r = 0; r < 3; ++r)
        t.InsertRow(r, std::to_string(r));
    t.SetCellType(1, 1, CellType::Check);
    t.SetColumnEditable(1, false);
    // A column's editability covers every row slot, including the last one, far past the three
    // inserted rows.
    EXPECT_FALSE(t.IsCellEditable(CellTable::kMaxRows - 1, 1));
    EXPECT_TRUE(t.IsCellEditable(0, 0));
    // Deleting row 0 moves the texts up, so row 0 now reads "1". The type set at (1,1) stays on
    // slot 1, which now holds row "2".
    EXPECT_TRUE(t.DeleteRow(0));
    EXPECT_EQ(t.GetCellText(0, 0), "1");
    EXPECT_EQ(t.GetCellType(1, 1), CellType::Check);  // the slot, not the row "1"
    EXPECT_EQ(t.GetCellType(0, 1), CellType::Text);
    // Only two rows remain, so row 5 does not exist and the delete reports false.
    EXPECT_FALSE(t.DeleteRow(5));
    // Sets editability and type for a whole column at once; slot 700 shows that the setting
    // reaches past the inserted rows.
    t.SetColumnCells(0, false, CellType::Option);
    EXPECT_FALSE(t.IsCellEditable(700, 0));
    EXPECT_EQ(t.GetCellType(700, 0), CellType::Option);
}

TEST(CellTable, RevisionCountsChangesOnly)
{
    CellTable t;
    t.InsertColumn(0, {"A", Align::Center, 10});
    t.InsertRow(0, "");
    auto rev = t.Revision();
    t.SetCellText(0, 0, "x");
    EXPECT_GT(t.Revision(), rev);
    rev = t.Revision();
    // Writing the same text again is not a change, so the revision must not move.
    t.SetCellText(0, 0, "x");
    EXPECT_EQ(t.Revision(), rev);
    // Flag changes count as changes, just like text changes.
    t.SetColumnEditable(0, false);
    EXPECT_GT(t.Revision(), rev);
    // None of these edits sets a current cell, so both coordinates stay at -1.
    EXPECT_EQ(t.CurrentRow(), -1);
    EXPECT_EQ(t.CurrentColumn(), -1);
}

TEST(Tables, DeviceTableLayout)
{
    CellTable t;
    BuildDeviceTable(t);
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
    ASSERT_EQ(t.RowCount(), 180);
    for (int c = 0; c < 10; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(t.GetColumn(c).heading, expected[c].heading);
        EXPECT_EQ(t.GetColumn(c).width, expected[c].width);
        EXPECT_EQ(t.GetColumn(c).format, Align::Center);
        // Row 1023 lies beyond the 180 rows, which checks that type and editability come from the
        // column's slots.
        for (int r : {0, 179, 1023}) {
            EXPECT_EQ(t.GetCellType(r, c), expected[c].type);
            EXPECT_EQ(t.IsCellEditable(r, c), expected[c].editable);
        }
        // Column 0 holds the place numbers; every other column starts empty.
        if (c > 0) {
            for (int r : {0, 179})
                EXPECT_EQ(t.GetCellText(r, c), "");
        }
    }
    // Row r shows r + 1 padded to three digits, so row 41 gives "042" and row 179 gives "180".
    EXPECT_EQ(t.GetCellText(0, 0), "001");
    EXPECT_EQ(t.GetCellText(41, 0), "042");
    EXPECT_EQ(t.GetCellText(179, 0), "180");
}

TEST(Tables, RelayTableLayoutAndDefaults)
{
    CellTable t;
    BuildRelayTable(t);
    ASSERT_EQ(t.ColumnCount(), 6);
    ASSERT_EQ(t.RowCount(), 4);
    EXPECT_EQ(t.GetColumn(0).heading, "Parameter");
    EXPECT_EQ(t.GetColumn(0).width, 134);
    EXPECT_FALSE(t.IsCellEditable(0, 0));
    const char* labels[] = {"Normally Open", "Relay Mode", "Momentary Time", "Supervision Time"};
    const char* defaults[] = {"0", "Not Active", "250 sec", "250 min"};
    const CellType types[] = {CellType::Check, CellType::Choice, CellType::Text, CellType::Text};
    // Five output columns follow the Parameter column, so column c = i + 1 belongs to output i and
    // is headed OutputName(i).
    for (int i = 0; i < 5; ++i) {
        const int c = i + 1;
        EXPECT_EQ(t.GetColumn(c).heading, OutputName(i));
        EXPECT_EQ(t.GetColumn(c).width, 95);
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            EXPECT_EQ(t.GetCellText(r, 0), labels[r]);
            EXPECT_EQ(t.GetCellText(r, c), defaults[r]);
            EXPECT_EQ(RelayRowDefault(r), defaults[r]);
            EXPECT_EQ(t.GetCellType(r, c), types[r]);
            EXPECT_TRUE(t.IsCellEditable(r, c));
        }
        // Row 4 is past the four parameter rows, so its slot keeps the default Text type.
        EXPECT_EQ(t.GetCellType(4, c), CellType::Text);
    }
    EXPECT_STREQ(OutputName(4), "TRBL");
    // Index 4 names the fifth output TRBL; index 5 is past the last output and gives an empty
    // name.
    EXPECT_STREQ(OutputName(5), "");
}

}  // namespace
}  // namespace zuvo
