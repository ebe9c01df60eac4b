// The site book in the desktop program: the book this run uses, the site
// chosen for the window, the snapshots its read-outs and sends leave there,
// and the Sites window. Every call into the book runs off the window thread,
// so a server that does not answer never freezes the window.
#pragma once

#include <QEventLoop>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "app/BookWorker.h"
#include "app/CheckAllDlg.h"
#include "app/DocumentOrigin.h"
#include "app/ReportExport.h"
#include "app/SitesDlg.h"
#include "core/CommandResult.h"
#include "sites/SiteBook.h"

class CConfiguratorDlg;
class QAction;
class QMenu;

namespace zuvo::app {

class SiteTools : public QObject {
    Q_OBJECT
public:
    // Adds "Sites..." to file before beforeFileAction. bookName: a path or URL.
    SiteTools(CConfiguratorDlg& window, QMenu* file, QAction* beforeFileAction, std::string bookName);
    ~SiteTools() override;

    const std::string& BookName() const { return bookName_; }
    // The book as it may be shown (a URL's password masked).
    QString BookShown() const;

    // work(book) on the book's thread; then(result) on the window's thread
    // when it is done, unless context has gone by then. The window goes on
    // meanwhile.
    template <class T, class Work, class Then>
    void Ask(QObject* context, sites::Missing missing, Work work, Then then)
    {
        auto* watcher = new QFutureWatcher<zuvo::Result<T>>(context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then = std::move(then)]() mutable {
            watcher->deleteLater();
            then(watcher->result());
        });
        watcher->setFuture(worker_->Run<T>(missing, std::move(work)));
    }
    // work(book) on the book's thread, the window drawing (user input
    // waits) until it is done: for a step the command after it needs.
    template <class T, class Work>
    zuvo::Result<T> WithBook(sites::Missing missing, Work work) const
    {
        QFutureWatcher<zuvo::Result<T>> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(worker_->Run<T>(missing, std::move(work)));
        if (!watcher.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return watcher.result();
    }
    // True when the book is a file not made yet: it holds no sites.
    bool BookMissing() const;

    // The Sites window, made on first use and raised after.
    void ShowSites();
    SitesDlg* Dialog() const { return dialog_; }
    // Before the main window goes: the Sites window reads its core.
    void CloseWindow();

    // Sites > Check All: made on first use, a check started unless one runs.
    void ShowCheckAll();
    CheckAllDlg* CheckAll() const { return checkAll_; }

    const std::optional<sites::Site>& Chosen() const { return chosen_; }
    // The window's site: its snapshots go there; title, status and report
    // show it; its port is selected. Connected through another port, the
    // question of MayConnectThrough is asked first (false: not chosen).
    bool Choose(const sites::Site& site);
    std::optional<ReportSite> SiteForReport() const;
    // Before connecting through port with a site chosen whose receiver is
    // reached elsewhere: the user says whether the site is now reached there,
    // or to go on without the site, or not to connect (false).
    bool MayConnectThrough(const std::string& port);

    // Where the tables' content stands, and the name it goes by ("SITE @N"
    // for an opened snapshot).
    ContentOrigin Origin() const;
    std::string DocumentName() const;

    enum class Where { Title, Status };
    // text with the chosen site added, as the title or the status shows it.
    QString WithSite(const QString& text, Where where) const;

    // After the window's commands: a read-out that completed is kept as a
    // "read" snapshot, a send that went out whole as "write" (as "learn" when
    // a device was learned since the last send).
    void AfterConnect(bool wasConnected);
    void AfterLearn(const CommandResult& learned);
    void AfterSend(bool verified);

    // The tables as the chosen site's next snapshot; false after a box that
    // says why. Nothing is lost: the tables stay as they are.
    bool StoreSnapshot(sites::SnapshotKind kind);

    // A snapshot's configuration into the tables, asking about unsent or
    // unsaved work first as opening a file does.
    void OpenSnapshot(const std::string& site, const sites::Snapshot& snapshot);
    // A snapshot's configuration compared with what the receiver holds.
    void CompareWithReceiver(const std::string& site, const sites::Snapshot& snapshot);

signals:
    // A snapshot was stored or the chosen site changed: the Sites window reloads.
    void BookChanged();

private:
    // The port as the book records it: "" for the simulated receiver, which
    // is no site's.
    std::string PortForBook() const;
    // The chosen site is reached at port from now on; false after a box that says why not.
    bool RecordPort(const std::string& port);

    CConfiguratorDlg& window_;
    std::string bookName_;
    std::unique_ptr<BookWorker> worker_;
    std::optional<sites::Site> chosen_;
    bool learnedSinceSend_ = false;
    QPointer<SitesDlg> dialog_;
    QPointer<CheckAllDlg> checkAll_;
    DocumentOrigin origin_;
};

}  // namespace zuvo::app
