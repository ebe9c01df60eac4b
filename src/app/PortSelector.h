// The main window's port selector: the label and the port box. It says
// what the user did (a port chosen, a connect asked for by Enter); the
// window decides what that means for the line.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/PortList.h"

class QLabel;

namespace zuvo::app {

class PortSelector : public QWidget {
    Q_OBJECT
public:
    explicit PortSelector(QWidget* parent = nullptr);

    // What the box shows, trimmed: the port Connect opens.
    QString Text() const;
    // Every port the list offers, in its order.
    QStringList Listed() const;
    // Shows port as the chosen one; says nothing (it is the program's choice).
    void Show(const QString& port);
    // Shows port and reports it chosen, as picking it from the list does.
    void Choose(const QString& port);
    // The system's ports, then the named ports, then the simulated
    // receiver's or the entry that starts one; what was shown stays shown.
    void Refill(const QStringList& named, const QString& simulated) { box_->Refill(named, simulated); }
    QString PreferredPort() const { return box_->PreferredPort(); }
    bool ListsSystemPorts() const { return box_->ListsSystemPorts(); }
    // The box itself, for the tab chain and the tests that type into it.
    PortComboBox* Box() const { return box_; }

signals:
    // The user picked a port from the list or typed one and left the box.
    void portChosen(const QString& port);
    // Enter in the box: connect through what it shows.
    void connectRequested();
    // The list is about to open: the time to fill it anew.
    void listAboutToShow();
    // The system's ports came into the list for the first time.
    void systemPortsListed();

private:
    void Report(const QString& port);

    QLabel* label_ = nullptr;
    PortComboBox* box_ = nullptr;
    // The last port shown or reported; leaving the box unchanged reports nothing.
    QString chosen_;
};

}  // namespace zuvo::app
