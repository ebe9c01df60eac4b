// Sites > Check All: every site's receiver read at its port, some at a time,
// and compared with the site's latest snapshot (what differs is stored as a
// "check" snapshot), as zuvo-cli site check does. Progress as n of N; Cancel
// lets the read-outs under way end and starts no more. The results in a
// table: site, port, result, snapshot.
#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <atomic>
#include <memory>
#include <vector>

#include "fleet/SiteCheck.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace zuvo::app {

class SiteTools;

class CheckAllDlg : public QDialog {
    Q_OBJECT
public:
    CheckAllDlg(QWidget* parent, SiteTools& tools, CoreOptions core);
    // Stops the check and waits for the read-outs under way.
    ~CheckAllDlg() override;

    // Starts a check of every site; nothing while one runs.
    void Start();
    // No more read-outs start; those under way end and are shown.
    void Cancel();
    bool Running() const { return running_; }
    const std::vector<fleet::SiteCheck>& Results() const { return entries_; }

    QTableWidget* Table() const { return table_; }
    QLabel* Summary() const { return summary_; }
    QProgressBar* Progress() const { return progress_; }
    QSpinBox* Jobs() const { return jobs_; }
    QPushButton* StartButton() const { return startButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }

signals:
    // The check ended: every site checked, or cancelled and the read-outs under way ended.
    void Finished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Planned(zuvo::Result<std::vector<fleet::SiteCheck>> plan);
    void ReadOut(std::size_t index, const FleetReadOut& readOut);
    void ShowRow(std::size_t entry);
    void ShowProgress();
    void EndIfDone();

    SiteTools& tools_;
    CoreOptions core_;
    std::vector<fleet::SiteCheck> entries_;
    fleet::Reads reads_;
    std::shared_ptr<std::atomic<bool>> stop_;
    QFutureWatcher<void> reading_;
    int storing_ = 0;  // snapshots on their way into the book
    bool running_ = false;
    bool readingNow_ = false;  // read-outs under way
    bool planning_ = false;    // the sites are being read from the book
    bool planFailed_ = false;
    bool cancelled_ = false;

    QLabel* summary_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QSpinBox* jobs_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace zuvo::app
