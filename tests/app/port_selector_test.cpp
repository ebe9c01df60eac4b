// The port selector says what the user did, once, and nothing of what the
// program shows in it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "GuiTestSupport.h"
#include "app/PortSelector.h"

namespace guitest {
namespace {

TEST(PortSelectorTest, ReportsTheUsersChoiceAndEnterOnceAndTheProgramsShowingNot)
{
    zuvo::app::PortSelector selector;
    selector.show();
    QSignalSpy chosen(&selector, &zuvo::app::PortSelector::portChosen);
    QSignalSpy connect(&selector, &zuvo::app::PortSelector::connectRequested);
    QLineEdit* edit = selector.Box()->lineEdit();

    // The program's own choice: shown, not reported.
    selector.Show(QStringLiteral("ttyUSB3"));
    EXPECT_EQ(selector.Text(), QStringLiteral("ttyUSB3"));
    emit edit->editingFinished();
    EXPECT_EQ(chosen.count(), 0);

    // Typed and left: reported once, trimmed; left again unchanged: nothing more.
    selector.Box()->setEditText(QStringLiteral("  tcp://127.0.0.1:4001 "));
    emit edit->editingFinished();
    emit edit->editingFinished();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("tcp://127.0.0.1:4001"));

    // Enter asks to connect once the key is handled; not while the selector is off.
    emit edit->returnPressed();
    EXPECT_TRUE(connect.wait(5000));
    EXPECT_EQ(connect.count(), 1);
    selector.setEnabled(false);
    emit edit->returnPressed();
    Settle();
    EXPECT_EQ(connect.count(), 1);

    // Chosen for the user (Find Receiver's find): shown and reported.
    selector.Choose(QStringLiteral("ttyACM0"));
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toString(), QStringLiteral("ttyACM0"));
    EXPECT_EQ(selector.Text(), QStringLiteral("ttyACM0"));
}

}  // namespace
}  // namespace guitest
