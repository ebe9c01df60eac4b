// A second start of the program with a file hands the file to the running
// one, which opens it as Open config would.
#include <QFile>
#include <QProcess>

#include "GuiTestSupport.h"
#include "app/CConfiguratorApp.h"

using namespace guitest;
using zuvo::Answer;

namespace {

class HandOffTest : public WindowTest {
protected:
    void SetUp() override
    {
        program_ = QCoreApplication::applicationDirPath() + QStringLiteral("/zuvo-config");
        if (!QFile::exists(program_))
            GTEST_SKIP() << "zuvo-config is not built beside the tests";
        Open(false);
        instance_.SetMainWindow(window_.get());
        QObject::connect(&instance_, &CConfiguratorApp::OpenFileRequested, window_.get(),
                         &CConfiguratorDlg::OpenConfigFile);
        instance_.SetPortHandler([this](const QString& port) { return window_->SelectHandedPort(port); });
        ASSERT_EQ(instance_.Claim(), CConfiguratorApp::Instance::First);
    }

    // A configuration file whose place 5 holds serial, under a folder and a
    // name that need encoding on the way.
    QString SaveConfig(const QString& name, const std::string& serial)
    {
        QDir(files_.path()).mkpath(QStringLiteral("from mail"));
        const QString path = files_.filePath(QStringLiteral("from mail/") + name);
        window_->Core().OnNewConfig();
        SetPlaceField(4, zuvo::PlaceField::Id, serial);
        dialogs_.saveChoices.push_back(path.toStdString());
        window_->Core().OnSaveConfigAs();
        return path;
    }

    // Starts the program as a file manager would, from another folder and
    // with a relative name; it must end at once with status 0.
    void StartSecond(const QString& relativeName) { StartSecond(QStringList{relativeName}, 0); }

    // Starts it with arguments; it must end at once with status. Returns
    // what it wrote to standard error.
    std::string StartSecond(const QStringList& arguments, int status)
    {
        QProcess second;
        second.setWorkingDirectory(files_.path());
        second.start(program_, arguments);
        EXPECT_TRUE(second.waitForStarted(10000));
        EXPECT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000))
            << "second start did not end";
        const std::string error = second.readAllStandardError().toStdString();
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), status) << error;
        return error;
    }

    QString program_;
    QTemporaryDir files_;
    CConfiguratorApp instance_;
};

TEST_F(HandOffTest, FileOfASecondStartOpensInTheRunningWindow)
{
    const QString path = SaveConfig(QStringLiteral("site 12 %41 \u00e9.zuvo"), "00BEEF");
    window_->Core().OnNewConfig();
    ASSERT_EQ(Cell(Devices(), 4, 1), "000000");

    StartSecond(QStringLiteral("from mail/site 12 %41 \u00e9.zuvo"));
    ASSERT_TRUE(WaitUntil([&] { return window_->windowTitle().endsWith(path); }))
        << window_->windowTitle().toStdString();
    EXPECT_EQ(Cell(Devices(), 4, 1), "00BEEF");
}

TEST_F(HandOffTest, UnsentChangesAreAskedAboutBeforeTheOpen)
{
    const QString path = SaveConfig(QStringLiteral("next.zuvo"), "00CAFE");
    window_.reset();
    OpenConnected();
    instance_.SetMainWindow(window_.get());
    QObject::connect(&instance_, &CConfiguratorApp::OpenFileRequested, window_.get(),
                     &CConfiguratorDlg::OpenConfigFile);
    window_->Core().SetChanged(true);
    const std::size_t boxesBefore = dialogs_.boxes.size();
    // Not sent: the file replaces the changes.
    dialogs_.answers.push_back(Answer::No);

    StartSecond(QStringLiteral("from mail/next.zuvo"));
    ASSERT_TRUE(WaitUntil([&] { return window_->windowTitle().endsWith(path); }))
        << window_->windowTitle().toStdString();
    ASSERT_EQ(dialogs_.boxes.size(), boxesBefore + 1);
    EXPECT_EQ(dialogs_.boxes.back().buttons, zuvo::Buttons::YesNoCancel);
    EXPECT_EQ(Cell(Devices(), 4, 1), "00CAFE");
}

// A port named by a second start is selected in the running window; what
// only a start can set is refused on standard error, and the status says so.
TEST_F(HandOffTest, OptionsOfASecondStartAreHandedOverOrRefusedAloud)
{
    const QString port = files_.filePath(QStringLiteral("ttyLAB7"));
    const std::string handed = StartSecond({QStringLiteral("--port"), port}, 0);
    EXPECT_EQ(handed.find("zuvo-config:"), std::string::npos) << handed;
    ASSERT_TRUE(WaitUntil([&] { return window_->Core().Port() == port.toStdString(); }));
    EXPECT_EQ(PortBox()->currentText(), port);

    const std::string ignored =
        StartSecond({QStringLiteral("--simulate"), QStringLiteral("--log"), files_.filePath(QStringLiteral("x.log"))}, 1);
    EXPECT_NE(ignored.find("already running, so --simulate, --log were ignored"), std::string::npos) << ignored;
    EXPECT_FALSE(QFile::exists(files_.filePath(QStringLiteral("x.log"))));
    EXPECT_EQ(window_->Core().Port(), port.toStdString());

    // While connected the running window keeps its port.
    window_.reset();
    OpenConnected();
    instance_.SetMainWindow(window_.get());
    const std::string simulator = window_->Core().Port();
    const std::string refused = StartSecond({QStringLiteral("--port"), port}, 1);
    EXPECT_NE(refused.find("--port " + port.toStdString() + " was not selected in the running program: it is "
                           "connected through " + simulator + "; disconnect there first."),
              std::string::npos)
        << refused;
    EXPECT_EQ(window_->Core().Port(), simulator);
}

}  // namespace
