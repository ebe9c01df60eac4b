#include "app/InstallerTools.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <algorithm>
#include <chrono>
#include <future>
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
#include "linkport/PortName.h"
#include "link/PortKind.h"

using zuvo::Buttons;
using zuvo::Icon;

namespace zuvo::app {

namespace {

const QString kVerifyKey = QStringLiteral("Settings/Verify after sending");
constexpr const char* kVerified = "Configuration sent and verified.";
constexpr const char* kFindWait = "\nPlease wait while looking for the receiver on every port...";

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
    verifyAction_->setChecked(VerifyAfterSending());
    connect(verifyAction_, &QAction::toggled, this, &InstallerTools::SetVerifyAfterSending);
    findAction_ = add(options, nullptr, QStringLiteral("Find Receiver"), &InstallerTools::FindReceiver);
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    connect(file, &QMenu::aboutToShow, this, &InstallerTools::UpdateActions);
    connect(options, &QMenu::aboutToShow, this, &InstallerTools::UpdateActions);
}

void InstallerTools::UpdateActions()
{
    const bool connected = window_.Core().IsConnected();
    compareReceiverAction_->setEnabled(connected && !Busy());
    findAction_->setEnabled(!connected && !Busy());
    verifyAction_->setChecked(VerifyAfterSending());
}

bool InstallerTools::Busy() const
{
    return window_.Core().IsSending() || window_.Core().IsWaitDialogOpen();
}

bool InstallerTools::VerifyAfterSending() const
{
    return CConfiguratorApp::Settings()->value(kVerifyKey, true).toBool();
}

void InstallerTools::SetVerifyAfterSending(bool on)
{
    auto settings = CConfiguratorApp::Settings();
    settings->setValue(kVerifyKey, on);
    settings->sync();
    if (verifyAction_->isChecked() != on)
        verifyAction_->setChecked(on);
}

bool InstallerTools::SetConfiguration()
{
    Configurator& core = window_.Core();
    const CommandResult sent = core.OnSetConfiguration();
    if (!VerifyAfterSending() || sent.outcome != Outcome::Done)
        return sent.outcome == Outcome::Done;
    const VerifiedSend verified = VerifySent(core, sent);
    // A read-back that failed has said why in its own box.
    if (!verified.readBack.Ok())
        return false;
    if (verified.differences.empty()) {
        window_.ShowMessage(kVerified, "", Buttons::Ok, Icon::Information);
        return true;
    }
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
    if (Busy() || !core.IsConnected())
        return;
    const Result<Configuration> receiver = ReadReceiver(core);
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
    if (!path || path->empty())
        return;
    IniFile file;
    const Status loaded = file.Load(*path);
    const std::string& error = loaded.text;
    if (!loaded.Ok() || !HoldsConfiguration(file)) {
        window_.ShowMessage("The configuration could not be compared.\n" +
                                (error.empty() ? *path + " is not a configuration file." : error),
                            "Error!", Buttons::Ok, Icon::Error);
        return;
    }
    const QString name = QFileInfo(QString::fromStdString(*path)).fileName();
    ShowDifferences(QStringLiteral("Compare with File"),
                    QStringLiteral("The tables here compared with %1.").arg(name), QStringLiteral("Here"), name,
                    CompareConfigurations(core.CurrentConfiguration(), ConfigurationFromFile(file),
                                          CompareDescriptions::Yes));
}

void InstallerTools::ShowDifferences(const QString& title, const QString& summary, const QString& here,
                                     const QString& there, const std::vector<Difference>& differences)
{
    if (lastDialog_)
        lastDialog_->close();
    lastDialog_ = new CompareDlg(&window_, title, summary, here, there, differences);
    lastDialog_->show();
}

void InstallerTools::FindReceiver()
{
    Configurator& core = window_.Core();
    if (Busy() || core.IsConnected())
        return;
    window_.RefreshPortList();
    // The port in the box first, then the USB and ACM adapters, the ports
    // named, the simulated receiver's and the network ports connected through
    // before: a built-in port the user did not choose may hold a modem or a
    // printer that a request would disturb, and a network port is asked only
    // once it has been chosen.
    std::vector<std::string> ports;
    auto add = [&ports](const QString& port) {
        const std::string name = port.trimmed().toStdString();
        if (!name.empty() && port != QLatin1String(PortComboBox::kSimulatedEntry) &&
            std::find(ports.begin(), ports.end(), name) == ports.end())
            ports.push_back(name);
    };
    add(window_.PortList()->currentText());
    for (int i = 0; i < window_.PortList()->count(); ++i) {
        const QString port = window_.PortList()->itemText(i);
        if (IsAdapterPort(port.toStdString()) || linkport::IsNetworkPort(port.toStdString()) ||
            window_.NamedPorts().contains(port) || port == window_.SimulatorPort())
            add(port);
    }
    if (ports.empty()) {
        window_.ShowMessage("There is no port to try: plug in the USB adapter, or type the port in the port box.",
                            "Find Receiver", Buttons::Ok, Icon::Warning);
        return;
    }

    core.OpenWaitDialog(kFindWait);
    // The wait dialog keeps drawing while the ports are asked on threads of their own.
    ProbeOptions options;
    options.modulePath = core.Options().modulePath;
    options.schedule = core.Options().schedule;
    std::future<std::vector<ProbeResult>> probing =
        std::async(std::launch::async, [ports, options] { return ProbePorts(ports, options); });
    while (probing.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    const std::vector<ProbeResult> results = probing.get();
    core.CloseWaitDialog();

    std::vector<std::string> found, tried;
    for (const ProbeResult& r : results) {
        if (r.state == ProbeResult::State::Answered)
            found.push_back(r.port + " (" + r.version + ")");
        else
            tried.push_back(r.port + " (" + (r.state == ProbeResult::State::Busy ? "in use by another program"
                                                                               : ProbeStateName(r.state)) + ")");
    }
    const std::string triedText = tried.empty() ? "" : "\n\nPorts tried: " + Join(tried) + ".";
    if (found.empty()) {
        window_.ShowMessage("No receiver answered." + triedText, "Find Receiver", Buttons::Ok, Icon::Warning);
        return;
    }
    for (const ProbeResult& r : results) {
        if (r.state != ProbeResult::State::Answered)
            continue;
        const QString port = QString::fromStdString(r.port);
        window_.PortList()->setCurrentIndex(window_.PortList()->findText(port));
        window_.OnSelectPort();
        break;
    }
    window_.ShowMessage("Receiver found on " + Join(found) + "." + triedText, "Find Receiver", Buttons::Ok,
                        Icon::Information);
}

std::optional<ReportContent> InstallerTools::ReportFor(const QString& command)
{
    const std::optional<ReportDetails> details = window_.Dialogs().EditReportDetails(
        &window_, command, ProposedReportDetails(window_.Sites()->SiteForReport()));
    if (!details)
        return std::nullopt;
    RememberReportDetails(*details);
    Configurator& core = window_.Core();
    return MakeReportContent(core.CurrentConfiguration(), QString::fromStdString(core.ConfigurationName()),
                             *details);
}

void InstallerTools::OnExportReport()
{
    if (Busy())
        return;
    const std::optional<ReportContent> content = ReportFor(QStringLiteral("Export Report"));
    if (!content)
        return;
    const QString base = QFileInfo(QString::fromStdString(window_.Core().ConfigurationName())).completeBaseName();
    const std::optional<UserDialogs::ReportFile> file =
        window_.Dialogs().ChooseReportFile(&window_, (base + QStringLiteral(" report.pdf")).toStdString());
    if (!file || file->path.empty())
        return;
    QString error;
    if (!ExportReport(*content, QString::fromStdString(file->path),
                      file->relayTable ? CsvTables::ZonesAndRelays : CsvTables::Zones, &error))
        window_.ShowMessage("The report could not be written.\n" + error.toStdString(), "Error!", Buttons::Ok,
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
    if (window_.Dialogs().SetUpPrinter(&window_, printer) && !PaintReport(*content, printer))
        window_.ShowMessage("The report could not be printed.\n" + printer.printerName().toStdString(), "Error!",
                            Buttons::Ok, Icon::Error);
}

}  // namespace zuvo::app
