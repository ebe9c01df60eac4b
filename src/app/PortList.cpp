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

// --- Ports -----------------------------------------------------------------------

void CConfiguratorDlg::RefreshPortList()
{
    const QString current = portList_->currentText();
    QSignalBlocker block(portList_);
    portList_->clear();
    QStringList seen;
    auto add = [this, &seen](const QString& name, const QString& tip) {
        if (name.isEmpty() || seen.contains(name))
            return;
        seen << name;
        portList_->addItem(name);
        portList_->setItemData(portList_->count() - 1, tip, Qt::ToolTipRole);
    };
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        add(info.portName(), info.description().isEmpty() ? info.systemLocation() : info.description());
    for (const QString& port : options_.ports)
        add(port, QStringLiteral("Named on the command line"));
    if (simulator_)
        add(SimulatorPort(), QStringLiteral("Simulated receiver"));
    const int index = portList_->findText(current, Qt::MatchFixedString);
    if (index >= 0)
        portList_->setCurrentIndex(index);
    else
        portList_->setEditText(current);
}

void CConfiguratorDlg::SelectStoredPort()
{
    auto settings = CConfiguratorApp::Settings();
    QString stored = settings->value(kKeyPort).toString().trimmed();
    if (stored.isEmpty())
        stored = portList_->count() > 0 ? portList_->itemText(0) : kDefaultPort;
    const int index = portList_->findText(stored, Qt::MatchFixedString);
    QSignalBlocker block(portList_);
    // What the list shows is the port that Connect opens.
    if (index >= 0)
        portList_->setCurrentIndex(index);
    else
        portList_->setEditText(stored);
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
