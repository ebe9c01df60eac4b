/*
 * Adds installer commands to the main window's File and Options menus and carries them out through
 * the window's core, host and dialogs. Almost every command first checks Busy, which joins a
 * running port search with the core's sending and wait-dialog states. A verified send, both
 * comparisons and the verification result all end in ShowDifferences, which keeps a single
 * comparison dialog open. Find Receiver runs ProbePorts on a worker thread; search_ is set from
 * the launch until ShowSearchResults takes the result, and that is what Searching reports. Reports
 * are built by ReportFor, then written to a file or painted on a printer.
 */
#include "app/InstallerTools.h"

#include <QAction>
#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <algorithm>
#include <optional>

#include "app/CConfiguratorApp.h"
#include "app/CConfiguratorDlg.h"
#include "app/CompareDlg.h"
#include "app/DialogSeams.h"
#include "app/ReportExport.h"
#include "app/SiteTools.h"
#include "config/ConfigFile.h"
#include "config/IniFile.h"
#include "core/Probe.h"
#include "core/Verify.h"

using zuvo::Buttons;
using zuvo::Icon;

namespace zuvo::app {

namespace {

// Read with a default of true, so verification stays on until the user turns it off.
const QString kVerifyKey = QStringLiteral("Settings/Verify after sending");
constexpr const char* kVerified = "Configuration sent and verified.";
constexpr const char* kFindWait = "\nPlease wait while looking for the receiver on every port...";

// Puts ", " between items: {"a", "b"} gives "a, b", and an empty list gives "".
std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

}  // namespace

InstallerTools::InstallerTools(CConfiguratorDlg& window, QMenu* file, QAction* beforeFileAction, QMenu* options)
    : QObject(&window), window_(window)
{
    // Creates the action with the menu as its parent, inserts it before `before` (nullptr appends
    // it), and wires it to the slot. The action is returned so the caller can keep it or give it a
    // shortcut.
    auto add = [this](QMenu* menu, QAction* before, const QString& text, void (InstallerTools::*slot)()) {
        auto* action = new QAction(text, menu);
        menu->insertAction(before, action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    compareReceiverAction_ = add(file, beforeFileAction, QStringLiteral("Compare with &Receiver..."),
                                 &InstallerTools::CompareWithReceiver);
    add(file, beforeFileAction, QStringLiteral("Compare with &File..."), &InstallerTools::CompareWithFile);
    file->insertSeparator(beforeFileAction);
    add(file, beforeFileAction, QStringLiteral("Export Report..."), &InstallerTools::OnExportReport)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    add(file, beforeFileAction, QStringLiteral("Print..."), &InstallerTools::OnPrint)->setShortcut(QKeySequence::Print);
    file->insertSeparator(beforeFileAction);

    options->addSeparator();
    verifyAction_ = options->addAction(QStringLiteral("Verify after sending"));
    verifyAction_->setCheckable(true);
    // The toggled connection is made after this line, so setting the initial state does not write
    // the setting back.
    verifyAction_->setChecked(VerifyAfterSending());
    connect(verifyAction_, &QAction::toggled, this, &InstallerTools::SetVerifyAfterSending);
    findAction_ = add(options, nullptr, QStringLiteral("Find Receiver"), &InstallerTools::FindReceiver);
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    // Enabled states are refreshed each time either menu opens, not on every change of connection.
    connect(file, &QMenu::aboutToShow, this, &InstallerTools::UpdateActions);
    connect(options, &QMenu::aboutToShow, this, &InstallerTools::UpdateActions);
}

void InstallerTools::UpdateActions()
{
    const bool connected = window_.Core().IsConnected();
    compareReceiverAction_->setEnabled(connected && !Busy());
    // Offered only while disconnected, which matches the early return in FindReceiver.
    findAction_->setEnabled(!connected && !Busy());
    verifyAction_->setChecked(VerifyAfterSending());
}

bool InstallerTools::Busy() const
{
    return Searching() || window_.Core().IsSending() || window_.Core().IsWaitDialogOpen();
}

bool InstallerTools::VerifyAfterSending() const
{
    return CConfiguratorApp::Settings()->value(kVerifyKey, true).toBool();
}

void InstallerTools::SetVerifyAfterSending(bool on)
{
    auto settings = CConfiguratorApp::Settings();
    settings->setValue(kVerifyKey, on);
    // Writes the value to storage at once.
    settings->sync();
    // When called from the toggled signal the states already match and nothing is re-emitted. Any
    // other caller gets the check mark brought in step.
    if (verifyAction_->isChecked() != on)
        verifyAction_->setChecked(on);
}

bool InstallerTools::SetConfiguration()
{
    Configurator& core = window_.Core();
    const CommandResult sent = core.OnSetConfiguration();
    // Without verification, or when the send did not go out whole, the result is only whether it
    // went out whole.
    if (!VerifyAfterSending() || sent.outcome != Outcome::Done)
        return sent.outcome == Outcome::Done;
    const VerifiedSend verified = VerifySent(core, sent);
    // A read-back that failed has said why in its own box.
    if (!verified.readBack.Ok())
        return false;
    if (verified.differences.empty()) {
        window_.Host().ShowMessage(kVerified, "", Buttons::Ok, Icon::Information);
        return true;
    }
    // The send itself went out, yet false is returned because the read-back differs.
    ShowDifferences(QStringLiteral("Verification"),
                    QStringLiteral("The configuration was sent, but the receiver does not hold what was sent."),
                    QStringLiteral("Sent"), QStringLiteral("Receiver"), verified.differences);
    return false;
}

void InstallerTools::CompareWithReceiver()
{
    CompareWithReceiver(window_.Core().CurrentConfiguration(), QStringLiteral("Here"),
                        QStringLiteral("The tables here compared with the configuration the receiver holds."));
}

void InstallerTools::CompareWithReceiver(const Configuration& here, const QString& hereName, const QString& summary)
{
    Configurator& core = window_.Core();
    // Returns silently: the menu entry is disabled in these states anyway.
    if (Busy() || !core.IsConnected())
        return;
    const Result<Configuration> receiver = ReadReceiver(core);
    // Nothing is shown when the receiver could not be read.
    if (!receiver.Ok())
        return;
    ShowDifferences(QStringLiteral("Compare with Receiver"), summary, hereName, QStringLiteral("Receiver"),
                    CompareConfigurations(here, receiver.value));
}

void InstallerTools::CompareWithFile()
{
    Configurator& core = window_.Core();
    if (Busy())
        return;
    const std::optional<std::string> path = window_.Dialogs().ChooseCompareFile(&window_, core.ConfigurationName());
    // A cancelled dialog (nullopt) or an empty path ends without a message.
    if (!path || path->empty())
        return;
    IniFile file;
    const Status loaded = file.Load(*path);
    const std::string& error = loaded.text;
    // A failed load shows its own error text. A load that succeeds but holds no configuration, or
    // that fails with empty text, says "<path> is not a configuration file."
    if (!loaded.Ok() || !HoldsConfiguration(file)) {
        window_.Host().ShowMessage("The configuration could not be compared.\n" +
                                (error.empty() ? *path + " is not a configuration file." : error),
                            "Error!", Buttons::Ok, Icon::Error);
        return;
    }
    // Only the file name, without its directory, titles the column and appears in the summary.
    const QString name = QFileInfo(QString::fromStdString(*path)).fileName();
    ShowDifferences(QStringLiteral("Compare with File"),
                    QStringLiteral("The tables here compared with %1.").arg(name), QStringLiteral("Here"), name,
                    CompareConfigurations(core.CurrentConfiguration(), ConfigurationFromFile(file),
                                          CompareDescriptions::Yes));
}

void InstallerTools::ShowDifferences(const QString& title, const QString& summary, const QString& here,
                                     const QString& there, const std::vector<Difference>& differences)
{
    // lastDialog_ is a QPointer, so it is null once the earlier dialog has been destroyed. A
    // still-existing one is closed so that only one comparison shows at a time.
    if (lastDialog_)
        lastDialog_->close();
    // Parented to the window, so it lives no longer than the window does.
    lastDialog_ = new CompareDlg(&window_, title, summary, here, there, differences);
    lastDialog_->show();
}

void InstallerTools::FindReceiver()
{
    Configurator& core = window_.Core();
    if (Busy() || core.IsConnected())
        return;
    std::vector<std::string> ports;
    for (const QString& port : window_.PortsToSearch())
        ports.push_back(port.toStdString());
    if (ports.empty()) {
        window_.Host().ShowMessage(
            "There is no port to try: plug in the USB adapter, or type the port in the port box.", "Find Receiver",
            Buttons::Ok, Icon::Warning);
        return;
    }

    // Stays open until ShowSearchResults closes it.
    core.OpenWaitDialog(kFindWait);
    // The ports are asked on threads of their own; the window keeps drawing
    // and takes no command until the answers are in.
    ProbeOptions options;
    // Only these two options are copied. The lambda captures ports and options by value, so the
    // worker thread never touches the core.
    options.modulePath = core.Options().modulePath;
    options.schedule = core.Options().schedule;
    // From here Searching is true, so Busy blocks the other commands until the result arrives.
    search_ = new QFutureWatcher<std::vector<ProbeResult>>(this);
    connect(search_, &QFutureWatcherBase::finished, this, &InstallerTools::ShowSearchResults);
    search_->setFuture(QtConcurrent::run([ports, options] { return ProbePorts(ports, options); }));
}

void InstallerTools::ShowSearchResults()
{
    // The watcher is deleted later because this runs inside its own finished signal.
    const std::vector<ProbeResult> results = search_->result();
    search_->deleteLater();
    // Clears Searching before any message box appears.
    search_ = nullptr;
    // The window closed meanwhile: nobody is there to read the answers.
    if (!window_.isVisible()) {
        emit searchFinished();
        return;
    }
    window_.Core().CloseWaitDialog();

    std::vector<std::string> found, tried;
    // An answering port is listed as "port (version)". Any other port is listed as "port (state)",
    // with Busy spelled out as being in use by another program.
    for (const ProbeResult& r : results) {
        if (r.state == ProbeResult::State::Answered)
            found.push_back(r.port + " (" + r.version + ")");
        else
            tried.push_back(r.port + " (" + (r.state == ProbeResult::State::Busy ? "in use by another program"
                                                                               : ProbeStateName(r.state)) + ")");
    }
    // For example, tried = {"ttyS0 (x)"} gives "\n\nPorts tried: ttyS0 (x).", and nothing when no
    // port failed.
    const std::string triedText = tried.empty() ? "" : "\n\nPorts tried: " + Join(tried) + ".";
    if (found.empty()) {
        window_.Host().ShowMessage("No receiver answered." + triedText, "Find Receiver", Buttons::Ok, Icon::Warning);
    } else {
        // Takes the first answering port in probe order. One must exist, since found is not empty.
        const auto first = std::find_if(results.begin(), results.end(), [](const ProbeResult& r) {
            return r.state == ProbeResult::State::Answered;
        });
        // The selector's Choose emits portChosen, so the found port becomes the chosen one.
        window_.SelectPort(QString::fromStdString(first->port));
        window_.Host().ShowMessage("Receiver found on " + Join(found) + "." + triedText, "Find Receiver",
                                   Buttons::Ok, Icon::Information);
    }
    // Emitted after the message box, as the header promises.
    emit searchFinished();
}

// Offers details proposed from the site, lets the user edit them, and builds the report from the
// current tables. Returns nullopt when the details dialog is cancelled.
std::optional<ReportContent> InstallerTools::ReportFor(const QString& command)
{
    const std::optional<ReportDetails> details = window_.Dialogs().EditReportDetails(
        &window_, command, ProposedReportDetails(window_.Sites()->SiteForReport()));
    if (!details)
        return std::nullopt;
    // The details are remembered even if the file or printer dialog is cancelled afterwards.
    RememberReportDetails(*details);
    Configurator& core = window_.Core();
    return MakeReportContent(core.CurrentConfiguration(), QString::fromStdString(window_.Sites()->DocumentName()),
                             *details, window_.Sites()->Origin());
}

void InstallerTools::OnExportReport()
{
    if (Busy())
        return;
    const std::optional<ReportContent> content = ReportFor(QStringLiteral("Export Report"));
    if (!content)
        return;
    // Proposes a default name: "house.v2.ini" becomes "house.v2 report.pdf", because
    // completeBaseName drops only the last suffix.
    const QString base = QFileInfo(QString::fromStdString(window_.Core().ConfigurationName())).completeBaseName();
    const std::optional<UserDialogs::ReportFile> file =
        window_.Dialogs().ChooseReportFile(&window_, (base + QStringLiteral(" report.pdf")).toStdString());
    if (!file || file->path.empty())
        return;
    QString error;
    // The dialog's relay-table choice decides which tables the CSV holds.
    if (!ExportReport(*content, QString::fromStdString(file->path),
                      file->relayTable ? CsvTables::ZonesAndRelays : CsvTables::Zones, &error))
        window_.Host().ShowMessage("The report could not be written.\n" + error.toStdString(), "Error!", Buttons::Ok,
                            Icon::Error);
}

void InstallerTools::OnPrint()
{
    if (Busy())
        return;
    const std::optional<ReportContent> content = ReportFor(QStringLiteral("Print Report"));
    if (!content)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("ZUVO configuration report"));
    // A cancelled printer setup prints nothing and shows no error. A failed paint reports the
    // printer's name.
    if (window_.Dialogs().SetUpPrinter(&window_, printer) && !PaintReport(*content, printer))
        window_.Host().ShowMessage("The report could not be printed.\n" + printer.printerName().toStdString(), "Error!",
                            Buttons::Ok, Icon::Error);
}

}  // namespace zuvo::app
