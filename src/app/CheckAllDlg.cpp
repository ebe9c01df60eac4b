/*
 * Runs a check of every site in the book in stages: the plan is asked of the book through
 * SiteTools, the ports are read on a pool thread by ReadFleet with the spin box's number of jobs,
 * and each read-out is posted back to this window's thread. There it is judged against the site's
 * snapshot and, when a snapshot comes back from Judge, handed to the book. running_, planning_,
 * readingNow_ and storing_ track what is still outstanding; each stage that finishes calls
 * EndIfDone, which ends the check only once all of them are clear. A shared atomic flag lets
 * Cancel and the destructor tell the worker to start no more read-outs.
 */
#include "app/CheckAllDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "app/SiteTools.h"
#include "app/SitesWidgets.h"
#include "ui/ElidingLabel.h"
#include "ui/QtText.h"

namespace zuvo::app {

namespace {

// The spin box starts at kDefaultJobs and allows 1 to kMaxJobs; its value becomes the jobs option
// handed to ReadFleet.
constexpr int kDefaultJobs = 8;
constexpr int kMaxJobs = 64;

// Collapses a reason's line breaks and runs of whitespace into single spaces so it fits one table
// row.
QString OneLine(const std::string& text)
{
    return QText(text).simplified();
}

}  // namespace

CheckAllDlg::CheckAllDlg(QWidget* parent, SiteTools& tools, CoreOptions core)
    : QDialog(parent), tools_(tools), core_(std::move(core))
{
    setObjectName(QStringLiteral("checkAllDialog"));
    setWindowTitle(QStringLiteral("Check All Sites"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto* layout = new QVBoxLayout(this);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("checkAllSummary"));
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);
    layout->addWidget(summary_);

    auto* progressRow = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("checkAllProgress"));
    progress_->setAccessibleName(QStringLiteral("Sites checked"));
    // "%v of %m" shows, for example, "3 of 12"; the 0..1 range keeps the bar from showing a busy
    // indicator before the plan gives the real count.
    progress_->setFormat(QStringLiteral("%v of %m"));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progressRow->addWidget(progress_, 1);
    auto* jobsLabel = new QLabel(QStringLiteral("&Read-outs at once:"), this);
    jobs_ = new QSpinBox(this);
    jobs_->setObjectName(QStringLiteral("checkAllJobs"));
    jobs_->setAccessibleName(QStringLiteral("Read-outs at once"));
    jobs_->setRange(1, kMaxJobs);
    jobs_->setValue(kDefaultJobs);
    jobsLabel->setBuddy(jobs_);
    progressRow->addWidget(jobsLabel);
    progressRow->addWidget(jobs_);
    layout->addLayout(progressRow);

    table_ = MakeTable(this, "checkAllResults", QStringLiteral("Results of the check"),
                       {QStringLiteral("Site"), QStringLiteral("Port"), QStringLiteral("Result"),
                        QStringLiteral("Snapshot")});
    // The result takes what is left; a long reason is read whole on hovering.
    table_->horizontalHeader()->setStretchLastSection(false);
    // Every column fits its content except Result (column 2), which stretches to fill what is
    // left.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    table_->setTextElideMode(Qt::ElideRight);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    startButton_ = MakeButton(this, QStringLiteral("&Start"), "checkAllStart", QStringLiteral("Start the check"),
                              QStringLiteral("Read every site's receiver and compare it with its latest snapshot"));
    cancelButton_ = MakeButton(this, QStringLiteral("&Cancel"), "checkAllCancel", QStringLiteral("Cancel the check"),
                               QStringLiteral("Start no more read-outs; those under way end"));
    closeButton_ = MakeButton(this, QStringLiteral("C&lose"), "checkAllClose", QStringLiteral("Close"),
                              QStringLiteral("Close this window"));
    buttons->addWidget(startButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    connect(startButton_, &QPushButton::clicked, this, &CheckAllDlg::Start);
    connect(cancelButton_, &QPushButton::clicked, this, &CheckAllDlg::Cancel);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
    // The worker thread is done: the watcher is reset to an empty future and readingNow_ is
    // cleared, or EndIfDone would keep waiting.
    connect(&reading_, &QFutureWatcherBase::finished, this, [this] {
        reading_.setFuture(QFuture<void>());
        readingNow_ = false;
        EndIfDone();
    });

    // About 130 average characters wide and 28 lines high in the dialog's font.
    const int w = fontMetrics().averageCharWidth();
    resize(w * 130, fontMetrics().lineSpacing() * 28);
    cancelButton_->setEnabled(false);
    ui::NameAfterValue(summary_, QStringLiteral("Check"));
}

// Raising the stop flag first makes the worker start no further read-outs, so the wait covers only
// those under way; the wait is needed because the worker's lambda captures this.
CheckAllDlg::~CheckAllDlg()
{
    if (stop_)
        stop_->store(true);
    reading_.waitForFinished();
}

void CheckAllDlg::closeEvent(QCloseEvent* event)
{
    // A check goes on only while it is watched.
    Cancel();
    QDialog::closeEvent(event);
}

void CheckAllDlg::Start()
{
    // A second Start while a check runs is ignored.
    if (running_)
        return;
    running_ = true;
    planning_ = true;
    cancelled_ = false;
    // Everything from the previous check is cleared, so Results reflects only this run.
    entries_.clear();
    reads_ = {};
    table_->setRowCount(0);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    startButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    jobs_->setEnabled(false);
    summary_->setText(QStringLiteral("Reading the sites and their latest snapshots from the book..."));
    ui::NameAfterValue(summary_, QStringLiteral("Check"));
    // Without a site book, Planned is called at once with a default-constructed result instead of
    // asking the book.
    if (tools_.BookMissing()) {
        Planned(zuvo::Result<std::vector<fleet::SiteCheck>>{});
        return;
    }
    // planning_ stays set until Planned receives the plan through the second lambda.
    tools_.Ask<std::vector<fleet::SiteCheck>>(
        this, sites::Missing::Refuse, [](sites::SiteBook& book) { return fleet::PlanChecks(book, {}, true); },
        [this](zuvo::Result<std::vector<fleet::SiteCheck>> plan) { Planned(std::move(plan)); });
}

void CheckAllDlg::Planned(zuvo::Result<std::vector<fleet::SiteCheck>> plan)
{
    planning_ = false;
    // planFailed_ keeps EndIfDone from overwriting the book's error text in the summary.
    planFailed_ = !plan.Ok();
    if (!plan.Ok()) {
        summary_->setText(QStringLiteral("The sites could not be read from the book: ") + QText(plan.text));
        EndIfDone();
        return;
    }
    entries_ = std::move(plan.value);
    // reads_.ports lists the ports to read; entryOf maps each read index back to its row in
    // entries_, as ReadOut uses it.
    reads_ = fleet::ReadsOf(entries_);
    table_->setRowCount(static_cast<int>(entries_.size()));
    for (std::size_t i = 0; i < entries_.size(); ++i)
        ShowRow(i);
    ShowProgress();
    // Nothing to read, or Cancel came while the plan was on its way: the check ends without
    // starting the worker.
    if (reads_.ports.empty() || cancelled_) {
        EndIfDone();
        return;
    }
    // A fresh flag for each check, captured by the worker as its own shared pointer, so a flag
    // raised by an earlier Cancel never stops a new run.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    FleetOptions options;
    options.core = core_;
    options.jobs = jobs_->value();
    readingNow_ = true;
    // The read-outs run on threads of their own; each result comes back to
    // this window's thread, where it is judged and its snapshot handed to the book.
    reading_.setFuture(QtConcurrent::run([this, ports = reads_.ports, options, stop = stop_] {
        // ReadFleet polls the stop predicate; each read-out is queued to this object's thread, so
        // ReadOut and the members it touches run only on the window's thread.
        ReadFleet(ports, options, [stop] { return stop->load(); }, [this](std::size_t index, FleetReadOut readOut) {
            QMetaObject::invokeMethod(
                this, [this, index, readOut = std::move(readOut)] { ReadOut(index, readOut); }, Qt::QueuedConnection);
        });
    }));
}

void CheckAllDlg::ReadOut(std::size_t index, const FleetReadOut& readOut)
{
    // index counts among reads_.ports; the table row it belongs to is found through entryOf.
    const std::size_t at = reads_.entryOf[index];
    fleet::SiteCheck& entry = entries_[at];
    // Judge gets the entry by reference; only when it returns a snapshot is the book asked to
    // store one.
    if (std::optional<sites::NewSnapshot> snapshot = fleet::Judge(entry, readOut)) {
        // storing_ is raised before the book is asked, so EndIfDone cannot end the check while
        // this snapshot is on its way.
        ++storing_;
        tools_.Ask<sites::Stored>(
            this, sites::Missing::Refuse,
            [name = entry.site, snapshot = std::move(*snapshot)](sites::SiteBook& book) {
                return book.AddSnapshot(name, snapshot);
            },
            [this, at](zuvo::Result<sites::Stored> stored) {
                --storing_;
                fleet::Record(entries_[at], stored);
                ShowRow(at);
                EndIfDone();
            });
    }
    // The row is drawn now, before the book answers, and again once Record has put the storing
    // outcome into the entry.
    ShowRow(at);
    ShowProgress();
}

void CheckAllDlg::ShowRow(std::size_t at)
{
    const fleet::SiteCheck& e = entries_[at];
    QString result, snapshot;
    if (!e.checked) {
        // An unchecked row reads "waiting" while a live check may still reach it, and "not
        // checked" once the check has ended or been cancelled.
        result = running_ && !cancelled_ ? QStringLiteral("waiting") : QStringLiteral("not checked");
        snapshot = QStringLiteral("-");
    } else if (e.verdict == fleet::Verdict::Same) {
        result = QStringLiteral("same");
        snapshot = QStringLiteral("as snapshot %1").arg(e.snapshot);
    } else if (e.verdict == fleet::Verdict::Changed) {
        // For example 1 gives "changed: 1 difference" and 3 gives "changed: 3 differences".
        result = e.differences == 1 ? QStringLiteral("changed: 1 difference")
                                    : QStringLiteral("changed: %1 differences").arg(e.differences);
        // A nonzero snapshot number means it was stored; zero with no reason shows "being stored";
        // zero with a reason shows why storing failed.
        snapshot = e.snapshot ? QStringLiteral("stored as snapshot %1").arg(e.snapshot)
                   : e.why.empty() ? QStringLiteral("being stored")
                                   : QStringLiteral("not stored: ") + OneLine(e.why);
    } else {
        result = QStringLiteral("unreachable: ") + OneLine(e.why);
        snapshot = QStringLiteral("-");
    }
    SetRow(table_, static_cast<int>(at),
           {QText(e.site), e.port.empty() ? QStringLiteral("-") : QText(e.port), result, snapshot});
}

void CheckAllDlg::ShowProgress()
{
    // checked is a bool added as 0 or 1, so this counts checked rows; 5 checked of 12 sets the bar
    // to 5 of 12.
    int checked = 0;
    for (const fleet::SiteCheck& e : entries_)
        checked += e.checked;
    const int all = static_cast<int>(entries_.size());
    // A maximum of at least 1 keeps an empty book from giving the 0..0 range that turns the bar
    // into a busy indicator.
    progress_->setRange(0, std::max(all, 1));
    progress_->setValue(checked);
    const QString text = QStringLiteral("%1 of %2 sites checked").arg(checked).arg(all);
    progress_->setAccessibleDescription(text);
    // The summary follows progress only while running; afterwards it keeps EndIfDone's totals.
    if (running_) {
        summary_->setText(cancelled_ ? text + QStringLiteral("; cancelled: waiting for the read-outs under way...")
                                     : text + QStringLiteral("..."));
        ui::NameAfterValue(summary_, QStringLiteral("Check"));
    }
}

void CheckAllDlg::Cancel()
{
    // Cancel when idle, or a second time, does nothing, so closeEvent may call it at any time.
    if (!running_ || cancelled_)
        return;
    cancelled_ = true;
    cancelButton_->setEnabled(false);
    // stop_ is still empty while the plan is coming; then Planned sees cancelled_ and starts no
    // read-outs.
    if (stop_)
        stop_->store(true);
    ShowProgress();
    EndIfDone();
}

void CheckAllDlg::EndIfDone()
{
    // The check ends only when the worker, every pending store and the plan are all done; each of
    // them calls back here as it finishes.
    if (!running_ || readingNow_ || storing_ > 0)
        return;
    if (planning_)
        return;  // the plan is on its way: it ends the check
    running_ = false;
    int same = 0, changed = 0, unreachable = 0, left = 0;
    bool stored = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const fleet::SiteCheck& e = entries_[i];
        if (!e.checked)
            ++left;
        else if (e.verdict == fleet::Verdict::Same)
            ++same;
        else if (e.verdict == fleet::Verdict::Changed)
            ++changed;
        else
            ++unreachable;
        // Notes whether any changed site got a snapshot number, so BookChanged is emitted once at
        // the end rather than per site.
        stored = stored || (e.verdict == fleet::Verdict::Changed && e.snapshot > 0);
        // Rows are redrawn so those still "waiting" now read "not checked".
        ShowRow(i);
    }
    if (!planFailed_) {
        QString text = entries_.empty() ? QStringLiteral("The book holds no sites to check.")
                                        : QStringLiteral("%1 same, %2 changed, %3 unreachable.")
                                              .arg(same)
                                              .arg(changed)
                                              .arg(unreachable);
        // left counts rows never reached, for example 4 after a Cancel.
        if (left > 0)
            text += QStringLiteral(" Cancelled: %1 not checked.").arg(left);
        summary_->setText(text);
    }
    ui::NameAfterValue(summary_, QStringLiteral("Check"));
    ShowProgress();
    startButton_->setEnabled(true);
    cancelButton_->setEnabled(false);
    jobs_->setEnabled(true);
    if (stored)
        emit tools_.BookChanged();
    emit Finished();
}

}  // namespace zuvo::app
