// A configuration edited with no receiver connected: a file prepared in the
// office, under the same rules, saved, and sent once a receiver is there.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "GuiTestSupport.h"

using namespace guitest;
using zuvo::Answer;

namespace {

class OfflineEditingTest : public WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("site.zuvo"));
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Devices]\r\n001=00ABCD,1,0,1,0,0,0,0,0\r\n[Relays]\r\nR2=0,Toggle,5 sec,250 min\r\n");
        file.close();
        Open(true);  // a receiver to connect to later, not connected yet
        ASSERT_FALSE(window_->Core().IsConnected());
        dialogs_.openChoices.push_back(path_.toStdString());
        QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
        Settle();
    }


    QTemporaryDir dir_;
    QString path_;
};

TEST_F(OfflineEditingTest, FileOpenedWithoutAReceiverIsEditedUnderTheRulesAndSaved)
{
    EXPECT_EQ(StatusLabel()->text(), QStringLiteral("\nEditing site.zuvo without a receiver"));
    EXPECT_TRUE(Devices()->isEnabled());
    EXPECT_TRUE(Relays()->isEnabled());
    for (QPushButton* button :
         {Peer::DeleteButton(*window_), Peer::DeleteAllButton(*window_), Peer::DescriptionButton(*window_)})
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    // What talks to the receiver waits for one.
    for (QPushButton* button : {Peer::LearnButton(*window_), Peer::SendButton(*window_)})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();

    // Typed as with a receiver: corrected, and the place made active.
    ClickCell(Devices(), 1, 1);
    QTest::keyClick(Devices(), Qt::Key_1);
    Settle();
    auto* box = qobject_cast<QLineEdit*>(Devices()->Editor());
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, QStringLiteral("2ab"));
    QTest::keyClick(box, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Cell(Devices(), 1, 1), "0012AB");
    EXPECT_EQ(Cell(Devices(), 1, 2), "1");
    // The same warnings: no active place without a device.
    ClickCell(Devices(), 5, 2);
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.boxes.back().text, "Please learn new device before activate it!");
    EXPECT_EQ(Cell(Devices(), 5, 2), "0");
    EXPECT_TRUE(window_->windowTitle().contains(QStringLiteral("*")));

    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    Settle();
    QFile saved(path_);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains("002=0012AB,1,0,0,0,0,0,0,0")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("R2=0,Toggle,5 sec,250 min")) << bytes.toStdString();
    EXPECT_FALSE(window_->windowTitle().contains(QStringLiteral("*")));
}

TEST_F(OfflineEditingTest, NewIsEditableWithoutAReceiver)
{
    QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(Devices()->isEnabled());
    EXPECT_EQ(StatusLabel()->text(), QStringLiteral("\nEditing New ZUVO Configuration without a receiver"));
    EXPECT_EQ(Cell(Devices(), 0, 1), "000000");
}

TEST_F(OfflineEditingTest, ConnectingAsksWhetherToSendTheEdits)
{
    window_->Core().OnEdit(zuvo::edit::SetDeviceId{1, "0012AB"});
    dialogs_.saveChoices.push_back(path_.toStdString());
    window_->Core().OnSaveConfig();
    dialogs_.boxes.clear();
    // Yes: the edits go to the receiver instead of giving way to its configuration.
    dialogs_.answers.push_back(Answer::Yes);
    ConnectButton()->click();
    ASSERT_TRUE(WaitUntil([this] {
        auto& core = window_->Core();
        return core.IsConnected() && !core.IsWaitDialogOpen() && !core.IsSending();
    }));
    Settle();
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.boxes.front().text, zuvo::kChangedQuestion);
    EXPECT_EQ(dialogs_.boxes.front().buttons, zuvo::Buttons::YesNoCancel);
    EXPECT_FALSE(window_->Core().IsChanged());
    EXPECT_EQ(Cell(Devices(), 1, 1), "0012AB");
    EXPECT_TRUE(window_->windowTitle().endsWith(path_));
    EXPECT_TRUE(StatusLabel()->text().contains(QStringLiteral("\nConnected via")));
    // Disconnected again, the device table is blank and takes no edits.
    ConnectButton()->click();
    Settle();
    EXPECT_FALSE(Devices()->isEnabled());
    EXPECT_EQ(Cell(Devices(), 1, 1), "");
}

TEST_F(OfflineEditingTest, ConnectingWithoutSendingReadsTheReceiver)
{
    window_->Core().OnEdit(zuvo::edit::SetDeviceId{1, "0012AB"});
    // No to sending, No to saving: the receiver's configuration is read.
    dialogs_.answers = {Answer::No, Answer::No};
    Connect();
    ASSERT_GE(dialogs_.boxes.size(), 2u);
    EXPECT_EQ(dialogs_.boxes[0].text, zuvo::kChangedQuestion);
    EXPECT_EQ(dialogs_.boxes[1].text, "Save changes to " + path_.toStdString() + "?");
    EXPECT_NE(Cell(Devices(), 1, 1), "0012AB");
}

}  // namespace
