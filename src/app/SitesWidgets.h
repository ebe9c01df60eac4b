// Pieces the site book's windows build alike: read-only tables, buttons with
// their names, the book's times in local time.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <string>

#include "sites/SiteBook.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QWidget;

namespace zuvo::app {

// The book keeps UTC; the user reads local time.
QString LocalTime(const std::string& utc, const QString& format = QStringLiteral("yyyy-MM-dd HH:mm:ss"));

// A read-only table of whole rows, one selected at a time.
void SetUpTable(QTableView* table, const char* objectName, const QString& accessibleName);
QTableWidget* MakeTable(QWidget* parent, const char* objectName, const QString& accessibleName,
                        const QStringList& headings);
// The row's cells, each showing itself whole on hovering.
void SetRow(QTableWidget* table, int row, const QStringList& cells);
QPushButton* MakeButton(QWidget* parent, const QString& text, const char* objectName, const QString& accessibleName,
                        const QString& tip);

// Name, address and note of a new site.
class NewSiteDlg : public QDialog {
public:
    explicit NewSiteDlg(QWidget* parent);
    sites::Site Site() const;

private:
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* address_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
};

}  // namespace zuvo::app
