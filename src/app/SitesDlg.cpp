/*
 * The Sites window's behaviour: the constructor builds and wires the widgets, and the search box
 * drives SiteListModel, whose pages, failures and settling come back to OnPage, ShowProblem and
 * AnswerCame. Selecting a site shows its details and asks the book, through SiteTools::Ask, for
 * its history; selecting a history row asks for that snapshot and the one before it, and ShowPair
 * compares the two. Each answer is counted in waiting_ and checked against what is selected when
 * it arrives (historyAsked_, historyOf_, snapshotAsked_), so a late answer for an earlier
 * selection is not shown. Each answer ends in AnswerCame, which emits Settled once nothing is
 * outstanding.
 */
#include "app/SitesDlg.h"

#include <QAction>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "app/CConfiguratorDlg.h"
#include "app/CompareDlg.h"
#include "app/SiteListModel.h"
#include "app/SiteTools.h"
#include "app/SitesWidgets.h"
#include "config/IniFile.h"
#include "protocol/Compare.h"
#include "protocol/ConfigCodec.h"
#include "ui/ElidingLabel.h"
#include "ui/QtText.h"

namespace zuvo::app {

namespace {

}  // namespace

// Built top to bottom: the book line, the search row with its state line, the site table beside
// the details, the history beside the differences, the problem line, then the buttons; the
// connections come last, once every widget they use exists.
SitesDlg::SitesDlg(QWidget* parent, SiteTools& tools) : QDialog(parent), tools_(tools)
{
    setObjectName(QStringLiteral("sitesDialog"));
    setWindowTitle(QStringLiteral("Sites"));
    // Closing, the Close button included, deletes the window; SiteTools holds it in a QPointer,
    // which then reads null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto* layout = new QVBoxLayout(this);

    book_ = new QLabel(QStringLiteral("Book: ") + tools_.BookShown(), this);
    book_->setObjectName(QStringLiteral("sitesBook"));
    book_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(book_);

    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("sitesSearch"));
    search_->setAccessibleName(QStringLiteral("Search sites by name or address"));
    search_->setPlaceholderText(QStringLiteral("Name or address"));
    search_->setClearButtonEnabled(true);
    // The clear button is Qt's own; it comes without a name.
    if (auto* clear = search_->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setText(QStringLiteral("Clear the search"));
        clear->setToolTip(QStringLiteral("Clear the search"));
    }
    // Any tool button inside the line edit gets the same name as the action, so the clear button
    // is named whichever of the two a reader looks at.
    for (QToolButton* button : search_->findChildren<QToolButton*>()) {
        button->setAccessibleName(QStringLiteral("Clear the search"));
        button->setToolTip(QStringLiteral("Clear the search"));
    }
    // The & in "&Search:" makes Alt+S focus the search box.
    searchLabel->setBuddy(search_);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_, 1);
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("sitesState"));
    // Plain text: ShowState quotes what the user typed, which must never be read as markup.
    state_->setTextFormat(Qt::PlainText);
    searchRow->addWidget(state_);
    layout->addLayout(searchRow);

    auto* top = new QHBoxLayout;
    // The model asks the book through tools_, as this window does for history and snapshots.
    model_ = new SiteListModel(tools_, this);
    siteTable_ = new QTableView(this);
    siteTable_->setModel(model_);
    SetUpTable(siteTable_, "sitesTable", QStringLiteral("Sites"));
    // The address takes what the other columns leave; the latest time stays in view.
    siteTable_->horizontalHeader()->setStretchLastSection(false);
    siteTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    siteTable_->horizontalHeader()->setSectionResizeMode(SiteListModel::Address, QHeaderView::Stretch);
    top->addWidget(siteTable_, 5);
    detailBox_ = new QGroupBox(QStringLiteral("Site"), this);
    detailBox_->setAccessibleName(QStringLiteral("Site details"));
    auto* form = new QFormLayout(detailBox_);
    // Headings follow the Detail enum order, the order in which ShowSite fills details_ and
    // NameValues names them.
    const char* headings[DetailCount] = {"Name:", "Address:", "Port:", "Notes:", "Created:"};
    for (int field = 0; field < DetailCount; ++field) {
        details_[field] = new QLabel(detailBox_);
        details_[field]->setWordWrap(true);
        // Values come from the book as stored: shown as plain text, wrapped, and selectable for
        // copying.
        details_[field]->setTextFormat(Qt::PlainText);
        details_[field]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QLatin1String(headings[field]), details_[field]);
    }
    top->addWidget(detailBox_, 3);
    layout->addLayout(top, 3);

    auto* bottom = new QHBoxLayout;
    auto* historyColumn = new QVBoxLayout;
    historyColumn->addWidget(new QLabel(QStringLiteral("History:"), this));
    // Six columns, matching the six cells ShowHistory passes to SetRow for each snapshot.
    historyTable_ = MakeTable(this, "sitesHistory", QStringLiteral("History of the site"),
                              {QStringLiteral("No."), QStringLiteral("Time"), QStringLiteral("User"),
                               QStringLiteral("Kind"), QStringLiteral("Port"), QStringLiteral("Version")});
    historyColumn->addWidget(historyTable_, 1);
    bottom->addLayout(historyColumn, 1);
    auto* differenceColumn = new QVBoxLayout;
    differenceSummary_ = new QLabel(this);
    differenceSummary_->setObjectName(QStringLiteral("sitesDifferenceSummary"));
    differenceSummary_->setWordWrap(true);
    differenceSummary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    differenceColumn->addWidget(differenceSummary_);
    // These headings stand until the first comparison; ShowPair then puts the two snapshot numbers
    // in the last two.
    differenceTable_ = MakeTable(this, "sitesDifferences", QStringLiteral("Differences from the snapshot before"),
                                 {QStringLiteral("Place / Output"), QStringLiteral("Field"),
                                  QStringLiteral("Before"), QStringLiteral("This snapshot")});
    differenceColumn->addWidget(differenceTable_, 1);
    bottom->addLayout(differenceColumn, 1);
    layout->addLayout(bottom, 4);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("sitesProblem"));
    problem_->setWordWrap(true);
    problem_->setTextFormat(Qt::PlainText);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until ShowProblem gets a status that is not Ok.
    problem_->hide();
    layout->addWidget(problem_);

    auto* buttons = new QHBoxLayout;
    newButton_ = MakeButton(this, QStringLiteral("&New Site..."), "sitesNew", QStringLiteral("New site"),
                            QStringLiteral("Add a site to the book"));
    chooseButton_ = MakeButton(this, QStringLiteral("C&hoose"), "sitesChoose",
                               QStringLiteral("Choose the site for this window"),
                               QStringLiteral("Select the site's port and store read-outs and sends of the main "
                                              "window in this site"));
    openButton_ = MakeButton(this, QStringLiteral("&Open"), "sitesOpen",
                             QStringLiteral("Open the snapshot in the tables"),
                             QStringLiteral("Show the selected snapshot in the main window's tables"));
    compareButton_ = MakeButton(this, QStringLiteral("Compare with &Receiver"), "sitesCompare",
                                QStringLiteral("Compare the snapshot with the receiver"),
                                QStringLiteral("Compare the selected snapshot with what the receiver holds"));
    checkAllButton_ = MakeButton(this, QStringLiteral("Check &All..."), "sitesCheckAll",
                                 QStringLiteral("Check every site's receiver"),
                                 QStringLiteral("Read every site's receiver at its port and compare it with the "
                                                "site's latest snapshot"));
    refreshButton_ = MakeButton(this, QStringLiteral("Re&fresh"), "sitesRefresh",
                                QStringLiteral("Read the site book again"),
                                QStringLiteral("Read the site book again"));
    closeButton_ = MakeButton(this, QStringLiteral("&Close"), "sitesClose", QStringLiteral("Close"),
                              QStringLiteral("Close the Sites window"));
    for (QPushButton* button : {newButton_, chooseButton_, openButton_, compareButton_, checkAllButton_})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(refreshButton_);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    // Trimmed, so "  north " and "north" search alike; the state line changes at once to say the
    // book is being searched.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->Search(text.trimmed());
        ShowState();
    });
    connect(model_, &SiteListModel::PageArrived, this, &SitesDlg::OnPage);
    // A failed page cannot bring the site waiting to be selected, so that wish is dropped rather
    // than applied to a later, unrelated page.
    connect(model_, &SiteListModel::Failed, this, [this](const zuvo::Status& status) {
        ShowProblem(status);
        pendingSelect_.reset();
    });
    // The model settling is one more answer: AnswerCame decides whether the whole window has
    // settled.
    connect(model_, &SiteListModel::Settled, this, &SitesDlg::AnswerCame);
    connect(siteTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SitesDlg::ShowSite);
    connect(historyTable_, &QTableWidget::itemSelectionChanged, this, &SitesDlg::ShowSnapshot);
    connect(newButton_, &QPushButton::clicked, this, &SitesDlg::OnNewSite);
    connect(refreshButton_, &QPushButton::clicked, this, &SitesDlg::Reload);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
    // Choose may ask about the port first and can decline; when the chosen site changes,
    // BookChanged reloads this window through the connection below.
    connect(chooseButton_, &QPushButton::clicked, this, [this] {
        if (const std::optional<sites::Site> site = SelectedSite())
            tools_.Choose(*site);
    });
    // snapshot_ is only set once ShowPair holds the whole snapshot, the same rule UpdateButtons
    // uses to enable Open and Compare.
    connect(openButton_, &QPushButton::clicked, this, [this] {
        if (snapshot_)
            tools_.OpenSnapshot(historyOf_, *snapshot_);
    });
    connect(compareButton_, &QPushButton::clicked, this, [this] {
        if (snapshot_)
            tools_.CompareWithReceiver(historyOf_, *snapshot_);
    });
    // The Check All window belongs to SiteTools, which makes it on first use.
    connect(checkAllButton_, &QPushButton::clicked, &tools_, &SiteTools::ShowCheckAll);
    connect(&tools_, &SiteTools::BookChanged, this, &SitesDlg::Reload);

    // Sized in character units so it scales with the font: 140 average characters wide, 38 lines
    // high.
    const int w = fontMetrics().averageCharWidth();
    const int h = fontMetrics().lineSpacing();
    resize(w * 140, h * 38);
    // With nothing selected yet, Choose, Open and Compare start disabled.
    NameValues();
    UpdateButtons();
}

void SitesDlg::changeEvent(QEvent* event)
{
    // The main window may have connected or disconnected meanwhile.
    if (event->type() == QEvent::ActivationChange)
        UpdateButtons();
    // The event still goes on to QDialog after the buttons are updated.
    QDialog::changeEvent(event);
}

bool SitesDlg::Busy() const
{
    // The model's own paging or search, or any history or snapshot answer still counted in
    // waiting_.
    return model_->Busy() || waiting_ > 0;
}

void SitesDlg::NameValues()
{
    // Called after the text of these labels changes (directly, or through UpdateButtons), so their
    // names keep up.
    const char* names[DetailCount] = {"Site name", "Site address", "Site port", "Site notes", "Site created"};
    for (int field = 0; field < DetailCount; ++field)
        ui::NameAfterValue(details_[field], QLatin1String(names[field]));
    ui::NameAfterValue(differenceSummary_, QStringLiteral("Changes"));
    ui::NameAfterValue(problem_, QStringLiteral("Site book problem"));
    ui::NameAfterValue(state_, QStringLiteral("Site list"));
}

void SitesDlg::ShowProblem(const zuvo::Status& status)
{
    // The text is set whatever the outcome; the line is only shown when the status is not Ok.
    // OnPage passes an empty status to hide it.
    problem_->setText(QText(status.text));
    NameValues();
    problem_->setVisible(!status.Ok());
}

void SitesDlg::ShowState()
{
    // Checked in order: the model busy, then history or snapshot answers pending, then an empty
    // list, then a list still paging, then the final count. Example: pattern "north", three rows,
    // list complete gives "3 sites match.".
    const QString pattern = model_->Pattern();
    const int rows = model_->rowCount();
    QString text;
    if (model_->Busy())
        text = search_->text().trimmed().isEmpty()
                   ? QStringLiteral("Waiting for the book...")
                   : QStringLiteral("Searching the book for \"%1\"...").arg(search_->text().trimmed());
    else if (waiting_ > 0)
        text = QStringLiteral("Waiting for the book...");
    else if (rows == 0)
        text = pattern.isEmpty() ? QStringLiteral("The book holds no sites yet.")
                                 : QStringLiteral("No site matches \"%1\".").arg(pattern);
    else if (!model_->Complete())
        text = QStringLiteral("The first %1 sites; more as the list scrolls.").arg(rows);
    else if (pattern.isEmpty())
        text = rows == 1 ? QStringLiteral("1 site.") : QStringLiteral("%1 sites.").arg(rows);
    else
        text = rows == 1 ? QStringLiteral("1 site matches.") : QStringLiteral("%1 sites match.").arg(rows);
    state_->setText(text);
    NameValues();
}

void SitesDlg::AnswerCame()
{
    // Each answer ends here; Settled is emitted only when neither the model nor waiting_ has
    // anything outstanding.
    ShowState();
    UpdateButtons();
    if (!Busy())
        emit Settled();
}

void SitesDlg::Reload()
{
    // The selected site, else the chosen one, is remembered for OnPage to select again when the
    // first page arrives.
    if (const std::optional<sites::Site> selected = SelectedSite())
        pendingSelect_ = selected->name;
    else if (tools_.Chosen())
        pendingSelect_ = tools_.Chosen()->name;
    // The history is read again: a snapshot may have been added.
    historyOf_.clear();
    // The first page of the reload arrives at OnPage with first true.
    model_->Reload();
    ShowState();
}

void SitesDlg::OnPage(bool first)
{
    // Only the first page of a load or search changes the selection; later pages, added as the
    // list scrolls, only update the state line.
    if (first) {
        ShowProblem({});
        // RowOf gives -1 for a name not among the loaded rows; the first row is selected then.
        const int row = pendingSelect_ ? model_->RowOf(*pendingSelect_) : -1;
        pendingSelect_.reset();
        if (model_->rowCount() > 0)
            siteTable_->selectRow(row >= 0 ? row : 0);
        else
            siteTable_->clearSelection();
        // A reset selects without telling; a search that found nothing leaves nothing shown.
        ShowSite();
    }
    ShowState();
}

bool SitesDlg::SelectSite(const QString& name)
{
    const int row = model_->RowOf(name.toStdString());
    // A listed site is not selected while the model is busy: the rows may be replaced by the
    // answer on its way.
    if (row >= 0 && !model_->Busy()) {
        siteTable_->selectRow(row);
        return true;
    }
    pendingSelect_ = name.toStdString();
    {
        // Signals blocked so the textChanged handler does not start a second, trimmed search; the
        // search is started directly below and OnPage selects pendingSelect_ from its first page.
        const QSignalBlocker blocker(search_);
        search_->setText(name);
    }
    model_->Search(name);
    ShowState();
    return false;
}

std::optional<sites::Site> SitesDlg::SelectedSite() const
{
    // The first selected row only; a copy is returned, so callers keep the site whatever the model
    // does next.
    const QModelIndexList rows = siteTable_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const sites::Site* site = model_->SiteAt(rows.first().row());
    return site ? std::optional<sites::Site>(*site) : std::nullopt;
}

void SitesDlg::ShowSite()
{
    const std::optional<sites::Site> site = SelectedSite();
    details_[Name]->setText(site ? QText(site->name) : QString());
    details_[Address]->setText(site ? QText(site->address) : QString());
    // An empty port means the site's receiver has not been reached yet.
    details_[Port]->setText(site ? (site->port.empty() ? QStringLiteral("not known yet") : QText(site->port))
                                 : QString());
    details_[Notes]->setText(site ? QText(site->note) : QString());
    details_[Created]->setText(site ? LocalTime(site->created) : QString());
    NameValues();
    // Without a site the history is emptied and ShowSnapshot, finding no selection, hides the
    // differences and updates the buttons.
    if (!site) {
        historyOf_.clear();
        history_.clear();
        historyTable_->setRowCount(0);
        ShowSnapshot();
        return;
    }
    // Not asked again when this site's history is shown with nothing on its way, or when this
    // site's history is already on its way. Shown for this site but with another site's still
    // coming, it is asked again.
    if ((site->name == historyOf_ && historyAsked_.empty()) || site->name == historyAsked_) {
        UpdateButtons();
        return;
    }
    const std::string name = site->name;
    historyAsked_ = name;
    // Counted before asking; the answer's handler always counts it back down, whether it is shown
    // or not.
    ++waiting_;
    // Refuse, unlike the Create used by AddSite, reads the book without making a missing one.
    tools_.Ask<std::vector<sites::SnapshotInfo>>(
        this, sites::Missing::Refuse, [name](sites::SiteBook& book) { return book.History(name); },
        [this, name](zuvo::Result<std::vector<sites::SnapshotInfo>> history) {
            --waiting_;
            // A later ask for another site keeps its own mark.
            if (historyAsked_ == name)
                historyAsked_.clear();
            const std::optional<sites::Site> selected = SelectedSite();
            // Shown only while this site is still selected. A failed history leaves historyOf_
            // empty, so selecting the site again asks again.
            if (selected && selected->name == name) {
                ShowProblem(history);
                ShowHistory(history.Ok() ? name : std::string(), std::move(history.value));
            }
            AnswerCame();
        });
    ShowState();
}

void SitesDlg::ShowHistory(const std::string& name, std::vector<sites::SnapshotInfo> history)
{
    // The table is filled with signals blocked: selecting row 0 would otherwise ask for a snapshot
    // mid-fill; one ShowSnapshot runs at the end instead.
    history_ = std::move(history);
    historyOf_ = name;
    {
        const QSignalBlocker blocker(historyTable_);
        historyTable_->setRowCount(static_cast<int>(history_.size()));
        // Newest first: the snapshot looked for is nearly always a recent one.
        for (int row = 0; row < historyTable_->rowCount(); ++row) {
            // Row r shows entry size-1-r: with three snapshots, row 0 shows history_[2], the
            // newest.
            const sites::SnapshotInfo& s = history_[history_.size() - 1 - static_cast<std::size_t>(row)];
            SetRow(historyTable_, row,
                   {QString::number(s.number), LocalTime(s.time), QText(s.user), QText(s.kind),
                    s.port.empty() ? QStringLiteral("-") : QText(s.port),
                    s.version.empty() ? QStringLiteral("-") : QText(s.version)});
            historyTable_->item(row, 0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        historyTable_->resizeColumnsToContents();
        if (historyTable_->rowCount() > 0)
            historyTable_->selectRow(0);
    }
    ShowSnapshot();
}

void SitesDlg::ShowSnapshot()
{
    snapshot_.reset();
    differenceTable_->setRowCount(0);
    const QList<QTableWidgetItem*> selected = historyTable_->selectedItems();
    // Nothing to show: "No snapshot yet." only when a site's history was read and is empty,
    // otherwise a blank summary.
    if (selected.isEmpty() || historyOf_.empty()) {
        differenceSummary_->setText(historyOf_.empty() || !history_.empty() ? QString()
                                                                            : QStringLiteral("No snapshot yet."));
        differenceTable_->hide();
        UpdateButtons();
        return;
    }
    // The same row mapping as ShowHistory; the snapshot before is the next older entry, e.g. index
    // 2 compares with history_[1], and index 0 has none.
    const std::size_t index = history_.size() - 1 - static_cast<std::size_t>(selected.first()->row());
    const int number = history_[index].number;
    const std::optional<int> before = index > 0 ? std::optional<int>(history_[index - 1].number) : std::nullopt;
    const std::string name = historyOf_;
    // Marks the newest ask; an answer for an earlier selection no longer matches and is dropped.
    snapshotAsked_ = number;
    ++waiting_;
    // Both snapshots are read in one job on the book's thread, so they arrive together; either
    // failing gives its status and no pair.
    tools_.Ask<Pair>(
        this, sites::Missing::Refuse,
        [name, number, before](sites::SiteBook& book) {
            zuvo::Result<Pair> pair;
            zuvo::Result<sites::Snapshot> snapshot = book.GetSnapshot(name, number);
            if (!snapshot.Ok())
                return zuvo::Result<Pair>{zuvo::Status(snapshot), {}};
            pair.value.snapshot = std::move(snapshot.value);
            if (before) {
                zuvo::Result<sites::Snapshot> earlier = book.GetSnapshot(name, *before);
                if (!earlier.Ok())
                    return zuvo::Result<Pair>{zuvo::Status(earlier), {}};
                pair.value.before = std::move(earlier.value);
            }
            return pair;
        },
        [this, name, number](zuvo::Result<Pair> read) {
            --waiting_;
            // Only the answer for what is selected now is shown.
            if (historyOf_ == name && snapshotAsked_ == number) {
                // Cleared so a repeated answer for the same number is not shown twice.
                snapshotAsked_ = 0;
                ShowProblem(read);
                if (read.Ok()) {
                    ShowPair(std::move(read.value));
                } else {
                    // A failed read leaves no stale comparison in view.
                    differenceSummary_->clear();
                    differenceTable_->hide();
                }
            }
            AnswerCame();
        });
    ShowState();
    UpdateButtons();
}

void SitesDlg::ShowPair(Pair pair)
{
    const int number = pair.snapshot.info.number;
    // Stored before any comparison, so Open and Compare work even for a site's first snapshot.
    snapshot_ = std::move(pair.snapshot);
    if (!pair.before) {
        differenceSummary_->setText(
            QStringLiteral("Snapshot %1 is the site's first: there is none before it to compare with.").arg(number));
        differenceTable_->hide();
        UpdateButtons();
        return;
    }
    // Each snapshot's text is parsed as an INI file and turned into a configuration; descriptions
    // are compared too.
    auto configuration = [](const std::string& text) {
        IniFile file;
        file.Parse(text);
        return ConfigurationFromFile(file);
    };
    const std::vector<Difference> differences =
        CompareConfigurations(configuration(pair.before->text), configuration(snapshot_->text),
                              CompareDescriptions::Yes);
    const int was = pair.before->info.number;
    // The value columns are named by snapshot number, e.g. "Snapshot 4" and "Snapshot 5".
    differenceTable_->setHorizontalHeaderLabels({QStringLiteral("Place / Output"), QStringLiteral("Field"),
                                                 QStringLiteral("Snapshot %1").arg(was),
                                                 QStringLiteral("Snapshot %1").arg(number)});
    if (differences.empty()) {
        differenceSummary_->setText(
            QStringLiteral("Snapshot %1 holds the same configuration as snapshot %2.").arg(number).arg(was));
    } else {
        // Example: snapshot 5 against 4 with two differences reads "Snapshot 5 against snapshot 4:
        // 2 fields differ.".
        differenceSummary_->setText(QStringLiteral("Snapshot %1 against snapshot %2: %3.")
                                        .arg(number)
                                        .arg(was)
                                        .arg(differences.size() == 1
                                                 ? QStringLiteral("1 field differs")
                                                 : QStringLiteral("%1 fields differ").arg(differences.size())));
    }
    differenceTable_->setRowCount(static_cast<int>(differences.size()));
    for (int row = 0; row < differenceTable_->rowCount(); ++row) {
        const Difference& d = differences[static_cast<std::size_t>(row)];
        SetRow(differenceTable_, row, DifferenceCells(d));
    }
    differenceTable_->resizeColumnsToContents();
    // The table only shows when there is at least one difference to list.
    differenceTable_->setVisible(!differences.empty());
    UpdateButtons();
}

void SitesDlg::UpdateButtons()
{
    // Every change of the snapshot shown ends here.
    NameValues();
    const std::optional<sites::Site> site = SelectedSite();
    // Choose is off when the selected site is already the window's chosen one.
    chooseButton_->setEnabled(site.has_value() && !(tools_.Chosen() && tools_.Chosen()->name == site->name));
    openButton_->setEnabled(snapshot_.has_value());
    // Null when the parent is not the main window; Compare then stays off. Connection is read
    // afresh on each call, which changeEvent makes on activation.
    auto* window = qobject_cast<CConfiguratorDlg*>(parentWidget());
    compareButton_->setEnabled(snapshot_.has_value() && window && window->Core().IsConnected());
}

zuvo::Status SitesDlg::AddSite(const sites::Site& site)
{
    // The name is checked before the book is touched, so a bad name never waits on the book.
    if (const std::string problem = sites::NameProblem(site.name); !problem.empty())
        return {zuvo::Outcome::Refused, problem};
    // WithBook keeps the window drawing while the add runs on the book's thread; Create makes a
    // missing book. The book's outcome becomes the result's status.
    const zuvo::Result<bool> added = tools_.WithBook<bool>(
        sites::Missing::Create, [site](sites::SiteBook& book) { return zuvo::Result<bool>{book.AddSite(site), true}; });
    if (!added.Ok())
        return zuvo::Status(added);
    // Stored normalised: the book's own spelling is looked for.
    const zuvo::Result<std::string> name = sites::NormalName(site.name);
    // SelectSite may search for the name, selecting it once that search comes back.
    SelectSite(QText(name.Ok() ? name.value : site.name));
    return {};
}

void SitesDlg::OnNewSite()
{
    NewSiteDlg form(this);
    // The form opens again after each refusal, with the reason shown; Cancel ends the loop, and
    // success returns.
    while (form.exec() == QDialog::Accepted) {
        const zuvo::Status status = AddSite(form.Site());
        if (status.Ok())
            return;
        auto* window = qobject_cast<CConfiguratorDlg*>(parentWidget());
        // The refusal is shown only when the parent is the main window; the form still opens
        // again.
        if (window)
            window->Host().ShowMessage("The site was not added:\n" + status.text, "New Site", Buttons::Ok, Icon::Warning);
    }
}

}  // namespace zuvo::app
