#include "app/PortList.h"

#include <QLineEdit>
#include <QSerialPortInfo>

#include "app/CConfiguratorApp.h"
#include "app/CConfiguratorDlg.h"
#include "app/SimulatedReceiver.h"

using zuvo::Buttons;
using zuvo::Icon;

namespace {

const QString kKeyPort = QStringLiteral("Settings/RS232 port");
const QString kDefaultPort = QStringLiteral("ttyS0");

}  // namespace

void PortComboBox::showPopup()
{
    emit aboutToShowPopup();
    QComboBox::showPopup();
}

void PortComboBox::Refill(const QStringList& named, const QString& simulated)
{
    const QString current = currentText();
    QSignalBlocker block(this);
    clear();
    QStringList seen;
    auto add = [this, &seen](const QString& name, const QString& tip) {
        if (name.isEmpty() || seen.contains(name))
            return;
        seen << name;
        addItem(name);
        setItemData(count() - 1, tip, Qt::ToolTipRole);
    };
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        add(info.portName(), info.description().isEmpty() ? info.systemLocation() : info.description());
    for (const QString& port : named)
        add(port, QStringLiteral("Named on the command line"));
    add(simulated, QStringLiteral("Simulated receiver"));
    ShowPort(current);
}

void PortComboBox::ShowPort(const QString& port)
{
    const int index = findText(port, Qt::MatchFixedString);
    if (index >= 0)
        setCurrentIndex(index);
    else
        setEditText(port);
}

// --- Ports -----------------------------------------------------------------------

void CConfiguratorDlg::RefreshPortList()
{
    portList_->Refill(options_.ports, SimulatorPort());
}

void CConfiguratorDlg::SelectStoredPort()
{
    auto settings = CConfiguratorApp::Settings();
    QString stored = settings->value(kKeyPort).toString().trimmed();
    if (stored.isEmpty())
        stored = portList_->count() > 0 ? portList_->itemText(0) : kDefaultPort;
    QSignalBlocker block(portList_);
    // What the list shows is the port that Connect opens.
    portList_->ShowPort(stored);
    selectedPort_ = stored;
    core_->SetPort(stored.toStdString());
}

void CConfiguratorDlg::OnSelectPort()
{
    const QString text = portList_->currentText().trimmed();
    if (text.isEmpty())
        return;
    selectedPort_ = text;
    core_->SetPort(text.toStdString());
    // The simulator's terminal is another one next run; stored, it could
    // later name some other program's terminal.
    if (text == SimulatorPort())
        return;
    CConfiguratorApp::Settings()->setValue(kKeyPort, text);
}

void CConfiguratorDlg::StartSimulator()
{
    std::string error;
    simulator_ = zuvo::app::SimulatedReceiver::Start(options_.simulateDemo, &error);
    if (!simulator_) {
        ShowMessage("The simulated receiver could not start.\n" + error, "Error!", Buttons::Ok, Icon::Error);
        return;
    }
    RefreshPortList();
    const QString port = SimulatorPort();
    QSignalBlocker block(portList_);
    portList_->setCurrentIndex(portList_->findText(port));
    // Not stored: the terminal's name changes from run to run.
    selectedPort_ = port;
    core_->SetPort(port.toStdString());
}
