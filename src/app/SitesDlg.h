// The Sites window: the book's sites found by name or address (the book
// searches as one types, pages come as the list scrolls), the chosen one's
// details and history, and for the selected snapshot what changed since the
// one before. A snapshot can be opened into the tables or compared with the
// receiver, a site chosen for the main window, every site's receiver
// checked. Every call into the book is answered later: the window never
// waits on it and says what it is waiting for. Modeless.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "sites/SiteBook.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace zuvo::app {

class SiteListModel;
class SiteTools;

class SitesDlg : public QDialog {
    Q_OBJECT
public:
    SitesDlg(QWidget* parent, SiteTools& tools);

    // The sites again from the book, keeping the selection where it can.
    void Reload();
    // Adds a site to the book (made when missing) and selects it; what the
    // book said otherwise.
    zuvo::Status AddSite(const sites::Site& site);
    // Selects the site of that name: at once when it is listed (true), else
    // once a search for it has come back.
    bool SelectSite(const QString& name);
    // Something asked of the book has not been answered yet.
    bool Busy() const;

    QLineEdit* Search() const { return search_; }
    QTableView* SiteTable() const { return siteTable_; }
    SiteListModel* Sites() const { return model_; }
    QTableWidget* HistoryTable() const { return historyTable_; }
    QTableWidget* DifferenceTable() const { return differenceTable_; }
    QLabel* DifferenceSummary() const { return differenceSummary_; }
    QLabel* State() const { return state_; }
    QLabel* Problem() const { return problem_; }
    QLabel* Details(int field) const { return details_[field]; }
    QPushButton* NewButton() const { return newButton_; }
    QPushButton* ChooseButton() const { return chooseButton_; }
    QPushButton* OpenButton() const { return openButton_; }
    QPushButton* CompareButton() const { return compareButton_; }
    QPushButton* CheckAllButton() const { return checkAllButton_; }

    enum Detail { Name, Address, Port, Notes, Created, DetailCount };

signals:
    // Every answer the window waited for has come.
    void Settled();

protected:
    void changeEvent(QEvent* event) override;

private:
    void OnPage(bool first);
    void ShowSite();
    void ShowHistory(const std::string& name, std::vector<sites::SnapshotInfo> history);
    void ShowSnapshot();
    struct Pair {
        sites::Snapshot snapshot;
        std::optional<sites::Snapshot> before;
    };
    void ShowPair(Pair pair);
    void ShowProblem(const zuvo::Status& status);
    void ShowState();
    // The value labels' names follow their values.
    void NameValues();
    void UpdateButtons();
    void OnNewSite();
    void AnswerCame();
    std::optional<sites::Site> SelectedSite() const;

    SiteTools& tools_;
    SiteListModel* model_ = nullptr;
    std::vector<sites::SnapshotInfo> history_;
    std::string historyOf_;  // the site history_ belongs to
    std::string historyAsked_;  // the site whose history is on its way
    int snapshotAsked_ = 0;  // the snapshot on its way, 0: none
    std::optional<sites::Snapshot> snapshot_;  // the selected one, whole
    std::optional<std::string> pendingSelect_;  // to select when the list comes
    int waiting_ = 0;  // history and snapshot answers on their way

    QLabel* book_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* state_ = nullptr;
    QTableView* siteTable_ = nullptr;
    QGroupBox* detailBox_ = nullptr;
    QLabel* details_[DetailCount] = {};
    QTableWidget* historyTable_ = nullptr;
    QLabel* differenceSummary_ = nullptr;
    QTableWidget* differenceTable_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* chooseButton_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* compareButton_ = nullptr;
    QPushButton* checkAllButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace zuvo::app
