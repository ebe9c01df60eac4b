// The main window and the log window on screens of several sizes and
// scales: whole on the screen at first, after restoring a place or size
// stored elsewhere, and resizable with the grids following. Each screen is
// a run of this program of its own (the scale is fixed once per process).
#include <QGroupBox>
#include <QHeaderView>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QWindow>

#include "GuiTestSupport.h"
#include "app/CConfiguratorApp.h"
#include "ui/CShowLogDlg.h"

using namespace guitest;

namespace {

constexpr const char* kCaseVariable = "ZUVO_SCREEN_CASE";

struct ScreenCase {
    const char* name;
    const char* scale;
    int width, height;
};

QString Text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

TEST(Screens, WindowsFitAtEveryScaleAndScreenSize)
{
    const ScreenCase cases[] = {
        {"1280x1024 at 100 %", "1", 1280, 1024},
        {"1280x1024 at 150 %", "1.5", 1280, 1024},
        {"1920x1080 at 200 %", "2", 1920, 1080},
        {"1366x768 at 100 %", "1", 1366, 768},
        {"1366x768 at 125 %", "1.25", 1366, 768},
    };
    QTemporaryDir dir;
    for (const ScreenCase& c : cases) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLocal8Bit(OffscreenScreen(dir.path(), c.width, c.height)));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(c.scale));
        env.insert(QLatin1String(kCaseVariable), QLatin1String(c.name));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=OnOneScreen.DISABLED_*")});
        ASSERT_TRUE(child.waitForStarted(10000)) << c.name;
        ASSERT_TRUE(child.waitForFinished(90000)) << c.name;
        EXPECT_EQ(child.exitCode(), 0) << c.name << "\n" << child.readAll().toStdString();
    }
}

// Run by the test above, once per screen.
class OnOneScreen : public WindowTest {
protected:
    void SetUp() override
    {
        auto settings = CConfiguratorApp::Settings();
        settings->clear();
        settings->sync();
    }

    QRect Available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    void ExpectOnScreen(QWidget* window, const char* what) const
    {
        EXPECT_TRUE(Available().contains(window->frameGeometry()))
            << what << ": " << Text(window->frameGeometry()).toStdString() << " on "
            << Text(Available()).toStdString();
    }

    // Every control lies whole inside the window.
    void ExpectControlsWhole() const
    {
        const QRect inside = window_->rect();
        for (QWidget* control : Peer::Controls(*window_)) {
            if (!control->isVisibleTo(window_.get()))
                continue;
            const QRect area(control->mapTo(window_.get(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(inside.contains(area)) << control->objectName().toStdString() << " at "
                                               << Text(area).toStdString() << " in " << Text(inside).toStdString();
        }
    }

    // The relay table shows all its rows and columns; no heading is cut.
    void ExpectTablesWhole() const
    {
        CMyEditGrid* relays = Relays();
        EXPECT_FALSE(relays->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(relays->verticalScrollBar()->isVisible());
        EXPECT_GE(relays->viewport()->height(), relays->Model()->RowCount() * CMyEditGrid::kRowHeight);
        int columns = 0;
        for (int c = 0; c < relays->Model()->ColumnCount(); ++c)
            columns += relays->columnWidth(c);
        EXPECT_LE(columns, relays->viewport()->width());
        for (CMyEditGrid* grid : {Relays(), Devices()})
            for (int c = 0; c < grid->Model()->ColumnCount(); ++c)
                EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c))
                    << grid->objectName().toStdString() << " column " << c;
        EXPECT_FALSE(Devices()->horizontalScrollBar()->isVisible());
    }
};

TEST_F(OnOneScreen, DISABLED_MainAndLogWindowsFitWholeAndResize)
{
    const std::string where = qEnvironmentVariable(kCaseVariable).toStdString();
    SCOPED_TRACE(where);
    // First start: the designed size, or the screen's if that is smaller.
    Open(false);
    ExpectOnScreen(window_.get(), "main window");
    ExpectControlsWhole();
    ExpectTablesWhole();

    // Resizable: the device table takes what the window gains in height,
    // both tables spread their columns over a wider window.
    const int tall = Devices()->height();
    window_->resize(window_->size() + QSize(0, 40));
    Settle();
    EXPECT_GT(Devices()->height(), tall);
    ExpectControlsWhole();
    const int wide = Relays()->width();
    window_->resize(window_->size() + QSize(60, 0));
    Settle();
    EXPECT_GT(Relays()->width(), wide);
    for (CMyEditGrid* grid : {Relays(), Devices()}) {
        int columns = 0;
        for (int c = 0; c < grid->Model()->ColumnCount(); ++c)
            columns += grid->columnWidth(c);
        EXPECT_EQ(columns, grid->viewport()->width()) << grid->objectName().toStdString();
    }
    // Its least size fits the screen; the relay table stays whole in it.
    const QSize least = window_->minimumSizeHint().grownBy(window_->windowHandle()->frameMargins());
    EXPECT_LE(least.height(), Available().height());
    EXPECT_LE(least.width(), Available().width());
    window_->resize(window_->minimumSizeHint());
    Settle();
    ExpectTablesWhole();

    // The log window: designed size, fitted.
    window_->OnShowLog();
    ASSERT_TRUE(LogWindow());
    Settle();
    ExpectOnScreen(LogWindow(), "log window");
    window_.reset();

    // Places and sizes stored on a larger screen, or left of and above this one.
    struct Stored {
        const char* name;
        int x, y, width, height;
    };
    const QRect screen = Available();
    const Stored stored[] = {
        {"right of the screen, twice its size", screen.right() + 400, screen.top() + 50, screen.width() * 2,
         screen.height() * 2},
        {"above and left of it", -3000, -2000, 500, 400},
        {"reaching past its bottom", screen.left() + 10, screen.bottom() - 100, 700, 900},
    };
    for (const Stored& s : stored) {
        SCOPED_TRACE(s.name);
        auto settings = CConfiguratorApp::Settings();
        for (const char* prefix : {"Main", "Log"}) {
            const QString key = QStringLiteral("Settings/%1 ").arg(QLatin1String(prefix));
            settings->setValue(key + QStringLiteral("X"), s.x);
            settings->setValue(key + QStringLiteral("Y"), s.y);
            settings->setValue(key + QStringLiteral("CX"), s.width);
            settings->setValue(key + QStringLiteral("CY"), s.height);
        }
        settings->sync();
        Open(false);
        ExpectOnScreen(window_.get(), "main window");
        ExpectControlsWhole();
        window_->OnShowLog();
        ASSERT_TRUE(LogWindow());
        Settle();
        ExpectOnScreen(LogWindow(), "log window");
        window_.reset();
    }
}

}  // namespace
