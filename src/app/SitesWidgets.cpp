/*
 * Shared pieces for the site book's windows. MakeTable builds a column-headed QTableWidget and
 * passes it to SetUpTable, which also serves plain QTableView windows; SetRow then fills one row
 * at a time. MakeButton gives buttons their object name, accessible name and tip. LocalTime turns
 * stored ISO 8601 text into local time. NewSiteDlg is a form whose Site() reads its three fields
 * back, trimmed.
 */
#include "app/SitesWidgets.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace zuvo::app {

// Text without a zone offset is read by Qt as local time and shown unconverted. Text that does not
// parse is returned as it came, so a malformed value still shows instead of an empty cell.
QString LocalTime(const std::string& utc, const QString& format)
{
    const QDateTime time = QDateTime::fromString(QString::fromStdString(utc), Qt::ISODate);
    return time.isValid() ? time.toLocalTime().toString(format) : QString::fromStdString(utc);
}

// Takes a QTableView so model-backed views get the same behaviour as the widgets MakeTable builds.
void SetUpTable(QTableView* table, const char* objectName, const QString& accessibleName)
{
    table->setObjectName(QLatin1String(objectName));
    table->setAccessibleName(accessibleName);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
}

QTableWidget* MakeTable(QWidget* parent, const char* objectName, const QString& accessibleName,
                        const QStringList& headings)
{
    // The table starts with zero rows: rows must be added with setRowCount or insertRow before
    // SetRow can place items in them.
    auto* table = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    table->setHorizontalHeaderLabels(headings);
    SetUpTable(table, objectName, accessibleName);
    return table;
}

// Only the first cells.size() columns are written; any further columns keep what they held.
void SetRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        // A cell too narrow for its text shows it whole on hovering.
        item->setToolTip(cells[column]);
        table->setItem(row, column, item);
    }
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const char* objectName, const QString& accessibleName,
                        const QString& tip)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(accessibleName);
    button->setToolTip(tip);
    // Without this, Enter in a dialog could press the button.
    button->setAutoDefault(false);
    return button;
}

NewSiteDlg::NewSiteDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Site"));
    setObjectName(QStringLiteral("newSiteDialog"));
    auto* form = new QFormLayout(this);
    name_ = new QLineEdit(this);
    name_->setAccessibleName(QStringLiteral("Site name"));
    address_ = new QPlainTextEdit(this);
    address_->setAccessibleName(QStringLiteral("Site address"));
    // Tab moves to the next field instead of typing a tab character into the text.
    address_->setTabChangesFocus(true);
    note_ = new QPlainTextEdit(this);
    note_->setAccessibleName(QStringLiteral("Site notes"));
    note_->setTabChangesFocus(true);
    // Four lines of the dialog's own font, so the boxes grow with a larger font.
    const int lines = fontMetrics().lineSpacing();
    address_->setFixedHeight(lines * 4);
    note_->setFixedHeight(lines * 4);
    // The & marks each field's access key (Alt+N, Alt+A, Alt+T).
    form->addRow(QStringLiteral("&Name:"), name_);
    form->addRow(QStringLiteral("&Address:"), address_);
    form->addRow(QStringLiteral("No&tes:"), note_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Ok)->setToolTip(QStringLiteral("Add the site to the book"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    buttons->button(QDialogButtonBox::Cancel)->setToolTip(QStringLiteral("Add no site"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // Width is about 60 average characters; height is what the layout asks for.
    resize(fontMetrics().averageCharWidth() * 60, sizeHint().height());
}

// Surrounding whitespace is stripped, and an empty field yields an empty string. Other members of
// the site keep their defaults.
sites::Site NewSiteDlg::Site() const
{
    sites::Site site;
    site.name = name_->text().trimmed().toStdString();
    site.address = address_->toPlainText().trimmed().toStdString();
    site.note = note_->toPlainText().trimmed().toStdString();
    return site;
}

}  // namespace zuvo::app
