// The serial-port list of the main window.
#pragma once

#include <QComboBox>
#include <QStringList>

// The port list refreshes itself whenever it is opened and takes typed paths.
class PortComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    // The system's serial ports, then the ports named on the command line,
    // then the simulated receiver's (if any); what was shown stays shown.
    void Refill(const QStringList& named, const QString& simulated);
    // Shows port, picked from the list when it is there, else as typed text.
    void ShowPort(const QString& port);
signals:
    void aboutToShowPopup();
};
