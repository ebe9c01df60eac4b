// What guides a newcomer: the port box's hint, Enter and the simulated
// receiver in it, Find Receiver naming the ports it tried, the manual on F1,
// and a failed send at closing told before the save question.
#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>

#include "GuiTestSupport.h"
#include "app/CConfiguratorApp.h"
#include "app/InstallerTools.h"
#include "sim/Receiver.h"

using namespace guitest;
using zuvo::Answer;

namespace {

// Adds nothing to WindowTest; the helpers used below (Open, PortBox, WaitUntil, dialogs_) come
// from there.
class GuidanceTest : public WindowTest {};

TEST_F(GuidanceTest, ThePortBoxSaysWhatMayBeTyped)
{
    Open(false);
    QLineEdit* edit = PortBox()->lineEdit();
    EXPECT_TRUE(edit->placeholderText().contains(QStringLiteral("tcp://"))) << edit->placeholderText().toStdString();
    // The tooltip is checked with the box empty and with a typed name, so the hint must not depend
    // on what is typed.
    for (const QString& text : {QString(), QStringLiteral("ttyUSB3")}) {
        PortBox()->setEditText(text);
        const QString tip = PortBox()->toolTip();
        EXPECT_TRUE(tip.contains(QStringLiteral("tcp://HOST:PORT")) && tip.contains(QStringLiteral("rfc2217://")))
            << tip.toStdString();
    }
}

TEST_F(GuidanceTest, AnAdapterIsOfferedBeforeTheBuiltInPorts)
{
    struct Case {
        QStringList system;
        QString offered;
    };
    // An adapter wins wherever it stands: {ttyS0, ttyS1, ttyUSB0} offers ttyUSB0 though it is
    // last; with only built-in ports the first is offered, and an empty list offers an empty
    // string.
    const Case cases[] = {
        {{QStringLiteral("ttyS0"), QStringLiteral("ttyS1"), QStringLiteral("ttyUSB0")}, QStringLiteral("ttyUSB0")},
        {{QStringLiteral("ttyACM0"), QStringLiteral("ttyS0")}, QStringLiteral("ttyACM0")},
        {{QStringLiteral("ttyS0"), QStringLiteral("ttyS4")}, QStringLiteral("ttyS0")},
        {{}, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortComboBox::PreferredPort(c.system), c.offered) << c.system.join(QLatin1Char(',')).toStdString();
}

TEST_F(GuidanceTest, EnterOnTheSimulatedReceiverEntryConnectsToOneInsideTheProgram)
{
    Open(false);
    // No simulator runs before its entry is chosen, so a path found afterwards proves the entry
    // started one.
    ASSERT_TRUE(window_->SimulatorPort().isEmpty());
    const int entry = PortBox()->findText(QLatin1String(PortComboBox::kSimulatedEntry));
    // If the entry were missing, findText would return -1 and setCurrentIndex would clear the box
    // instead.
    ASSERT_GE(entry, 0);
    PortBox()->setCurrentIndex(entry);
    PortBox()->lineEdit()->setFocus();
    // Return in the box's line edit, not a click on Connect, is what must start the connection.
    QTest::keyClick(PortBox()->lineEdit(), Qt::Key_Return);

    // Being connected comes before the read ends, so the test also waits for the wait dialog to
    // close and the read-out's name to be in place.
    ASSERT_TRUE(WaitUntil([this] {
        return window_->Core().IsConnected() && !window_->Core().IsWaitDialogOpen() &&
               window_->Core().ConfigurationName() == zuvo::kReadConfigName;
    })) << window_->Core().StatusText();
    EXPECT_FALSE(window_->SimulatorPort().isEmpty());
    EXPECT_EQ(window_->Core().Port(), window_->SimulatorPort().toStdString());
    EXPECT_EQ(PortBox()->currentText(), window_->SimulatorPort());
}

TEST_F(GuidanceTest, FindReceiverAsksThePortInTheBoxAndTheRecentNetworkPortsAndNamesThem)
{
    zuvo::sim::Receiver receiver;
    ASSERT_TRUE(receiver.Start().Ok());
    const QString port = QString::fromStdString(receiver.PortPath());
    // A server connected through before that is not there now: refused at once.
    const QString network = QStringLiteral("tcp://127.0.0.1:1");
    auto settings = CConfiguratorApp::Settings();
    // The recent list is kept to put back, since every GUI test in the run shares these settings.
    const QVariant recent = settings->value(QStringLiteral("Settings/Recent ports"));
    settings->setValue(QStringLiteral("Settings/Recent ports"), QStringList{network});
    Open(false);
    ChoosePort(port);
    // The spy is made before FindReceiver so that a quickly emitted searchFinished is not missed.
    QSignalSpy done(window_->Tools(), &zuvo::app::InstallerTools::searchFinished);
    window_->Tools()->FindReceiver();
    ASSERT_TRUE(done.wait(30000));
    // Put back before the assertions, so a failing ASSERT still leaves the settings as they were.
    if (recent.isValid())
        settings->setValue(QStringLiteral("Settings/Recent ports"), recent);
    else
        settings->remove(QStringLiteral("Settings/Recent ports"));
    ASSERT_FALSE(dialogs_.boxes.empty());
    const std::string text = dialogs_.boxes.back().text;
    EXPECT_NE(text.find("Receiver found on " + port.toStdString()), std::string::npos) << text;
    // Port 1 on the local host refuses at once, so the network port is named as one that cannot be
    // opened.
    EXPECT_NE(text.find("Ports tried: " + network.toStdString() + " (cannot open)"), std::string::npos) << text;
    EXPECT_EQ(window_->Core().Port(), port.toStdString());
}

TEST_F(GuidanceTest, F1OpensTheManualMadeFromTheManualPage)
{
    Open(false);
    EXPECT_EQ(ManualAction()->text(), QStringLiteral("&Manual"));
    EXPECT_FALSE(ManualAction()->toolTip().isEmpty());
    // The key goes to the window itself, so the shortcut must be reachable from there.
    QTest::keyClick(window_.get(), Qt::Key_F1);
    Settle();
    // On failure the last box's text is printed, as it may tell why no manual opened.
    ASSERT_EQ(dialogs_.manualsOpened.size(), 1) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes.back().text);
    const QFileInfo manual(dialogs_.manualsOpened.front());
    EXPECT_EQ(manual.fileName(), QStringLiteral("zuvo-config.html"));
    QFile file(manual.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<title>ZUVO-CONFIG</title>"));
}

TEST_F(GuidanceTest, ASendChosenAtClosingThatFailsIsToldInTheSaveQuestion)
{
    zuvo::sim::Receiver receiver;
    zuvo::sim::Faults refuse;
    // Refused lists make the send chosen at closing fail.
    refuse.refuseLists = true;
    receiver.SetFaults(refuse);
    ASSERT_TRUE(receiver.Start().Ok());
    OpenConnectedTo(receiver.PortPath());
    // One accepted edit leaves unsent changes, so closing asks about sending.
    ASSERT_EQ(Relays()->Model()->Commit(zuvo::ui::relayrow::MomentaryTime, 2, QStringLiteral("10")),
              zuvo::CellAnswer::Apply);
    // Send: Yes; the refusal's box; save: Cancel, so the window stays.
    dialogs_.answers = {Answer::Yes, Answer::Cancel};
    // Cleared so the indices count from the close: the send question, the refusal at [1], the save
    // question last.
    dialogs_.boxes.clear();
    window_->close();
    Settle();
    ASSERT_GE(dialogs_.boxes.size(), 3u);
    EXPECT_NE(dialogs_.boxes[1].text.find("refused"), std::string::npos) << dialogs_.boxes[1].text;
    const std::string question = dialogs_.boxes.back().text;
    // rfind from 0 checks that the save question begins with the failure.
    EXPECT_EQ(question.rfind("Sending did not complete", 0), 0u) << question;
    EXPECT_NE(question.find("Save changes to"), std::string::npos) << question;
    // Cancel on the save question leaves the window open.
    EXPECT_TRUE(window_->isVisible());
}

}  // namespace
