#include "app/PortList.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <algorithm>

#include "app/CConfiguratorApp.h"
#include "app/CConfiguratorDlg.h"
#include "app/PortSelector.h"
#include "app/WindowHost.h"
#include "app/SimulatedReceiver.h"
#include "link/PortKind.h"
#include "linkport/PortName.h"
#include "os/SerialPorts.h"

using zuvo::Buttons;
using zuvo::Icon;

namespace {

const QString kKeyPort = QStringLiteral("Settings/RS232 port");
const QString kDefaultPort = QStringLiteral("ttyS0");
// Ports connections were made through, newest first: how a typed network
// port comes back to the list.
const QString kKeyRecentPorts = QStringLiteral("Settings/Recent ports");
constexpr int kRecentPorts = 8;
constexpr int kSystemPortRole = Qt::UserRole + 1;
const QString kTypingHint = QStringLiteral(
    "Choose a port, or type a serial port (ttyUSB0 or a device path) or a serial device server "
    "(tcp://HOST:PORT or rfc2217://HOST:PORT); Enter connects.");

}  // namespace

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent)
{
    setToolTip(kTypingHint);
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        setToolTip(PortTip(text));
        // A longer name widens the box rather than losing its first characters.
        updateGeometry();
    });
}

QSize PortComboBox::minimumSizeHint() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize text(fontMetrics().horizontalAdvance(QLatin1String(kWidestPath)), fontMetrics().height());
    const QSize box = style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
    return QComboBox::minimumSizeHint().expandedTo(QSize(box.width(), 0));
}

QSize PortComboBox::sizeHint() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QFontMetrics fm = fontMetrics();
    // The hint of the empty box is read whole; a longer name widens it up to the widest shown.
    const int typed = std::max(fm.horizontalAdvance(currentText()), fm.horizontalAdvance(QLatin1String(kPlaceholder)));
    const int room = std::min(typed, fm.horizontalAdvance(QLatin1String(kWidestShown)));
    // The line edit's own margins and cursor.
    const QSize text(room + fm.averageCharWidth(), fm.height());
    const QSize box = style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
    return QComboBox::sizeHint().expandedTo(minimumSizeHint()).expandedTo(QSize(box.width(), 0));
}

QString PortComboBox::PortTip(const QString& port) const
{
    const QString name = port.trimmed();
    if (name.isEmpty())
        return kTypingHint;
    if (name == QLatin1String(kSimulatedEntry))
        return QStringLiteral("A receiver simulated inside this program, to try the tool without one\n\n") +
               kTypingHint;
    const bool network = linkport::IsNetworkPort(name.toStdString());
    const QString path = network || name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    const int index = findText(name, Qt::MatchFixedString);
    const QString about = index >= 0 ? itemData(index, Qt::UserRole).toString() : QString();
    return (about.isEmpty() ? path : path + QLatin1Char('\n') + about) + QStringLiteral("\n\n") + kTypingHint;
}

QString PortComboBox::PreferredPort() const
{
    QStringList system;
    for (int i = 0; i < count(); ++i)
        if (itemData(i, kSystemPortRole).toBool())
            system << itemText(i);
    return PreferredPort(system);
}

QString PortComboBox::PreferredPort(const QStringList& systemPorts)
{
    for (const QString& name : systemPorts)
        if (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM")))
            return name;
    return systemPorts.isEmpty() ? QString() : systemPorts.front();
}

void PortComboBox::showPopup()
{
    systemListed_ = true;
    emit aboutToShowPopup();
    QComboBox::showPopup();
}

void PortComboBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    if (lookupPosted_ || systemListed_)
        return;
    lookupPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        if (systemListed_)
            return;
        systemListed_ = true;
        Refill(named_, simulated_);
        emit systemPortsListed();
    });
}

void PortComboBox::Refill(const QStringList& named, const QString& simulated)
{
    named_ = named;
    simulated_ = simulated;
    const QString current = currentText();
    QSignalBlocker block(this);
    clear();
    QStringList seen;
    auto add = [this, &seen](const QString& name, const QString& tip, bool system = false) {
        if (name.isEmpty() || seen.contains(name))
            return;
        seen << name;
        addItem(name);
        setItemData(count() - 1, tip, Qt::UserRole);
        setItemData(count() - 1, system, kSystemPortRole);
        setItemData(count() - 1, PortTip(name), Qt::ToolTipRole);
    };
    // The same list as zuvo-cli ports gives.
    if (systemListed_) {
        for (const zuvo::os::SerialPortInfo& port : zuvo::os::ListSerialPorts())
            add(QString::fromStdString(port.name), QString::fromStdString(port.description), true);
    }
    for (const QString& port : CConfiguratorApp::Settings()->value(kKeyRecentPorts).toStringList())
        add(port, linkport::IsNetworkPort(port.toStdString()) ? QStringLiteral("Serial device server, used before")
                                                               : QStringLiteral("Used before"));
    for (const QString& port : named)
        add(port, QStringLiteral("Named on the command line"));
    if (simulated.isEmpty())
        add(QLatin1String(kSimulatedEntry), QString());
    else
        add(simulated, QStringLiteral("Simulated receiver"));
    ShowPort(current);
    setToolTip(PortTip(currentText()));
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
    ports_->Refill(options_.ports, SimulatorPort());
}

void CConfiguratorDlg::SelectStoredPort()
{
    // A port named on the command line is for this run; it is stored only
    // once a connection through it is made.
    QString stored = options_.ports.isEmpty() ? QString() : options_.ports.constLast().trimmed();
    if (stored.isEmpty())
        stored = CConfiguratorApp::Settings()->value(kKeyPort).toString().trimmed();
    if (stored.isEmpty()) {
        stored = ports_->PreferredPort();
        if (stored.isEmpty())
            stored = kDefaultPort;
        // Nothing stored or named: the system's adapter, once it is known,
        // unless the user or the simulator chose meanwhile.
        if (!ports_->ListsSystemPorts())
            connect(ports_, &zuvo::app::PortSelector::systemPortsListed, this, [this, stored] {
                const QString preferred = ports_->PreferredPort();
                if (selectedPort_ != stored || ports_->Text() != stored || core_->IsConnected() ||
                    preferred.isEmpty())
                    return;
                UsePort(preferred);
            }, Qt::SingleShotConnection);
    }
    UsePort(stored);
}

void CConfiguratorDlg::UsePort(const QString& port)
{
    // What the box shows is the port that Connect opens.
    ports_->Show(port);
    selectedPort_ = port;
    core_->SetPort(port.toStdString());
}

QString CConfiguratorDlg::SelectHandedPort(const QString& port)
{
    const QString name = port.trimmed();
    if (name.isEmpty())
        return QStringLiteral("the port name is empty");
    if (core_->IsConnected() || core_->IsSending())
        return QStringLiteral("it is connected through %1; disconnect there first").arg(selectedPort_);
    // A question or a wait may belong to a Connect that is about to use the port.
    if (QApplication::activeModalWidget() || core_->IsWaitDialogOpen())
        return QStringLiteral("it is waiting for an answer or the receiver; select the port there");
    if (!options_.ports.contains(name))
        options_.ports.append(name);
    RefreshPortList();
    UsePort(name);
    return {};
}

QStringList CConfiguratorDlg::PortsToSearch()
{
    RefreshPortList();
    // A built-in port the user did not choose may hold a modem or a printer
    // that a request would disturb, and a network port is asked only once
    // it has been chosen.
    QStringList ports;
    auto add = [&ports](const QString& port) {
        const QString name = port.trimmed();
        if (!name.isEmpty() && name != QLatin1String(PortComboBox::kSimulatedEntry) && !ports.contains(name))
            ports << name;
    };
    add(ports_->Text());
    for (const QString& port : ports_->Listed()) {
        if (zuvo::IsAdapterPort(port.toStdString()) || linkport::IsNetworkPort(port.toStdString()) ||
            options_.ports.contains(port) || port == SimulatorPort())
            add(port);
    }
    return ports;
}

void CConfiguratorDlg::SelectPort(const QString& port)
{
    ports_->Choose(port);
}

void CConfiguratorDlg::OnPortChosen(const QString& port)
{
    const QString text = port.trimmed();
    if (text.isEmpty())
        return;
    // The entry starts the simulated receiver and stands for its terminal.
    if (text == QLatin1String(PortComboBox::kSimulatedEntry)) {
        StartSimulator();
        return;
    }
    selectedPort_ = text;
    core_->SetPort(text.toStdString());
    StorePort(text);
}

void CConfiguratorDlg::StorePort(const QString& port)
{
    // The simulator's terminal is another one next run; stored, it could
    // later name some other program's terminal.
    if (port.isEmpty() || port == SimulatorPort())
        return;
    auto settings = CConfiguratorApp::Settings();
    settings->setValue(kKeyPort, port);
    QStringList recent = settings->value(kKeyRecentPorts).toStringList();
    recent.removeAll(port);
    recent.prepend(port);
    settings->setValue(kKeyRecentPorts, recent.mid(0, kRecentPorts));
}

void CConfiguratorDlg::StartSimulator()
{
    if (!simulator_) {
        auto started = zuvo::app::SimulatedReceiver::Start(options_.simulateDemo);
        if (!started.Ok()) {
            host_->ShowMessage("The simulated receiver could not start.\n" + started.text, "Error!", Buttons::Ok,
                               Icon::Error);
            return;
        }
        simulator_ = std::move(started.value);
    }
    RefreshPortList();
    // Not stored: the terminal's name changes from run to run.
    UsePort(SimulatorPort());
}
