/*
 * Tests CShowLogDlg, the window that lists communication log lines taken from a CommLog through
 * LogSourceOf, and that keeps its place and size in an ini file under Settings/. The fixture gives
 * each test its own temporary folder for the log file and settings, plus a main widget as parent,
 * and closes any shared window afterwards. The tests cover the 1001-line limit, colours chosen by
 * direction marker, sideways scrolling with tool tips, and loading from the file. They also cover
 * clearing, saving a copy through a replaceable chooser and message sink, stored geometry, and the
 * single window that ShowLog keeps.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include "app/CoreFeeds.h"
#include "link/CommLog.h"
#include "ui/CShowLogDlg.h"

namespace {

using zuvo::app::LogSourceOf;
using zuvo::ui::CShowLogDlg;

class LogWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log.Init(Path("zuvo-config.log").toStdString());
        // settings is made after dir is valid, so its ini file lands in this test's folder and no
        // test sees another's stored geometry.
        settings = std::make_unique<QSettings>(Path("settings.ini"), QSettings::IniFormat);
        main.setGeometry(200, 150, 600, 700);
    }
    // CloseInstance takes down any window that ShowLog left open, so the next test starts without
    // one.
    void TearDown() override { CShowLogDlg::CloseInstance(); }

    QString Path(const QString& name) const { return dir.filePath(name); }
    QByteArray FileBytes(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Stored reads an integer from the Settings group, giving 0 when the key is absent.
    int Stored(const char* key) const { return settings->value(QStringLiteral("Settings/") + key, 0).toInt(); }

    QTemporaryDir dir;
    zuvo::CommLog log;
    std::unique_ptr<QSettings> settings;
    QWidget main;
};

TEST_F(LogWindow, KeepsTheLastThousandAndOneLines)
{
    CShowLogDlg window(&main, LogSourceOf(log), settings.get());
    for (int i = 0; i < 1500; ++i)
        window.AddLine(QStringLiteral("line %1").arg(i));
    const QStringList lines = window.Lines();
    ASSERT_EQ(lines.size(), 1001);
    EXPECT_EQ(lines.first(), QStringLiteral("line 499"));
    EXPECT_EQ(lines.last(), QStringLiteral("line 1499"));
}

TEST_F(LogWindow, DrawsEachLineInTheColoursOfItsMarker)
{
    struct Case {
        QString line;
        QColor text;
        QColor background;
    };
    // [R->H] lines are dark red on light grey, [H->R] lines dark blue on white, and unmarked lines
    // black on a darker grey. A line holding both markers takes the [R->H] colours even when
    // [H->R] comes first.
    const std::vector<Case> cases = {
        {QStringLiteral("09:41:07  [R->H] ZUVO version reply."), QColor(128, 0, 0), QColor(215, 215, 215)},
        {QStringLiteral("09:41:07  [H->R] ZUVO version request."), QColor(0, 0, 128), QColor(255, 255, 255)},
        {QStringLiteral("09:41:07  Communication connected..."), QColor(0, 0, 0), QColor(205, 205, 205)},
        {QStringLiteral("09:41:07  [H->R] then [R->H]"), QColor(128, 0, 0), QColor(215, 215, 215)},
    };
    CShowLogDlg window(&main, LogSourceOf(log), settings.get());
    for (const Case& c : cases)
        window.AddLine(c.line);
    window.show();
    QApplication::processEvents();

    QListWidget* list = window.List();
    const QImage shot = list->viewport()->grab().toImage();
    // The grab may have a device pixel ratio above 1, so logical points are scaled before pixels
    // are read.
    const qreal scale = shot.devicePixelRatio();
    for (int row = 0; row < static_cast<int>(cases.size()); ++row) {
        const Case& c = cases[static_cast<std::size_t>(row)];
        const QRect item = list->visualItemRect(list->item(row));
        EXPECT_EQ(item.height(), 16) << row;
        // A point 2 pixels inside the row's right edge lies past the short text, so it must show
        // the row's background.
        const QPoint empty(item.right() - 2, item.center().y());
        EXPECT_EQ(shot.pixelColor(empty * scale), c.background) << row;
        bool textSeen = false;
        // The inner loops scan the first 60 pixels of the row until one pixel has exactly the
        // expected text colour.
        for (int y = item.top(); y <= item.bottom() && !textSeen; ++y)
            for (int x = item.left(); x < item.left() + 60 && !textSeen; ++x)
                textSeen = shot.pixelColor(QPoint(x, y) * scale) == c.text;
        EXPECT_TRUE(textSeen) << row;
    }
}

TEST_F(LogWindow, LongLinesScrollSidewaysAndShowWholeInTheirTip)
{
    CShowLogDlg window(&main, LogSourceOf(log), settings.get());
    // At 300 pixels wide the 200 x's cannot fit, so the horizontal scroll bar has to appear.
    window.resize(300, 300);
    const QString longLine = QStringLiteral("09:41:07  [R->H] ") + QString(200, QLatin1Char('x')) + QStringLiteral(" end");
    window.AddLine(QStringLiteral("09:41:07  short"));
    window.AddLine(longLine);
    window.show();
    QApplication::processEvents();
    QListWidget* list = window.List();
    ASSERT_TRUE(list->horizontalScrollBar()->isVisible());
    // Scrolled to its end, the line's last word is in view.
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // textEnd is where the line's right end falls after scrolling: its full advance minus the
    // scroll offset. It must lie within (0, viewport width].
    const int textEnd = list->fontMetrics().horizontalAdvance(longLine) - list->horizontalScrollBar()->value();
    EXPECT_LE(textEnd, list->viewport()->width());
    EXPECT_GT(textEnd, 0);
    // Each item's tool tip is the whole line, for short and long lines alike.
    EXPECT_EQ(list->item(1)->toolTip(), longLine);
    EXPECT_EQ(list->item(0)->toolTip(), QStringLiteral("09:41:07  short"));
}

TEST_F(LogWindow, StartsWithTheLinesOfTheLogFile)
{
    for (const char* text : {"Communication connected...", "ZUVO version request", "ZUVO initialization done!"})
        ASSERT_TRUE(log.Append(zuvo::CommLog::MakeLine(text, 0)));
    CShowLogDlg window(&main, LogSourceOf(log), settings.get());
    EXPECT_TRUE(window.IsReady());
    // The lines shown equal ReadLines' strings exactly, so whatever MakeLine adds to the text
    // appears in the window too.
    const std::vector<std::string> expected = log.ReadLines();
    const QStringList lines = window.Lines();
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].toStdString(), expected[static_cast<std::size_t>(i)]);

    for (int i = 3; i < 1500; ++i)
        log.Append("line " + std::to_string(i));
    // The file now holds 1500 lines. A new window loads only the last 1001, the same limit that
    // AddLine keeps.
    CShowLogDlg longer(&main, LogSourceOf(log), settings.get());
    ASSERT_EQ(longer.Lines().size(), 1001);
    EXPECT_EQ(longer.Lines().first(), QStringLiteral("line 499"));
    EXPECT_EQ(longer.Lines().last(), QStringLiteral("line 1499"));

    zuvo::CommLog missing;
    missing.Init(Path("never-written.log").toStdString());
    // A log whose file was never written opens to an empty list rather than failing.
    CShowLogDlg empty(&main, LogSourceOf(missing), settings.get());
    EXPECT_TRUE(empty.Lines().isEmpty());
}

TEST_F(LogWindow, ClearEmptiesListAndFile)
{
    ASSERT_TRUE(log.Append("first"));
    CShowLogDlg window(&main, LogSourceOf(log), settings.get());
    window.AddLine(QStringLiteral("shown only"));
    // OnClearLog empties the list, including lines that were only shown, and deletes the file. The
    // next Append creates the file again with "\r\n" line ends.
    window.OnClearLog();
    EXPECT_TRUE(window.Lines().isEmpty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(log.Path())));
    ASSERT_TRUE(log.Append("after clearing"));
    EXPECT_EQ(FileBytes(QString::fromStdString(log.Path())), QByteArray("after clearing\r\n"));
}

TEST_F(LogWindow, SaveAsCopiesTheLog)
{
    struct Case {
        const char* name;
        bool logged;          // a line went to the log file
        bool closed;          // the log file was closed since (disconnect)
        const char* target;   // nullptr: the user cancels
        bool chooserAsked;
        QByteArray copy;      // expected content of the target
        QString message;      // expected message, empty for none
    };
    const QString failed = QStringLiteral("Cannot open LOG file for saving!");
    // "nothing logged" expects a message of any text (marked "*") and no chooser call. "onto the
    // log itself" targets the log's own path and still finds its two lines. "closed log" shows
    // that copying also works after Close.
    const std::vector<Case> cases = {
        {"open log", true, false, "copy.log", true, "one\r\ntwo\r\n", {}},
        {"closed log", true, true, "copy.log", true, "one\r\ntwo\r\n", {}},
        {"cancelled", true, false, nullptr, true, {}, {}},
        {"no such folder", true, false, "missing/copy.log", true, {}, failed},
        {"nothing logged", false, false, "copy.log", false, {}, QStringLiteral("*")},
        {"onto the log itself", true, false, "zuvo-config.log", true, "one\r\ntwo\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Init(Path("zuvo-config.log").toStdString());
        // copy.log is removed first so that a file left by an earlier case cannot pass as this
        // case's copy.
        QFile::remove(Path("copy.log"));
        if (c.logged) {
            log.Append("one");
            log.Append("two");
        }
        if (c.closed)
            log.Close();
        CShowLogDlg window(&main, LogSourceOf(log), settings.get());
        bool asked = false;
        QString proposed;
        // The chooser stands in for a file dialog. It records the proposed name and returns the
        // target path, or nullopt to act as a cancel.
        window.SetSaveChooser([&](const QString& name) -> std::optional<QString> {
            asked = true;
            proposed = name;
            if (!c.target)
                return std::nullopt;
            return Path(QString::fromLatin1(c.target));
        });
        QString message;
        QString caption;
        // The sink receives the text and caption that would otherwise go to a message box.
        window.SetMessageSink([&](const QString& text, const QString& cap) {
            message = text;
            caption = cap;
        });
        window.OnSaveLogAs();
        EXPECT_EQ(asked, c.chooserAsked);
        if (asked) {
            EXPECT_TRUE(proposed.endsWith(QStringLiteral(".log"))) << proposed.toStdString();
        }
        if (c.message == QStringLiteral("*")) {
            EXPECT_FALSE(message.isEmpty());
        } else {
            EXPECT_EQ(message, c.message);
            if (!c.message.isEmpty()) {
                EXPECT_EQ(caption, QStringLiteral("Error!"));
            }
        }
        // Content is compared only when a target was chosen and a copy is expected; a cancel must
        // leave no copy.log behind.
        if (c.target && !c.copy.isEmpty()) {
            EXPECT_EQ(FileBytes(Path(QString::fromLatin1(c.target))), c.copy);
        }
        if (!c.target) {
            EXPECT_FALSE(QFile::exists(Path("copy.log")));
        }
    }
}

TEST_F(LogWindow, ProposesDateAndTimeAsName)
{
    const QDateTime when(QDate(2013, 5, 7), QTime(14, 3, 59));
    // Seconds are dropped from the name: 14:03:59 becomes "14-03".
    EXPECT_EQ(CShowLogDlg::ProposedSaveName(when), QStringLiteral("2013-05-07 14-03.log"));
}

TEST_F(LogWindow, FirstOpeningIsCentredAndStoresNothingWhileSettingUp)
{
    main.show();
    auto* window = new CShowLogDlg(&main, LogSourceOf(log), settings.get());
    window->show();
    QApplication::processEvents();
    // With nothing stored, the window opens centred on main and writes none of the four keys until
    // it is moved or resized.
    EXPECT_EQ(window->frameGeometry().center(), main.frameGeometry().center());
    for (const char* key : {"Log X", "Log Y", "Log CX", "Log CY"})
        EXPECT_FALSE(settings->contains(QStringLiteral("Settings/") + key)) << key;

    window->move(40, 50);
    window->resize(300, 400);
    QApplication::processEvents();
    // After a move and resize, all four keys hold the frame geometry, including the frame.
    EXPECT_EQ(Stored("Log X"), window->frameGeometry().x());
    EXPECT_EQ(Stored("Log Y"), window->frameGeometry().y());
    EXPECT_EQ(Stored("Log CX"), window->frameGeometry().width());
    EXPECT_EQ(Stored("Log CY"), window->frameGeometry().height());
    delete window;

    // The next one takes the stored place and size.
    CShowLogDlg again(&main, LogSourceOf(log), settings.get());
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.frameGeometry(), QRect(Stored("Log X"), Stored("Log Y"), Stored("Log CX"), Stored("Log CY")));
    const QRect list = again.List()->geometry();
    EXPECT_EQ(list.left(), 5);
    // QRect::right() is left + width - 1, hence the - 1 in working out the 5-pixel right and
    // bottom margins.
    EXPECT_EQ(again.width() - list.right() - 1, 5);
    EXPECT_EQ(again.height() - list.bottom() - 1, 5);
}

TEST_F(LogWindow, MovedButNeverSizedOpensAtTheDesignedSize)
{
    // Only X and Y are stored. CX and CY are missing, so the window takes the stored place but
    // keeps its designed size.
    settings->setValue(QStringLiteral("Settings/Log X"), 30);
    settings->setValue(QStringLiteral("Settings/Log Y"), 40);
    CShowLogDlg window(&main, LogSourceOf(log), settings.get());
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(30, 40));
    EXPECT_GT(window.width(), 200);
    EXPECT_GT(window.height(), 300);
}

TEST_F(LogWindow, ShowLogKeepsOneWindowEnterKeepsItEscapeDestroysIt)
{
    CShowLogDlg* first = CShowLogDlg::ShowLog(&main, LogSourceOf(log), settings.get());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // While the window exists, ShowLog returns that same window instead of making another.
    EXPECT_EQ(CShowLogDlg::ShowLog(&main, LogSourceOf(log), settings.get()), first);

    CShowLogDlg::ShowLine("12:00:00  shown.");
    EXPECT_EQ(first->Lines().size(), 1);

    // Neither Return nor keypad Enter closes the window.
    QTest::keyClick(first, Qt::Key_Return);
    QTest::keyClick(first, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::processEvents();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(CShowLogDlg::Instance(), first);

    QPointer<CShowLogDlg> watch(first);
    QTest::keyClick(first, Qt::Key_Escape);
    // Escape makes the window unready at once and schedules its deletion. Once deferred deletes
    // are sent, the pointer is null and Instance is cleared.
    EXPECT_FALSE(watch && watch->IsReady());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(CShowLogDlg::Instance(), nullptr);
    CShowLogDlg::ShowLine("12:00:01  nowhere.");  // no window: nothing happens

    // After that, ShowLog builds a fresh window that is ready at once.
    CShowLogDlg* second = CShowLogDlg::ShowLog(&main, LogSourceOf(log), settings.get());
    EXPECT_NE(second, nullptr);
    EXPECT_TRUE(second->IsReady());
}

}  // namespace
