// How the main window draws the core's state: the title, the status, the
// tables and which commands are open.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QUndoStack>

#include "app/CConfiguratorDlg.h"
#include "app/EditHistory.h"
#include "app/PortSelector.h"
#include "app/SiteTools.h"
#include "ui/AccessKeys.h"
#include "ui/CMyEditGrid.h"
#include "ui/ElidingLabel.h"

// Redraws the parts of the main window whose bits are set in the mask, reading every text and
// state from the core. RefreshControls enables or disables widgets and actions from the connected,
// sending and editable states, then calls RefreshUndo, which names the undo and redo actions after
// the history's next steps. A Controls refresh therefore always renews undo and redo too. Nothing
// is drawn until both the core and the relay grid exist.
void CConfiguratorDlg::Redraw(unsigned what)
{
    if (!core_ || !relayGrid_)
        return;
    // Runs on every call, whatever the mask holds, before any part is drawn.
    history_->Observe();
    // The bits are independent: for example, Title|Status redraws both texts and leaves the tables
    // and controls alone.
    if (what & zuvo::refresh::Title)
        setWindowTitle(sites_->WithSite(QString::fromStdString(core_->Title()), zuvo::app::SiteTools::Where::Title));
    if (what & zuvo::refresh::Status) {
        statusText_->setText(
            sites_->WithSite(QString::fromStdString(core_->StatusText()), zuvo::app::SiteTools::Where::Status));
        // Called after setText, so it works from the new status text.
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
    // Idle means no send is under way; most commands below are locked during a send.
    const bool idle = !core_->IsSending();
    const QString connectText = QString::fromStdString(core_->ConnectText());
    connectButton_->setText(connectText);
    connectAction_->setText(connectText);
    learnButton_->setText(zuvo::ui::WithAccessKey(QString::fromStdString(core_->LearnText()), QLatin1Char('L')));
    // The port can be chosen only while disconnected and idle, so it never changes under an open
    // connection.
    ports_->setEnabled(!connected && idle);
    // The connect command stays usable while connected, with its text from the core, but not
    // during a send.
    connectButton_->setEnabled(idle);
    connectAction_->setEnabled(idle);
    // A configuration shown is edited with a receiver or without one; what
    // talks to the receiver needs it.
    const bool editable = core_->IsEditable();
    for (QWidget* w : std::initializer_list<QWidget*>{deviceGrid_, relayGrid_, deleteButton_, deleteAllButton_,
                                                      setDescriptionButton_})
        w->setEnabled(editable);
    // These commands talk to the receiver, so they need a connection that is not busy sending.
    for (QWidget* w : std::initializer_list<QWidget*>{setConfigurationButton_, learnButton_})
        w->setEnabled(connected && idle);
    sendAction_->setEnabled(connected && idle);
    // File commands are locked only while a send is running.
    for (QAction* action : {newAction_, openAction_, saveAction_, saveAsAction_})
        action->setEnabled(idle);
    RefreshUndo();
    // When the configuration stops being editable, an open cell edit in either grid is cancelled
    // rather than left open.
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
    // core_ is tested here, so with no core both actions end up disabled.
    const bool editable = core_ && core_->IsEditable();
    auto show = [editable](QAction* action, const QString& command, const QString& step, bool can,
                           const QString& tip) {
        // Ampersands in the step name are doubled so Qt shows them as text instead of taking them
        // as access-key marks, while the command's own "&U" or "&R" keeps its key. For example, a
        // step "A&B" gives the text "&Undo: A&&B". The tooltip gets the step unchanged.
        action->setText(step.isEmpty() ? command : command + QStringLiteral(": ") + QString(step).replace(
                                                                                   QLatin1Char('&'), QStringLiteral("&&")));
        // Enabled only when the configuration is editable and the stack has a step in that
        // direction.
        action->setEnabled(editable && can);
        action->setToolTip(step.isEmpty() ? tip : tip + QStringLiteral(": ") + step);
    };
    show(undoAction_, QStringLiteral("&Undo"), steps->undoText(), steps->canUndo(), QStringLiteral("Take back the last edit"));
    show(redoAction_, QStringLiteral("&Redo"), steps->redoText(), steps->canRedo(),
         QStringLiteral("Make the edit taken back again"));
}
