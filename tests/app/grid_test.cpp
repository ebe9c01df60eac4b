// Editing the tables with keyboard and mouse as a user does, and how cells
// are drawn.
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

#include "GuiTestSupport.h"
#include "ui/CheckPictures.h"
#include "app/ThemeChoice.h"
#include "ui/GridCellDelegate.h"
#include "ui/GridColors.h"

using namespace guitest;

namespace {

class GridTest : public WindowTest {
protected:
    void SetUp() override { OpenConnected(); }

    QLineEdit* EditBox(CMyEditGrid* grid) const { return qobject_cast<QLineEdit*>(grid->Editor()); }
    QComboBox* ChoiceBox(CMyEditGrid* grid) const { return qobject_cast<QComboBox*>(grid->Editor()); }

    // Makes a cell current by clicking it and opens its edit box with F2.
    QLineEdit* OpenEditor(CMyEditGrid* grid, int row, int column)
    {
        ClickCell(grid, row, column);
        QTest::keyClick(grid, Qt::Key_F2);
        Settle();
        return EditBox(grid);
    }
};

TEST_F(GridTest, TypingIntoIdOpensTheEditorWithTheCharacter)
{
    ClickCell(Devices(), 0, 1);
    EXPECT_FALSE(Devices()->IsEditing());  // a click on a Text cell only selects it
    QTest::keyClick(Devices(), Qt::Key_7, Qt::NoModifier);
    Settle();
    QLineEdit* box = EditBox(Devices());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("7"));
    EXPECT_EQ(box->cursorPosition(), 1);
    EXPECT_FALSE(box->hasSelectedText());
    QTest::keyClicks(box, QStringLiteral("ab"));
    QTest::keyClick(box, Qt::Key_Return);
    Settle();
    EXPECT_FALSE(Devices()->IsEditing());
    EXPECT_EQ(Cell(Devices(), 0, 1), "0007AB");
    EXPECT_EQ(Cell(Devices(), 0, 2), "1");
    EXPECT_TRUE(window_->Core().IsChanged());
}

TEST_F(GridTest, TypingIntoACellScrolledIntoViewEditsIt)
{
    // Narrow enough that the last output column lies right of the view (as
    // with a narrower dialog font).
    Relays()->resize(Relays()->width() / 2, Relays()->height());
    Settle();
    ClickCell(Relays(), 2, 5);
    ASSERT_GT(Relays()->horizontalScrollBar()->value(), 0);
    QTest::keyClick(Relays(), Qt::Key_5, Qt::NoModifier);
    Settle();
    QLineEdit* box = EditBox(Relays());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("5"));
    QTest::keyClick(box, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Cell(Relays(), 2, 5), "5 sec");
}

TEST_F(GridTest, EmptyCommitInColumnOneStoresZero)
{
    QLineEdit* box = OpenEditor(Devices(), 3, 1);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->hasSelectedText());  // F2 selects the whole text
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Cell(Devices(), 3, 1), "000000");
}

TEST_F(GridTest, TabAndShiftTabMoveToTheNextEditableCellAndWrap)
{
    struct Case {
        const char* name;
        bool relay;
        int row, column;
        bool backwards;
        int wantRow, wantColumn;
    };
    const Case cases[] = {
        {"shift+tab from the first editable cell", false, 0, 1, true, 179, 9},
        {"tab within a row", false, 5, 1, false, 5, 2},
        {"tab from the last cell of the relay table", true, 3, 5, false, 0, 1},
        {"shift+tab to the previous row", true, 2, 1, true, 1, 5},
    };
    for (const Case& c : cases) {
        CMyEditGrid* grid = c.relay ? Relays() : Devices();
        QLineEdit* box = OpenEditor(grid, c.row, c.column);
        ASSERT_NE(box, nullptr) << c.name;
        QTest::keyClick(box, c.backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        c.backwards ? Qt::ShiftModifier : Qt::NoModifier);
        Settle();
        EXPECT_FALSE(grid->IsEditing()) << c.name;
        EXPECT_EQ(grid->CurrentRow(), c.wantRow) << c.name;
        EXPECT_EQ(grid->CurrentColumn(), c.wantColumn) << c.name;
        EXPECT_EQ(window_->focusWidget(), grid) << c.name;
    }
}

TEST_F(GridTest, ClicksToggleChecksAndRulesRefuseOptions)
{
    // A check box toggles on a click in its middle, not beside it.
    ClickCell(Relays(), 0, 2, QPoint(30, 0));
    EXPECT_EQ(Cell(Relays(), 0, 2), "0");
    ClickCell(Relays(), 0, 2);
    EXPECT_EQ(Cell(Relays(), 0, 2), "1");

    // Without a device "Active" cannot be set: a warning, and it stays clear.
    ClickCell(Devices(), 10, 2);
    EXPECT_EQ(Cell(Devices(), 10, 2), "0");
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.boxes.back().text, "Please learn new device before activate it!");

    // One device twice on the same output is refused and left on "None".
    for (int row : {6, 19})
        SetPlaceField(row, zuvo::PlaceField::Id, "00ABCD");
    SetPlaceField(6, zuvo::PlaceField::R2, "1");
    SetPlaceField(6, zuvo::PlaceField::NoOutput, "0");
    Devices()->Sync();
    ClickCell(Devices(), 19, 5);
    EXPECT_EQ(Cell(Devices(), 19, 5), "0");
    EXPECT_EQ(Cell(Devices(), 19, 3), "1");
    EXPECT_NE(dialogs_.boxes.back().text.find("place # 007"), std::string::npos);
    // Another output is fine.
    ClickCell(Devices(), 19, 6);
    EXPECT_EQ(Cell(Devices(), 19, 6), "1");
    EXPECT_EQ(Cell(Devices(), 19, 3), "0");
}

TEST_F(GridTest, RelayModeIsPickedFromTheList)
{
    ClickCell(Relays(), 1, 3);
    QComboBox* box = ChoiceBox(Relays());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 8);
    EXPECT_EQ(box->itemText(0), QStringLiteral("Not Active"));
    EXPECT_EQ(box->itemText(7), QStringLiteral("Supervision"));
    EXPECT_EQ(box->currentIndex(), 0);
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(WaitUntil([list] { return list->isVisible(); }, 5000));
    const QRect item = list->visualRect(list->model()->index(4, 0));  // "Trouble"
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_TRUE(WaitUntil([this] { return !Relays()->IsEditing(); }, 5000));
    EXPECT_EQ(Cell(Relays(), 1, 3), "Trouble");
    // An indication mode locks the output's column of the device table.
    EXPECT_FALSE(Devices()->Model()->IsEditable(0, zuvo::ui::devcol::Output(2)));
}

TEST_F(GridTest, EscapeClosesOnlyAnOpenEditor)
{
    const std::string before = Cell(Devices(), 2, 1);
    QLineEdit* box = OpenEditor(Devices(), 2, 1);
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, QStringLiteral("99"));
    QTest::keyClick(box, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(Devices()->IsEditing());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(Cell(Devices(), 2, 1), before);

    // The same for a drop-down list closed without a pick.
    ClickCell(Relays(), 1, 1);
    ASSERT_NE(ChoiceBox(Relays()), nullptr);
    ChoiceBox(Relays())->hidePopup();
    ASSERT_TRUE(WaitUntil([this] { return !Relays()->IsEditing(); }, 5000));
    EXPECT_EQ(Cell(Relays(), 1, 1), "Not Active");
    EXPECT_TRUE(window_->isVisible());

    // With nothing open it leaves the window as it is.
    QTest::keyClick(Devices(), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(window_->isVisible());
}

// Delete and Backspace are no typed characters: no editor opens, nothing
// changes (an editor holding one, committed by Enter, emptied the place).
TEST_F(GridTest, DeleteOnACellDoesNothing)
{
    SetPlaceField(3, zuvo::PlaceField::Id, "00ABCD");
    SetPlaceField(3, zuvo::PlaceField::Active, "1");
    Devices()->Sync();
    // The keys as an X server reports them, with their control characters.
    for (const auto& [key, text] : {std::pair{Qt::Key_Delete, QChar(0x7F)}, std::pair{Qt::Key_Backspace, QChar(0x08)}}) {
        ClickCell(Devices(), 3, 1);
        for (const int column : {1, 2, 3}) {
            if (column > 1)
                QTest::keyClick(Devices(), Qt::Key_Right);
            ASSERT_EQ(Devices()->CurrentColumn(), column);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(text));
            QApplication::sendEvent(Devices(), &press);
            Settle();
            EXPECT_FALSE(Devices()->IsEditing()) << key << " " << column;
            EXPECT_EQ(Cell(Devices(), 3, 1), "00ABCD") << key << " " << column;
            EXPECT_EQ(Cell(Devices(), 3, 2), "1");
        }
    }
    ClickCell(Relays(), 2, 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    QApplication::sendEvent(Relays(), &press);
    Settle();
    EXPECT_FALSE(Relays()->IsEditing());
    EXPECT_EQ(Cell(Relays(), 2, 1), "250 sec");
}

TEST_F(GridTest, KeyboardMovesTheCurrentCellAndNotifiesThePlace)
{
    window_->Core().SetDescription(1, "hall door");
    ClickCell(Devices(), 0, 1);
    struct Case {
        Qt::Key key;
        int row, column;
    };
    const Case steps[] = {{Qt::Key_Down, 1, 1}, {Qt::Key_Right, 1, 2}, {Qt::Key_Left, 1, 1},
                          {Qt::Key_End, 179, 9}, {Qt::Key_Home, 0, 1}, {Qt::Key_Up, 0, 1},
                          {Qt::Key_Left, 0, 1}};
    for (const Case& step : steps) {
        QTest::keyClick(Devices(), step.key);
        Settle();
        EXPECT_EQ(Devices()->CurrentRow(), step.row) << step.key;
        EXPECT_EQ(Devices()->CurrentColumn(), step.column) << step.key;
        if (step.key == Qt::Key_Down) {
            EXPECT_EQ(DescriptionLabel()->text(), QStringLiteral("hall door"));
        }
    }
    // A click below the last row leaves no current place (the relay table
    // fits its rows; made taller, it has room below them).
    Relays()->resize(Relays()->width(), Relays()->height() + 30);
    Settle();
    QTest::keyClick(Relays(), Qt::Key_Home);
    ClickCell(Relays(), 0, 0);
    QTest::mouseClick(Relays()->viewport(), Qt::LeftButton, {},
                      QPoint(10, Relays()->viewport()->height() - 2));
    Settle();
    EXPECT_EQ(Relays()->CurrentRow(), -1);
}

TEST_F(GridTest, TabbingInShowsTheFocusAndAnEditableCurrentCell)
{
    struct Case {
        const char* name;
        CMyEditGrid* grid;
        QWidget* from;  // the control before the grid in the tab chain
        Qt::Key key;
        int row, column;
    };
    QWidget* showLog = Peer::ShowLogButton(*window_);
    const Case cases[] = {
        {"relay table, Tab from the last control", Relays(), showLog, Qt::Key_Tab, 0, 1},
        {"device table, Tab from the relay table", Devices(), Relays(), Qt::Key_Tab, 0, 1},
        {"relay table, Shift+Tab back from the device table", Relays(), Devices(), Qt::Key_Backtab, 0, 1},
    };
    // Connecting gave the device table the focus, but picked no place.
    EXPECT_EQ(Devices()->CurrentRow(), -1);
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    for (const Case& c : cases) {
        c.from->setFocus(Qt::OtherFocusReason);
        Settle();
        // The place number ("##") was current: it is never drawn as current.
        if (c.grid == Devices())
            c.grid->SetCurrentCell(0, 0);
        QTest::keyClick(c.from, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), c.grid) << c.name;
        EXPECT_EQ(c.grid->CurrentRow(), c.row) << c.name;
        EXPECT_EQ(c.grid->CurrentColumn(), c.column) << c.name;
        auto* delegate = qobject_cast<zuvo::ui::GridCellDelegate*>(c.grid->itemDelegate());
        EXPECT_TRUE(delegate->IsDrawnCurrent(c.row, c.column)) << c.name;
        EXPECT_TRUE(c.grid->HasFocusFrame()) << c.name;
        // The frame is drawn: the viewport's edge takes the highlight colour.
        const QImage shot = c.grid->viewport()->grab().toImage();
        EXPECT_EQ(shot.pixelColor(QPoint(0, shot.height() / 2)), zuvo::ui::FocusFrameColor(c.grid->palette()))
            << c.name;
        for (CMyEditGrid* other : {Relays(), Devices()}) {
            if (other != c.grid) {
                EXPECT_FALSE(other->HasFocusFrame()) << c.name;
            }
        }
    }
}

TEST_F(GridTest, EnterOnACellThatCannotBeEditedChangesNothing)
{
    window_->Core().SetChanged(false);
    for (CMyEditGrid* grid : {Relays(), Devices()}) {
        const std::string before = Cell(grid, 2, 0);
        grid->setFocus(Qt::MouseFocusReason);
        grid->SetCurrentCell(2, 0);
        QTest::keyClick(grid, Qt::Key_Return);
        Settle();
        EXPECT_FALSE(grid->IsEditing()) << grid->objectName().toStdString();
        EXPECT_EQ(Cell(grid, 2, 0), before);
        EXPECT_FALSE(window_->Core().IsChanged()) << grid->objectName().toStdString();
    }
}

TEST_F(GridTest, CellsFollowTheThemeAndStayReadable)
{
    auto* delegate = qobject_cast<zuvo::ui::GridCellDelegate*>(Devices()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    Devices()->SetCurrentCell(4, 1);
    const QPalette before = QApplication::palette();
    struct Case {
        const char* name;
        int row, column;
        bool ground;  // drawn on the theme's ground, not on the highlight
    };
    const Case cases[] = {
        {"editable cell", 5, 1, true}, {"place number (locked)", 5, 0, true}, {"current text cell", 4, 1, false}};
    for (const QPalette& theme : {zuvo::app::LightPalette(), zuvo::app::DarkPalette()}) {
        QApplication::setPalette(theme);
        Settle();
        const bool dark = zuvo::ui::IsDarkPalette(theme);
        for (const Case& c : cases) {
            const zuvo::ui::CellColors colors = delegate->ColorsFor(c.row, c.column);
            EXPECT_GE(zuvo::ui::ContrastRatio(colors.text, colors.background), zuvo::ui::kMinimumContrast)
                << c.name << (dark ? " (dark)" : " (light)");
            if (c.ground) {
                EXPECT_EQ(colors.background.lightness() < 128, dark) << c.name;
            }
        }
        // The ground below the rows and the header go with the cells.
        for (CMyEditGrid* grid : {Relays(), Devices()}) {
            EXPECT_EQ(grid->viewport()->palette().color(QPalette::Base),
                      delegate->ColorsFor(5, 1).background)
                << grid->objectName().toStdString();
            const QPalette header = grid->horizontalHeader()->palette();
            EXPECT_GE(zuvo::ui::ContrastRatio(header.color(QPalette::ButtonText), header.color(QPalette::Button)),
                      zuvo::ui::kMinimumContrast);
            EXPECT_EQ(header.color(QPalette::Button).lightness() < 128, dark);
        }
    }
    EXPECT_FALSE(delegate->IsDrawnCurrent(5, 0));
    QApplication::setPalette(before);
}

TEST(CheckPictures, StripHoldsFourDistinctPicturesOnWhite)
{
    const zuvo::ui::MarkColors colors = zuvo::ui::MarkColorsFor(zuvo::app::LightPalette());
    const QImage strip = zuvo::ui::CheckPictureStrip(colors);
    ASSERT_EQ(strip.size(), QSize(80, 20));
    EXPECT_EQ(strip.pixelColor(0, 0), QColor(Qt::white));
    for (int i = 0; i < 4; ++i) {
        const QImage one = zuvo::ui::CheckPictureImage(static_cast<zuvo::ui::CheckPicture>(i), colors);
        EXPECT_EQ(one.pixelColor(0, 0).alpha(), 0) << i;  // white is transparent
        for (int j = 0; j < i; ++j)
            EXPECT_NE(strip.copy(i * 20, 0, 20, 20), strip.copy(j * 20, 0, 20, 20)) << i << " " << j;
    }
}

}  // namespace


// What a screen reader is told of the cells: what each is and holds, check
// and option cells checkable with their mark, the ID cells editable.
TEST_F(GridTest, CellsTellAScreenReaderWhatTheyAreAndHold)
{
    QAccessible::setActive(true);
    SetPlaceField(11, zuvo::PlaceField::Active, "1");
    SetPlaceField(11, zuvo::PlaceField::Id, "4A12F0");
    Devices()->Sync();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Devices());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Devices"));
    auto cell = [table](int row, int column) { return table->tableInterface()->cellAt(row, column); };
    struct Case {
        int row, column;
        const char* name;
        bool checkable, checked, editable;
    };
    const Case cases[] = {
        {11, zuvo::ui::devcol::Active, "Active, place 12: on", true, true, false},
        {11, zuvo::ui::devcol::Id, "ID, place 12: 4A12F0", false, false, true},
        {11, zuvo::ui::devcol::Place, "Place 12", false, false, false},
        {11, zuvo::ui::devcol::Supervision, "Supervision, place 12: off", true, false, false},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* it = cell(c.row, c.column);
        ASSERT_NE(it, nullptr) << c.name;
        EXPECT_EQ(it->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(it->state().checkable, c.checkable) << c.name;
        EXPECT_EQ(it->state().checked, c.checked) << c.name;
        // The flag a screen reader's "editable" comes from (Qt 6.4 does not pass it on).
        const Qt::ItemFlags flags = Devices()->model()->index(c.row, c.column).flags();
        EXPECT_EQ(flags.testFlag(Qt::ItemIsEditable), c.editable) << c.name;
    }
    // A toggle is heard: the name and the mark follow the configuration.
    ClickCell(Devices(), 11, zuvo::ui::devcol::Supervision);
    Settle();
    QAccessibleInterface* supervision = cell(11, zuvo::ui::devcol::Supervision);
    EXPECT_EQ(supervision->text(QAccessible::Name).toStdString(), "Supervision, place 12: on");
    EXPECT_TRUE(supervision->state().checked);

    QAccessibleInterface* relays = QAccessible::queryAccessibleInterface(Relays());
    EXPECT_EQ(relays->text(QAccessible::Name), QStringLiteral("Relay outputs"));
    QAccessibleInterface* open = relays->tableInterface()->cellAt(zuvo::ui::relayrow::NormallyOpen, 1);
    EXPECT_TRUE(open->text(QAccessible::Name).startsWith(QStringLiteral("Normally Open, R1: ")));
    EXPECT_TRUE(open->state().checkable);
    EXPECT_EQ(Relays()->model()->headerData(5, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
              QStringLiteral("Trouble"));
}
