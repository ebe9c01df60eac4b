// The serial-port list of the main window.
#pragma once

#include <QComboBox>

// The port list refreshes itself whenever it is opened and takes typed paths.
class PortComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void aboutToShowPopup();
};
