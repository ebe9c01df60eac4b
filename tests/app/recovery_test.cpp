// Unsaved work outlives the program: kept in the recovery file while it runs,
// offered back after a kill, removed when the user ended the work on purpose.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>

#include "ConfiguratorTestPeer.h"
#include "GuiTestSupport.h"
#include "app/RecoveryFile.h"

using namespace guitest;
using zuvo::Answer;

namespace {

// Set for the run of the test binary that plays the program being killed.
constexpr const char* kChildState = "ZUVO_RECOVERY_CHILD_STATE";

class RecoveryTest : public WindowTest {
protected:
    void SetUp() override
    {
        savedState_ = qgetenv("XDG_STATE_HOME");
        const QByteArray child = qgetenv(kChildState);
        qputenv("XDG_STATE_HOME", child.isEmpty() ? state_.path().toLocal8Bit() : child);
        file_ = zuvo::app::RecoveryFilePath("zuvo-config");
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        savedState_.isNull() ? qunsetenv("XDG_STATE_HOME") : qputenv("XDG_STATE_HOME", savedState_);
    }

    // Connected to the simulated receiver, the work looked at every 20 ms.
    void OpenKeeping()
    {
        StartOptions options;
        options.simulate = true;
        options.recoveryIntervalMs = 20;
        Open(std::move(options));
        Connect();
    }
    // An edit as the grid makes it: the device ID of a place typed anew.
    void Edit(int row, const std::string& id)
    {
        window_->Core().OnEdit(zuvo::edit::SetDeviceId{row, id});
    }
    QByteArray Kept() const
    {
        QFile file(QString::fromStdString(file_));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool Exists() const { return QFile::exists(QString::fromStdString(file_)); }

    QTemporaryDir state_;
    QByteArray savedState_;
    std::string file_;
};

TEST_F(RecoveryTest, EditsAreKeptWhileTheProgramRunsAndGoOnACleanExit)
{
    OpenKeeping();
    // Nothing unsaved: nothing kept.
    QTest::qWait(100);
    EXPECT_FALSE(Exists());

    Edit(3, "31ABCD");
    ASSERT_TRUE(WaitUntil([&] { return Kept().contains("004=31ABCD,"); }, 10000));
    EXPECT_TRUE(Kept().contains("[Recovery]\r\nConfiguration=Configuration from ZUVO\r\n"));
    struct stat st {};
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Written again only when something changed: ticks without an edit leave it.
    QTest::qWait(200);
    struct stat later {};
    ASSERT_EQ(stat(file_.c_str(), &later), 0);
    EXPECT_EQ(later.st_ino, st.st_ino);
    EXPECT_EQ(later.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    Edit(4, "41ABCD");
    ASSERT_TRUE(WaitUntil([&] { return Kept().contains("005=41ABCD,"); }, 10000));
    EXPECT_TRUE(Kept().contains("004=31ABCD,"));

    // Exit, answering both questions: the work was let go on purpose.
    dialogs_.answers = {Answer::No, Answer::No};
    window_->close();
    Settle();
    ASSERT_FALSE(window_->isVisible());
    EXPECT_FALSE(Exists());
}

TEST_F(RecoveryTest, SavingTheWorkRemovesWhatWasKept)
{
    OpenKeeping();
    Edit(0, "0A0A0A");
    ASSERT_TRUE(WaitUntil([&] { return Exists(); }, 10000));
    dialogs_.saveChoices = {logDir_.filePath(QStringLiteral("site.zuvo")).toStdString()};
    window_->Core().OnSaveConfig();
    ASSERT_FALSE(window_->Core().IsUnsaved());
    EXPECT_TRUE(WaitUntil([&] { return !Exists(); }, 10000));
}

// Not a test of its own: the program that is killed, run by the test below
// in a process of its own.
TEST_F(RecoveryTest, ChildKeepsItsWorkUntilKilled)
{
    if (qgetenv(kChildState).isEmpty())
        GTEST_SKIP() << "runs only as the killed program of WorkOfAKilledRunIsOfferedBack";
    OpenKeeping();
    zuvo::ConfiguratorTestPeer::SetConfigurationName(window_->Core(), "/srv/sites/harbour.zuvo");
    Edit(6, "7A7A7A");
    window_->Core().SetDescription(6, "Back gate");
    ASSERT_TRUE(WaitUntil([&] { return Kept().contains("[Device Descriptions]\r\n007=Back gate"); }, 10000));
    // The folder this run's main made: the killed run cannot remove it itself.
    std::printf("kept %s\n", QFileInfo(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"))).path().toLocal8Bit().constData());
    std::fflush(stdout);
    WaitUntil([] { return false; }, 120000);
}

TEST_F(RecoveryTest, WorkOfAKilledRunIsOfferedBack)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildState), state_.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RecoveryTest.ChildKeepsItsWorkUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    auto keptLine = [&out] { return out.indexOf("\nkept /"); };
    ASSERT_TRUE(WaitUntil(
        [&] { return (out += child.readAllStandardOutput()), keptLine() >= 0 && out.indexOf('\n', keptLine() + 1) > 0; },
        60000))
        << child.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    const int from = keptLine() + 6;
    const QString root = QString::fromLocal8Bit(out.mid(from, out.indexOf('\n', from) - from));
    if (root.startsWith(QStringLiteral("/tmp/zuvo-gui-")))
        QDir(root).removeRecursively();
    ASSERT_TRUE(Exists());
    const std::string when =
        QLocale().toString(QFileInfo(QString::fromStdString(file_)).lastModified(), QLocale::ShortFormat).toStdString();

    // The next start: Discard (No) lets it go; nothing else changes.
    const QByteArray kept = Kept();
    Open(false);
    dialogs_.answers = {Answer::No};
    window_->OfferRecovery();
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    const zuvo::test::Box offer = dialogs_.boxes.back();
    EXPECT_FALSE(Exists());
    EXPECT_EQ(Cell(Devices(), 6, zuvo::ui::devcol::Id), "");
    EXPECT_EQ(window_->Core().ConfigurationName(), zuvo::kNewConfigName);

    // Restore (Yes): the tables hold it as unsaved work under its name.
    QFile again(QString::fromStdString(file_));
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.write(kept);
    again.close();
    window_.reset();
    Open(false);
    dialogs_.answers = {Answer::Yes};
    window_->OfferRecovery();
    EXPECT_EQ(Cell(Devices(), 6, zuvo::ui::devcol::Id), "7A7A7A");
    EXPECT_EQ(window_->Core().Description(6), "Back gate");
    EXPECT_EQ(window_->Core().ConfigurationName(), "/srv/sites/harbour.zuvo");
    EXPECT_TRUE(window_->Core().IsUnsaved());
    EXPECT_TRUE(window_->windowTitle().contains(QStringLiteral("*/srv/sites/harbour.zuvo")));
    EXPECT_TRUE(Exists());

    EXPECT_EQ(offer.caption, "Confirmation");
    EXPECT_NE(offer.text.find("Changes to /srv/sites/harbour.zuvo ("), std::string::npos) << offer.text;
    EXPECT_NE(offer.text.find("were not saved when the program last ended"), std::string::npos) << offer.text;
    EXPECT_NE(offer.text.find("They were kept on " + when + "."), std::string::npos) << offer.text;
}

}  // namespace
