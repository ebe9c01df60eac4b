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
        ASSERT_EQ(instance_.Claim(), CConfiguratorApp::Instance::First);
    }

    // A configuration file whose place 5 holds serial, under a folder and a
    // name that need encoding on the way.
    QString SaveConfig(const QString& name, const std::string& serial)
    {
        QDir(files_.path()).mkpath(QStringLiteral("from mail"));
        const QString path = files_.filePath(QStringLiteral("from mail/") + name);
        window_->Core().OnNewConfig();
        DeviceCells().SetCellText(4, 1, serial);
        dialogs_.saveChoices.push_back(path.toStdString());
        window_->Core().OnSaveConfigAs();
        return path;
    }

    // Starts the program as a file manager would, from another folder and
    // with a relative name; it must end at once with status 0.
    void StartSecond(const QString& relativeName)
    {
        QProcess second;
        second.setWorkingDirectory(files_.path());
        second.start(program_, {relativeName});
        ASSERT_TRUE(second.waitForStarted(10000));
        ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000))
            << "second start did not end";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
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

}  // namespace
