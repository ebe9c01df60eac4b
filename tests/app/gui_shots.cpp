// Pictures of the main window for a look by eye: before and after
// connecting to the simulated receiver, while editing, the log window and a
// box over the wait dialog, the Sites window, a comparison, the report's
// title block (the details asked, and as the report prints it), Check All,
// the question before connecting through another port than the chosen
// site's, the status after a send, the questions before work is dropped,
// the offer of kept work, the Edit and Help menus, a first start and the
// manual. Run on a screen, in the Options menu's
// dark or light theme, else the desktop's:
//   xvfb-run -s "-screen 0 1280x1024x24" zuvo_gui_shots OUTDIR [dark|light]
#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextBrowser>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/CConfiguratorApp.h"
#include "app/CConfiguratorDlg.h"
#include "app/CheckAllDlg.h"
#include "app/CompareDlg.h"
#include "app/ReportDlg.h"
#include "ui/CEditDescDlg.h"
#include "app/ReportExport.h"
#include "app/DialogSeams.h"
#include "app/InstallerTools.h"
#include "app/RecoveryFile.h"
#include "app/SiteTools.h"
#include "app/SitesDlg.h"
#include "app/ThemeChoice.h"
#include "MainWindowTestPeer.h"
#include "SiteRecords.h"
#include "sites/SiteBook.h"
#include "ui/CMyEditGrid.h"

namespace {

void Run(int ms)
{
    QTest::qWait(ms);
}

void Shot(CConfiguratorDlg& window, const QString& dir, const QString& name);

// The menu of that name open under the menu bar.
void MenuShot(CConfiguratorDlg& window, QMenu* menu, const QString& dir, const QString& name)
{
    QMenuBar* bar = MainWindowTestPeer::MenuBar(window);
    bar->setActiveAction(menu->menuAction());
    Shot(window, dir, name);
    menu->hide();
    bar->setActiveAction(nullptr);
    Run(100);
}

void Shot(CConfiguratorDlg& window, const QString& dir, const QString& name)
{
    Run(300);
    // The whole screen, so that open drop-down lists are in the picture.
    QRect area = window.frameGeometry().adjusted(-2, -2, 2, 120);
    QPixmap pixmap = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (pixmap.isNull() || pixmap.width() < 10)
        pixmap = window.grab();
    pixmap.save(QDir(dir).filePath(name));
}

// The screen's whole available area: windows side by side, boxes on top.
void ScreenShot(const QString& dir, const QString& name)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(QDir(dir).filePath(name));
}

// Pictures each box as it opens (names, in turn) and answers it with the
// button of the same place in presses.
void AnswerBoxes(const QString& dir, QStringList names, QStringList presses)
{
    if (names.isEmpty())
        return;
    QTimer::singleShot(700, [dir, names, presses]() mutable {
        ScreenShot(dir, names.takeFirst());
        const QString press = presses.takeFirst();
        AnswerBoxes(dir, names, presses);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            for (QAbstractButton* button : box->buttons())
                if (button->text().remove(QLatin1Char('&')) == press) {
                    button->click();
                    return;
                }
    });
}

const char* const kFirst = "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n002=612A4F,1,0,0,0,1,0,0,0\r\n"
                          "[Device Descriptions]\r\n001=Front door\r\n"
                          "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\n";
const char* const kSecond = "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n002=612A4F,1,0,0,1,1,0,0,0\r\n"
                           "003=77B301,1,0,0,0,0,1,0,1\r\n"
                           "[Device Descriptions]\r\n001=Front door\r\n003=Loading bay smoke detector\r\n"
                           "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\n";

// Every answer the Sites window waits for.
void Answered(zuvo::app::SitesDlg* sites)
{
    QSignalSpy settled(sites, &zuvo::app::SitesDlg::Settled);
    while (sites->Busy() && settled.wait(30000)) {
    }
    Run(100);
}

// A simulated receiver holding config on a pseudo-terminal of its own; its path.
QString StartReceiver(QProcess& sim, const QString& config)
{
    sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zuvo-sim"), {QStringLiteral("--config"), config});
    if (!sim.waitForReadyRead(10000))
        return {};
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

// The report's title block as a PDF viewer shows it (pdftoppm, of poppler-utils).
void TitleBlockShot(const zuvo::app::ReportContent& content, const QString& dir, const QString& name)
{
    QTemporaryDir scratch;
    const QString pdf = scratch.filePath(QStringLiteral("report.pdf"));
    QString error;
    if (!zuvo::app::ExportReport(content, pdf, zuvo::app::CsvTables::Zones, &error))
        return;
    QString out = QDir(dir).filePath(name);
    out.chop(4);  // pdftoppm adds ".png"
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
                                                 QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                 QStringLiteral("1"), QStringLiteral("-x"), QStringLiteral("0"),
                                                 QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("-W"),
                                                 QStringLiteral("910"), QStringLiteral("-H"), QStringLiteral("330"),
                                                 QStringLiteral("-singlefile"), pdf, out});
}

// The site book's windows: a search typed, Check All against two receivers
// (one as its snapshot, one changed) and two that cannot be reached, the
// report's title block for a snapshot and for a read-out.
void SiteBookShots(CConfiguratorDlg& window, const QString& dir, const std::string& bookPath, QProcess& simA,
                   QProcess& simB)
{
    QTemporaryDir scratch;
    const QString config = scratch.filePath(QStringLiteral("receiver.zuvo"));
    {
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(kFirst);
    }
    const QString portA = StartReceiver(simA, config);
    const QString portB = StartReceiver(simB, config);
    {
        using namespace zuvo::sites;
        auto book = SiteBook::Open(bookPath, Missing::Refuse);
        if (book.Ok()) {
            SiteBook& b = *book.value;
            const auto add = [&b](const char* name, const char* address, const QString& port, const char* latest) {
                Site site = zuvo::test::NewSite(name, address, "");
                site.port = port.toStdString();
                b.AddSite(site);
                b.AddSnapshot(name, zuvo::test::Snapshot(SnapshotKind::Read, "2.14 / 1.3", latest));
            };
            add("Depot East", "Dock Street 4", portA, kFirst);
            add("Garden centre Wei\xC3\x9F", "Ringstra\xC3\x9F" "e 20", portB, kSecond);
            add("Old mill", "Mill Lane 2", QStringLiteral("/dev/ttyUSB7"), kFirst);
        }
    }
    window.Sites()->ShowSites();
    zuvo::app::SitesDlg* sites = window.Sites()->Dialog();
    if (!sites)
        return;
    sites->Reload();
    Answered(sites);
    sites->Search()->setText(QStringLiteral("weiss"));
    Answered(sites);
    sites->grab().save(QDir(dir).filePath(QStringLiteral("20-sites-search-weiss.png")));
    sites->Search()->clear();
    Answered(sites);

    sites->CheckAllButton()->click();
    if (zuvo::app::CheckAllDlg* check = window.Sites()->CheckAll()) {
        QSignalSpy finished(check, &zuvo::app::CheckAllDlg::Finished);
        if (check->Running())
            finished.wait(60000);
        Run(300);
        check->grab().save(QDir(dir).filePath(QStringLiteral("21-check-all.png")));
        check->close();
    }
    sites->close();

    zuvo::app::ReportDetails details;
    details.site = QStringLiteral("Harbour warehouse 3");
    details.address = QStringLiteral("Quay Road 12\nPort Leven");
    details.installer = QStringLiteral("J. Installer");
    details.date = QDate::currentDate();
    zuvo::ContentOrigin snapshot;
    snapshot.kind = zuvo::ContentOrigin::Kind::Snapshot;
    snapshot.site = "Harbour warehouse 3";
    snapshot.number = 3;
    const zuvo::Configuration config3 = window.Core().CurrentConfiguration();
    TitleBlockShot(zuvo::app::MakeReportContent(config3, QStringLiteral("Harbour warehouse 3 @3"), details, snapshot),
                   dir, QStringLiteral("22-report-title-snapshot.png"));
    zuvo::ContentOrigin read;
    read.kind = zuvo::ContentOrigin::Kind::Receiver;
    read.port = portA.toStdString();
    read.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    read.sent = true;
    read.verified = true;
    read.edited = true;
    TitleBlockShot(zuvo::app::MakeReportContent(config3, QString::fromLatin1(zuvo::kReadConfigName), details, read),
                   dir, QStringLiteral("23-report-title-receiver.png"));
}

// A book with a few sites, one of them with a history worth reading.
void FillBook(const std::string& path)
{
    using namespace zuvo::sites;
    using zuvo::test::NewSite;
    using zuvo::test::Snapshot;
    auto book = SiteBook::Open(path, Missing::Create);
    if (!book.Ok())
        return;
    SiteBook& b = *book.value;
    b.AddSite(NewSite("Harbour warehouse 3", "Quay Road 12\nPort Leven", "Key box at the gate, code with the office."));
    b.AddSite(NewSite("Bakery North", "Northway 7", ""));
    b.AddSite(NewSite("St. Mary's school", "Church Lane 1", "Receiver above the staff room door."));
    const std::string first = kFirst;
    const std::string second = kSecond;
    b.AddSnapshot("Harbour warehouse 3", Snapshot(zuvo::sites::SnapshotKind::Import, {}, first));
    b.AddSnapshot("Harbour warehouse 3", Snapshot(zuvo::sites::SnapshotKind::Read, "2.14 / 1.3", first));
    b.AddSnapshot("Harbour warehouse 3", Snapshot(zuvo::sites::SnapshotKind::Learn, "2.14 / 1.3", second));
    b.AddSnapshot("Bakery North", Snapshot(zuvo::sites::SnapshotKind::Read, "2.10 / 1.2", first));
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CConfiguratorApp::InitSettingsRoot();
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);
    // The Options menu's theme: "dark", "light", else the desktop's.
    const QString theme = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir bookDir;
    const std::string bookPath = bookDir.filePath(QStringLiteral("sites.db")).toStdString();
    FillBook(bookPath);
    StartOptions options;
    options.simulate = true;
    options.simulateDemo = true;
    options.sites = bookPath;
    CConfiguratorDlg window(options);
    window.Theme()->Choose(theme == QLatin1String("dark")    ? zuvo::app::Theme::Dark
                           : theme == QLatin1String("light") ? zuvo::app::Theme::Light
                                                             : zuvo::app::Theme::FollowDesktop);
    window.show();
    Shot(window, dir, QStringLiteral("1-start.png"));

    MainWindowTestPeer::ConnectButton(window)->click();
    for (int i = 0; i < 200 && (window.Core().IsWaitDialogOpen() || !window.Core().IsConnected()); ++i)
        Run(50);
    Shot(window, dir, QStringLiteral("2-connected.png"));

    // One edit to undo: the Edit menu names it; the Help menu beside it.
    AnswerBoxes(dir, {QStringLiteral("2c0-released.png")}, {QStringLiteral("OK")});
    MainWindowTestPeer::RelayGrid(window)->Model()->Commit(1, 3, QStringLiteral("Trouble"));
    Run(200);
    MenuShot(window, MainWindowTestPeer::EditMenu(window), dir, QStringLiteral("2c-edit-menu.png"));
    MenuShot(window, MainWindowTestPeer::HelpMenu(window), dir, QStringLiteral("2d-help-menu.png"));
    MainWindowTestPeer::UndoAction(window)->trigger();

    // The longest description the dialog takes, on the first place.
    window.Core().SetDescription(0, "WAREHOUSE WEST WING: MOTION DETECTOR ON THE MEZZANINE WALL ABOVE DOOR W-14");
    MainWindowTestPeer::DeviceGrid(window)->MoveCurrentCell(0, 1);
    Shot(window, dir, QStringLiteral("2b-long-description.png"));

    CMyEditGrid* devices = MainWindowTestPeer::DeviceGrid(window);
    devices->SetCurrentCell(2, 1);
    devices->setFocus();
    QTest::keyClicks(devices, QStringLiteral("1"));
    Run(100);
    if (QWidget* editor = devices->Editor())
        QTest::keyClicks(editor, QStringLiteral("2AB"));
    Shot(window, dir, QStringLiteral("3-editing-id.png"));
    QTest::keyClick(devices->Editor() ? devices->Editor() : devices, Qt::Key_Return);

    CMyEditGrid* relays = MainWindowTestPeer::RelayGrid(window);
    const QRect cell = relays->CellRect(1, 2);
    QTest::mouseClick(relays->viewport(), Qt::LeftButton, {}, cell.center());
    Run(200);
    Shot(window, dir, QStringLiteral("4-choosing-mode.png"));
    if (auto* box = qobject_cast<QComboBox*>(relays->Editor()))
        box->hidePopup();
    Run(100);

    // The log window beside the main window.
    window.OnShowLog();
    Run(300);
    ScreenShot(dir, QStringLiteral("5-log-window.png"));
    if (MainWindowTestPeer::LogWindow(window))
        MainWindowTestPeer::LogWindow(window)->close();

    // A box raised while the wait dialog is up, as when the line goes away
    // during a send.
    window.Host().OpenWaitDialog("Please wait while the configuration is sent to the receiver...");
    Run(300);
    QTimer::singleShot(600, [dir] {
        ScreenShot(dir, QStringLiteral("6-box-over-wait.png"));
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->accept();
    });
    window.Host().ShowMessage("The serial port /dev/ttyUSB0 is gone.", "Error!", zuvo::Buttons::Ok, zuvo::Icon::Error);
    Run(300);
    ScreenShot(dir, QStringLiteral("7-wait-after-box.png"));
    window.Host().CloseWaitDialog();

    // The Sites window beside the main window, a site chosen, the snapshot
    // with changes selected.
    window.Sites()->ShowSites();
    Run(300);
    if (zuvo::app::SitesDlg* sites = window.Sites()->Dialog()) {
        sites->SelectSite(QStringLiteral("Harbour warehouse 3"));
        sites->ChooseButton()->click();
        Run(200);
        Run(300);
        const QRect frame = sites->frameGeometry().adjusted(-2, -2, 2, 2);
        sites->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(QDir(dir).filePath(QStringLiteral("8-sites.png")));
        sites->Search()->setText(QStringLiteral("lane"));
        Answered(sites);
        sites->grab().save(QDir(dir).filePath(QStringLiteral("9-sites-search.png")));
        sites->close();
    }
    Shot(window, dir, QStringLiteral("10-site-chosen.png"));
    QProcess simA, simB;
    SiteBookShots(window, dir, bookPath, simA, simB);

    // A comparison with a long description on one side and flags that differ.
    const zuvo::Configuration here = window.Core().CurrentConfiguration();
    zuvo::Configuration other = here;
    other.places[0].active = !other.places[0].active;
    other.outputs[0].normallyOpen = !other.outputs[0].normallyOpen;
    other.descriptions[0] = {"Front door magnetic contact, left wing 49, behind the coat rack next to the stairs "
                             "to the cellar, checked weekly",
                             other.places[0].device};
    auto* compare = new zuvo::app::CompareDlg(
        &window, QStringLiteral("Compare with File"), QStringLiteral("The tables here compared with other.zuvo."),
        QStringLiteral("Here"), QStringLiteral("other.zuvo"),
        zuvo::CompareConfigurations(here, other, zuvo::CompareDescriptions::Yes));
    compare->show();
    Run(300);
    compare->grab().save(QDir(dir).filePath(QStringLiteral("11-compare.png")));
    compare->close();

    // The report's title block, proposed from the chosen site.
    zuvo::app::ReportDlg details(&window, QStringLiteral("Export Report"),
                                 zuvo::app::ProposedReportDetails(window.Sites()->SiteForReport()));
    details.show();
    Run(300);
    details.grab().save(QDir(dir).filePath(QStringLiteral("12-report-details.png")));
    details.close();

    // A send without the read-back: the status says how it ended.
    window.Tools()->SetVerifyAfterSending(false);
    AnswerBoxes(dir, {QStringLiteral("13-send-question.png")}, {QStringLiteral("Yes")});
    window.Tools()->SetConfiguration();
    Run(300);
    Shot(window, dir, QStringLiteral("14-sent-not-verified.png"));

    // Work both unsent and unsaved: New asks about sending, then about saving.
    window.Core().OnEdit(zuvo::edit::SetDeviceId{4, "5C0FFE"});
    AnswerBoxes(dir, {QStringLiteral("15-send-first.png"), QStringLiteral("16-then-save.png")},
                {QStringLiteral("No"), QStringLiteral("Cancel")});
    window.Core().OnNewConfig();
    Run(300);

    // The offer of work a killed run kept.
    zuvo::app::KeptWork kept;
    kept.name = "/home/installer/sites/Harbour warehouse 3.zuvo";
    kept.kept = QDateTime::currentDateTime().addSecs(-3 * 3600);
    kept.devices = 12;
    AnswerBoxes(dir, {QStringLiteral("17-restore.png")}, {QStringLiteral("Discard")});
    window.Dialogs().AskToRestore(&window, zuvo::app::RestoreQuestion(kept));
    Run(300);

    // The description of a place, in the window's theme.
    zuvo::ui::CEditDescDlg description(&window);
    description.SetPlace(12);
    description.SetDescription(QStringLiteral("Smoke detector, first floor corridor"));
    description.show();
    Run(300);
    description.grab().save(QDir(dir).filePath(QStringLiteral("18-description.png")));
    description.close();

    window.Core().SetChanged(false);
    window.Core().SetUnsaved(false);
    window.hide();

    // A first start: no receiver simulated, the port list open with its
    // entry for one, then the box emptied to show its hint.
    StartOptions plain;
    plain.sites = bookPath;
    CConfiguratorDlg first(plain);
    first.show();
    Run(300);
    Shot(first, dir, QStringLiteral("18-first-start.png"));
    MainWindowTestPeer::PortBox(first)->showPopup();
    Shot(first, dir, QStringLiteral("18b-first-start-ports.png"));
    MainWindowTestPeer::PortBox(first)->hidePopup();
    MainWindowTestPeer::PortBox(first)->setEditText(QString());
    MainWindowTestPeer::PortBox(first)->lineEdit()->setFocus();
    Shot(first, dir, QStringLiteral("18c-first-start-hint.png"));

    // A site chosen, its port selected; connecting through another port asks.
    first.Sites()->ShowSites();
    if (zuvo::app::SitesDlg* sites = first.Sites()->Dialog()) {
        Answered(sites);
        sites->SelectSite(QStringLiteral("Depot East"));
        Answered(sites);
        sites->ChooseButton()->click();
        Run(200);
        sites->close();
    }
    first.SelectHandedPort(QStringLiteral("/dev/ttyUSB0"));
    AnswerBoxes(dir, {QStringLiteral("24-site-port-question.png")}, {QStringLiteral("Cancel")});
    MainWindowTestPeer::ConnectButton(first)->click();
    Run(300);
    first.hide();

    // The manual as a browser shows it (rendered here by Qt's own HTML view).
    const QString manual = zuvo::app::FindManual();
    if (!manual.isEmpty()) {
        QTextBrowser browser;
        browser.setWindowTitle(manual);
        browser.setSource(QUrl::fromLocalFile(manual));
        browser.resize(first.logicalDpiX() * 9, first.logicalDpiY() * 9);
        browser.show();
        Run(300);
        browser.grab().save(QDir(dir).filePath(QStringLiteral("19-manual.png")));
    }
    return 0;
}
