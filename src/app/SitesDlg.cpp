#include "app/SitesDlg.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "app/CConfiguratorDlg.h"
#include "app/CompareDlg.h"
#include "app/SiteTools.h"
#include "config/IniFile.h"
#include "protocol/Compare.h"
#include "protocol/ConfigCodec.h"
#include "ui/ElidingLabel.h"

namespace zuvo::app {

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The book keeps UTC; the user reads local time.
QString LocalTime(const std::string& utc, const QString& format = QStringLiteral("yyyy-MM-dd HH:mm:ss"))
{
    const QDateTime time = QDateTime::fromString(Text(utc), Qt::ISODate);
    return time.isValid() ? time.toLocalTime().toString(format) : Text(utc);
}

QTableWidget* MakeTable(QWidget* parent, const char* objectName, const QString& accessibleName,
                        const QStringList& headings)
{
    auto* table = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    table->setObjectName(QLatin1String(objectName));
    table->setAccessibleName(accessibleName);
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
    return table;
}

void SetRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        // A cell too narrow for its text shows it whole on hovering.
        item->setToolTip(cells[column]);
        table->setItem(row, column, item);
    }
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const char* objectName, const QString& accessibleName,
                        const QString& tip)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(accessibleName);
    button->setToolTip(tip);
    button->setAutoDefault(false);
    return button;
}

// Name, address and note of a new site.
class NewSiteDlg : public QDialog {
public:
    explicit NewSiteDlg(QWidget* parent) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("New Site"));
        setObjectName(QStringLiteral("newSiteDialog"));
        auto* form = new QFormLayout(this);
        name_ = new QLineEdit(this);
        name_->setAccessibleName(QStringLiteral("Site name"));
        address_ = new QPlainTextEdit(this);
        address_->setAccessibleName(QStringLiteral("Site address"));
        address_->setTabChangesFocus(true);
        note_ = new QPlainTextEdit(this);
        note_->setAccessibleName(QStringLiteral("Site notes"));
        note_->setTabChangesFocus(true);
        const int lines = fontMetrics().lineSpacing();
        address_->setFixedHeight(lines * 4);
        note_->setFixedHeight(lines * 4);
        form->addRow(QStringLiteral("&Name:"), name_);
        form->addRow(QStringLiteral("&Address:"), address_);
        form->addRow(QStringLiteral("No&tes:"), note_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
        buttons->button(QDialogButtonBox::Ok)->setToolTip(QStringLiteral("Add the site to the book"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
        buttons->button(QDialogButtonBox::Cancel)->setToolTip(QStringLiteral("Add no site"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        form->addRow(buttons);
        resize(fontMetrics().averageCharWidth() * 60, sizeHint().height());
    }

    sites::Site Site() const
    {
        sites::Site site;
        site.name = name_->text().trimmed().toStdString();
        site.address = address_->toPlainText().trimmed().toStdString();
        site.note = note_->toPlainText().trimmed().toStdString();
        return site;
    }

private:
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* address_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
};

}  // namespace

SitesDlg::SitesDlg(QWidget* parent, SiteTools& tools) : QDialog(parent), tools_(tools)
{
    setObjectName(QStringLiteral("sitesDialog"));
    setWindowTitle(QStringLiteral("Sites"));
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
    for (QToolButton* button : search_->findChildren<QToolButton*>()) {
        button->setAccessibleName(QStringLiteral("Clear the search"));
        button->setToolTip(QStringLiteral("Clear the search"));
    }
    searchLabel->setBuddy(search_);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_, 1);
    layout->addLayout(searchRow);

    auto* top = new QHBoxLayout;
    siteTable_ = MakeTable(this, "sitesTable", QStringLiteral("Sites"),
                           {QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("Snapshots"),
                            QStringLiteral("Latest")});
    // The address takes what the other columns leave; the latest time stays in view.
    siteTable_->horizontalHeader()->setStretchLastSection(false);
    siteTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    siteTable_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    top->addWidget(siteTable_, 5);
    detailBox_ = new QGroupBox(QStringLiteral("Site"), this);
    detailBox_->setAccessibleName(QStringLiteral("Site details"));
    auto* form = new QFormLayout(detailBox_);
    const char* headings[DetailCount] = {"Name:", "Address:", "Notes:", "Created:"};
    for (int field = 0; field < DetailCount; ++field) {
        details_[field] = new QLabel(detailBox_);
        details_[field]->setWordWrap(true);
        details_[field]->setTextFormat(Qt::PlainText);
        details_[field]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QLatin1String(headings[field]), details_[field]);
    }
    top->addWidget(detailBox_, 3);
    layout->addLayout(top, 3);

    auto* bottom = new QHBoxLayout;
    auto* historyColumn = new QVBoxLayout;
    historyColumn->addWidget(new QLabel(QStringLiteral("History:"), this));
    historyTable_ = MakeTable(this, "sitesHistory", QStringLiteral("History of the site"),
                              {QStringLiteral("No."), QStringLiteral("Time"), QStringLiteral("User"),
                               QStringLiteral("Kind"), QStringLiteral("Version")});
    historyColumn->addWidget(historyTable_, 1);
    bottom->addLayout(historyColumn, 1);
    auto* differenceColumn = new QVBoxLayout;
    differenceSummary_ = new QLabel(this);
    differenceSummary_->setObjectName(QStringLiteral("sitesDifferenceSummary"));
    differenceSummary_->setWordWrap(true);
    differenceSummary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    differenceColumn->addWidget(differenceSummary_);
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
    problem_->hide();
    layout->addWidget(problem_);

    auto* buttons = new QHBoxLayout;
    newButton_ = MakeButton(this, QStringLiteral("&New Site..."), "sitesNew", QStringLiteral("New site"),
                            QStringLiteral("Add a site to the book"));
    chooseButton_ = MakeButton(this, QStringLiteral("C&hoose"), "sitesChoose",
                               QStringLiteral("Choose the site for this window"),
                               QStringLiteral("Store read-outs and sends of the main window in this site"));
    openButton_ = MakeButton(this, QStringLiteral("&Open"), "sitesOpen",
                             QStringLiteral("Open the snapshot in the tables"),
                             QStringLiteral("Show the selected snapshot in the main window's tables"));
    compareButton_ = MakeButton(this, QStringLiteral("Compare with &Receiver"), "sitesCompare",
                                QStringLiteral("Compare the snapshot with the receiver"),
                                QStringLiteral("Compare the selected snapshot with what the receiver holds"));
    refreshButton_ = MakeButton(this, QStringLiteral("Re&fresh"), "sitesRefresh",
                                QStringLiteral("Read the site book again"),
                                QStringLiteral("Read the site book again"));
    closeButton_ = MakeButton(this, QStringLiteral("&Close"), "sitesClose", QStringLiteral("Close"),
                              QStringLiteral("Close the Sites window"));
    for (QPushButton* button : {newButton_, chooseButton_, openButton_, compareButton_})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(refreshButton_);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    connect(search_, &QLineEdit::textChanged, this, &SitesDlg::Filter);
    connect(siteTable_, &QTableWidget::itemSelectionChanged, this, &SitesDlg::ShowSite);
    connect(historyTable_, &QTableWidget::itemSelectionChanged, this, &SitesDlg::ShowSnapshot);
    connect(newButton_, &QPushButton::clicked, this, &SitesDlg::OnNewSite);
    connect(refreshButton_, &QPushButton::clicked, this, &SitesDlg::Reload);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
    connect(chooseButton_, &QPushButton::clicked, this, [this] {
        if (const std::optional<sites::Site> site = SelectedSite())
            tools_.Choose(*site);
    });
    connect(openButton_, &QPushButton::clicked, this, [this] {
        if (snapshot_)
            tools_.OpenSnapshot(historyOf_, *snapshot_);
    });
    connect(compareButton_, &QPushButton::clicked, this, [this] {
        if (snapshot_)
            tools_.CompareWithReceiver(historyOf_, *snapshot_);
    });
    connect(&tools_, &SiteTools::BookChanged, this, &SitesDlg::Reload);

    const int w = fontMetrics().averageCharWidth();
    const int h = fontMetrics().lineSpacing();
    resize(w * 130, h * 38);
    NameValues();
    UpdateButtons();
}

void SitesDlg::changeEvent(QEvent* event)
{
    // The main window may have connected or disconnected meanwhile.
    if (event->type() == QEvent::ActivationChange)
        UpdateButtons();
    QDialog::changeEvent(event);
}

void SitesDlg::NameValues()
{
    const char* names[DetailCount] = {"Site name", "Site address", "Site notes", "Site created"};
    for (int field = 0; field < DetailCount; ++field)
        ui::NameAfterValue(details_[field], QLatin1String(names[field]));
    ui::NameAfterValue(differenceSummary_, QStringLiteral("Changes"));
    ui::NameAfterValue(problem_, QStringLiteral("Site book problem"));
}

void SitesDlg::ShowProblem(const zuvo::Status& status)
{
    problem_->setText(Text(status.text));
    NameValues();
    problem_->setVisible(!status.Ok());
}

void SitesDlg::Reload()
{
    if (loading_)
        return;
    const std::optional<sites::Site> selected = SelectedSite();
    zuvo::Result<std::vector<sites::Site>> listed;
    // No book yet is a book without sites: it is made with the first site.
    if (!tools_.BookMissing()) {
        loading_ = true;
        listed = tools_.WithBook<std::vector<sites::Site>>(sites::Missing::Refuse,
                                                           [](sites::SiteBook& book) { return book.ListSites(); });
        loading_ = false;
    }
    ShowProblem(listed);
    if (!listed.Ok())
        return;  // what was shown stays: nothing is lost by a book out of reach
    sites_ = std::move(listed.value);
    historyOf_.clear();
    {
        const QSignalBlocker blocker(siteTable_);
        siteTable_->setRowCount(static_cast<int>(sites_.size()));
        for (int row = 0; row < siteTable_->rowCount(); ++row) {
            const sites::Site& site = sites_[static_cast<std::size_t>(row)];
            // One line per site: an address of several lines is read in the details.
            QString address = Text(site.address);
            address.replace(QLatin1Char('\n'), QStringLiteral(", "));
            SetRow(siteTable_, row,
                   {Text(site.name), address, QString::number(site.snapshots),
                    site.lastTime.empty() ? QStringLiteral("-")
                                          : LocalTime(site.lastTime, QStringLiteral("yyyy-MM-dd HH:mm"))});
            const bool chosen = tools_.Chosen() && tools_.Chosen()->name == site.name;
            if (chosen) {
                QFont bold = siteTable_->font();
                bold.setBold(true);
                for (int column = 0; column < siteTable_->columnCount(); ++column)
                    siteTable_->item(row, column)->setFont(bold);
            }
        }
        siteTable_->clearSelection();
    }
    Filter();
    const QString keep = selected ? Text(selected->name)
                         : tools_.Chosen() ? Text(tools_.Chosen()->name)
                                           : QString();
    if (keep.isEmpty() || !SelectSite(keep)) {
        for (int row = 0; row < siteTable_->rowCount(); ++row)
            if (!siteTable_->isRowHidden(row)) {
                siteTable_->selectRow(row);
                break;
            }
    }
    ShowSite();
}

void SitesDlg::Filter()
{
    const QString wanted = search_->text().trimmed();
    for (int row = 0; row < siteTable_->rowCount(); ++row) {
        const sites::Site& site = sites_[static_cast<std::size_t>(row)];
        const bool shown = wanted.isEmpty() || Text(site.name).contains(wanted, Qt::CaseInsensitive) ||
                           Text(site.address).contains(wanted, Qt::CaseInsensitive);
        siteTable_->setRowHidden(row, !shown);
    }
    // A selected site the search hides is no longer the one shown.
    const QList<QTableWidgetItem*> selected = siteTable_->selectedItems();
    if (!selected.isEmpty() && siteTable_->isRowHidden(selected.first()->row()))
        siteTable_->clearSelection();
    if (siteTable_->selectedItems().isEmpty())
        for (int row = 0; row < siteTable_->rowCount(); ++row)
            if (!siteTable_->isRowHidden(row)) {
                siteTable_->selectRow(row);
                break;
            }
}

bool SitesDlg::SelectSite(const QString& name)
{
    for (int row = 0; row < siteTable_->rowCount(); ++row) {
        if (Text(sites_[static_cast<std::size_t>(row)].name) != name)
            continue;
        if (siteTable_->isRowHidden(row))
            search_->clear();
        siteTable_->selectRow(row);
        return true;
    }
    return false;
}

std::optional<sites::Site> SitesDlg::SelectedSite() const
{
    const QList<QTableWidgetItem*> selected = siteTable_->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const int row = selected.first()->row();
    if (row < 0 || row >= static_cast<int>(sites_.size()))
        return std::nullopt;
    return sites_[static_cast<std::size_t>(row)];
}

void SitesDlg::ShowSite()
{
    if (loading_)
        return;
    const std::optional<sites::Site> site = SelectedSite();
    details_[Name]->setText(site ? Text(site->name) : QString());
    details_[Address]->setText(site ? Text(site->address) : QString());
    details_[Notes]->setText(site ? Text(site->note) : QString());
    details_[Created]->setText(site ? LocalTime(site->created) : QString());
    NameValues();
    if (!site) {
        historyOf_.clear();
        history_.clear();
        historyTable_->setRowCount(0);
        ShowSnapshot();
        return;
    }
    if (site->name == historyOf_)
        return;
    loading_ = true;
    const std::string name = site->name;
    zuvo::Result<std::vector<sites::SnapshotInfo>> history = tools_.WithBook<std::vector<sites::SnapshotInfo>>(
        sites::Missing::Refuse, [name](sites::SiteBook& book) { return book.History(name); });
    loading_ = false;
    ShowProblem(history);
    history_ = history.Ok() ? std::move(history.value) : std::vector<sites::SnapshotInfo>{};
    historyOf_ = history.Ok() ? name : std::string();
    {
        const QSignalBlocker blocker(historyTable_);
        historyTable_->setRowCount(static_cast<int>(history_.size()));
        // Newest first: the snapshot looked for is nearly always a recent one.
        for (int row = 0; row < historyTable_->rowCount(); ++row) {
            const sites::SnapshotInfo& s = history_[history_.size() - 1 - static_cast<std::size_t>(row)];
            SetRow(historyTable_, row,
                   {QString::number(s.number), LocalTime(s.time), Text(s.user), Text(s.kind),
                    s.version.empty() ? QStringLiteral("-") : Text(s.version)});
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
    if (loading_)
        return;
    snapshot_.reset();
    differenceTable_->setRowCount(0);
    const QList<QTableWidgetItem*> selected = historyTable_->selectedItems();
    if (selected.isEmpty() || historyOf_.empty()) {
        differenceSummary_->setText(historyOf_.empty() || !history_.empty() ? QString()
                                                                            : QStringLiteral("No snapshot yet."));
        differenceTable_->hide();
        UpdateButtons();
        return;
    }
    const std::size_t index = history_.size() - 1 - static_cast<std::size_t>(selected.first()->row());
    const int number = history_[index].number;
    const std::optional<int> before = index > 0 ? std::optional<int>(history_[index - 1].number) : std::nullopt;

    struct Pair {
        sites::Snapshot snapshot;
        std::optional<sites::Snapshot> before;
    };
    loading_ = true;
    const std::string name = historyOf_;
    zuvo::Result<Pair> read =
        tools_.WithBook<Pair>(sites::Missing::Refuse, [name, number, before](sites::SiteBook& book) {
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
        });
    loading_ = false;
    ShowProblem(read);
    if (!read.Ok()) {
        differenceSummary_->clear();
        differenceTable_->hide();
        UpdateButtons();
        return;
    }
    snapshot_ = std::move(read.value.snapshot);
    if (!read.value.before) {
        differenceSummary_->setText(
            QStringLiteral("Snapshot %1 is the site's first: there is none before it to compare with.").arg(number));
        differenceTable_->hide();
        UpdateButtons();
        return;
    }
    auto configuration = [](const std::string& text) {
        IniFile file;
        file.Parse(text);
        return ConfigurationFromFile(file);
    };
    const std::vector<Difference> differences =
        CompareConfigurations(configuration(read.value.before->text), configuration(snapshot_->text),
                              CompareDescriptions::Yes);
    const int was = read.value.before->info.number;
    differenceTable_->setHorizontalHeaderLabels({QStringLiteral("Place / Output"), QStringLiteral("Field"),
                                                 QStringLiteral("Snapshot %1").arg(was),
                                                 QStringLiteral("Snapshot %1").arg(number)});
    if (differences.empty()) {
        differenceSummary_->setText(
            QStringLiteral("Snapshot %1 holds the same configuration as snapshot %2.").arg(number).arg(was));
    } else {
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
    differenceTable_->setVisible(!differences.empty());
    UpdateButtons();
}

void SitesDlg::UpdateButtons()
{
    // Every change of the snapshot shown ends here.
    NameValues();
    const std::optional<sites::Site> site = SelectedSite();
    chooseButton_->setEnabled(site.has_value() && !(tools_.Chosen() && tools_.Chosen()->name == site->name));
    openButton_->setEnabled(snapshot_.has_value());
    auto* window = qobject_cast<CConfiguratorDlg*>(parentWidget());
    compareButton_->setEnabled(snapshot_.has_value() && window && window->Core().IsConnected());
}

zuvo::Status SitesDlg::AddSite(const sites::Site& site)
{
    if (const std::string problem = sites::NameProblem(site.name); !problem.empty())
        return {zuvo::Outcome::Refused, problem};
    loading_ = true;
    const zuvo::Result<bool> added = tools_.WithBook<bool>(
        sites::Missing::Create, [site](sites::SiteBook& book) { return zuvo::Result<bool>{book.AddSite(site), true}; });
    loading_ = false;
    if (!added.Ok())
        return zuvo::Status(added);
    search_->clear();
    Reload();
    SelectSite(Text(site.name));
    return {};
}

void SitesDlg::OnNewSite()
{
    NewSiteDlg form(this);
    while (form.exec() == QDialog::Accepted) {
        const zuvo::Status status = AddSite(form.Site());
        if (status.Ok())
            return;
        auto* window = qobject_cast<CConfiguratorDlg*>(parentWidget());
        if (window)
            window->Host().ShowMessage("The site was not added:\n" + status.text, "New Site", Buttons::Ok, Icon::Warning);
    }
}

}  // namespace zuvo::app
