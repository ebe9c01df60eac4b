/*
 * Tests three small dialogs. CWaitDlg opens and closes through static calls that keep at most one
 * on screen, tied to its parent's lifetime. For CEditDescDlg, WhenModal queues an action that runs
 * inside Edit's modal loop to type into and end the dialog, with a 10-second timer that rejects a
 * dialog left open. The tests also check the 74-character limit for typing and pasting, and the
 * about box's texts and the keys that close it.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "ui/CAboutDlg.h"
#include "ui/CEditDescDlg.h"
#include "ui/CPictureEx.h"
#include "ui/CWaitDlg.h"

namespace {

using zuvo::ui::CAboutDlg;
using zuvo::ui::CEditDescDlg;
using zuvo::ui::CPictureEx;
using zuvo::ui::CWaitDlg;

int OpenWaitDialogs()
{
    // topLevelWidgets also lists hidden widgets, so a count of 0 after Close means no wait dialog
    // remains at all, not just that none is visible.
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CWaitDlg*>(w))
            ++count;
    return count;
}

TEST(CWaitDlg, OneAtATimeWithItsText)
{
    QWidget main;
    const std::vector<std::string> texts = {
        "\nPlease wait while retrieve information from the receiver...",
        "\nPlease wait until device will finish learning...",
        "\nPlease wait until sending will complete...",
    };
    for (const std::string& text : texts) {
        // Each Open replaces the previous dialog: the count stays at 1, and Current is the newest
        // one.
        CWaitDlg* dialog = CWaitDlg::Open(&main, text);
        ASSERT_EQ(CWaitDlg::Current(), dialog);
        EXPECT_EQ(OpenWaitDialogs(), 1);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->Text().toStdString(), text);
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
        // The text sits on the second line of its box: the first is empty.
        EXPECT_TRUE(dialog->Text().startsWith(QLatin1Char('\n')));
    }
    // The dialog's picture is the 32 x 32 busy animation with 12 frames.
    CPictureEx* picture = CWaitDlg::Current()->Picture();
    EXPECT_TRUE(picture->IsPrepared());
    EXPECT_EQ(picture->size(), QSize(32, 32));
    EXPECT_EQ(picture->FrameCount(), 12);

    // Escape does not take it down; only the program does.
    QTest::keyClick(CWaitDlg::Current(), Qt::Key_Escape);
    EXPECT_TRUE(CWaitDlg::Current()->isVisible());

    CWaitDlg::Close();
    EXPECT_EQ(CWaitDlg::Current(), nullptr);
    EXPECT_EQ(OpenWaitDialogs(), 0);
    CWaitDlg::Close();  // none open: nothing happens
}

TEST(CWaitDlg, GoesWithTheMainWindow)
{
    auto* main = new QWidget;
    CWaitDlg::Open(main, "\nPlease wait until sending will complete...");
    ASSERT_NE(CWaitDlg::Current(), nullptr);
    // Deleting the parent takes the wait dialog along and clears Current.
    delete main;
    EXPECT_EQ(CWaitDlg::Current(), nullptr);
    EXPECT_EQ(OpenWaitDialogs(), 0);
}

// Runs fn on the modal dialog once it is up; a dialog that fn leaves open
// is closed after a generous while so that a fault cannot hang the run.
void WhenModal(std::function<void(CEditDescDlg*)> fn)
{
    // A zero-delay single shot fires once the event loop turns. Since Edit blocks in its modal
    // loop, that happens inside it.
    QTimer::singleShot(0, [fn] {
        auto* dialog = qobject_cast<CEditDescDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QPointer<CEditDescDlg> guard(dialog);
        // guard becomes null once the dialog is destroyed, so this timer fails only a dialog still
        // alive after 10 s.
        QTimer::singleShot(10000, [guard] {
            if (guard) {
                ADD_FAILURE() << "dialog left open";
                guard->reject();
            }
        });
        fn(dialog);
    });
}

TEST(CEditDescDlg, EndsWithDoneEnterCloseBoxOrEscape)
{
    struct Case {
        const char* name;
        std::function<void(CEditDescDlg*)> action;
        std::optional<std::string> result;
    };
    // Edit returns the text on DONE or Enter, even when it was emptied. It returns nullopt when
    // the close box or Escape ends it, even after edits.
    const std::vector<Case> cases = {
        {"DONE",
         [](CEditDescDlg* d) {
             QTest::keyClick(d->EditBox(), Qt::Key_End);
             QTest::keyClicks(d->EditBox(), " hall");
             d->DoneButton()->click();
         },
         "Hall sensor hall"},
        {"Enter", [](CEditDescDlg* d) { QTest::keyClick(d->EditBox(), Qt::Key_Return); }, "Hall sensor"},
        {"emptied", [](CEditDescDlg* d) { d->EditBox()->clear(); QTest::keyClick(d->EditBox(), Qt::Key_Return); },
         ""},
        {"close box", [](CEditDescDlg* d) { QTest::keyClicks(d->EditBox(), "x"); d->close(); }, std::nullopt},
        {"Escape", [](CEditDescDlg* d) { QTest::keyClicks(d->EditBox(), "x"); QTest::keyClick(d, Qt::Key_Escape); },
         std::nullopt},
    };
    QWidget main;
    for (const Case& c : cases) {
        WhenModal(c.action);
        EXPECT_EQ(CEditDescDlg::Edit(&main, 12, "Hall sensor"), c.result) << c.name;
    }
}

TEST(CEditDescDlg, TakesAtMost74Characters)
{
    const QString longText(100, QLatin1Char('a'));
    CEditDescDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Device Description"));
    // "DONE", with its access key.
    EXPECT_EQ(dialog.DoneButton()->text(), QStringLiteral("&DONE"));
    EXPECT_TRUE(dialog.DoneButton()->isDefault());

    QTest::keyClicks(dialog.EditBox(), longText);
    // Typed input stops at 74 characters, and so does pasted input. With 70 characters already
    // there, a 9-character paste keeps only its first 4.
    EXPECT_EQ(dialog.Description().size(), 74);

    dialog.EditBox()->clear();
    QApplication::clipboard()->setText(longText);
    dialog.EditBox()->paste();
    EXPECT_EQ(dialog.Description().size(), 74);

    dialog.EditBox()->clear();
    QTest::keyClicks(dialog.EditBox(), QString(70, QLatin1Char('b')));
    QApplication::clipboard()->setText(QStringLiteral("123456789"));
    dialog.EditBox()->paste();
    EXPECT_EQ(dialog.Description(), QString(70, QLatin1Char('b')) + QStringLiteral("1234"));

    // A longer description from a file stays whole unless edited.
    CEditDescDlg fromFile;
    // SetDescription keeps a longer text whole. Typing into it then adds nothing, since the box is
    // already past the limit.
    fromFile.SetDescription(longText);
    EXPECT_EQ(fromFile.Description(), longText);
    QTest::keyClicks(fromFile.EditBox(), QStringLiteral("z"));
    EXPECT_EQ(fromFile.Description(), longText);
}

TEST(CAboutDlg, ShowsVersionAndLegalNotice)
{
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About..."));
    EXPECT_EQ(about.VersionText(), QStringLiteral("ZUVO Configuration Tool, version 1.0.24"));
    EXPECT_EQ(about.NoticeText(), QStringLiteral(ZUVO_LEGAL_NOTICE));
    EXPECT_FALSE(about.NoticeText().isEmpty());

    // Each single shot is queued before its exec, so the key press arrives inside that modal loop:
    // Return accepts and Escape rejects.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(about.exec(), QDialog::Rejected);
}

}  // namespace
