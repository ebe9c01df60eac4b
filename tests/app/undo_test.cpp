// Undo and redo in the main window: each edit, a relay mode with the devices
// it releases, a learn and a delete are one step each; undoing back to what
// was saved or sent clears the marks; another configuration starts afresh.
#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QTimer>
#include <QUndoStack>

#include "ConfiguratorTestPeer.h"
#include "GuiTestSupport.h"
#include "Records.h"
#include "app/EditHistory.h"
#include "protocol/Messages.h"

using namespace guitest;
using zuvo::Answer;
using zuvo::ui::devcol::Id;
using zuvo::ui::relaycol::Output;
using zuvo::ui::relayrow::MomentaryTime;
using zuvo::ui::relayrow::RelayMode;

namespace {

constexpr int R3 = zuvo::ui::devcol::Output(2);

class UndoTest : public WindowTest {
protected:
    // Places 1..3 hold devices driving R3; the file is open and saved.
    void OpenFile()
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("site.zuvo"));
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Devices]\r\n001=00ABC1,1,0,0,0,1,0,0,0\r\n002=00ABC2,1,0,0,0,1,0,0,0\r\n"
                   "003=00ABC3,1,0,0,0,1,0,0,0\r\n[Relays]\r\nR3=0,Toggle,5 sec,250 min\r\n");
        file.close();
        Open(false);
        dialogs_.openChoices.push_back(path_.toStdString());
        QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
        Settle();
        ASSERT_EQ(Cell(Devices(), 0, R3), "1");
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        // The wait window of a learn took the focus; the user comes back to this one.
        window_->activateWindow();
        Settle();
        QTest::keyClick(window_.get(), key, modifiers);
        Settle();
    }
    QString UndoText() const { return UndoAction()->text(); }
    QString RedoText() const { return RedoAction()->text(); }
    bool Starred() const { return window_->windowTitle().contains(QLatin1Char('*')); }
    zuvo::CellAnswer Commit(int row, int output, const char* text)
    {
        const zuvo::CellAnswer answer = Relays()->Model()->Commit(row, Output(output), QString::fromLatin1(text));
        Settle();
        return answer;
    }

    QTemporaryDir dir_;
    QString path_;
};

TEST_F(UndoTest, AFieldEditIsOneStepUndoneAndRedoneByItsKeys)
{
    OpenFile();
    EXPECT_FALSE(UndoAction()->isEnabled());
    EXPECT_FALSE(RedoAction()->isEnabled());
    EXPECT_EQ(Commit(MomentaryTime, 2, "10"), zuvo::CellAnswer::Apply);
    ASSERT_EQ(Cell(Relays(), MomentaryTime, Output(2)), "10 sec");
    EXPECT_EQ(UndoText(), QStringLiteral("&Undo: R3 momentary time 10 sec"));
    EXPECT_TRUE(UndoAction()->isEnabled());

    Key(Qt::Key_Z);
    EXPECT_EQ(Cell(Relays(), MomentaryTime, Output(2)), "5 sec");
    EXPECT_EQ(RedoText(), QStringLiteral("&Redo: R3 momentary time 10 sec"));
    EXPECT_EQ(UndoText(), QStringLiteral("&Undo"));
    // Both redo keys.
    Key(Qt::Key_Y);
    EXPECT_EQ(Cell(Relays(), MomentaryTime, Output(2)), "10 sec");
    Key(Qt::Key_Z);
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Cell(Relays(), MomentaryTime, Output(2)), "10 sec");
    // A new edit after an undo drops what could be redone.
    Key(Qt::Key_Z);
    EXPECT_EQ(Commit(MomentaryTime, 2, "20"), zuvo::CellAnswer::Apply);
    EXPECT_FALSE(RedoAction()->isEnabled());
    EXPECT_EQ(History()->Stack()->count(), 1);
}

TEST_F(UndoTest, ARelayModeThatReleasedDevicesGivesThemBackInOneUndo)
{
    OpenFile();
    Commit(RelayMode, 2, "Trouble");
    // The rule's box said which places were released.
    ASSERT_FALSE(dialogs_.boxes.empty());
    for (int row = 0; row < 3; ++row)
        ASSERT_EQ(Cell(Devices(), row, R3), "0") << row;
    EXPECT_EQ(UndoText(), QStringLiteral("&Undo: R3 mode Trouble"));
    EXPECT_EQ(History()->Stack()->count(), 1);

    UndoAction()->trigger();
    Settle();
    EXPECT_EQ(Cell(Relays(), RelayMode, Output(2)), "Toggle");
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Cell(Devices(), row, R3), "1") << row;
        EXPECT_EQ(Cell(Devices(), row, zuvo::ui::devcol::Active), "1") << row;
    }
    // Back at what the file holds: nothing left to save.
    EXPECT_FALSE(Starred());
    EXPECT_FALSE(window_->Core().IsUnsaved());

    RedoAction()->trigger();
    Settle();
    EXPECT_EQ(Cell(Relays(), RelayMode, Output(2)), "Trouble");
    EXPECT_EQ(Cell(Devices(), 1, R3), "0");
    EXPECT_TRUE(Starred());
}

TEST_F(UndoTest, UndoingBackToTheSavedStateClearsTheMarkAndOnlyThere)
{
    OpenFile();
    Commit(MomentaryTime, 2, "10");
    Commit(MomentaryTime, 2, "20");
    EXPECT_TRUE(Starred());
    Key(Qt::Key_Z);
    EXPECT_TRUE(Starred());  // 10 sec was never saved
    Key(Qt::Key_Z);
    EXPECT_FALSE(Starred());

    // Saved at 20 sec: that state is the clean one now, the file's first one is not.
    Key(Qt::Key_Y);
    Key(Qt::Key_Y);
    Key(Qt::Key_S);
    ASSERT_FALSE(Starred());
    Key(Qt::Key_Z);
    EXPECT_TRUE(Starred());
    Key(Qt::Key_Z);
    EXPECT_TRUE(Starred());
    Key(Qt::Key_Y);
    Key(Qt::Key_Y);
    EXPECT_FALSE(Starred());
    EXPECT_EQ(Cell(Relays(), MomentaryTime, Output(2)), "20 sec");

    // Another configuration: nothing of the old one can be undone.
    dialogs_.openChoices.push_back(path_.toStdString());
    Key(Qt::Key_O);
    EXPECT_FALSE(UndoAction()->isEnabled());
    EXPECT_EQ(History()->Stack()->count(), 0);
}

TEST_F(UndoTest, ALearnAndADeleteAreStepsAndUndoBackToTheSentStateLeavesNothingUnsent)
{
    OpenConnected();
    zuvo::Configurator& core = window_->Core();
    ASSERT_FALSE(core.IsChanged());
    Devices()->setCurrentIndex(Devices()->model()->index(4, Id));
    core.OnPlaceSelected(4);
    // The device speaks once the learning waits for it.
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&core] {
        if (zuvo::ConfiguratorTestPeer::LearningPlace(core) == 4)
            zuvo::ConfiguratorTestPeer::HandleMessage(core, zuvo::test::Msg(zuvo::msgid::DeviceMessage,
                                                                            {0x03, 0x12, 0xA4, 0xF0}));
    });
    poke.start(5);
    Peer::LearnButton(*window_)->click();
    ASSERT_TRUE(WaitUntil(
        [&core] { return zuvo::ConfiguratorTestPeer::LearningPlace(core) == -1 && !core.IsWaitDialogOpen(); }));
    poke.stop();
    Settle();
    ASSERT_EQ(Cell(Devices(), 4, Id), "12A4F0");
    EXPECT_EQ(UndoText(), QStringLiteral("&Undo: Learn device into place 005"));
    EXPECT_TRUE(core.IsChanged());

    dialogs_.answers.push_back(Answer::Yes);
    Peer::DeleteButton(*window_)->click();
    Settle();
    EXPECT_EQ(Cell(Devices(), 4, Id), "000000");
    EXPECT_EQ(UndoText(), QStringLiteral("&Undo: Delete device in place 005"));

    Key(Qt::Key_Z);
    EXPECT_EQ(Cell(Devices(), 4, Id), "12A4F0");
    Key(Qt::Key_Z);
    EXPECT_EQ(Cell(Devices(), 4, Id), "000000");
    EXPECT_EQ(Cell(Devices(), 4, zuvo::ui::devcol::Active), "0");
    // What the receiver holds: disconnecting asks nothing.
    EXPECT_FALSE(core.IsChanged());
    EXPECT_FALSE(Starred());
    Key(Qt::Key_Y);
    EXPECT_TRUE(core.IsChanged());
}

}  // namespace
