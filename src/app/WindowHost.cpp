#include "app/WindowHost.h"

#include <QApplication>
#include <QPointer>
#include <utility>

#include "app/CConfiguratorDlg.h"
#include "app/DialogSeams.h"
#include "app/EditHistory.h"
#include "config/ConfigurationCheck.h"
#include "ui/CMyEditGrid.h"

namespace zuvo::app {

WindowHost::~WindowHost()
{
    if (waitDialog_)
        DestroyWaitDialog(waitDialog_);
    while (busyDepth_-- > 0)
        QApplication::restoreOverrideCursor();
}

Answer WindowHost::ShowMessage(const std::string& text, const std::string& caption, Buttons buttons, Icon icon,
                               const std::string& details)
{
    // The window is gone; nobody is there to answer.
    if (window_.closing_)
        return DismissedAnswer(buttons);
    // The wait dialog stays on top of everything: a box would open beneath
    // it, its text and buttons hidden. It steps back until the box is answered.
    const QPointer<QWidget> wait = waitDialog_;
    const bool stepBack = wait && wait->isVisible();
    if (stepBack)
        wait->hide();
    const Answer answer =
        window_.dialogs_->ShowMessage(window_.isVisible() ? &window_ : nullptr, text, caption, buttons, icon, details);
    // A later error is what the status should no longer contradict.
    if (icon == Icon::Error && window_.core_)
        window_.core_->OnErrorShown();
    // Unless the exchange it belonged to ended while the box was open.
    if (stepBack && wait && wait == waitDialog_ && !window_.closing_) {
        wait->show();
        wait->raise();
    }
    return answer;
}

void WindowHost::Beep(Icon)
{
    QApplication::beep();
}

void WindowHost::OpenWaitDialog(const std::string& text)
{
    CloseWaitDialog();
    if (window_.closing_)
        return;
    waitDialog_ = CreateWaitDialog(&window_, text);
}

void WindowHost::CloseWaitDialog()
{
    if (waitDialog_)
        DestroyWaitDialog(waitDialog_);
    waitDialog_ = nullptr;
}

void WindowHost::SetBusyCursor(bool busy)
{
    if (busy) {
        ++busyDepth_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0) {
        --busyDepth_;
        QApplication::restoreOverrideCursor();
    }
}

void WindowHost::Refresh(unsigned what)
{
    window_.Redraw(what);
}

void WindowHost::RestartHistory()
{
    window_.history_->Restart();
}

void WindowHost::FocusDeviceTable()
{
    if (window_.deviceGrid_)
        window_.deviceGrid_->setFocus(Qt::OtherFocusReason);
}

Pumped WindowHost::PumpOne()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return Pumped::Ran;
}

void WindowHost::Post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(&window_, std::move(fn), Qt::QueuedConnection);
}

void WindowHost::ShowLogLine(const std::string& line)
{
    if (IsLogWindowReady(window_.logWindow_))
        AddLogWindowLine(window_.logWindow_, line);
}

std::optional<std::string> WindowHost::ChooseOpenFile(const std::string& initialName)
{
    replacePath_.clear();
    std::optional<std::string> path = window_.dialogs_->ChooseOpenFile(&window_, initialName);
    // A report, a picture, a script: refused with the reason zuvo-cli show
    // gives, so that it never becomes the file Save writes to.
    if (path && !path->empty()) {
        const Result<FileKind> check = CheckConfigurationFile(*path);
        if (check.Ok() && (check.value == FileKind::NotConfiguration || check.value == FileKind::Blank ||
                           check.value == FileKind::SectionsOnly)) {
            ShowMessage("The configuration could not be opened.\n" + NotConfigurationText(*path), "Error!",
                        Buttons::Ok, Icon::Error);
            return std::nullopt;
        }
    }
    return path;
}

std::optional<std::string> WindowHost::ChooseSaveFile(const std::string& initialName)
{
    replacePath_.clear();
    std::optional<std::string> path = window_.dialogs_->ChooseSaveFile(&window_, initialName);
    // Something else that lives there is replaced only when the user says so.
    if (path && !path->empty() && CheckConfigurationFile(*path).value == FileKind::NotConfiguration) {
        if (ShowMessage(NotConfigurationText(*path) + ": what it holds would be lost.\n\nReplace it with this configuration?",
                        "Confirmation", Buttons::YesNo, Icon::Question) != Answer::Yes)
            return std::nullopt;
        replacePath_ = *path;
    }
    return path;
}

bool WindowHost::MayReplace(const std::string& path)
{
    return !replacePath_.empty() && SamePath(path, replacePath_);
}

std::optional<std::string> WindowHost::EditDescription(const std::string& current)
{
    // The core edits the description of the device table's current place.
    return window_.dialogs_->EditDescription(&window_, window_.deviceGrid_->CurrentRow() + 1, current);
}

}  // namespace zuvo::app
