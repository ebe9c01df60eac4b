// Opens the desktop program's windows one at a time for a script that reads
// them as a screen reader does (accessibility_test.py). Not a test itself.
//
// Reads commands on standard input, one a line:
//   open NAME   opens that window over the main window (which is connected to
//               the simulated receiver) and answers "shown NAME TITLE" once
//               it is on the screen; "unknown NAME" when there is none such
//   close       closes the window opened last, answers "closed NAME"
//   move        gives the device table the keys and presses Down there,
//               answers "moved ROW" (the table's current row) once pressed
//   quit        ends the program
// and answers "ready TITLE" once the main window is connected.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/CConfiguratorApp.h"
#include "app/CConfiguratorDlg.h"
#include "app/CompareDlg.h"
#include "app/DialogSeams.h"
#include "app/ReportDlg.h"
#include "app/SiteTools.h"
#include "app/SitesDlg.h"
#include "core/Configurator.h"
#include "sites/SiteBook.h"
#include "MainWindowTestPeer.h"
#include "ui/CMyEditGrid.h"

namespace {

void Say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// What opens each window; the object name it is found by once shown.
struct Opener {
    const char* objectName;
    std::function<void(CConfiguratorDlg&)> open;
};

std::map<QString, Opener> Openers(zuvo::app::UserDialogs& dialogs)
{
    using zuvo::Answer;
    using zuvo::Buttons;
    using zuvo::Icon;
    // The modal ones run their own loop; the commands still arrive in it.
    return {
        {QStringLiteral("description"),
         {"CEditDescDlg", [&dialogs](CConfiguratorDlg& w) { dialogs.EditDescription(&w, 12, "Hall sensor"); }}},
        {QStringLiteral("question"),
         {"messageBox",
          [&dialogs](CConfiguratorDlg& w) {
              dialogs.ShowMessage(&w, "The configuration was changed. Do you wish to send it to the ZUVO?",
                                  "Confirmation", Buttons::YesNoCancel, Icon::Question);
          }}},
        {QStringLiteral("failure"),
         {"messageBox",
          [&dialogs](CConfiguratorDlg& w) {
              dialogs.ShowMessage(&w, "Communication problem! Please check you connection and try to reconnect...",
                                  "ERROR!", Buttons::Ok, Icon::Error);
          }}},
        {QStringLiteral("sites"), {"sitesDialog", [](CConfiguratorDlg& w) { w.Sites()->ShowSites(); }}},
        {QStringLiteral("newsite"),
         {"newSiteDialog", [](CConfiguratorDlg& w) { w.Sites()->Dialog()->NewButton()->click(); }}},
        {QStringLiteral("log"), {"CShowLogDlg", [](CConfiguratorDlg& w) { w.OnShowLog(); }}},
        {QStringLiteral("about"), {"CAboutDlg", [](CConfiguratorDlg& w) { w.OnAbout(); }}},
        {QStringLiteral("wait"),
         {"CWaitDlg", [](CConfiguratorDlg& w) { w.Host().OpenWaitDialog("\nPlease wait while reading the receiver..."); }}},
        {QStringLiteral("compare"),
         {"compareDialog",
          [](CConfiguratorDlg& w) {
              const std::vector<zuvo::Difference> differences = {
                  {11, zuvo::PlaceField::Id, zuvo::DeviceId{0x4A12F0}, zuvo::DeviceId{}}};
              auto* dialog = new zuvo::app::CompareDlg(&w, QStringLiteral("Compare with File"),
                                                       QStringLiteral("The tables compared with a file."),
                                                       QStringLiteral("Tables"), QStringLiteral("File"),
                                                       differences);
              dialog->show();
          }}},
        {QStringLiteral("report"),
         {"reportDialog",
          [&dialogs](CConfiguratorDlg& w) {
              dialogs.EditReportDetails(&w, QStringLiteral("Export Report"), zuvo::app::ReportDetails{});
          }}},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SITE-BOOK\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    CConfiguratorApp::InitSettingsRoot();
    // As the program is called: the name a box without a caption shows.
    QCoreApplication::setApplicationName(QStringLiteral("zuvo-config"));

    const std::string book = argv[1];
    {
        auto opened = zuvo::sites::SiteBook::Open(book, zuvo::sites::Missing::Create);
        zuvo::sites::Site site;
        site.name = "Bakery North";
        site.address = "Nordweg 7\n20457 Hamburg";
        site.note = "Key at the gate";
        if (!opened.Ok() || !opened.value->AddSite(site).Ok()) {
            std::fprintf(stderr, "the site book could not be set up\n");
            return 2;
        }
    }
    zuvo::app::WidgetDialogs dialogs;
    StartOptions options;
    options.simulate = true;
    options.simulateDemo = true;
    options.sites = book;
    CConfiguratorDlg window(options);
    window.show();
    const std::map<QString, Opener> openers = Openers(dialogs);

    struct Opened {
        QString name;
        QPointer<QWidget> widget;
    };
    std::vector<Opened> opened;
    QString waitingFor;
    const char* waitingObject = nullptr;

    // A window counts as shown once it is visible and its title is set.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (waitingFor.isEmpty()) {
            poll.stop();
            return;
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            const bool known = std::any_of(opened.begin(), opened.end(),
                                           [top](const Opened& o) { return o.widget == top; });
            if (known || top->objectName() != QLatin1String(waitingObject) || !top->isVisible())
                continue;
            opened.push_back({waitingFor, top});
            // The name a screen reader gives the window.
            const QString name = top->accessibleName().isEmpty() ? top->windowTitle() : top->accessibleName();
            Say(QStringLiteral("shown %1 %2").arg(waitingFor, name));
            waitingFor.clear();
            poll.stop();
            return;
        }
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        for (const QString& line : QString::fromUtf8(buffer, static_cast<int>(got)).split(QLatin1Char('\n'))) {
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString name = line.section(QLatin1Char(' '), 1);
            if (command == QLatin1String("quit")) {
                input.setEnabled(false);
                // Out of every modal loop first.
                for (auto it = opened.rbegin(); it != opened.rend(); ++it)
                    if (it->widget)
                        it->widget->close();
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
                return;
            }
            if (command == QLatin1String("close")) {
                if (opened.empty())
                    continue;
                const Opened last = opened.back();
                opened.pop_back();
                if (last.widget) {
                    if (auto* dialog = qobject_cast<QDialog*>(last.widget.data()))
                        dialog->reject();
                    if (last.widget && last.widget->objectName() == QLatin1String("CWaitDlg"))
                        window.Host().CloseWaitDialog();
                    else if (last.widget)
                        last.widget->close();
                }
                Say(QStringLiteral("closed ") + last.name);
                continue;
            }
            if (command == QLatin1String("move")) {
                // The keys reach the table once its window is the active one.
                window.activateWindow();
                CMyEditGrid* grid = MainWindowTestPeer::DeviceGrid(window);
                grid->setFocus(Qt::OtherFocusReason);
                auto* press = new QTimer(&window);
                press->setInterval(20);
                QObject::connect(press, &QTimer::timeout, [press, grid] {
                    if (!grid->hasFocus())
                        return;
                    press->deleteLater();
                    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                    QCoreApplication::sendEvent(grid, &down);
                    Say(QStringLiteral("moved %1").arg(grid->CurrentRow()));
                });
                press->start();
                continue;
            }
            if (command == QLatin1String("open")) {
                const auto found = openers.find(name);
                if (found == openers.end()) {
                    Say(QStringLiteral("unknown ") + name);
                    continue;
                }
                waitingFor = name;
                waitingObject = found->second.objectName;
                poll.start();
                QTimer::singleShot(0, &window, [&window, open = found->second.open] { open(window); });
            }
        }
    });

    // Connected, the tables hold the receiver's configuration.
    QTimer connected;
    connected.setInterval(20);
    QObject::connect(&connected, &QTimer::timeout, [&] {
        zuvo::Configurator& core = window.Core();
        if (!core.IsConnected() || core.IsWaitDialogOpen() || core.ConfigurationName() != zuvo::kReadConfigName)
            return;
        connected.stop();
        // A place chosen, as the user does before editing its description.
        MainWindowTestPeer::DeviceGrid(window)->MoveCurrentCell(11, 1);
        Say(QStringLiteral("ready ") + window.windowTitle());
    });
    QTimer::singleShot(0, &window, [&] {
        window.OnConnectCommand();
        connected.start();
    });
    return app.exec();
}
