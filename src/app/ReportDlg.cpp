/*
 * Asks for the report's title block in a modal dialog: a form of site, address, installer and date
 * filled from the proposed details, with OK and Cancel. Edit builds the dialog on the stack, runs
 * it, and reads the fields back through Details only when it was accepted.
 */
#include "app/ReportDlg.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zuvo::app {

ReportDlg::ReportDlg(QWidget* parent, const QString& title, const ReportDetails& proposed) : QDialog(parent)
{
    setObjectName(QStringLiteral("reportDialog"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("The report's title block shows:"), this);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    // Each label is the buddy of its field, so the letter after & in the label's text moves focus
    // to that field.
    auto label = [this](const QString& text, QWidget* field) {
        auto* l = new QLabel(text, this);
        l->setBuddy(field);
        return l;
    };
    site_ = new QLineEdit(proposed.site, this);
    site_->setObjectName(QStringLiteral("reportSite"));
    site_->setAccessibleName(QStringLiteral("Site name"));
    form->addRow(label(QStringLiteral("&Site:"), site_), site_);

    address_ = new QPlainTextEdit(proposed.address, this);
    address_->setObjectName(QStringLiteral("reportAddress"));
    address_->setAccessibleName(QStringLiteral("Site address"));
    // Tab moves on to the next field instead of typing a tab into the address. The fixed height
    // adds twice the frame and document margin to three line spacings: spacing 15, frame 1 and
    // margin 4 give 45 + 10 = 55.
    address_->setTabChangesFocus(true);
    // Room for three lines of an address.
    address_->setFixedHeight(QFontMetrics(address_->font()).lineSpacing() * 3 +
                             2 * (address_->frameWidth() + static_cast<int>(address_->document()->documentMargin())));
    form->addRow(label(QStringLiteral("&Address:"), address_), address_);

    installer_ = new QLineEdit(proposed.installer, this);
    installer_->setObjectName(QStringLiteral("reportInstaller"));
    installer_->setAccessibleName(QStringLiteral("Installer"));
    form->addRow(label(QStringLiteral("&Installer:"), installer_), installer_);

    // An invalid proposed date, such as a default-constructed QDate, opens the field on today.
    date_ = new QDateEdit(proposed.date.isValid() ? proposed.date : QDate::currentDate(), this);
    date_->setObjectName(QStringLiteral("reportDate"));
    date_->setAccessibleName(QStringLiteral("Date"));
    // Shown as year-month-day whatever the locale.
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date_->setCalendarPopup(true);
    form->addRow(label(QStringLiteral("&Date:"), date_), date_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("&OK"));
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setToolTip(QStringLiteral("Make the report with this title block"));
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("&Cancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    cancel->setToolTip(QStringLiteral("Make no report"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    site_->setFocus();
    // About 80 average characters wide, and as tall as the layout asks.
    resize(QFontMetrics(font()).averageCharWidth() * 80, sizeHint().height());
}

ReportDetails ReportDlg::Details() const
{
    // toPlainText keeps the address's line breaks, which the report's title block lays out as
    // separate lines.
    return {site_->text(), address_->toPlainText(), installer_->text(), date_->date()};
}

std::optional<ReportDetails> ReportDlg::Edit(QWidget* parent, const QString& title, const ReportDetails& proposed)
{
    ReportDlg dialog(parent, title, proposed);
    // Cancel, Escape or closing the window rejects the dialog, and then nothing is returned.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Details();
}

}  // namespace zuvo::app
