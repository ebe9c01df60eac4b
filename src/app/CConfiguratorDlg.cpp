/*
 * The configurator's main window: it builds the menus and controls, creates the core Configurator
 * over a WindowHost for this window, and wires the menu items and buttons to core commands.
 * Commands that edit or exchange pass through Forward, which drops them while closing, sending or
 * searching; most edits run through EditHistory so they can be undone. Construction needs its
 * order: dialogs, host, core and history exist before the controls are wired, and the core is
 * initialised after that. Closing runs through CloseProgram, which asks about unkept work and
 * removes the recovery file, or EndWithoutQuestions, which keeps it.
 */
#include "app/CConfiguratorDlg.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUndoStack>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <utility>

#include "app/CConfiguratorApp.h"
#include "app/AppIcon.h"
#include "app/DialogSeams.h"
#include "app/EditHistory.h"
#include "app/InstallerTools.h"
#include "app/PortSelector.h"
#include "app/RecoveryFile.h"
#include "app/SimulatedReceiver.h"
#include "app/SiteTools.h"
#include "app/ThemeChoice.h"
#include "sites/BookChoice.h"
#include "protocol/Messages.h"
#include "ui/AccessKeys.h"
#include "ui/CMyEditGrid.h"
#include "ui/TableModels.h"
#include "ui/WindowFont.h"

using zuvo::Answer;
using zuvo::Buttons;
using zuvo::Icon;

CConfiguratorDlg::CConfiguratorDlg(StartOptions options, QWidget* parent)
    : QDialog(parent), options_(std::move(options))
{
    // A caller may pass its own dialogs; otherwise ownDialogs_ owns a WidgetDialogs for the
    // window's life and dialogs_ points at whichever is used.
    if (!options_.dialogs)
        ownDialogs_ = std::make_unique<zuvo::app::WidgetDialogs>();
    dialogs_ = options_.dialogs ? options_.dialogs : ownDialogs_.get();
    // The host must exist before the core, which is given a reference to it; the destructor resets
    // them in the opposite order.
    host_ = std::make_unique<zuvo::app::WindowHost>(*this);
    core_ = std::make_unique<zuvo::Configurator>(*host_, options_.core);
    history_ = new zuvo::app::EditHistory(*core_, this);
    setObjectName(QStringLiteral("mainWindow"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setWindowIcon(zuvo::app::MakeAppIcon());

    QFont font;
    font.setFamilies(zuvo::ui::WindowFamilies());
    font.setPointSize(9);
    setFont(font);
    const QFontMetrics fm(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Half the mean letter width, rounded: a 52-letter advance of 364 gives 364 / 26 = 14, (14 +
    // 1) / 2 = 7. DialogRect measures in quarters of this and eighths of the line height.
    unitX_ = (fm.horizontalAdvance(alphabet) / 26 + 1) / 2;
    unitY_ = fm.height();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildMenus(layout);
    auto* client = client_ = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    layout->addWidget(client);
    BuildControls(client);
    ConnectSignals();

    // Initialised only once the controls exist and the signals are connected, so what it reports
    // reaches wired widgets.
    core_->Initialise();
    PlaceWindow();
    RefreshPortList();
    SelectStoredPort();
    if (options_.simulate)
        StartSimulator();
    Redraw(zuvo::refresh::All);
    // Set after the first full Redraw, once the window is built.
    initialised_ = true;
    // Made after Initialise, but started only after any recovery offer and the file open, in both
    // branches below.
    recovery_ = new zuvo::app::RecoveryKeeper(*core_, options_.recoveryIntervalMs, this);
    if (options_.offerRecovery) {
        // Over the window once it shows; the kept work first, so that a file
        // named on the command line asks about it before replacing it.
        QTimer::singleShot(0, this, [this] {
            OfferRecovery();
            if (!options_.openFile.isEmpty())
                OpenConfigFile(options_.openFile);
            recovery_->Start();
        });
    } else {
        if (!options_.openFile.isEmpty())
            OpenConfigFile(options_.openFile);
        recovery_->Start();
    }
    // The relay grid has the keyboard when the window first shows.
    relayGrid_->setFocus(Qt::OtherFocusReason);
}

CConfiguratorDlg::~CConfiguratorDlg()
{
    // From here Forward and CloseProgram do nothing, so no command starts while the window is torn
    // down.
    closing_ = true;
    delete recovery_;
    recovery_ = nullptr;
    StoreGeometry();
    sites_->CloseWindow();
    if (logWindow_)
        delete logWindow_.data();
    // The core goes first: shutting down still talks to this host.
    core_->Shutdown();
    // The grids read the core's tables until they are gone.
    hide();
    // Deleted by hand before core_.reset(), since the grids read the core's tables until they are
    // gone.
    delete relayGrid_;
    delete deviceGrid_;
    relayGrid_ = deviceGrid_ = nullptr;
    // The core goes before the host it holds a reference to; the simulator goes last.
    core_.reset();
    host_.reset();
    simulator_.reset();
}

QRect CConfiguratorDlg::DialogRect(int x, int y, int w, int h) const
{
    // Units as set in the constructor: with unitX_ 7 and unitY_ 16, DialogRect(8, 16, 40, 14) is x
    // 14, y 32, width 70, height 28 pixels.
    return QRect(x * unitX_ / 4, y * unitY_ / 8, w * unitX_ / 4, h * unitY_ / 8);
}

QString CConfiguratorDlg::SimulatorPort() const
{
    // Empty when no simulator was started.
    return simulator_ ? QString::fromStdString(simulator_->Port()) : QString();
}

void CConfiguratorDlg::BuildMenus(QLayout* layout)
{
    auto* bar = menuBar_ = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    newAction_ = file->addAction(QStringLiteral("New config"));
    newAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    openAction_ = file->addAction(QStringLiteral("Open config"));
    openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    saveAction_ = file->addAction(QStringLiteral("Save config"));
    saveAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAsAction_ = file->addAction(QStringLiteral("Save config as..."));
    saveAsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    // The menus show each shortcut beside its item; in the text it would be read out as part of the name.
    exitAction_ = file->addAction(QStringLiteral("E&xit"));
    exitAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // New, Open and Save, like Undo and Redo below, fire only while this window is active.
    for (QAction* action : {newAction_, openAction_, saveAction_})
        action->setShortcutContext(Qt::WindowShortcut);

    QMenu* edit = editMenu_ = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    undoAction_ = edit->addAction(QStringLiteral("&Undo"));
    undoAction_->setObjectName(QStringLiteral("undo"));
    undoAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction_ = edit->addAction(QStringLiteral("&Redo"));
    redoAction_->setObjectName(QStringLiteral("redo"));
    redoAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* action : {undoAction_, redoAction_})
        action->setShortcutContext(Qt::WindowShortcut);
    edit->setToolTipsVisible(true);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    connectAction_ = options->addAction(QStringLiteral("&Connect"));
    sendAction_ = options->addAction(QStringLiteral("Send config"));
    sendAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    options->addSeparator();
    showLogAction_ = options->addAction(QStringLiteral("Show Log"));

    // The installer and site tools add their own items to the File and Options menus, given Exit's
    // action as well.
    tools_ = new zuvo::app::InstallerTools(*this, file, exitAction_, options);
    sites_ = new zuvo::app::SiteTools(*this, file, exitAction_, zuvo::sites::BookName(options_.sites));
    options->addSeparator();
    theme_ = new zuvo::app::ThemeChoice(options, this);

    QMenu* help = helpMenu_ = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->setToolTipsVisible(true);
    manualAction_ = help->addAction(QStringLiteral("&Manual"));
    manualAction_->setObjectName(QStringLiteral("manual"));
    manualAction_->setShortcut(QKeySequence(Qt::Key_F1));
    manualAction_->setShortcutContext(Qt::WindowShortcut);
    manualAction_->setToolTip(QStringLiteral("Open the manual in the web browser"));
    help->addSeparator();
    aboutAction_ = help->addAction(QStringLiteral("&About ZUVO_Configurator..."));
    // Runs after every menu and item, including those the tools, sites and theme add, so each is
    // seen when keys are given out.
    zuvo::ui::GiveAccessKeys(bar);
    layout->setMenuBar(bar);
}

template <class F>
void CConfiguratorDlg::Forward(F&& command)
{
    // While the configuration is being sent or the ports are being asked
    // for the receiver, nothing may edit or exchange.
    if (closing_ || core_->IsSending() || tools_->Searching())
        return;
    // Runs at once and in place; nothing is queued for later when it is dropped.
    command();
}

void CConfiguratorDlg::ConnectSignals()
{
    zuvo::Configurator* core = core_.get();
    connect(aboutAction_, &QAction::triggered, this, &CConfiguratorDlg::OnAbout);
    connect(manualAction_, &QAction::triggered, this, &CConfiguratorDlg::OnManual);
    // Undo and Redo go through Forward like every other edit, and the menu items follow the
    // stack's index and texts.
    QUndoStack* steps = history_->Stack();
    connect(undoAction_, &QAction::triggered, this, [this, steps] { Forward([steps] { steps->undo(); }); });
    connect(redoAction_, &QAction::triggered, this, [this, steps] { Forward([steps] { steps->redo(); }); });
    connect(steps, &QUndoStack::indexChanged, this, &CConfiguratorDlg::RefreshUndo);
    connect(steps, &QUndoStack::undoTextChanged, this, &CConfiguratorDlg::RefreshUndo);
    connect(steps, &QUndoStack::redoTextChanged, this, &CConfiguratorDlg::RefreshUndo);
    zuvo::app::EditHistory* history = history_;
    // Makes a step namer that fills the pattern from the configuration before and after the edit.
    auto placeStep = [](QString pattern) {
        return [pattern](const zuvo::Configuration& before, const zuvo::Configuration& after) {
            return zuvo::app::PlaceStepName(pattern, before, after);
        };
    };
    connect(ports_, &zuvo::app::PortSelector::portChosen, this, &CConfiguratorDlg::OnPortChosen);
    connect(ports_, &zuvo::app::PortSelector::listAboutToShow, this, &CConfiguratorDlg::RefreshPortList);
    connect(connectButton_, &QPushButton::clicked, this, &CConfiguratorDlg::OnConnectCommand);
    connect(connectAction_, &QAction::triggered, this, &CConfiguratorDlg::OnConnectCommand);
    // Enter in the port box connects through what it shows; it never disconnects.
    connect(ports_, &zuvo::app::PortSelector::connectRequested, this, [this] {
        if (!core_->IsConnected())
            OnConnectCommand();
    });
    connect(showLogButton_, &QPushButton::clicked, this, &CConfiguratorDlg::OnShowLog);
    connect(showLogAction_, &QAction::triggered, this, &CConfiguratorDlg::OnShowLog);
    // Learning is recorded as an undoable step; its result also goes to the site tools.
    connect(learnButton_, &QPushButton::clicked, this,
            [this, core, history, placeStep] {
                Forward([this, core, history, placeStep] {
                    sites_->AfterLearn(history->Run(placeStep(QStringLiteral("Learn device into place %1")),
                                                    [core] { return core->OnLearnDevice(); }));
                });
            });
    // The relay grid asks for its drop-down list each time a cell opens one.
    relayGrid_->onChoiceListRequest = [this](int, int) { return OnChoiceListRequest(); };
    connect(deleteButton_, &QPushButton::clicked, this, [this, core, history, placeStep] {
        Forward([core, history, placeStep] {
            history->Run(placeStep(QStringLiteral("Delete device in place %1")), [core] { core->OnDeleteDevice(); });
        });
    });
    // Verifying runs only when sending reports success; the site tools then hear the verify
    // result.
    auto onSend = [this] {
        Forward([this] {
            if (tools_->SetConfiguration())
                sites_->AfterSend(tools_->VerifyAfterSending());
        });
    };
    connect(setConfigurationButton_, &QPushButton::clicked, this, onSend);
    connect(sendAction_, &QAction::triggered, this, onSend);
    connect(deleteAllButton_, &QPushButton::clicked, this, [this, core, history] {
        Forward([core, history] {
            // This step's name does not depend on which place was selected.
            history->Run([](const zuvo::Configuration&, const zuvo::Configuration&) {
                return QStringLiteral("Delete all devices");
            }, [core] { core->OnDeleteAllDevices(); });
        });
    });
    connect(setDescriptionButton_, &QPushButton::clicked, this, [this, core, history, placeStep] {
        Forward([core, history, placeStep] {
            history->Run(placeStep(QStringLiteral("Description of place %1")), [core] { core->OnSetDescription(); });
        });
    });
    connect(newAction_, &QAction::triggered, this, [this, core] { Forward([core] { core->OnNewConfig(); }); });
    connect(openAction_, &QAction::triggered, this, [this, core] { Forward([core] { core->OnOpenConfig(); }); });
    connect(saveAction_, &QAction::triggered, this, [this, core] { Forward([core] { core->OnSaveConfig(); }); });
    connect(saveAsAction_, &QAction::triggered, this, [this, core] { Forward([core] { core->OnSaveConfigAs(); }); });
    // Choosing a row selects the place directly, outside Forward and the history.
    deviceGrid_->onItemChanged = [core](int row) { core->OnPlaceSelected(row); };
    // Exit takes the same path as the window's close button.
    connect(exitAction_, &QAction::triggered, this, &CConfiguratorDlg::reject);
}

// --- Commands ----------------------------------------------------------------------

void CConfiguratorDlg::OnConnectCommand()
{
    // Connecting and disconnecting share this command; wasConnected tells which one this was.
    Forward([this] {
        zuvo::Configurator* core = core_.get();
        // A port typed into the box but not yet chosen is chosen first, so the connect uses what
        // the box shows.
        if (!core->IsConnected() && ports_->Text() != selectedPort_)
            OnPortChosen(ports_->Text());
        const bool wasConnected = core->IsConnected();
        // A chosen site's receiver is reached at its own port.
        if (!wasConnected && !sites_->MayConnectThrough(selectedPort_.toStdString()))
            return;
        core->OnConnect();
        // The port is stored only when the connect succeeded, so a failing port is not offered
        // next time.
        if (core->IsConnected())
            StorePort(selectedPort_);
        sites_->AfterConnect(wasConnected);
    });
}

QStringList CConfiguratorDlg::OnChoiceListRequest() const
{
    QStringList items;
    // The list follows the order of kRelayModeNames.
    for (std::string_view name : zuvo::kRelayModeNames)
        items << QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    return items;
}

void CConfiguratorDlg::OnShowLog()
{
    // A ready log window is only brought forward; any other one left behind is deleted and a new
    // one made.
    if (zuvo::app::IsLogWindowReady(logWindow_)) {
        logWindow_->show();
        logWindow_->raise();
        logWindow_->activateWindow();
        return;
    }
    if (logWindow_)
        delete logWindow_.data();
    logWindow_ = zuvo::app::CreateLogWindow(this, *core_);
}

void CConfiguratorDlg::OnAbout()
{
    zuvo::app::ShowAboutDialog(this);
}

void CConfiguratorDlg::OnManual()
{
    const QString manual = zuvo::app::FindManual();
    // A missing manual and a browser that fails get different messages; the second names the file
    // so it can be opened by hand.
    if (manual.isEmpty()) {
        host_->ShowMessage("The manual is not installed with this program.\n\n\"man zuvo-config\" shows its manual page.",
                    "Manual", Buttons::Ok, Icon::Information);
        return;
    }
    if (!dialogs_->OpenManual(this, manual))
        host_->ShowMessage("No web browser could open the manual.\n\nIt is the file " + manual.toStdString() + ".",
                    "Manual", Buttons::Ok, Icon::Warning);
}

void CConfiguratorDlg::OpenConfigFile(const QString& path)
{
    // The open command runs as from the menu; its file choice is already made.
    zuvo::app::GivenOpenFile given(*dialogs_, QFileInfo(path).absoluteFilePath().toStdString());
    // dialogs_ is swapped for the given-file wrapper only for this one call and restored after it,
    // even when Forward drops the command.
    zuvo::app::UserDialogs* const dialogs = std::exchange(dialogs_, &given);
    Forward([this] { core_->OnOpenConfig(); });
    dialogs_ = dialogs;
}

void CConfiguratorDlg::OnEnterKey()
{
    // An edit in progress is committed first, device grid before relay grid; only with no edit
    // does Enter start one in column 0 of the focused grid.
    if (deviceGrid_->IsEditing()) {
        deviceGrid_->CommitEdit();
        return;
    }
    if (relayGrid_->IsEditing()) {
        relayGrid_->CommitEdit();
        return;
    }
    QWidget* focus = focusWidget();
    if (focus == deviceGrid_)
        deviceGrid_->BeginEdit(0);
    else if (focus == relayGrid_)
        relayGrid_->BeginEdit(0);
}

void CConfiguratorDlg::OnEscapeKey()
{
    // Escape takes back what is open: an edit, a list. Pressed once too often
    // it must not end the program; the window's close does that.
    if (deviceGrid_->IsEditing())
        deviceGrid_->CancelEdit();
    else if (relayGrid_->IsEditing())
        relayGrid_->CancelEdit();
}

void CConfiguratorDlg::CloseProgram()
{
    // A send under way finishes first; leaving in its middle would leave the
    // receiver half written.
    if (closing_ || core_->IsSending())
        return;
    // Edits not sent or not saved to a file are not dropped unasked.
    if (!core_->AskToKeepWork() || closing_)
        return;
    // Set only after the question, so a cancelled close leaves the window usable.
    closing_ = true;
    // Saved or let go on purpose: nothing is left to offer at the next start.
    recovery_->Stop();
    recovery_->Remove();
    if (logWindow_)
        delete logWindow_.data();
    // Disconnecting here also ends a wait that the close interrupted.
    core_->Shutdown();
    QDialog::done(QDialog::Rejected);
}

std::string CConfiguratorDlg::EndWithoutQuestions()
{
    // A second call returns empty and does nothing more.
    if (closing_)
        return {};
    // From here every question is answered as a closed box would be.
    closing_ = true;
    recovery_->Stop();
    // Unlike CloseProgram, the work is kept rather than removed; its returned value is passed to
    // the caller.
    const std::string recovery = recovery_->Keep();
    if (logWindow_)
        delete logWindow_.data();
    core_->Shutdown();
    QDialog::done(QDialog::Rejected);
    return recovery;
}

void CConfiguratorDlg::OfferRecovery()
{
    const std::string program = core_->Options().programName;
    const std::optional<zuvo::app::KeptWork> kept = zuvo::app::ReadRecoveryFile(program);
    if (!kept)
        return;
    // Before the window shows, the question has no parent.
    if (dialogs_->AskToRestore(isVisible() ? this : nullptr, zuvo::app::RestoreQuestion(*kept)))
        core_->RestoreWork(kept->name, kept->file);
    else
        recovery_->Remove();
}

void CConfiguratorDlg::reject()
{
    // The window's close, Alt+F4 or Exit. A cell being edited keeps what was typed.
    for (CMyEditGrid* grid : {deviceGrid_, relayGrid_})
        if (grid->IsEditing())
            grid->CommitEdit();
    // CloseProgram may still refuse, for a send under way or a cancelled question; the window then
    // stays open.
    CloseProgram();
}

// Overridden empty so that QDialog's default handling of Enter cannot end the dialog.
void CConfiguratorDlg::accept()
{
    // Enter never closes the window.
}

void CConfiguratorDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Only a bare or keypad Return or Enter; Ctrl+Return and other chords go on to QDialog and the
    // shortcuts.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        OnEnterKey();
        event->accept();
        return;
    }
    // QDialog would reject, closing the program.
    if (key == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        OnEscapeKey();
        event->accept();
        return;
    }
    // Every other key gets QDialog's handling.
    QDialog::keyPressEvent(event);
}
