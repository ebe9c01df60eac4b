#include "app/CompareDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zuvo::app {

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
    const QString count = differences.size() == 1 ? QStringLiteral("1 field differs")
                                                  : QStringLiteral("%1 fields differ").arg(differences.size());
    summary_->setText(differences.empty()
                          ? summary + QStringLiteral("\n\nNo differences: both hold the same configuration.")
                          : summary + QStringLiteral("\n\n") + count + QLatin1Char('.'));
    layout->addWidget(summary_);

    table_ = new QTableWidget(static_cast<int>(differences.size()), 4, this);
    table_->setObjectName(QStringLiteral("compareTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Place / Output"), QStringLiteral("Field"), hereName, thereName});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    for (int row = 0; row < table_->rowCount(); ++row) {
        const Difference& d = differences[static_cast<std::size_t>(row)];
        const std::string* texts[] = {&d.where, &d.field, &d.a, &d.b};
        for (int column = 0; column < 4; ++column)
            table_->setItem(row, column, new QTableWidgetItem(QString::fromStdString(*texts[column])));
    }
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setVisible(!differences.empty());
    layout->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(differences.empty() ? QSize(420, 150) : QSize(560, 420));
}

}  // namespace zuvo::app
