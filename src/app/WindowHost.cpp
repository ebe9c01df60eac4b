#include "app/CConfiguratorDlg.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUndoStack>
#include <utility>

#include "app/DialogSeams.h"
#include "app/EditHistory.h"
#include "app/SiteTools.h"
#include "ui/AccessKeys.h"
#include "ui/CMyEditGrid.h"
#include "ui/ElidingLabel.h"

using zuvo::Answer;
using zuvo::Buttons;
using zuvo::Icon;

// --- Host -------------------------------------------------------------------------------

Answer CConfiguratorDlg::ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                                     Icon icon, const std::string& details)
{
    // The window is gone; nobody is there to answer.
    if (closing_)
        return zuvo::app::DismissedAnswer(buttons);
    // The wait dialog stays on top of everything: a box would open beneath
    // it, its text and buttons hidden. It steps back until the box is answered.
    const QPointer<QWidget> wait = waitDialog_;
    const bool stepBack = wait && wait->isVisible();
    if (stepBack)
        wait->hide();
    const Answer answer = dialogs_->ShowMessage(isVisible() ? this : nullptr, text, caption, buttons, icon, details);
    // A later error is what the status should no longer contradict.
    if (icon == Icon::Error && core_)
        core_->OnErrorShown();
    // Unless the exchange it belonged to ended while the box was open.
    if (stepBack && wait && wait == waitDialog_ && !closing_) {
        wait->show();
        wait->raise();
    }
    return answer;
}

void CConfiguratorDlg::Beep(Icon)
{
    QApplication::beep();
}

void CConfiguratorDlg::OpenWaitDialog(const std::string& text)
{
    CloseWaitDialog();
    if (closing_)
        return;
    waitDialog_ = zuvo::app::CreateWaitDialog(this, text);
}

void CConfiguratorDlg::CloseWaitDialog()
{
    if (waitDialog_)
        zuvo::app::DestroyWaitDialog(waitDialog_);
    waitDialog_ = nullptr;
}

void CConfiguratorDlg::SetBusyCursor(bool busy)
{
    if (busy) {
        ++busyDepth_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0) {
        --busyDepth_;
        QApplication::restoreOverrideCursor();
    }
}

void CConfiguratorDlg::Refresh(unsigned what)
{
    if (!core_ || !relayGrid_)
        return;
    history_->Observe();
    if (what & zuvo::refresh::Title)
        setWindowTitle(sites_->WithSite(QString::fromStdString(core_->Title()), zuvo::app::SiteTools::Where::Title));
    if (what & zuvo::refresh::Status) {
        statusText_->setText(
            sites_->WithSite(QString::fromStdString(core_->StatusText()), zuvo::app::SiteTools::Where::Status));
        zuvo::ui::NameAfterValue(statusText_, QStringLiteral("Status"));
    }
    if (what & zuvo::refresh::Controls)
        RefreshControls();
    if (what & zuvo::refresh::DeviceTable)
        deviceGrid_->Sync();
    if (what & zuvo::refresh::RelayTable)
        relayGrid_->Sync();
    if (what & zuvo::refresh::Description) {
        descriptionText_->setText(QString::fromStdString(core_->DescriptionText()));
        zuvo::ui::NameAfterValue(descriptionText_, QStringLiteral("Description"));
    }
}

void CConfiguratorDlg::RefreshControls()
{
    const bool connected = core_->IsConnected();
    const bool idle = !core_->IsSending();
    const QString connectText = QString::fromStdString(core_->ConnectText());
    connectButton_->setText(connectText);
    connectAction_->setText(connectText);
    learnButton_->setText(zuvo::ui::WithAccessKey(QString::fromStdString(core_->LearnText()), QLatin1Char('L')));
    portList_->setEnabled(!connected && idle);
    connectButton_->setEnabled(idle);
    connectAction_->setEnabled(idle);
    // A configuration shown is edited with a receiver or without one; what
    // talks to the receiver needs it.
    const bool editable = core_->IsEditable();
    for (QWidget* w : std::initializer_list<QWidget*>{deviceGrid_, relayGrid_, deleteButton_, deleteAllButton_,
                                                      setDescriptionButton_})
        w->setEnabled(editable);
    for (QWidget* w : std::initializer_list<QWidget*>{setConfigurationButton_, learnButton_})
        w->setEnabled(connected && idle);
    sendAction_->setEnabled(connected && idle);
    for (QAction* action : {newAction_, openAction_, saveAction_, saveAsAction_})
        action->setEnabled(idle);
    RefreshUndo();
    if (!editable) {
        if (deviceGrid_->IsEditing())
            deviceGrid_->CancelEdit();
        if (relayGrid_->IsEditing())
            relayGrid_->CancelEdit();
    }
}

void CConfiguratorDlg::RefreshUndo()
{
    // "Undo: R3 mode Trouble"; nothing to name, the plain command.
    const QUndoStack* steps = history_->Stack();
    const bool editable = core_ && core_->IsEditable();
    auto show = [editable](QAction* action, const QString& command, const QString& step, bool can,
                           const QString& tip) {
        action->setText(step.isEmpty() ? command : command + QStringLiteral(": ") + QString(step).replace(
                                                                                   QLatin1Char('&'), QStringLiteral("&&")));
        action->setEnabled(editable && can);
        action->setToolTip(step.isEmpty() ? tip : tip + QStringLiteral(": ") + step);
    };
    show(undoAction_, QStringLiteral("&Undo"), steps->undoText(), steps->canUndo(), QStringLiteral("Take back the last edit"));
    show(redoAction_, QStringLiteral("&Redo"), steps->redoText(), steps->canRedo(),
         QStringLiteral("Make the edit taken back again"));
}

void CConfiguratorDlg::RestartHistory()
{
    history_->Restart();
}

void CConfiguratorDlg::FocusDeviceTable()
{
    if (deviceGrid_)
        deviceGrid_->setFocus(Qt::OtherFocusReason);
}

zuvo::Pumped CConfiguratorDlg::PumpOne()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return zuvo::Pumped::Ran;
}

void CConfiguratorDlg::Post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void CConfiguratorDlg::ShowLogLine(const std::string& line)
{
    if (zuvo::app::IsLogWindowReady(logWindow_))
        zuvo::app::AddLogWindowLine(logWindow_, line);
}

std::optional<std::string> CConfiguratorDlg::ChooseOpenFile(const std::string& initialName)
{
    replacePath_.clear();
    std::optional<std::string> path = dialogs_->ChooseOpenFile(this, initialName);
    // A report, a picture, a script: refused with the reason zuvo-cli show
    // gives, so that it never becomes the file Save writes to.
    if (path && !path->empty()) {
        const zuvo::Result<zuvo::FileKind> check = zuvo::CheckConfigurationFile(*path);
        if (check.Ok() && (check.value == zuvo::FileKind::NotConfiguration || check.value == zuvo::FileKind::Blank ||
                           check.value == zuvo::FileKind::SectionsOnly)) {
            ShowMessage("The configuration could not be opened.\n" + zuvo::NotConfigurationText(*path), "Error!",
                        Buttons::Ok, Icon::Error);
            return std::nullopt;
        }
    }
    return path;
}

std::optional<std::string> CConfiguratorDlg::ChooseSaveFile(const std::string& initialName)
{
    replacePath_.clear();
    std::optional<std::string> path = dialogs_->ChooseSaveFile(this, initialName);
    // Something else that lives there is replaced only when the user says so.
    if (path && !path->empty() && zuvo::CheckConfigurationFile(*path).value == zuvo::FileKind::NotConfiguration) {
        if (ShowMessage(zuvo::NotConfigurationText(*path) +
                            ": what it holds would be lost.\n\nReplace it with this configuration?",
                        "Confirmation", Buttons::YesNo, Icon::Question) != Answer::Yes)
            return std::nullopt;
        replacePath_ = *path;
    }
    return path;
}

bool CConfiguratorDlg::MayReplace(const std::string& path)
{
    return !replacePath_.empty() && zuvo::SamePath(path, replacePath_);
}

std::optional<std::string> CConfiguratorDlg::EditDescription(const std::string& current)
{
    // The core edits the description of the device table's current place.
    return dialogs_->EditDescription(this, deviceGrid_->CurrentRow() + 1, current);
}
