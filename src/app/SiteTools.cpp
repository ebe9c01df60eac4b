#include "app/SiteTools.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <filesystem>

#include "app/CConfiguratorDlg.h"
#include "app/InstallerTools.h"
#include "app/SitesDlg.h"
#include "config/ConfigFile.h"
#include "config/FileAccess.h"
#include "config/IniFile.h"
#include "protocol/ConfigCodec.h"
#include "sites/BookChoice.h"
#include "ui/ScreenFit.h"

using zuvo::Buttons;
using zuvo::Icon;

namespace zuvo::app {

namespace {

constexpr const char* kSiteCaption = "Site";

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

SiteTools::SiteTools(CConfiguratorDlg& window, QMenu* file, QAction* beforeFileAction, std::string bookName)
    : QObject(&window), window_(window), bookName_(std::move(bookName))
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
    if (dialog_)
        delete dialog_.data();
}

QString SiteTools::BookShown() const
{
    return Text(sites::MaskPassword(bookName_));
}

bool SiteTools::BookMissing() const
{
    std::error_code error;
    return !sites::IsServerBook(bookName_) && !std::filesystem::exists(bookName_, error);
}

void SiteTools::ShowSites()
{
    if (!dialog_) {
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

void SiteTools::Choose(const sites::Site& site)
{
    chosen_ = site;
    window_.Host().Refresh(refresh::Title | refresh::Status);
    emit BookChanged();
}

std::optional<ReportSite> SiteTools::SiteForReport() const
{
    if (!chosen_)
        return std::nullopt;
    return app::ReportSite{Text(chosen_->name), Text(chosen_->address)};
}

QString SiteTools::WithSite(const QString& text, Where where) const
{
    if (!chosen_)
        return text;
    const QString site = QStringLiteral("Site: ") + Text(chosen_->name);
    if (text.isEmpty())
        return site;
    if (where == Where::Title)
        return text + QStringLiteral(" - ") + site;
    // The status has two lines; the site takes the first unless the core has
    // a note there (how the last send ended): the title names the site then.
    if (text.startsWith(QLatin1Char('\n')))
        return site + text;
    return text.contains(QLatin1Char('\n')) ? text : text + QLatin1Char('\n') + site;
}

void SiteTools::AfterConnect(bool wasConnected)
{
    Configurator& core = window_.Core();
    if (wasConnected || !core.IsConnected())
        return;
    learnedSinceSend_ = false;
    // An incomplete read-out left the tables as they were: they are not the receiver's.
    if (chosen_ && core.IsReadOutComplete())
        StoreSnapshot(sites::SnapshotKind::Read);
}

void SiteTools::AfterLearn(const CommandResult& learned)
{
    if (learned.place > 0)
        learnedSinceSend_ = true;
}

void SiteTools::AfterSend()
{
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
    core.OpenConfig(kReadConfigName, file);
}

void SiteTools::CompareWithReceiver(const std::string& site, const sites::Snapshot& snapshot)
{
    IniFile file;
    file.Parse(snapshot.text);
    const QString name = QStringLiteral("%1 @%2").arg(Text(site)).arg(snapshot.info.number);
    window_.Tools()->CompareWithReceiver(
        ConfigurationFromFile(file), name,
        QStringLiteral("Snapshot %1 of site \"%2\" (%3) compared with the configuration the receiver holds.")
            .arg(snapshot.info.number)
            .arg(Text(site), Text(snapshot.info.time)));
}

}  // namespace zuvo::app
