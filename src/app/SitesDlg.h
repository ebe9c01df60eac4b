// The Sites window: the book's sites found by name or address, the chosen
// one's details and history, and for the selected snapshot what changed
// since the one before. A snapshot can be opened into the tables or compared
// with the receiver, and a site chosen for the main window. Modeless.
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
class QTableWidget;

namespace zuvo::app {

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
    // Selects the site of that name (clearing the search when it hides it).
    bool SelectSite(const QString& name);

    QLineEdit* Search() const { return search_; }
    QTableWidget* SiteTable() const { return siteTable_; }
    QTableWidget* HistoryTable() const { return historyTable_; }
    QTableWidget* DifferenceTable() const { return differenceTable_; }
    QLabel* DifferenceSummary() const { return differenceSummary_; }
    QLabel* Problem() const { return problem_; }
    QLabel* Details(int field) const { return details_[field]; }
    QPushButton* NewButton() const { return newButton_; }
    QPushButton* ChooseButton() const { return chooseButton_; }
    QPushButton* OpenButton() const { return openButton_; }
    QPushButton* CompareButton() const { return compareButton_; }

    enum Detail { Name, Address, Notes, Created, DetailCount };

protected:
    void changeEvent(QEvent* event) override;

private:
    void Filter();
    void ShowSite();
    void ShowSnapshot();
    void ShowProblem(const zuvo::Status& status);
    // The value labels' names follow their values.
    void NameValues();
    void UpdateButtons();
    void OnNewSite();
    std::optional<sites::Site> SelectedSite() const;

    SiteTools& tools_;
    std::vector<sites::Site> sites_;
    std::vector<sites::SnapshotInfo> history_;
    std::string historyOf_;  // the site history_ belongs to
    std::optional<sites::Snapshot> snapshot_;  // the selected one, whole
    bool loading_ = false;  // a call into the book is under way

    QLabel* book_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTableWidget* siteTable_ = nullptr;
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
    QPushButton* refreshButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace zuvo::app
