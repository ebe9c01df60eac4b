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
        ClickCell(Devices(), row, zuvo::ui::devcol::Id);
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
    ASSERT_EQ(Cell(Devices(), 3, zuvo::ui::devcol::Id), "31ABCD");
    receiver_.reset();  // the far end closes
    ASSERT_TRUE(WaitUntil([this] { return !window_->Core().IsConnected(); }, 10000));
    Settle();
    EXPECT_EQ(BoxesContaining(kLost), 1u);
    EXPECT_TRUE(StatusLabel()->text().contains(QStringLiteral("connection was lost")))
        << StatusLabel()->text().toStdString();
    EXPECT_FALSE(StatusLabel()->text().contains(QStringLiteral("ver.")));
    EXPECT_EQ(ConnectButton()->text(), QStringLiteral("&Connect"));
    EXPECT_EQ(Cell(Devices(), 3, zuvo::ui::devcol::Id), "31ABCD");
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
    ASSERT_EQ(Cell(Devices(), 0, zuvo::ui::devcol::Id), "4A12F0.3");
    TypeId(0, QStringLiteral("4a12f0.9"));
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.boxes.back().text, "The key number of a device ID may be 0 to 7 only!");
    EXPECT_EQ(dialogs_.boxes.back().caption, "Warning!");
    EXPECT_EQ(Cell(Devices(), 0, zuvo::ui::devcol::Id), "4A12F0.3");
}

TEST_F(WorkKeptTest, UnsavedEditsMarkTheTitleAndAreOfferedForSaving)
{
    OpenOnOwnReceiver();
    EXPECT_FALSE(window_->windowTitle().contains(QLatin1Char('*')));
    TypeId(1, QStringLiteral("2b0001"));
    EXPECT_TRUE(window_->windowTitle().contains(QStringLiteral("- *Configuration from ZUVO")))
        << window_->windowTitle().toStdString();
    // Disconnect asks about sending, then about saving; Cancel there keeps
    // the line and the edits.
    dialogs_.answers = {zuvo::Answer::No, zuvo::Answer::Cancel};
    ConnectButton()->click();
    Settle();
    ASSERT_EQ(dialogs_.boxes.size(), 2u);
    EXPECT_EQ(dialogs_.boxes[0].text, zuvo::kChangedQuestion);
    EXPECT_EQ(dialogs_.boxes[1].text, "Save changes to a new configuration?");
    EXPECT_TRUE(window_->Core().IsConnected());
    EXPECT_EQ(Cell(Devices(), 1, zuvo::ui::devcol::Id), "2B0001");
    EXPECT_TRUE(window_->windowTitle().contains(QLatin1Char('*')));

    // Yes saves where the user chooses, then the line closes and the marker goes.
    const QString file = logDir_.path() + QStringLiteral("/kept.zuvo");
    dialogs_.answers = {zuvo::Answer::No, zuvo::Answer::Yes};
    dialogs_.saveChoices = {file.toStdString()};
    ConnectButton()->click();
    ASSERT_TRUE(WaitUntil([this] { return !window_->Core().IsConnected(); }));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("002=2B0001,"));
    EXPECT_FALSE(window_->windowTitle().contains(QLatin1Char('*'))) << window_->windowTitle().toStdString();
}

// Exit with work both unsent and unsaved: the send question, then the save
// question; the program ends only past both.
TEST_F(WorkKeptTest, ExitAsksAboutSendingThenSaving)
{
    struct Case {
        zuvo::Answer send;
        zuvo::Answer save;
        bool stillOpen;
    };
    const Case cases[] = {
        {zuvo::Answer::Cancel, zuvo::Answer::No, true},
        {zuvo::Answer::No, zuvo::Answer::Cancel, true},
        {zuvo::Answer::No, zuvo::Answer::No, false},
    };
    OpenOnOwnReceiver();
    TypeId(2, QStringLiteral("3c0002"));
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.save));
        dialogs_.boxes.clear();
        dialogs_.answers = {c.send, c.save};
        window_->close();
        Settle();
        ASSERT_EQ(dialogs_.boxes.size(), c.send == zuvo::Answer::Cancel ? 1u : 2u);
        EXPECT_EQ(dialogs_.boxes[0].text, zuvo::kChangedQuestion);
        if (dialogs_.boxes.size() > 1) {
            EXPECT_EQ(dialogs_.boxes[1].text, "Save changes to a new configuration?");
        }
        EXPECT_EQ(window_->isVisible(), c.stillOpen);
    }
}

// After a lost line the box says what is left to do; a later error takes
// the lost line's place in the status.
TEST_F(WorkKeptTest, ALaterErrorReplacesTheLostLineInTheStatus)
{
    OpenOnOwnReceiver();
    const QString port = QString::fromStdString(receiver_->Port());
    receiver_.reset();
    ASSERT_TRUE(WaitUntil([this] { return !window_->Core().IsConnected(); }, 10000));
    Settle();
    ASSERT_EQ(BoxesContaining(kLost), 1u);
    const std::string lost = dialogs_.boxes.back().text;
    EXPECT_NE(lost.find("Connect again when the receiver is back."), std::string::npos) << lost;
    EXPECT_EQ(lost.find("disconnect"), std::string::npos) << lost;
    ASSERT_TRUE(StatusLabel()->text().contains(QStringLiteral("(the connection was lost)")));

    // Connect again while the receiver is still away: its error replaces the
    // note. Its terminal's name may already belong to another test's
    // receiver, so a path that never holds one stands for it.
    PortBox()->setEditText(port + QStringLiteral("-gone"));
    const std::size_t boxes = dialogs_.boxes.size();
    ConnectButton()->click();
    Settle();
    EXPECT_FALSE(window_->Core().IsConnected());
    ASSERT_GT(dialogs_.boxes.size(), boxes);
    EXPECT_EQ(dialogs_.boxes.back().caption, "Error!");
    EXPECT_EQ(StatusLabel()->text(), QStringLiteral("\nZUVO not connected..."));
}

}  // namespace
