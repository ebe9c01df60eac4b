// The desktop program at its edges: files that are no configuration, the end
// of a session under it, the hand-off socket, the report's write.
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ConfiguratorTestPeer.h"
#include "GuiTestSupport.h"
#include "app/InstallerTools.h"
#include "app/RecoveryFile.h"
#include "app/SessionEnd.h"
#include "os/SignalOwner.h"

using namespace guitest;
using zuvo::Answer;

namespace {

const char* const kConfig = "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\n";

class EdgesTest : public WindowTest {
protected:
    std::string WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = logDir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path.toStdString();
    }
    QByteArray ReadFile(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// A report, a zone list or an empty file is refused with the reason zuvo-cli
// show gives, and never becomes the file Save writes.
TEST_F(EdgesTest, OpenRefusesWhatIsNoConfiguration)
{
    Open(false);
    const std::pair<const char*, QByteArray> files[] = {
        {"report.pdf", QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n")},
        {"zones.csv", QByteArray("Place,Device ID,Description\r\n001,4A12F0,Kitchen\r\n")},
        {"empty.zuvo", QByteArray()},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = WriteFile(QString::fromLatin1(name), bytes);
        const std::size_t boxes = dialogs_.boxes.size();
        const std::string before = window_->Core().ConfigurationName();
        window_->OpenConfigFile(QString::fromStdString(path));
        Settle();
        ASSERT_EQ(dialogs_.boxes.size(), boxes + 1);
        EXPECT_NE(dialogs_.boxes.back().text.find(path + " is not a configuration file"), std::string::npos)
            << dialogs_.boxes.back().text;
        EXPECT_EQ(window_->Core().ConfigurationName(), before);
        // Save asks where to, as for any new configuration: cancelled, nothing is written.
        window_->Core().OnSaveConfig();
        EXPECT_EQ(ReadFile(path), bytes);
    }
}

// Saving over a file that holds something else asks first; Yes replaces it.
TEST_F(EdgesTest, SaveOverOtherContentAsks)
{
    Open(false);
    const std::string path = WriteFile(QStringLiteral("notes.txt"), "shopping: milk, bread\n");
    dialogs_.saveChoices.push_back(path);
    dialogs_.answers.push_back(Answer::No);
    window_->Core().OnSaveConfigAs();
    EXPECT_EQ(ReadFile(path), QByteArray("shopping: milk, bread\n"));
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_NE(dialogs_.boxes.back().text.find(path + " is not a configuration file"), std::string::npos);
    EXPECT_EQ(dialogs_.boxes.back().buttons, zuvo::Buttons::YesNo);

    dialogs_.saveChoices.push_back(path);
    dialogs_.answers.push_back(Answer::Yes);
    window_->Core().OnSaveConfigAs();
    const QByteArray saved = ReadFile(path);
    EXPECT_TRUE(saved.startsWith("[Devices]\r\n")) << saved.left(40).toStdString();
    EXPECT_FALSE(saved.contains("milk"));
    EXPECT_EQ(window_->Core().ConfigurationName(), path);
}

// SIGTERM or SIGHUP (a logout): no question, the line released, unsaved
// edits kept in the recovery file; the exit status is 128 + the signal.
TEST_F(EdgesTest, EndOfTheSessionKeepsUnsavedWorkWithoutAsking)
{
    QTemporaryDir state;
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    OpenConnected();
    window_->Core().SetDescription(0, "Kitchen door");
    dialogs_.answers.push_back(Answer::Yes);
    window_->Core().OnDeleteAllDevices();  // an edit: unsent and unsaved
    ASSERT_TRUE(window_->Core().IsUnsaved());
    const std::size_t boxes = dialogs_.boxes.size();

    int status = -1;
    {
        zuvo::os::SignalOwner owner({SIGUSR1}, zuvo::os::SignalOwner::Mode::Free, 600000);
        zuvo::app::SessionEnd end(owner, *window_, [&status](int code) { status = code; });
        raise(SIGUSR1);
        ASSERT_TRUE(WaitUntil([&] { return status >= 0; }));
    }
    EXPECT_EQ(status, 128 + SIGUSR1);
    EXPECT_EQ(dialogs_.boxes.size(), boxes) << dialogs_.boxes.back().text;
    EXPECT_FALSE(zuvo::ConfiguratorTestPeer::HasConnection(window_->Core()));
    EXPECT_FALSE(window_->isVisible());
    const std::string recovery = zuvo::app::RecoveryFilePath("zuvo-config");
    EXPECT_EQ(recovery, state.path().toStdString() + "/zuvo-config/recovery.zuvo");
    const QByteArray kept = ReadFile(recovery);
    EXPECT_TRUE(kept.contains("001=000000,0,")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("[Device Descriptions]\r\n001=Kitchen door\r\n")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("[Recovery]\r\nConfiguration=Configuration from ZUVO\r\n")) << kept.toStdString();
    savedState.isNull() ? qunsetenv("XDG_STATE_HOME") : qputenv("XDG_STATE_HOME", savedState);
}

// Where no folder is the user's alone (no runtime folder, the fallback made
// by someone else first), nobody else's socket hears which file is opened:
// each start opens its own window.
TEST_F(EdgesTest, NoHandOffThroughAFolderOthersCouldHaveMade)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/zuvo-config");
    if (!QFile::exists(program))
        GTEST_SKIP() << "zuvo-config is not built beside the tests";
    QTemporaryDir shared;
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    // The folders the program could fall back to, made by another user first.
    QFile(shared.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user->pw_name))).open(QIODevice::WriteOnly);
    const QString own = shared.filePath(QStringLiteral("zuvo-config-%1").arg(geteuid()));
    ASSERT_EQ(mkdir(QFile::encodeName(own).constData(), 0777), 0);
    chmod(QFile::encodeName(own).constData(), 0777);
    // Another user listening where the shared folder would put the socket.
    QLockFile lock(shared.filePath(QStringLiteral("ZUVO Config.lock")));
    ASSERT_TRUE(lock.tryLock(0));
    QLocalServer listener;
    ASSERT_TRUE(listener.listen(shared.filePath(QStringLiteral("ZUVO Config.socket"))));
    QByteArray heard;
    QObject::connect(&listener, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = listener.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [&heard, socket] {
            heard += socket->readAll();
            socket->write("raised\n");
        });
    });

    const std::string file = WriteFile(QStringLiteral("site.zuvo"), kConfig);
    const QString shot = logDir_.filePath(QStringLiteral("own-window.png"));
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), shared.path());
    env.insert(QStringLiteral("XDG_STATE_HOME"), logDir_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), logDir_.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(program, {QString::fromStdString(file), QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_TRUE(heard.isEmpty()) << heard.toStdString();
    EXPECT_TRUE(QFile::exists(shot)) << second.readAllStandardError().toStdString();
}

// A report that could not be written whole says so.
TEST_F(EdgesTest, ExportReportChecksTheWrite)
{
    Open(false);
    window_->OpenConfigFile(QString::fromStdString(WriteFile(QStringLiteral("site.zuvo"), kConfig)));
    Settle();
    for (const char* name : {"report.pdf", "zones.csv"}) {
        SCOPED_TRACE(name);
        const QString path = logDir_.filePath(QString::fromLatin1(name));
        dialogs_.saveChoices.push_back(path.toStdString());
        const std::size_t boxes = dialogs_.boxes.size();
        // As a full disk would: the file may not grow past 16 bytes.
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        window_->Tools()->OnExportReport();
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
        ASSERT_EQ(dialogs_.boxes.size(), boxes + 1);
        EXPECT_NE(dialogs_.boxes.back().text.find("The report could not be written."), std::string::npos)
            << dialogs_.boxes.back().text;
    }
}

}  // namespace
