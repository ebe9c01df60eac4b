// How the window looks whatever the theme and the texts: contrast of the
// grids' colours in light and dark, the Options menu's theme choice, and a
// long description or port name that must not push the controls out of view.
#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include <filesystem>

#include "GuiTestSupport.h"
#include "app/CConfiguratorApp.h"
#include "app/SiteTools.h"
#include "app/ThemeChoice.h"
#include "ui/ElidingLabel.h"
#include "ui/GridColors.h"
#include "sim/Receiver.h"

using namespace guitest;
using zuvo::app::Theme;
using zuvo::ui::CellState;

namespace {

struct Pair {
    std::string name;
    QColor text;
    QColor background;
};

// Every text and background, and every mark and what it lies on, that the
// grids paint with the palette.
std::vector<Pair> GridPairs(const QPalette& palette)
{
    using namespace zuvo::ui;
    std::vector<Pair> pairs;
    const std::pair<const char*, CellState> states[] = {
        {"normal", CellState::Normal},
        {"read-only", CellState::Locked},
        {"current text cell", CellState::CurrentText},
        {"current choice cell", CellState::CurrentChoice},
        {"disabled", CellState::Disabled},
    };
    for (const auto& [name, state] : states) {
        const CellColors cell = CellColorsFor(palette, state);
        pairs.push_back({name, cell.text, cell.background});
        // The grid's focus frame lies on the cells at its edges while the
        // grid has the keys (so is enabled).
        if (state == CellState::Normal || state == CellState::Locked)
            pairs.push_back({std::string("focus frame on ") + name, FocusFrameColor(palette), cell.background});
        // The dotted frame of the current cell is drawn in the text's colour;
        // check and option cells are never drawn as the current cell.
        if (state != CellState::CurrentText && state != CellState::CurrentChoice)
            pairs.push_back({std::string("check box outline on ") + name, MarkColorsFor(palette).outline,
                             cell.background});
    }
    const MarkColors marks = MarkColorsFor(palette);
    pairs.push_back({"tick or dot in its box", marks.mark, marks.fill});
    pairs.push_back({"check box outline on its fill", marks.outline, marks.fill});
    for (bool current : {false, true}) {
        const CellColors item = ChoiceItemColors(palette, current);
        pairs.push_back({current ? "drop-down item under the keyboard" : "drop-down item", item.text,
                         item.background});
    }
    const QPalette header = HeaderPalette(palette);
    for (auto group : {QPalette::Active, QPalette::Disabled})
        for (auto ground : {QPalette::Button, QPalette::Window})
            pairs.push_back({std::string("header ") + (group == QPalette::Active ? "" : "(disabled) ") +
                                 (ground == QPalette::Button ? "on button" : "on window"),
                             header.color(group, QPalette::ButtonText), header.color(group, ground)});
    return pairs;
}

// A desktop's own palettes with weak spots: a light highlight, grey
// disabled text, a dark theme whose highlight is too light for white.
QPalette DesktopPalette(bool dark)
{
    QPalette p = dark ? zuvo::app::DarkPalette() : zuvo::app::LightPalette();
    p.setColor(QPalette::Highlight, dark ? QColor(61, 174, 233) : QColor(120, 180, 240));
    p.setColor(QPalette::Disabled, QPalette::Text, dark ? QColor(90, 90, 90) : QColor(200, 200, 200));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, dark ? QColor(90, 90, 90) : QColor(200, 200, 200));
    return p;
}

TEST(GridColours, EveryPairReadsAtFourAndAHalfToOne)
{
    const std::pair<const char*, QPalette> palettes[] = {
        {"light", zuvo::app::LightPalette()},
        {"dark", zuvo::app::DarkPalette()},
        {"a light desktop", DesktopPalette(false)},
        {"a dark desktop", DesktopPalette(true)},
    };
    for (const auto& [theme, palette] : palettes) {
        for (const Pair& pair : GridPairs(palette)) {
            EXPECT_GE(zuvo::ui::ContrastRatio(pair.text, pair.background), zuvo::ui::kMinimumContrast)
                << theme << ": " << pair.name << " " << pair.text.name().toStdString() << " on "
                << pair.background.name().toStdString();
        }
    }
}

TEST(GridColours, LightKeepsTheDesignedCellsAndDarkTurnsThemDark)
{
    using zuvo::ui::CellColorsFor;
    const QPalette light = zuvo::app::LightPalette();
    EXPECT_EQ(CellColorsFor(light, CellState::Normal).background, QColor(Qt::white));
    EXPECT_EQ(CellColorsFor(light, CellState::Normal).text, light.color(QPalette::WindowText));
    EXPECT_EQ(CellColorsFor(light, CellState::Locked).background, QColor(224, 224, 224));
    EXPECT_EQ(CellColorsFor(light, CellState::CurrentText).text, QColor(Qt::white));
    EXPECT_EQ(CellColorsFor(light, CellState::CurrentChoice).background, light.color(QPalette::Highlight));

    const QPalette dark = zuvo::app::DarkPalette();
    EXPECT_TRUE(zuvo::ui::IsDarkPalette(dark));
    EXPECT_FALSE(zuvo::ui::IsDarkPalette(light));
    for (CellState state : {CellState::Normal, CellState::Locked, CellState::Disabled}) {
        const zuvo::ui::CellColors cell = CellColorsFor(dark, state);
        EXPECT_LT(zuvo::ui::RelativeLuminance(cell.background), 0.05) << static_cast<int>(state);
        EXPECT_GT(zuvo::ui::RelativeLuminance(cell.text), zuvo::ui::RelativeLuminance(cell.background));
    }
    // Read-only cells stay apart from editable ones.
    EXPECT_NE(CellColorsFor(dark, CellState::Locked).background, CellColorsFor(dark, CellState::Normal).background);
}

TEST(GridColours, ContrastFollowsTheFormula)
{
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(118, 118, 118), Qt::white, 4.54},
        {QColor(224, 224, 224), Qt::black, 15.9},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(zuvo::ui::ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
    // Moved only as far as needed, and the right way.
    const QColor grey = zuvo::ui::WithContrast(QColor(190, 190, 190), QColor(239, 239, 239));
    EXPECT_GE(zuvo::ui::ContrastRatio(grey, QColor(239, 239, 239)), 4.5);
    EXPECT_LT(zuvo::ui::ContrastRatio(grey, QColor(239, 239, 239)), 4.7);
    EXPECT_EQ(zuvo::ui::WithContrast(Qt::black, Qt::white), QColor(Qt::black));
}

class LookTest : public WindowTest {
protected:
    void TearDown() override
    {
        if (window_ && window_->Theme())
            window_->Theme()->Choose(Theme::FollowDesktop);
        WindowTest::TearDown();
    }

    static QString StoredTheme()
    {
        return CConfiguratorApp::Settings()->value(QStringLiteral("Settings/Theme")).toString();
    }
};

TEST_F(LookTest, ThemeChoiceAppliesAtOnceAndIsRemembered)
{
    OpenConnected();
    zuvo::app::ThemeChoice* theme = window_->Theme();
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->Current(), Theme::FollowDesktop);
    EXPECT_TRUE(theme->Action(Theme::FollowDesktop)->isChecked());
    // The choice sits in the Options menu, one of three.
    auto* menu = qobject_cast<QMenu*>(theme->Action(Theme::Dark)->parent());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->menuAction()->text(), QStringLiteral("&Theme"));
    window_->OnShowLog();
    Settle();
    QWidget* log = LogWindow();
    ASSERT_NE(log, nullptr);

    struct Step {
        Theme choice;
        const char* stored;
        bool dark;
    };
    const Step steps[] = {
        {Theme::Dark, "dark", true},
        {Theme::Light, "light", false},
        {Theme::Dark, "dark", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.stored);
        theme->Action(step.choice)->trigger();
        Settle();
        EXPECT_TRUE(theme->Action(step.choice)->isChecked());
        EXPECT_EQ(StoredTheme(), QLatin1String(step.stored));
        // Every open window, the grids' cells among them.
        for (QWidget* w : {static_cast<QWidget*>(window_.get()), log, static_cast<QWidget*>(Devices())})
            EXPECT_EQ(zuvo::ui::IsDarkPalette(w->palette()), step.dark) << w->objectName().toStdString();
        const QImage cells = Devices()->viewport()->grab().toImage();
        const QColor ground = cells.pixelColor(Devices()->CellRect(6, 1).center());
        EXPECT_EQ(ground.lightness() < 128, step.dark);
    }

    // The next start comes up dark.
    window_->Core().SetChanged(false);
    window_.reset();
    QApplication::setPalette(zuvo::app::LightPalette());
    Open(false);
    EXPECT_EQ(window_->Theme()->Current(), Theme::Dark);
    EXPECT_TRUE(window_->Theme()->Action(Theme::Dark)->isChecked());
    EXPECT_TRUE(zuvo::ui::IsDarkPalette(QApplication::palette()));
}

TEST_F(LookTest, FollowingTheDesktopTakesItsPreference)
{
    Open(false);
    zuvo::app::ThemeChoice* theme = window_->Theme();
    ASSERT_EQ(theme->Current(), Theme::FollowDesktop);
    const QColor desktopWindow = QApplication::palette().color(QPalette::Window);
    // Back from a choice of ours, the desktop's palette again.
    theme->Choose(Theme::Dark);
    EXPECT_NE(QApplication::palette().color(QPalette::Window), desktopWindow);
    theme->Choose(Theme::FollowDesktop);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), desktopWindow);
    EXPECT_EQ(StoredTheme(), QStringLiteral("desktop"));
    // The offscreen desktop's palette is light; a desktop preferring dark
    // gets a dark one, and its own again once it prefers nothing.
    ASSERT_FALSE(zuvo::ui::IsDarkPalette(QApplication::palette()));
    theme->SetDesktopPrefersDark(true);
    Settle();
    EXPECT_TRUE(zuvo::ui::IsDarkPalette(QApplication::palette()));
    EXPECT_TRUE(zuvo::ui::IsDarkPalette(Devices()->palette()));
    theme->SetDesktopPrefersDark(std::nullopt);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), desktopWindow);
    // A preference only counts while the desktop is followed.
    theme->Choose(Theme::Light);
    theme->SetDesktopPrefersDark(true);
    EXPECT_FALSE(zuvo::ui::IsDarkPalette(QApplication::palette()));
}

// Stands in for the desktop's settings portal: answers Read as the portal
// does, a variant inside a variant.
class FakePortal : public QDBusVirtualObject {
public:
    uint scheme = 1;  // prefers dark
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Read"))
            return false;
        const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant(scheme)));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }
};

TEST_F(LookTest, FollowingTheDesktopHearsItsAppearanceSetting)
{
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted())
        GTEST_SKIP() << "no dbus-daemon to stand in for the desktop's bus";
    while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) {
    }
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    {
        QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
        FakePortal portal;
        ASSERT_TRUE(desktop.registerVirtualObject(portalPath, &portal));
        ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        Open(false);
        ASSERT_FALSE(zuvo::ui::IsDarkPalette(QApplication::palette()));
        window_->Theme()->AskDesktop(QDBusConnection::connectToBus(address, QStringLiteral("program")));
        EXPECT_TRUE(WaitUntil([] { return zuvo::ui::IsDarkPalette(QApplication::palette()); }));

        // The desktop turns light while the program runs.
        QDBusMessage changed = QDBusMessage::createSignal(portalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                          QStringLiteral("SettingChanged"));
        changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                << QVariant::fromValue(QDBusVariant(QVariant(2u)));
        ASSERT_TRUE(desktop.send(changed));
        EXPECT_TRUE(WaitUntil([] { return !zuvo::ui::IsDarkPalette(QApplication::palette()); }));
        window_.reset();
        desktop.unregisterObject(portalPath);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    daemon.kill();
    daemon.waitForFinished();
}

TEST_F(LookTest, LongDescriptionIsCutAndKeepsTheControlsInView)
{
    OpenConnected();
    // As many characters as the description dialog takes, in capitals as
    // some installers write them: wider than the strip.
    const std::string text = "WAREHOUSE WEST WING: MOTION DETECTOR ON THE MEZZANINE WALL ABOVE DOOR W-14";
    ASSERT_EQ(text.size(), 74u);
    auto* strip = qobject_cast<zuvo::ui::ElidingLabel*>(DescriptionLabel());
    ASSERT_NE(strip, nullptr);
    const int width = window_->width();
    const int room = strip->contentsRect().width();
    ASSERT_GT(strip->fontMetrics().horizontalAdvance(QString::fromStdString(text)), room);
    window_->Core().SetDescription(0, text);
    ClickCell(Devices(), 0, 1);
    ASSERT_EQ(strip->text().toStdString(), text);
    Settle();

    EXPECT_EQ(strip->contentsRect().width(), room);
    EXPECT_EQ(window_->width(), width);
    QScrollArea* scroller = Peer::Scroller(*window_);
    EXPECT_EQ(scroller->horizontalScrollBar()->value(), 0);
    const QRect inView = scroller->viewport()->rect();
    for (QPushButton* button : {Peer::ShowLogButton(*window_), Peer::LearnButton(*window_), Peer::DeleteButton(*window_),
                                Peer::DeleteAllButton(*window_), Peer::DescriptionButton(*window_)}) {
        const QRect at(button->mapTo(scroller->viewport(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(inView.contains(at)) << button->text().toStdString();
    }
    // Every column of both tables, TRBL last, without scrolling.
    for (CMyEditGrid* grid : {Relays(), Devices()}) {
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << grid->objectName().toStdString();
        const QRect trbl(grid->viewport()->mapTo(scroller->viewport(), QPoint(0, 0)) +
                             QPoint(grid->columnViewportPosition(grid->model()->columnCount() - 1), 0),
                         QSize(grid->columnWidth(grid->model()->columnCount() - 1), 1));
        EXPECT_LE(trbl.right(), inView.right()) << grid->objectName().toStdString();
    }
    // Cut in the strip, whole in its tooltip and for a screen reader.
    EXPECT_NE(strip->ShownText().toStdString(), text);
    EXPECT_TRUE(strip->ShownText().endsWith(QChar(0x2026)));
    EXPECT_LE(strip->fontMetrics().horizontalAdvance(strip->ShownText()), strip->contentsRect().width());
    EXPECT_EQ(strip->toolTip().toStdString(), text);

    // A short one is shown whole, without a tooltip.
    window_->Core().SetDescription(1, "Hall");
    ClickCell(Devices(), 1, 1);
    Settle();
    EXPECT_EQ(strip->ShownText(), QStringLiteral("Hall"));
    EXPECT_TRUE(strip->toolTip().isEmpty());
}

// A port named by a long stable path, as the adapters' own names are: the
// status cuts it with "..." and gives it whole as the tooltip, the window
// keeps its width.
// What the program says at its default size is read whole, at every scale:
// the status, the port box's text, the buttons' access keys drawn as marks.
TEST_F(LookTest, StatusIsShownWholeAtTheDefaultSize)
{
    Open(true);
    Connect();
    Settle();
    auto* status = qobject_cast<zuvo::ui::ElidingLabel*>(StatusLabel());
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->ShownText().contains(QChar(0x2026))) << status->ShownText().toStdString();
    EXPECT_EQ(status->ShownText().simplified(), status->text().simplified());

    // With a site chosen its name takes a line of its own; the line's state is still read whole.
    zuvo::sites::Site site;
    site.name = "Harbour warehouse 3";
    window_->Sites()->Choose(site);
    Settle();
    ASSERT_TRUE(status->text().startsWith(QStringLiteral("Site: Harbour warehouse 3\n")))
        << status->text().toStdString();
    EXPECT_FALSE(status->ShownText().contains(QChar(0x2026))) << status->ShownText().toStdString();
    EXPECT_EQ(status->ShownText().simplified(), status->text().simplified());

    // A network port's name fits the box, its first characters too.
    window_->Core().OnConnect();
    Settle();
    PortBox()->setEditText(QStringLiteral("tcp://127.0.0.1:47001"));
    Settle();
    QLineEdit* edit = PortBox()->lineEdit();
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width())
        << edit->width();
}

TEST_F(LookTest, LongPortNameIsCutInTheStatus)
{
    zuvo::sim::Receiver receiver;
    ASSERT_TRUE(receiver.Start().Ok());
    const std::string link = (logDir_.path() +
                              QStringLiteral("/usb-Field_Service_Adapters_RS-232_Converter_With_A_Long_Serial_"
                                             "Number_0123456789ABCDEF-if00-port0"))
                                 .toStdString();
    std::filesystem::create_symlink(receiver.PortPath(), link);
    StartOptions options;
    options.ports = {QString::fromStdString(link)};
    Open(std::move(options));
    const int width = window_->width();
    auto* status = qobject_cast<zuvo::ui::ElidingLabel*>(StatusLabel());
    ASSERT_NE(status, nullptr);
    Connect();
    Settle();

    ASSERT_NE(status->text().indexOf(QString::fromStdString(link)), -1) << status->text().toStdString();
    EXPECT_EQ(window_->width(), width);
    QScrollArea* scroller = Peer::Scroller(*window_);
    EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0);
    // The long line flows into the empty first one and is cut there, whole in the tooltip.
    const QStringList shown = status->ShownText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Connected via"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].endsWith(QChar(0x2026))) << shown[1].toStdString();
    EXPECT_LE(status->fontMetrics().horizontalAdvance(shown[1]), status->contentsRect().width());
    EXPECT_EQ(status->toolTip(), status->text());
}

}  // namespace
