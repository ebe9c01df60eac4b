/*
 * Ties the main window to the site book. It adds the Sites action to the File menu and opens the
 * Sites and check-all windows. It keeps the chosen site and the content's origin, and stores
 * snapshots in the book after complete read-outs and after sends. The window calls AfterConnect,
 * AfterLearn and AfterSend in the order the receiver work happens; learnedSinceSend_ carries a
 * learn forward so that the next send's snapshot is kept as a Learn rather than a Write. Book
 * changes go through WithBook and are announced by BookChanged.
 */
#include "app/SiteTools.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <filesystem>

#include "app/CConfiguratorDlg.h"
#include "app/DialogSeams.h"
#include "app/InstallerTools.h"
#include "app/SitePortQuestion.h"
#include "app/SitesDlg.h"
#include "config/ConfigFile.h"
#include "config/FileAccess.h"
#include "config/IniFile.h"
#include "protocol/ConfigCodec.h"
#include "sites/BookChoice.h"
#include "ui/ScreenFit.h"
#include "ui/QtText.h"

using zuvo::Buttons;
using zuvo::Icon;

namespace zuvo::app {

namespace {

constexpr const char* kSiteCaption = "Site";

}  // namespace

// worker_ reads the member bookName_, which already holds the string; the parameter has been moved
// from by then.
SiteTools::SiteTools(CConfiguratorDlg& window, QMenu* file, QAction* beforeFileAction, std::string bookName)
    : QObject(&window), window_(window), bookName_(std::move(bookName)),
      worker_(std::make_unique<BookWorker>(bookName_))
{
    // "Save" has S.
    auto* action = new QAction(QStringLiteral("S&ites..."), file);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    file->insertAction(beforeFileAction, action);
    file->insertSeparator(beforeFileAction);
    connect(action, &QAction::triggered, this, &SiteTools::ShowSites);
}

SiteTools::~SiteTools()
{
    CloseWindow();
}

void SiteTools::CloseWindow()
{
    // Only windows still alive are deleted; one already gone leaves its guarded pointer null.
    if (checkAll_)
        delete checkAll_.data();
    if (dialog_)
        delete dialog_.data();
}

QString SiteTools::BookShown() const
{
    // The book's name is shown with any password masked.
    return QText(sites::MaskPassword(bookName_));
}

bool SiteTools::BookMissing() const
{
    std::error_code error;
    // A server book never counts as missing. For a file book, an error from exists also counts as
    // missing.
    return !sites::IsServerBook(bookName_) && !std::filesystem::exists(bookName_, error);
}

void SiteTools::ShowSites()
{
    if (!dialog_) {
        // Only the first call creates, places and loads the window, 40 pixels below and right of
        // the main window. Later calls just bring it forward.
        dialog_ = new SitesDlg(&window_, *this);
        // Over the main window, whole on its screen at any scale.
        ui::PlaceOnScreen(dialog_, QRect(window_.frameGeometry().topLeft() + QPoint(40, 40),
                                         dialog_->size().grownBy(ui::FrameMargins(dialog_))));
        ui::RefitWhenShown(dialog_);
        dialog_->show();
        dialog_->Reload();
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void SiteTools::ShowCheckAll()
{
    QWidget* parent = dialog_ ? static_cast<QWidget*>(dialog_.data()) : &window_;
    if (!checkAll_) {
        CoreOptions options = window_.Core().Options();
        checkAll_ = new CheckAllDlg(parent, *this, options);
        ui::PlaceOnScreen(checkAll_, QRect(parent->frameGeometry().topLeft() + QPoint(40, 40),
                                           checkAll_->size().grownBy(ui::FrameMargins(checkAll_))));
        ui::RefitWhenShown(checkAll_);
    }
    checkAll_->show();
    checkAll_->raise();
    checkAll_->activateWindow();
    // Reopening the window while a check runs does not start it again.
    if (!checkAll_->Running())
        checkAll_->Start();
}

bool SiteTools::Choose(const sites::Site& site)
{
    // chosen_ is set first, because MayConnectThrough asks about it; it is restored when the
    // question is cancelled.
    const std::optional<sites::Site> was = chosen_;
    chosen_ = site;
    Configurator& core = window_.Core();
    // Connected elsewhere: that receiver is not taken for the site's unasked.
    if (core.IsConnected() && !MayConnectThrough(core.Port())) {
        chosen_ = was;
        return false;
    }
    // The site's port is preselected only while no connection holds a port.
    if (chosen_ && !chosen_->port.empty() && !core.IsConnected())
        window_.SelectHandedPort(QText(chosen_->port));
    window_.Host().Refresh(refresh::Title | refresh::Status);
    emit BookChanged();
    // False also when the answer was to go on without the site, because that resets chosen_.
    return chosen_.has_value();
}

std::string SiteTools::PortForBook() const
{
    const std::string& port = window_.Core().Port();
    // The simulator's port is stored as empty, because no site is reached there.
    return QText(port) == window_.SimulatorPort() ? std::string() : port;
}

bool SiteTools::MayConnectThrough(const std::string& port)
{
    // There is no question when no site is chosen, the site records no port, or the ports match.
    if (!chosen_ || chosen_->port.empty() || sites::SamePort(chosen_->port, port))
        return true;
    const bool mayRecord = QText(port) != window_.SimulatorPort();
    const std::string text = SitePortQuestionText(chosen_->name, chosen_->port, port, mayRecord);
    switch (window_.Dialogs().AskSitePort(&window_, text, mayRecord)) {
    case SitePortAnswer::UseForSite:
        return RecordPort(port);
    case SitePortAnswer::WithoutSite:
        chosen_.reset();
        window_.Host().Refresh(refresh::Title | refresh::Status);
        emit BookChanged();
        return true;
    case SitePortAnswer::Cancel:
        break;
    }
    return false;
}

bool SiteTools::RecordPort(const std::string& port)
{
    const std::string name = chosen_->name;
    sites::SiteChanges changes;
    changes.port = port;
    const zuvo::Result<bool> changed = WithBook<bool>(sites::Missing::Refuse, [name, changes](sites::SiteBook& book) {
        // The result carries ChangeSite's status; its value is not read.
        return zuvo::Result<bool>{book.ChangeSite(name, changes), true};
    });
    if (!changed.Ok()) {
        window_.Host().ShowMessage("The port of site \"" + name + "\" was not changed:\n" + changed.text, kSiteCaption,
                            Buttons::Ok, Icon::Warning);
        return false;
    }
    // The chosen copy changes only after the book took the new port.
    chosen_->port = port;
    emit BookChanged();
    return true;
}

std::optional<ReportSite> SiteTools::SiteForReport() const
{
    if (!chosen_)
        return std::nullopt;
    return app::ReportSite{QText(chosen_->name), QText(chosen_->address)};
}

ContentOrigin SiteTools::Origin() const
{
    return origin_.Current(window_.Core());
}

std::string SiteTools::DocumentName() const
{
    return origin_.Name(window_.Core());
}

QString SiteTools::WithSite(const QString& coreText, Where where) const
{
    // An opened snapshot goes by its own name, whichever site is chosen.
    const QString text = origin_.Named(window_.Core(), coreText);
    const ContentOrigin origin = Origin();
    const bool snapshot = origin.kind == ContentOrigin::Kind::Snapshot;
    const QString snapshotName = QText(SnapshotName(origin.site, origin.number));
    QStringList labels;
    // For a title "Connected" with site North chosen: "Connected - Site: North". For status
    // "Ready" the result is "Ready\nSite: North"; for "\nSent 12 zones" it is "Site: North\nSent
    // 12 zones"; for "Ready\nnote" it stays unchanged.
    if (snapshot && !text.contains(snapshotName))
        labels << QStringLiteral("Snapshot: ") + snapshotName;
    // The site label is left out when the opened snapshot belongs to the chosen site, since the
    // snapshot's name already names it.
    if (chosen_ && !(snapshot && origin.site == chosen_->name))
        labels << QStringLiteral("Site: ") + QText(chosen_->name);
    if (labels.isEmpty())
        return text;
    const QString label = labels.join(QStringLiteral(" - "));
    if (text.isEmpty())
        return label;
    if (where == Where::Title)
        return text + QStringLiteral(" - ") + label;
    // The status has two lines; the label takes the first unless the core has
    // a note there (how the last send ended): the title names the site then.
    if (text.startsWith(QLatin1Char('\n')))
        return label + text;
    return text.contains(QLatin1Char('\n')) ? text : text + QLatin1Char('\n') + label;
}

void SiteTools::AfterConnect(bool wasConnected)
{
    Configurator& core = window_.Core();
    // Only a new connection counts; a reconnect or a failed connect changes nothing.
    if (wasConnected || !core.IsConnected())
        return;
    // A learn from an earlier connection must not mark this connection's next send.
    learnedSinceSend_ = false;
    // An incomplete read-out left the tables as they were: they are not the receiver's.
    if (!core.IsReadOutComplete())
        return;
    // The origin is updated before the refresh, so the title shows the receiver as the source.
    origin_.Read(core, core.Port());
    window_.Host().Refresh(refresh::Title | refresh::Status);
    if (chosen_)
        StoreSnapshot(sites::SnapshotKind::Read);
}

void SiteTools::AfterLearn(const CommandResult& learned)
{
    // Only a learn that filled a place marks the next send's snapshot as Learn.
    if (learned.place > 0)
        learnedSinceSend_ = true;
}

void SiteTools::AfterSend(bool verified)
{
    origin_.Sent(window_.Core(), window_.Core().Port(), verified);
    const sites::SnapshotKind kind = learnedSinceSend_ ? sites::SnapshotKind::Learn : sites::SnapshotKind::Write;
    learnedSinceSend_ = false;
    if (chosen_)
        StoreSnapshot(kind);
}

bool SiteTools::StoreSnapshot(sites::SnapshotKind kind)
{
    if (!chosen_)
        return false;
    const std::string name = chosen_->name;
    // The file a save into a new file writes, so a snapshot opens wherever a saved file does.
    sites::NewSnapshot snapshot;
    snapshot.kind = kind;
    snapshot.version = sites::VersionText(window_.Core().Version());
    snapshot.text = ConfigurationFileText(window_.Core().CurrentConfiguration());
    // The simulator's port is stored as empty.
    snapshot.port = PortForBook();
    const zuvo::Result<sites::Stored> stored = WithBook<sites::Stored>(
        sites::Missing::Refuse, [name, snapshot](sites::SiteBook& book) { return book.AddSnapshot(name, snapshot); });
    if (!stored.Ok()) {
        window_.Host().ShowMessage("The configuration was not stored in site \"" + name + "\":\n" + stored.text +
                                "\n\nThe tables are as they were; save them to a file to keep them.",
                            kSiteCaption, Buttons::Ok, Icon::Warning);
        return false;
    }
    emit BookChanged();
    return true;
}

void SiteTools::OpenSnapshot(const std::string& site, const sites::Snapshot& snapshot)
{
    Configurator& core = window_.Core();
    // No snapshot replaces the tables while a send or a wait dialog is under way.
    if (core.IsSending() || core.IsWaitDialogOpen())
        return;
    IniFile file;
    file.Parse(snapshot.text);
    if (!HoldsConfiguration(file)) {
        window_.Host().ShowMessage("Snapshot " + std::to_string(snapshot.info.number) + " of site \"" + site +
                                "\" holds no configuration.",
                            kSiteCaption, Buttons::Ok, Icon::Error);
        return;
    }
    // Not a file: saving asks where to, as after a read-out.
    if (core.OpenConfig(kReadConfigName, file).outcome != Outcome::Done)
        return;
    origin_.Opened(core, site, snapshot.info.number);
    window_.Host().Refresh(refresh::Title | refresh::Status);
}

void SiteTools::CompareWithReceiver(const std::string& site, const sites::Snapshot& snapshot)
{
    IniFile file;
    // The parse result is not checked here; what the file holds goes straight to the comparison.
    file.Parse(snapshot.text);
    const QString name = QText(SnapshotName(site, snapshot.info.number));
    window_.Tools()->CompareWithReceiver(
        ConfigurationFromFile(file), name,
        QStringLiteral("Snapshot %1 of site \"%2\" (%3) compared with the configuration the receiver holds.")
            .arg(snapshot.info.number)
            .arg(QText(site), QText(snapshot.info.time)));
}

}  // namespace zuvo::app
