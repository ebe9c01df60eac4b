// The desktop program on a receiver behind a serial device server: a URL
// typed into the port box connects, and comes back among the recent ports.
#include <QLineEdit>
#include <QSettings>

#include "GuiTestSupport.h"
#include "Ser2net.h"
#include "app/CConfiguratorApp.h"
#include "app/SimulatedReceiver.h"

using namespace guitest;

namespace {

class NetworkPortWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        auto settings = CConfiguratorApp::Settings();
        settings->clear();
        settings->sync();
    }
};

TEST_F(NetworkPortWindowTest, TypedUrlConnectsAndIsRememberedAmongRecentPorts)
{
    auto started = zuvo::app::SimulatedReceiver::Start(true);
    ASSERT_TRUE(started.Ok()) << started.text;
    auto receiver = std::move(started.value);
    zuvo::test::Ser2net server(receiver->Port(), zuvo::test::Ser2net::Mode::Rfc2217);
    ASSERT_TRUE(server.Ok()) << server.Error();
    const QString url = QString::fromStdString(server.Url());

    Open(false);
    QLineEdit* edit = PortBox()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, url);
    // Shown as it is, not as a device under /dev.
    EXPECT_EQ(PortBox()->toolTip().section(QLatin1Char('\n'), 0, 0), url);
    Connect();
    EXPECT_TRUE(StatusLabel()->text().contains(QStringLiteral("Connected via ") + url))
        << StatusLabel()->text().toStdString();
    EXPECT_NE(Cell(Devices(), 0, 1), "000000") << "the demo devices were read";
    ConnectButton()->click();
    ASSERT_TRUE(WaitUntil([this] { return !window_->Core().IsConnected(); }));
    window_.reset();

    // Next start: selected again, and in the list among the recent ports.
    Open(false);
    EXPECT_EQ(PortBox()->currentText(), url);
    EXPECT_EQ(window_->Core().Port(), server.Url());
    PortBox()->showPopup();
    PortBox()->hidePopup();
    EXPECT_NE(PortBox()->findText(url), -1);
    EXPECT_EQ(CConfiguratorApp::Settings()->value(QStringLiteral("Settings/Recent ports")).toStringList(),
              QStringList{url});
}

}  // namespace
