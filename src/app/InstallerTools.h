// The main window's commands beyond the receiver's own tool: a send checked
// by reading it back, comparisons with the receiver or a file, finding the
// receiver's port, and the hand-over report. Their menu entries go into the
// window's menus; none of them touches the window's tables.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "app/CompareDlg.h"
#include "app/ReportLayout.h"
#include "core/Probe.h"
#include "protocol/Compare.h"

class CConfiguratorDlg;
class QAction;
class QMenu;

namespace zuvo::app {


class InstallerTools : public QObject {
    Q_OBJECT
public:
    // Adds the File entries before beforeFileAction and the Options entries
    // at the end of options.
    InstallerTools(CConfiguratorDlg& window, QMenu* file, QAction* beforeFileAction, QMenu* options);

    // "Set Configuration": the core's question and send; with "Verify after
    // sending" on, a send that went out whole is read back and compared.
    // True when it went out whole (and, verified, came back the same).
    bool SetConfiguration();
    void CompareWithReceiver();
    // The same for a configuration other than the tables' (hereName: its column).
    void CompareWithReceiver(const Configuration& here, const QString& hereName, const QString& summary);
    void CompareWithFile();
    // Asks the ports worth asking for the receiver, in the background;
    // selects the first that answers and says what each port did. Returns
    // at once; searchFinished follows the box with the answers.
    void FindReceiver();
    // True while Find Receiver waits for the ports' answers.
    bool Searching() const { return search_ != nullptr; }
    void OnExportReport();
    void OnPrint();

    bool VerifyAfterSending() const;
    void SetVerifyAfterSending(bool on);

    // The comparison or verification dialog shown last, while it is open.
    CompareDlg* LastCompareDialog() const { return lastDialog_; }

signals:
    void searchFinished();

private:
    void ShowSearchResults();
    void ShowDifferences(const QString& title, const QString& summary, const QString& here, const QString& there,
                         const std::vector<Difference>& differences);
    bool Busy() const;
    void UpdateActions();
    // The report of the tables with the title block the user confirms
    // (command: the dialog's title); nullopt when cancelled.
    std::optional<ReportContent> ReportFor(const QString& command);

    CConfiguratorDlg& window_;
    // The entries UpdateActions sets as the menus open.
    QAction* compareReceiverAction_ = nullptr;
    QAction* verifyAction_ = nullptr;
    QAction* findAction_ = nullptr;
    QPointer<CompareDlg> lastDialog_;
    QFutureWatcher<std::vector<ProbeResult>>* search_ = nullptr;  // owned as a child while it runs
};

}  // namespace zuvo::app
