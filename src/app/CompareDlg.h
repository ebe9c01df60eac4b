// The differences between two configurations as a table: place or output,
// field, the value here and there. Modeless; deletes itself when closed.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

#include "protocol/Compare.h"

class QLabel;
class QTableWidget;

namespace zuvo::app {

// A difference's cells as a window shows them: where, field, the two values
// ("Yes"/"No" for a flag).
QStringList DifferenceCells(const Difference& difference);

class CompareDlg : public QDialog {
    Q_OBJECT
public:
    // summary: what was compared; hereName, thereName: the column headings of the two sides.
    CompareDlg(QWidget* parent, const QString& title, const QString& summary, const QString& hereName,
               const QString& thereName, const std::vector<Difference>& differences);

    QTableWidget* Table() const { return table_; }
    QLabel* Summary() const { return summary_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The two value columns share the room the first two leave, so that a
    // long text on one side never pushes the other out of view; once the
    // user sizes a column, the widths are theirs.
    void ShareValueColumns();

    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
    int wanted_[4] = {};
    bool sharing_ = false;
    bool userSized_ = false;
};

}  // namespace zuvo::app
