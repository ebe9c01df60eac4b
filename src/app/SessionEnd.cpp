#include "app/SessionEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

#include "app/CConfiguratorDlg.h"
#include "os/SignalOwner.h"

namespace zuvo::app {

namespace {
// How often a send under way is looked at again.
constexpr int kSendCheckMs = 50;
}  // namespace

SessionEnd::SessionEnd(os::SignalOwner& owner, CConfiguratorDlg& window, std::function<void(int)> quit)
    : signals_(owner), window_(window), quit_(std::move(quit))
{
    if (!quit_)
        quit_ = [](int status) { QCoreApplication::exit(status); };
    notifier_ = new QSocketNotifier(static_cast<qintptr>(signals_.Fd()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::OnSignal);
    signals_.SetMode(os::SignalOwner::Mode::Holding);
    // A signal that came while the window was being made.
    if (signals_.First() != 0)
        QTimer::singleShot(0, this, &SessionEnd::OnSignal);
}

SessionEnd::~SessionEnd()
{
    signals_.SetMode(os::SignalOwner::Mode::Free);
}

void SessionEnd::OnSignal()
{
    // The pipe stays readable: from here the timer looks, not the notifier.
    notifier_->setEnabled(false);
    // The lists under way go out whole first; a second signal does not wait.
    if (window_.Core().IsSending() && signals_.Count() < 2) {
        signals_.SetMode(os::SignalOwner::Mode::Critical);
        QTimer::singleShot(kSendCheckMs, this, &SessionEnd::OnSignal);
        return;
    }
    signals_.SetMode(os::SignalOwner::Mode::Holding);
    const std::string recovery = window_.EndWithoutQuestions();
    if (!recovery.empty())
        std::fprintf(stderr, "zuvo-config: ended by signal %d; the unsaved configuration is kept in %s\n",
                     signals_.First(), recovery.c_str());
    quit_(signals_.ExitStatus());
}

}  // namespace zuvo::app
