// The main window as a user meets it: start-up, connecting, settings,
// closing, the single instance and the keyboard shortcuts of the File menu.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <map>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include "ConfiguratorTestPeer.h"
#include "GuiTestSupport.h"
#include "app/CConfiguratorApp.h"
#include "app/SimulatedReceiver.h"

using namespace guitest;
using zuvo::Answer;

namespace {

// Empties the store behind CConfiguratorApp::Settings and syncs it, so the cleared state reaches
// storage before a window is opened and reads it.
void ClearSettings()
{
    auto settings = CConfiguratorApp::Settings();
    settings->clear();
    settings->sync();
}

// Each test in this fixture starts with nothing stored; tests that need a stored position or port
// write it themselves after this SetUp has run.
class MainWindowTest : public WindowTest {
protected:
    void SetUp() override { ClearSettings(); }
};

TEST_F(MainWindowTest, StartsNotConnectedWithDefaults)
{
    Open(false);
    EXPECT_EQ(window_->windowTitle().toStdString(),
              "ZUVO Receiver Configuration Tool ver. 1.0.24 - New ZUVO Configuration");
    EXPECT_EQ(ConnectButton()->text(), QStringLiteral("&Connect"));
    EXPECT_EQ(StatusLabel()->text(), QStringLiteral("\nZUVO not connected..."));
    EXPECT_TRUE(PortBox()->isEnabled());
    EXPECT_FALSE(Devices()->isEnabled());
    EXPECT_FALSE(Relays()->isEnabled());
    // While nothing is connected, only Connect and Show Log may be used; the button text is
    // streamed so a failure names the button that was enabled.
    for (QPushButton* button : Peer::Buttons(*window_)) {
        if (button != ConnectButton() && button != Peer::ShowLogButton(*window_)) {
            EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        }
    }
    // Place numbers are filled before any connection, but the device id column stays empty.
    EXPECT_EQ(Cell(Devices(), 0, 0), "001");
    EXPECT_EQ(Cell(Devices(), 0, 1), "");
    // Each relay row has its own default, repeated over columns 1 to 5; for example, row 1 must
    // read "Not Active" in all five columns.
    const char* defaults[] = {"0", "Not Active", "250 sec", "250 min"};
    for (int row = 0; row < 4; ++row)
        for (int column = 1; column <= 5; ++column)
            EXPECT_EQ(Cell(Relays(), row, column), defaults[row]);
    EXPECT_EQ(Devices()->rowHeight(0), CMyEditGrid::kRowHeight);
    // Nothing stored yet: centred on the screen.
    const QPoint centre = window_->screen()->availableGeometry().center();
    // The frame's centre may differ from the centre of the available area by at most 40 pixels,
    // counting x and y together.
    EXPECT_LE((window_->frameGeometry().center() - centre).manhattanLength(), 40);
}

TEST_F(MainWindowTest, ConnectsToSimulatorAndFillsBothTables)
{
    OpenConnected();
    EXPECT_EQ(ConnectButton()->text(), QStringLiteral("&Disconnect"));
    EXPECT_TRUE(StatusLabel()->text().contains(QStringLiteral("ver. 1.3")))
        << StatusLabel()->text().toStdString();
    EXPECT_TRUE(StatusLabel()->text().contains(window_->SimulatorPort()));
    EXPECT_TRUE(window_->windowTitle().endsWith(QStringLiteral(" - Configuration from ZUVO")));
    EXPECT_TRUE(Devices()->isEnabled());
    EXPECT_TRUE(Relays()->isEnabled());
    EXPECT_FALSE(PortBox()->isEnabled());
    EXPECT_EQ(Cell(Devices(), 0, 1), "000000");
    // Row 179 is the last of the 180 rows checked below, so this proves the whole device table was
    // filled.
    EXPECT_EQ(Cell(Devices(), 179, 3), "1");
    EXPECT_EQ(Cell(Relays(), 1, 5), "Not Active");
    EXPECT_EQ(WaitDialog(), nullptr);
    EXPECT_EQ(Devices()->Model()->rowCount(), 180);

    // The same button now reads Disconnect; the test polls until the core reports no connection
    // before it checks the cleared view.
    ConnectButton()->click();
    ASSERT_TRUE(WaitUntil([this] { return !window_->Core().IsConnected(); }));
    EXPECT_EQ(StatusLabel()->text(), QStringLiteral("\nZUVO not connected..."));
    // After disconnecting, the id column is blank again, as it is before the first connection.
    EXPECT_EQ(Cell(Devices(), 0, 1), "");
    EXPECT_FALSE(Devices()->isEnabled());
}

TEST_F(MainWindowTest, PositionAndPortAreStoredAndReadBack)
{
    Open(false);
    // The first move after start-up is the placement, not the user's.
    window_->move(110, 120);
    Settle();
    window_->move(130, 140);
    Settle();
    // Written once the window has settled, while it is still open.
    const QRect moved = window_->frameGeometry();
    // Polled because the position is written some time after the window settles, not at the moment
    // of the move.
    EXPECT_TRUE(WaitUntil([&] {
        return CConfiguratorApp::Settings()->value(QStringLiteral("Settings/Main X")).toInt() == moved.left();
    }));
    // A move the program ends before it settles is written as it ends.
    window_->move(150, 160);
    Settle();
    ChoosePort(QStringLiteral("/dev/ttyTEST7"));
    const QRect frame = window_->frameGeometry();
    window_.reset();

    auto settings = CConfiguratorApp::Settings();
    EXPECT_EQ(settings->value(QStringLiteral("Settings/Main X")).toInt(), frame.left());
    EXPECT_EQ(settings->value(QStringLiteral("Settings/Main Y")).toInt(), frame.top());
    EXPECT_EQ(settings->value(QStringLiteral("Settings/RS232 port")).toString(), QStringLiteral("/dev/ttyTEST7"));

    Open(false);
    // On reopening, the stored corner is used exactly, with no re-centring.
    EXPECT_EQ(window_->frameGeometry().topLeft(), frame.topLeft());
    // The stored port is shown even when the system does not list it: the
    // list shows what Connect opens.
    EXPECT_EQ(PortBox()->currentText(), QStringLiteral("/dev/ttyTEST7"));
    EXPECT_EQ(window_->Core().Port(), "/dev/ttyTEST7");
}

TEST_F(MainWindowTest, SimulatorPortIsNeverStored)
{
    auto settings = CConfiguratorApp::Settings();
    // A known port is stored first; choosing the simulator's port must change what the core opens
    // while this value stays in storage.
    settings->setValue(QStringLiteral("Settings/RS232 port"), QStringLiteral("/dev/ttyKEEP"));
    settings->sync();
    Open(true);
    const QString simulated = window_->SimulatorPort();
    ASSERT_FALSE(simulated.isEmpty());
    // Picked again from the list: used, but not remembered.
    ChoosePort(simulated);
    EXPECT_EQ(window_->Core().Port(), simulated.toStdString());
    // Synced before reading, so the check sees what the program wrote and not a cached copy.
    settings->sync();
    EXPECT_EQ(settings->value(QStringLiteral("Settings/RS232 port")).toString(), QStringLiteral("/dev/ttyKEEP"));
}

TEST_F(MainWindowTest, PortNamedAtStartIsUsedAndStoredOnlyOnceConnected)
{
    auto settings = CConfiguratorApp::Settings();
    settings->setValue(QStringLiteral("Settings/RS232 port"), QStringLiteral("/dev/ttyKEEP"));
    settings->sync();
    // A receiver on a terminal of its own, named as a user would name it.
    auto started = zuvo::app::SimulatedReceiver::Start(false);
    ASSERT_TRUE(started.Ok()) << started.text;
    auto receiver = std::move(started.value);
    const QString named = QString::fromStdString(receiver->Port());

    StartOptions options;
    // Two ports are named; the checks below expect the last one to be selected and the first to
    // stay in the list.
    options.ports = {QStringLiteral("/dev/ttyFIRST"), named};
    Open(std::move(options));
    // The last one named is what the list shows and what Connect opens.
    EXPECT_EQ(PortBox()->currentText(), named);
    EXPECT_EQ(window_->Core().Port(), named.toStdString());
    EXPECT_NE(PortBox()->findText(QStringLiteral("/dev/ttyFIRST")), -1);
    EXPECT_TRUE(PortBox()->toolTip().startsWith(named)) << PortBox()->toolTip().toStdString();
    settings->sync();
    EXPECT_EQ(settings->value(QStringLiteral("Settings/RS232 port")).toString(), QStringLiteral("/dev/ttyKEEP"));

    Connect();
    settings->sync();
    EXPECT_EQ(settings->value(QStringLiteral("Settings/RS232 port")).toString(), named);
    ConnectButton()->click();
    ASSERT_TRUE(WaitUntil([this] { return !window_->Core().IsConnected(); }));
    window_.reset();
}

TEST_F(MainWindowTest, PortBoxHoldsADevicePath)
{
    Open(false);
    PortComboBox* box = PortBox();
    // The width of a sample device path in the box's own font, the least room the edit field must
    // offer.
    const int text = box->fontMetrics().horizontalAdvance(QStringLiteral("/dev/ttyUSB9"));
    // The edit field, not the whole box, must hold the path.
    EXPECT_GE(box->lineEdit()->width(), text) << box->width();
    // Empty, it shows its hint of what may be typed whole (the edit's own margins aside).
    const int hint = box->fontMetrics().horizontalAdvance(box->lineEdit()->placeholderText());
    EXPECT_GE(box->lineEdit()->contentsRect().width() - 4, hint) << box->lineEdit()->placeholderText().toStdString();
    // A bare name such as "ttyUSB9" is shown in the tooltip's first line as the full path
    // "/dev/ttyUSB9".
    box->setEditText(QStringLiteral("ttyUSB9"));
    EXPECT_EQ(box->toolTip().section(QLatin1Char('\n'), 0, 0), QStringLiteral("/dev/ttyUSB9"));
}

TEST_F(MainWindowTest, BoxesOpenAboveTheWaitDialog)
{
    Open(false);
    // The wait dialog is opened through Host directly, with no exchange running, so each box can
    // be tested against it.
    window_->Host().OpenWaitDialog("Please wait...");
    QPointer<QWidget> wait = WaitDialog();
    ASSERT_TRUE(wait);
    ASSERT_TRUE(wait->isVisible());
    // What the user sees while each box is open: nothing kept on top over it.
    std::vector<bool> waitShown;
    // The hook runs while each box is shown and records whether the wait dialog is visible at that
    // moment; the QPointer turns null if the dialog is deleted.
    dialogs_.onBox = [&](const zuvo::test::Box&) { waitShown.push_back(wait && wait->isVisible()); };
    window_->Host().ShowMessage("The serial port is gone.", "Error!", zuvo::Buttons::Ok, zuvo::Icon::Error);
    window_->Host().ShowMessage("Send anyway?", "Question", zuvo::Buttons::YesNo, zuvo::Icon::Question);
    EXPECT_EQ(waitShown, (std::vector<bool>{false, false}));
    // The exchange goes on: its dialog is back once the boxes are answered.
    EXPECT_TRUE(wait && wait->isVisible());

    // A box during which the exchange ends does not bring its dialog back.
    dialogs_.onBox = [this](const zuvo::test::Box&) { window_->Host().CloseWaitDialog(); };
    window_->Host().ShowMessage("Done.", "", zuvo::Buttons::Ok, zuvo::Icon::Information);
    EXPECT_EQ(WaitDialog(), nullptr);
    dialogs_.onBox = nullptr;
}

TEST_F(MainWindowTest, PositionOffEveryScreenIsCentred)
{
    auto settings = CConfiguratorApp::Settings();
    // Both coordinates lie far outside any screen, so the stored position cannot be used and the
    // window must be centred instead.
    settings->setValue(QStringLiteral("Settings/Main X"), 40000);
    settings->setValue(QStringLiteral("Settings/Main Y"), -30000);
    settings->sync();
    Open(false);
    EXPECT_TRUE(window_->screen()->availableGeometry().contains(window_->frameGeometry().center()));
}

TEST_F(MainWindowTest, ClosingWithUnsentChangesAsks)
{
    OpenConnected();
    // Marking the configuration as changed is what makes closing ask before it ends the program.
    window_->Core().SetChanged(true);
    struct Case {
        Answer answer;
        bool stillOpen;
    };
    // Cancel keeps the program; No closes without sending.
    for (const Case& c : {Case{Answer::Cancel, true}, Case{Answer::No, false}}) {
        const std::size_t shown = dialogs_.boxes.size();
        dialogs_.answers.push_back(c.answer);
        window_->close();
        Settle();
        ASSERT_EQ(dialogs_.boxes.size(), shown + 1);
        EXPECT_EQ(dialogs_.boxes.back().text, zuvo::kChangedQuestion);
        EXPECT_EQ(dialogs_.boxes.back().caption, "Confirmation");
        EXPECT_EQ(window_->isVisible(), c.stillOpen);
    }
    // After No, the window is closed and the core keeps no connection.
    EXPECT_FALSE(zuvo::ConfiguratorTestPeer::HasConnection(window_->Core()));
}

// Escape takes back a list or an edit; from no control of the window does
// it end the program, which its close still does.
TEST_F(MainWindowTest, EscapeNeverClosesTheProgram)
{
    Open(false);
    PortComboBox* port = PortBox();
    port->showPopup();
    QAbstractItemView* list = port->view();
    // The popup is shown through the event loop, so the test waits up to 5000 ms for it to appear
    // and then to go.
    ASSERT_TRUE(WaitUntil([list] { return list->isVisible(); }, 5000));
    QTest::keyClick(list, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([list] { return !list->isVisible(); }, 5000));
    EXPECT_TRUE(window_->isVisible());

    const std::pair<const char*, QWidget*> places[] = {
        {"port box", port->lineEdit()}, {"connect button", ConnectButton()},
        {"device table", Devices()},    {"relay table", Relays()},
    };
    // Each control takes the focus as the Tab key would give it, then receives Escape; the name is
    // streamed so a failure says which control closed the window.
    for (const auto& [name, widget] : places) {
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, Qt::Key_Escape);
        Settle();
        EXPECT_TRUE(window_->isVisible()) << name;
    }
    EXPECT_TRUE(dialogs_.boxes.empty());

    window_->close();
    Settle();
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(MainWindowTest, ClosingWithUnsentChangesCanSendFirst)
{
    OpenConnected();
    // A real edit is made before the answer Yes, so closing must first send it; the window hides
    // only once sending has ended and nothing is left changed.
    SetPlaceField(0, zuvo::PlaceField::Id, "00ABCD");
    window_->Core().SetChanged(true);
    dialogs_.answers.push_back(Answer::Yes);
    window_->close();
    ASSERT_TRUE(WaitUntil([this] { return !window_->isVisible(); }));
    EXPECT_FALSE(window_->Core().IsSending());
    EXPECT_FALSE(window_->Core().IsChanged());
}

TEST_F(MainWindowTest, FileShortcutsRunTheirCommands)
{
    Open(false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.zuvo"));
    // Ctrl+N makes a configuration to save; Ctrl+S has no file yet and asks for one.
    QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Cell(Devices(), 0, 1), "000000");
    // The queued path is the answer the save dialog gives, since Ctrl+S on a new configuration has
    // no file name yet.
    dialogs_.saveChoices.push_back(path.toStdString());
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    Settle();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(window_->windowTitle().endsWith(path));

    // Ctrl+O reads it back over a changed table.
    SetPlaceField(0, zuvo::PlaceField::Id, "123456");
    // The edit to "123456" is replaced by what the file holds; the open dialog's answer is queued
    // as for saving.
    dialogs_.openChoices.push_back(path.toStdString());
    QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Cell(Devices(), 0, 1), "000000");
}

// The access key an item or button names ('\0' for none).
QChar AccessKey(const QString& text)
{
    // The key is the character after the first '&', lower-cased: "&Connect" gives 'c', while a
    // text with no '&', or one ending in '&', gives a null QChar.
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
}

// Each menu's items, and the window's buttons with the menu bar's titles,
// have an access key of their own.
void ExpectOwnKeys(const QList<QAction*>& actions, const QString& where, QSet<QChar> used = {})
{
    // The set is passed by value, so each menu checks its items against its own keys only; each
    // submenu is walked with an empty set, and separators carry no key.
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        const QChar key = AccessKey(action->text());
        EXPECT_FALSE(key.isNull()) << where.toStdString() << ": " << action->text().toStdString();
        EXPECT_FALSE(used.contains(key)) << where.toStdString() << ": " << action->text().toStdString();
        used.insert(key);
        if (action->menu())
            ExpectOwnKeys(action->menu()->actions(), action->text(), {});
    }
}

TEST_F(MainWindowTest, EveryMenuItemAndButtonHasItsAccessKeyAndTooltip)
{
    Open(false);
    QMenuBar* bar = Peer::MenuBar(*window_);
    ExpectOwnKeys(bar->actions(), QStringLiteral("menu bar"));
    // Menu-bar titles are collected again so that no button may take the key of a menu.
    QSet<QChar> used;
    for (QAction* menu : bar->actions())
        used.insert(AccessKey(menu->text()));
    // Connect and Disconnect share the button; Learn and Stop Learning too.
    used.insert(QLatin1Char('d'));
    for (QPushButton* button : Peer::Buttons(*window_)) {
        const QChar key = AccessKey(button->text());
        EXPECT_FALSE(key.isNull()) << button->objectName().toStdString();
        // The Connect button is only checked for having a key; every other button's key must
        // differ from the menu titles, from 'd' and from every button before it.
        if (button != ConnectButton()) {
            EXPECT_FALSE(used.contains(key)) << button->text().toStdString();
            used.insert(key);
        }
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
    }
    // Every column header of both tables needs a tooltip; the column count comes from the grid's
    // own Model, the header text from Qt's model.
    for (CMyEditGrid* grid : {Devices(), Relays()})
        for (int column = 0; column < grid->Model()->ColumnCount(); ++column)
            EXPECT_FALSE(grid->model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty())
                << grid->objectName().toStdString() << " " << column;
}

TEST_F(MainWindowTest, CommandsHaveShortcuts)
{
    Open(false);
    std::map<QString, QKeySequence> shortcuts;
    QSet<QKeySequence> seen;
    for (QAction* action : Peer::MenuActions(*window_)) {
        QString text = action->text();
        // The '&' is removed and only the text before a tab is kept, so items are found by their
        // plain names.
        text.remove(QLatin1Char('&'));
        if (!action->shortcut().isEmpty()) {
            // No two items of the menus may share a shortcut.
            EXPECT_FALSE(seen.contains(action->shortcut())) << text.toStdString();
            seen.insert(action->shortcut());
        }
        // Items with no shortcut are stored with an empty sequence; a command that no item names
        // is also created empty by operator[] below, so it fails the check as well.
        shortcuts[text.section(QLatin1Char('\t'), 0, 0)] = action->shortcut();
    }
    for (const char* command : {"Send config", "Save config as...", "Print...", "Export Report...", "Find Receiver",
                                "Sites...", "New config", "Open config", "Save config"})
        EXPECT_FALSE(shortcuts[QLatin1String(command)].isEmpty()) << command;

    // Save As by its keys asks where to save.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("as.zuvo"));
    window_->Core().OnNewConfig();
    dialogs_.saveChoices.push_back(path.toStdString());
    // Ctrl+Shift+S must run Save As even after a save location is known, so the save dialog is
    // asked again.
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(MainWindowTest, FileNamedAtStartIsOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start.zuvo"));
    Open(false);
    window_->Core().OnNewConfig();
    // Row 4 is edited so that the reopened file can be told apart from a new, default
    // configuration.
    SetPlaceField(4, zuvo::PlaceField::Id, "00BEEF");
    dialogs_.saveChoices.push_back(path.toStdString());
    window_->Core().OnSaveConfigAs();
    window_.reset();

    StartOptions options;
    options.openFile = path;
    Open(std::move(options));
    EXPECT_EQ(Cell(Devices(), 4, 1), "00BEEF");
    EXPECT_TRUE(window_->windowTitle().endsWith(path));
}

TEST_F(MainWindowTest, ShowLogBringsTheOpenWindowBack)
{
    Open(false);
    window_->OnShowLog();
    QPointer<QWidget> first = LogWindow();
    ASSERT_TRUE(first);
    window_->OnShowLog();
    // A second call must bring back the same log window, not open another.
    EXPECT_EQ(LogWindow(), first.data());
    first->close();
    Settle();
    // Once the first window has been closed, the next call must give a log window that is shown.
    window_->OnShowLog();
    EXPECT_TRUE(LogWindow());
    EXPECT_TRUE(LogWindow()->isVisible());
}

TEST(SingleInstance, SecondStartRaisesTheFirstOrReportsIt)
{
    CConfiguratorApp first;
    QWidget mainWindow;
    first.SetMainWindow(&mainWindow);
    // The first claim wins, so the process started below finds a running instance to raise.
    ASSERT_EQ(first.Claim(), CConfiguratorApp::Instance::First);

    // A second program asks the first one to come forward and ends quietly.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/zuvo-config");
    // This part runs only when the program is built beside the tests; otherwise only the claim
    // above is checked.
    if (QFile::exists(program)) {
        QProcess second;
        second.start(program, {});
        ASSERT_TRUE(second.waitForStarted(10000));
        // The second start must end by itself within 30000 ms and report success, having handed
        // over to the first.
        ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000))
            << "second instance did not end";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
    }
}

TEST(CommandLine, HelpAndVersionPrintWithoutADisplay)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/zuvo-config");
    if (!QFile::exists(program))
        GTEST_SKIP() << "zuvo-config is not built beside the tests";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these variables removed there is no display to use, so help and version must print
    // without opening one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    struct Case {
        const char* option;
        const char* printed;
    };
    // Help must list the port option, and version must print the ZUVO_VERSION the tests are built
    // with.
    for (const Case& c : {Case{"--help", "--port <path>"}, Case{"--version", ZUVO_VERSION}}) {
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(program, {QLatin1String(c.option)});
        ASSERT_TRUE(run.waitForFinished(20000)) << c.option;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.option;
        EXPECT_EQ(run.exitCode(), 0) << c.option << run.readAllStandardError().toStdString();
        EXPECT_TRUE(run.readAllStandardOutput().contains(c.printed)) << c.option;
    }
}

TEST(SingleInstance, HolderThatCannotBeReachedIsReported)
{
    // A live holder of the lock without its socket: the box case.
    QLockFile held(CConfiguratorApp::LockPath());
    ASSERT_TRUE(held.tryLock(0));
    QFile::remove(CConfiguratorApp::ServerPath());
    CConfiguratorApp second;
    EXPECT_EQ(second.Claim(), CConfiguratorApp::Instance::OtherUnreachable);
    // Once the lock is released, a new claim succeeds as the first instance.
    held.unlock();
    CConfiguratorApp third;
    EXPECT_EQ(third.Claim(), CConfiguratorApp::Instance::First);
}

}  // namespace
