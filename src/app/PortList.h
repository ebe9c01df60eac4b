// The serial-port list of the main window.
#pragma once

#include <QComboBox>
#include <QStringList>

// The port list refreshes itself whenever it is opened and takes typed paths.
// The system's ports are first looked up once the box has been drawn: the
// lookup walks every terminal the system has, thousands of file operations
// that would hold up the window's first appearance.
class PortComboBox : public QComboBox {
    Q_OBJECT
public:
    // A device path as long as this one fits in the box.
    static constexpr const char* kWidestPath = "/dev/ttyUSB99";
    // The entry that starts a receiver simulated inside the program.
    static constexpr const char* kSimulatedEntry = "Simulated receiver";
    // The box grows for a longer name (a network port) up to this one.
    static constexpr const char* kWidestShown = "rfc2217://192.168.100.100:4001";
    // What the empty box says may be typed; shown whole.
    static constexpr const char* kPlaceholder = "ttyUSB0 or tcp://HOST:PORT";

    explicit PortComboBox(QWidget* parent = nullptr);
    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The system's serial ports, then the ports named on the command line,
    // then the simulated receiver's, or the entry that starts one; what was
    // shown stays shown.
    void Refill(const QStringList& named, const QString& simulated);
    // Shows port, picked from the list when it is there, else as typed text.
    void ShowPort(const QString& port);
    // The full path of port and what the system says of its adapter, then
    // what may be typed.
    QString PortTip(const QString& port) const;
    // The port to offer when none was chosen before: a USB or ACM adapter
    // before the built-in ttyS ports; empty when the system lists none.
    QString PreferredPort() const;
    // The same choice among the system's port names, in their order.
    static QString PreferredPort(const QStringList& systemPorts);
    // True once the system's ports are in the list.
    bool ListsSystemPorts() const { return systemListed_; }
signals:
    void aboutToShowPopup();
    // The system's ports came into the list for the first time.
    void systemPortsListed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList named_;
    QString simulated_;
    bool systemListed_ = false;
    bool lookupPosted_ = false;
};
