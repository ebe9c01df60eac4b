// The differences between two configurations as a table: place or output,
// field, the value here and there. Modeless; deletes itself when closed.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "protocol/Compare.h"

class QLabel;
class QTableWidget;

namespace zuvo::app {

class CompareDlg : public QDialog {
    Q_OBJECT
public:
    // summary: what was compared; hereName, thereName: the column headings of the two sides.
    CompareDlg(QWidget* parent, const QString& title, const QString& summary, const QString& hereName,
               const QString& thereName, const std::vector<Difference>& differences);

    QTableWidget* Table() const { return table_; }
    QLabel* Summary() const { return summary_; }

private:
    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
};

}  // namespace zuvo::app
