// What the window does when the line goes away and before the user's work
// could be dropped, as the user sees it: boxes, status, title and cells.
#include <QLineEdit>

#include "GuiTestSupport.h"
#include "app/SimulatedReceiver.h"

using namespace guitest;

namespace {

constexpr const char* kLost = "The connection to the receiver was lost.";

class WorkKeptTest : public WindowTest {
protected:
    // A window connected to a receiver the test owns, so the test can pull it.
    void OpenOnOwnReceiver()
    {
        auto started = zuvo::app::SimulatedReceiver::Start(false);
        ASSERT_TRUE(started.Ok()) << started.text;
        receiver_ = std::move(started.value);
        OpenConnectedTo(receiver_->Port());
    }

    void TypeId(int row, const QString& text)
    {
        ClickCell(Devices(), row, zuvo::devcol::Id);
        QTest::keyClick(Devices(), Qt::Key_F2);
        Settle();
        auto* box = qobject_cast<QLineEdit*>(Devices()->Editor());
        ASSERT_NE(box, nullptr);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
    }

    std::size_t BoxesContaining(const std::string& text, const std::string& except = {}) const
    {
        std::size_t n = 0;
        for (const auto& box : dialogs_.boxes)
            n += box.text.find(text) != std::string::npos &&
                 (except.empty() || box.text.find(except) == std::string::npos);
        return n;
    }

    std::unique_ptr<zuvo::app::SimulatedReceiver> receiver_;
};

TEST_F(WorkKeptTest, APulledReceiverIsToldOnceAndTheTablesStay)
{
    OpenOnOwnReceiver();
    TypeId(3, QStringLiteral("31abcd"));
    ASSERT_EQ(Cell(Devices(), 3, zuvo::devcol::Id), "31ABCD");
    receiver_.reset();  // the far end closes
    ASSERT_TRUE(WaitUntil([this] { return !window_->Core().IsConnected(); }, 10000));
    Settle();
    EXPECT_EQ(BoxesContaining(kLost), 1u);
    EXPECT_TRUE(window_->StatusLabel()->text().contains(QStringLiteral("connection was lost")))
        << window_->StatusLabel()->text().toStdString();
    EXPECT_FALSE(window_->StatusLabel()->text().contains(QStringLiteral("ver.")));
    EXPECT_EQ(window_->ConnectButton()->text(), QStringLiteral("&Connect"));
    EXPECT_EQ(Cell(Devices(), 3, zuvo::devcol::Id), "31ABCD");
    EXPECT_TRUE(window_->Core().IsChanged());
}

TEST_F(WorkKeptTest, ASendToAPulledReceiverShowsOneError)
{
    OpenOnOwnReceiver();
    receiver_.reset();
    // Sent before the window has heard that the line is gone.
    window_->Core().SendConfiguration();
    ASSERT_TRUE(WaitUntil([this] { return !window_->Core().IsConnected(); }, 10000));
    Settle();
    EXPECT_EQ(BoxesContaining("is gone", kLost), 1u);
    EXPECT_EQ(BoxesContaining(kLost), 1u);
}

TEST_F(WorkKeptTest, AKeyNumberAboveSevenIsRefusedAndTheCellKeepsItsId)
{
    OpenOnOwnReceiver();
    TypeId(0, QStringLiteral("4a12f0.3"));
    ASSERT_EQ(Cell(Devices(), 0, zuvo::devcol::Id), "4A12F0.3");
    TypeId(0, QStringLiteral("4a12f0.9"));
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.boxes.back().text, "The key number of a device ID may be 0 to 7 only!");
    EXPECT_EQ(dialogs_.boxes.back().caption, "Warning!");
    EXPECT_EQ(Cell(Devices(), 0, zuvo::devcol::Id), "4A12F0.3");
}

TEST_F(WorkKeptTest, UnsavedEditsMarkTheTitleAndAreOfferedForSaving)
{
    OpenOnOwnReceiver();
    EXPECT_FALSE(window_->windowTitle().contains(QLatin1Char('*')));
    TypeId(1, QStringLiteral("2b0001"));
    EXPECT_TRUE(window_->windowTitle().contains(QStringLiteral("- *Configuration from ZUVO")))
        << window_->windowTitle().toStdString();
    // Disconnect asks about sending (answered No); the edits are still not in a file.
    dialogs_.answers = {zuvo::Answer::No};
    window_->ConnectButton()->click();
    ASSERT_TRUE(WaitUntil([this] { return !window_->Core().IsConnected(); }));
    EXPECT_TRUE(window_->windowTitle().contains(QLatin1Char('*')));

    // New asks to save; Cancel keeps everything as it is.
    window_->Core().SetConfigurationName(zuvo::kNewConfigName);
    const std::size_t before = dialogs_.boxes.size();
    dialogs_.answers = {zuvo::Answer::Cancel};
    window_->Core().OnNewConfig();
    ASSERT_EQ(dialogs_.boxes.size(), before + 1);
    EXPECT_EQ(dialogs_.boxes.back().text, std::string("Save changes to ") + zuvo::kNewConfigName + "?");
    EXPECT_TRUE(window_->windowTitle().contains(QLatin1Char('*')));

    // Yes saves where the user chooses, and the marker goes.
    const QString file = logDir_.path() + QStringLiteral("/kept.zuvo");
    dialogs_.answers = {zuvo::Answer::Yes};
    dialogs_.saveChoices = {file.toStdString()};
    window_->Core().OnNewConfig();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(window_->windowTitle().contains(QLatin1Char('*'))) << window_->windowTitle().toStdString();
}

}  // namespace
