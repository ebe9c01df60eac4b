// The desktop program's end when the session ends under it (SIGTERM, SIGHUP
// at a logout, SIGINT from a terminal): no questions, the line released,
// unsaved edits kept in the recovery file.
#pragma once

#include <QObject>

#include <functional>

class CConfiguratorDlg;
class QSocketNotifier;

namespace zuvo::os {
class SignalOwner;
}

namespace zuvo::app {

class SessionEnd : public QObject {
    Q_OBJECT
public:
    // Holds signals for window from now on; the program's exit status is
    // then 128 + the signal's number, handed to quit (by default the
    // application's exit).
    SessionEnd(os::SignalOwner& owner, CConfiguratorDlg& window, std::function<void(int)> quit = {});
    ~SessionEnd() override;

private:
    void OnSignal();

    os::SignalOwner& signals_;
    CConfiguratorDlg& window_;
    std::function<void(int)> quit_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zuvo::app
