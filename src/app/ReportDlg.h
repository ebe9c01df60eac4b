// The title block's details asked before a report is exported or printed:
// site, address, installer and date.
#pragma once

#include <QDialog>
#include <optional>

#include "app/ReportLayout.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

namespace zuvo::app {

class ReportDlg : public QDialog {
    Q_OBJECT
public:
    // title: the command's name ("Export Report", "Print Report").
    ReportDlg(QWidget* parent, const QString& title, const ReportDetails& proposed);

    ReportDetails Details() const;

    // The details as confirmed; nullopt when cancelled.
    static std::optional<ReportDetails> Edit(QWidget* parent, const QString& title, const ReportDetails& proposed);

private:
    QLineEdit* site_ = nullptr;
    QPlainTextEdit* address_ = nullptr;
    QLineEdit* installer_ = nullptr;
    QDateEdit* date_ = nullptr;
};

}  // namespace zuvo::app
