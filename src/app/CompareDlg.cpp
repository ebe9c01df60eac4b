/*
 * Shows a list of configuration differences as a read-only table, one row per difference, with the
 * summary above and a Close button below. Column widths are first fitted to their content and kept
 * in wanted_; each time the table's viewport is resized, the event filter calls ShareValueColumns,
 * which restores the first two columns and splits the rest between the two value columns until the
 * user drags a column.
 */
#include "app/CompareDlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/ElidingLabel.h"
#include "ui/QtText.h"

namespace zuvo::app {

// Turns a difference into the four cells in column order: where, field, and the two values, with
// flags given as Yes/No words.
QStringList DifferenceCells(const Difference& d)
{
    const DifferenceText t = DifferenceTexts(d, FlagWords::YesNo);
    return {QText(t.where), QText(t.field), QText(t.a), QText(t.b)};
}

CompareDlg::CompareDlg(QWidget* parent, const QString& title, const QString& summary, const QString& hereName,
                       const QString& thereName, const std::vector<Difference>& differences)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("compareDialog"));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("compareSummary"));
    summary_->setWordWrap(true);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // For example 1 difference gives "1 field differs" and 5 give "5 fields differ"; with none, a
    // sentence replaces the count and the table is hidden.
    const QString count = differences.size() == 1 ? QStringLiteral("1 field differs")
                                                  : QStringLiteral("%1 fields differ").arg(differences.size());
    summary_->setText(differences.empty()
                          ? summary + QStringLiteral("\n\nNo differences: both hold the same configuration.")
                          : summary + QStringLiteral("\n\n") + count + QLatin1Char('.'));
    ui::NameAfterValue(summary_, QStringLiteral("Comparison"));
    layout->addWidget(summary_);

    table_ = new QTableWidget(static_cast<int>(differences.size()), 4, this);
    table_->setObjectName(QStringLiteral("compareTable"));
    table_->setAccessibleName(QStringLiteral("Differences"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Place / Output"), QStringLiteral("Field"), hereName, thereName});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    // One line per difference; what does not fit ends in "..." and shows whole as a tooltip.
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QStringList cells = DifferenceCells(differences[static_cast<std::size_t>(row)]);
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // The tooltip carries the whole text, since cells do not wrap and long ones are
            // elided.
            item->setToolTip(cells[column]);
            table_->setItem(row, column, item);
        }
    }
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    table_->resizeColumnsToContents();
    // The content-fitted widths are remembered before any sharing, which later narrows the value
    // columns.
    for (int column = 0; column < 4; ++column)
        wanted_[column] = header->sectionSize(column);
    // sharing_ is set while ShareValueColumns resizes sections itself, so those resizes are not
    // taken for the user's.
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        // The last column follows the window by itself; a drag of any other is the user's.
        if (!sharing_ && column < 3)
            userSized_ = true;
    });
    // Watching the viewport catches every change of the room the columns can use.
    table_->viewport()->installEventFilter(this);
    table_->setVisible(!differences.empty());
    layout->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(QStringLiteral("&Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close the comparison"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(differences.empty() ? QSize(420, 150) : QSize(640, 420));
}

bool CompareDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table_->viewport() && event->type() == QEvent::Resize)
        ShareValueColumns();
    return QDialog::eventFilter(watched, event);
}

void CompareDlg::ShareValueColumns()
{
    if (userSized_)
        return;
    QHeaderView* header = table_->horizontalHeader();
    sharing_ = true;
    header->resizeSection(0, wanted_[0]);
    header->resizeSection(1, wanted_[1]);
    // Room is what the viewport leaves after the first two columns; with width 600 and 100 and 100
    // wanted, room is 400 and half 200. Wanted 50 and 500: this side keeps 50, the other gets 350.
    // Wanted 500 and 80: the other keeps 80, this side gets 320. Wanted 300 and 300: 200 each.
    const int room = std::max(0, table_->viewport()->width() - wanted_[0] - wanted_[1]);
    const int half = room / 2;
    int here = half;
    if (wanted_[2] + wanted_[3] <= room || wanted_[2] < half)
        here = wanted_[2];  // both whole, or this side is the short one
    else if (wanted_[3] < half)
        here = room - wanted_[3];  // the other side whole, this one elided
    // Neither value column goes below the header's minimum section size, even when room is 0.
    header->resizeSection(2, std::max(here, header->minimumSectionSize()));
    header->resizeSection(3, std::max(room - here, header->minimumSectionSize()));
    sharing_ = false;
}

}  // namespace zuvo::app
