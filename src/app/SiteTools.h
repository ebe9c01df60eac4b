// The site book in the desktop program: the book this run uses, the site
// chosen for the window, the snapshots its read-outs and sends leave there,
// and the Sites window. Every call into the book runs off the window thread,
// so a server that does not answer never freezes the window.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "app/ReportExport.h"
#include "app/SitesDlg.h"
#include "core/CommandResult.h"
#include "sites/SiteBook.h"

class CConfiguratorDlg;
class QAction;
class QMenu;

namespace zuvo::app {

// work() on a thread of its own; the window keeps drawing (user input waits)
// until it is done.
template <class Work>
auto OffWindowThread(Work work) -> decltype(work())
{
    std::future<decltype(work())> running = std::async(std::launch::async, std::move(work));
    while (running.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    return running.get();
}

class SiteTools : public QObject {
    Q_OBJECT
public:
    // Adds "Sites..." to file before beforeFileAction. bookName: a path or URL.
    SiteTools(CConfiguratorDlg& window, QMenu* file, QAction* beforeFileAction, std::string bookName);
    ~SiteTools() override;

    const std::string& BookName() const { return bookName_; }
    // The book as it may be shown (a URL's password masked).
    QString BookShown() const;

    // Opens the book and runs work(book) on a thread of its own. A file
    // book that does not exist yet is made only for Missing::Create.
    template <class T, class Work>
    zuvo::Result<T> WithBook(sites::Missing missing, Work work) const
    {
        return OffWindowThread([where = bookName_, missing, work]() -> zuvo::Result<T> {
            auto book = sites::SiteBook::Open(where, missing);
            if (!book.Ok())
                return {zuvo::Status(book), T{}};
            return work(*book.value);
        });
    }
    // True when the book is a file not made yet: it holds no sites.
    bool BookMissing() const;

    // The Sites window, made on first use and raised after.
    void ShowSites();
    SitesDlg* Dialog() const { return dialog_; }
    // Before the main window goes: the Sites window reads its core.
    void CloseWindow();

    const std::optional<sites::Site>& Chosen() const { return chosen_; }
    // The window's site: its snapshots go there; title, status and report show it.
    void Choose(const sites::Site& site);
    std::optional<ReportSite> SiteForReport() const;

    enum class Where { Title, Status };
    // text with the chosen site added, as the title or the status shows it.
    QString WithSite(const QString& text, Where where) const;

    // After the window's commands: a read-out that completed is kept as a
    // "read" snapshot, a send that went out whole as "write" (as "learn" when
    // a device was learned since the last send).
    void AfterConnect(bool wasConnected);
    void AfterLearn(const CommandResult& learned);
    void AfterSend();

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
    CConfiguratorDlg& window_;
    std::string bookName_;
    std::optional<sites::Site> chosen_;
    bool learnedSinceSend_ = false;
    QPointer<SitesDlg> dialog_;
};

}  // namespace zuvo::app
