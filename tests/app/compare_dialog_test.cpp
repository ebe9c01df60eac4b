// The comparison window and the report's title block dialog: their own
// titles, flags as Yes/No, long texts elided with the whole as a tooltip,
// columns the user sizes, a plain accessible name on every control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "GuiTestSupport.h"
#include "app/CompareDlg.h"
#include "app/DialogSeams.h"
#include "app/ReportDlg.h"
#include "protocol/Compare.h"

namespace {

using zuvo::app::CompareDlg;

// Every button, table and field the dialog shows names itself to a screen reader.
void ExpectAccessibleNames(QWidget* dialog)
{
    // findChildren searches the whole widget tree. isVisibleTo skips controls the dialog keeps
    // hidden, which need no name.
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(dialog))
            continue;
        // A line edit whose parent is a spin box or date edit is that control's inner part. The
        // spin box itself is checked, so its inner edit is left out.
        const bool field = qobject_cast<QLineEdit*>(control) && !qobject_cast<QAbstractSpinBox*>(control->parent());
        if (field || qobject_cast<QAbstractButton*>(control) || qobject_cast<QTableWidget*>(control) ||
            qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QAbstractSpinBox*>(control)) {
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->metaObject()->className() << " " << control->objectName().toStdString();
        }
    }
}

// The row of the dialog's table whose place and field are these, or -1.
int RowOf(QTableWidget* table, const QString& where, const QString& field)
{
    // Rows are scanned from the top and the first match wins. Every caller asserts the result is
    // at least 0, so -1 stops the test.
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == where && table->item(row, 1)->text() == field)
            return row;
    return -1;
}

TEST(CompareDialog, FlagsSayYesOrNoAndLongTextsEndInAnEllipsisWithTheWholeAsTooltip)
{
    // Four copies of the sentence, with the trailing space trimmed, give a text far wider than any
    // column, so the table has to elide it.
    const QString longText = QStringLiteral("Front door magnetic contact, left wing 49, behind the coat rack ")
                                 .repeated(4)
                                 .trimmed();
    zuvo::Configuration here, there;
    // The two places differ only in their second member, which the table lists as place 001's
    // Active row (Yes here, No there).
    here.places[0] = {{0x4A12F0, 0}, true, 1, true};
    there.places[0] = {{0x4A12F0, 0}, false, 1, true};
    here.descriptions[0] = {longText.toStdString(), here.places[0].device};
    there.descriptions[0] = {"Hall", there.places[0].device};
    // Only this side sets output 0 to normally open, which yields the R1 "Normally Open" row with
    // Yes against No.
    here.outputs[0].normallyOpen = true;
    // CompareDescriptions::Yes makes the differing descriptions a row of their own, which the
    // tooltip checks below rely on.
    const std::vector<zuvo::Difference> differences =
        zuvo::CompareConfigurations(here, there, zuvo::CompareDescriptions::Yes);

    auto dialog = std::make_unique<CompareDlg>(nullptr, QStringLiteral("Compare with File"), QStringLiteral("What"),
                                               QStringLiteral("Here"), QStringLiteral("other.zuvo"), differences);
    // The unique_ptr stays the only owner. If the dialog deleted itself on close, the pointer
    // would delete it a second time.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Waiting for exposure and then settling lets the header lay out its columns before any width
    // is measured.
    guitest::Settle();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Compare with File"));
    ExpectAccessibleNames(dialog.get());

    QTableWidget* table = dialog->Table();
    struct Flag {
        const char* where;
        const char* field;
        const char* here;
        const char* there;
    };
    // Each flag is found by place and field name rather than a fixed row, so the order in which
    // the differences are listed does not matter.
    for (const Flag& flag : {Flag{"001", "Active", "Yes", "No"}, Flag{"R1", "Normally Open", "Yes", "No"}}) {
        const int row = RowOf(table, QLatin1String(flag.where), QLatin1String(flag.field));
        ASSERT_GE(row, 0) << flag.field;
        EXPECT_EQ(table->item(row, 2)->text(), QLatin1String(flag.here));
        EXPECT_EQ(table->item(row, 3)->text(), QLatin1String(flag.there));
    }

    const int row = RowOf(table, QStringLiteral("001"), QStringLiteral("Description"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(table->item(row, 2)->text(), longText);
    EXPECT_EQ(table->item(row, 2)->toolTip(), longText);
    EXPECT_EQ(table->item(row, 3)->toolTip(), QStringLiteral("Hall"));
    // The long side gives way: shorter than its text, and the other side stays in view.
    QHeaderView* header = table->horizontalHeader();
    EXPECT_FALSE(table->wordWrap());
    EXPECT_EQ(table->textElideMode(), Qt::ElideRight);
    EXPECT_LT(header->sectionSize(2), table->fontMetrics().horizontalAdvance(longText));
    EXPECT_LE(header->sectionViewportPosition(3) + table->fontMetrics().horizontalAdvance(QStringLiteral("Hall")),
              table->viewport()->width());

    // The user sizes the columns, and the widths stay theirs when the window grows.
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Interactive) << column;
    // After the column is set to 90 px, the window grows by 200 px. The width must stay at 90, as
    // it does in Interactive mode where no section stretches.
    header->resizeSection(2, 90);
    dialog->resize(dialog->width() + 200, dialog->height());
    guitest::Settle();
    EXPECT_EQ(header->sectionSize(2), 90);
}

TEST(CompareDialog, FileChooserIsTitledForTheComparison)
{
    zuvo::app::WidgetDialogs dialogs;
    QString title;
    QTimer poll;
    // The file dialog runs its own modal loop and blocks the call below. This 20 ms timer fires
    // inside that loop, records the title and rejects the dialog, so ChooseCompareFile returns
    // false.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            title = chooser->windowTitle();
            chooser->reject();
        }
    });
    poll.start(20);
    EXPECT_FALSE(dialogs.ChooseCompareFile(nullptr, ""));
    EXPECT_EQ(title, QStringLiteral("Compare with File"));
}

TEST(ReportDialog, ShowsTheProposalAndGivesBackWhatWasEntered)
{
    const zuvo::app::ReportDetails proposed{QStringLiteral("Bakery North"), QStringLiteral("Harbour Road 3\n20457 Hamburg"),
                                            QStringLiteral("J. Weller"), QDate(2026, 3, 4)};
    zuvo::app::ReportDlg dialog(nullptr, QStringLiteral("Export Report"), proposed);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export Report"));
    ExpectAccessibleNames(&dialog);
    // Before any edit, Details must hand back each proposed field unchanged, the date included.
    const zuvo::app::ReportDetails shown = dialog.Details();
    EXPECT_EQ(shown.site, proposed.site);
    EXPECT_EQ(shown.address, proposed.address);
    EXPECT_EQ(shown.installer, proposed.installer);
    EXPECT_EQ(shown.date, proposed.date);
    // The installer field is found by its object name. Details reads the field's current text, so
    // the edit shows at once.
    dialog.findChild<QLineEdit*>(QStringLiteral("reportInstaller"))->setText(QStringLiteral("A. Brandt"));
    EXPECT_EQ(dialog.Details().installer, QStringLiteral("A. Brandt"));
}

}  // namespace
