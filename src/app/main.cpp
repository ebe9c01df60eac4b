/*
 * Starts the configurator. It first reopens closed standard descriptors and takes the termination
 * signals, and it builds a display-free application when the arguments only ask for help or the
 * version. It then parses the options and either hands the file and the last port to a program
 * already running or opens the main window. The start options go to the window through
 * StartOptions, and later files and ports from new starts reach it through the single-instance
 * object. --connect and --screenshot are queued on timers, so they run once the event loop is
 * going.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/CConfiguratorApp.h"
#include "app/CConfiguratorDlg.h"
#include "app/SessionEnd.h"
#include "os/SignalOwner.h"
#include "os/StandardFds.h"

namespace {

// A disconnect and the recovery file take well under this; a window stuck
// longer ends all the same.
constexpr int kShutdownGraceMs = 10000;

// --help and --version only print: they must work where there is no display.
bool OnlyPrints(int argc, char* argv[])
{
    // argv[0] is skipped and only whole arguments match, so "--log --version" matches here while
    // "--log=--version" does not.
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Before anything opens a file: a port opened as descriptor 1 or 2 would
    // get every warning printed.
    zuvo::os::OpenClosedStandardFds();
    // Until the window holds anything, a signal ends the program at once.
    zuvo::os::SignalOwner signalOwner({SIGTERM, SIGHUP, SIGINT}, zuvo::os::SignalOwner::Mode::Free, kShutdownGraceMs);
    // A QCoreApplication opens no display, so help and version can print anywhere; process() below
    // prints them and ends the program.
    std::unique_ptr<QCoreApplication> started = OnlyPrints(argc, argv)
                                                    ? std::make_unique<QCoreApplication>(argc, argv)
                                                    : std::make_unique<QApplication>(argc, argv);
    CConfiguratorApp::InitSettingsRoot();
    QApplication::setApplicationVersion(CConfiguratorApp::GetProgramVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configuration tool for the ZUVO wireless receiver."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Use this serial port, terminal path or tcp:// or rfc2217:// URL (the last one given) for this run."),
                                        QStringLiteral("path"));
    const QCommandLineOption simulateOption(QStringLiteral("simulate"),
                                            QStringLiteral("Start a simulated receiver and select its port."));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Write the communication log to file."),
                                       QStringLiteral("file"));
    const QCommandLineOption moduleOption(QStringLiteral("module"),
                                          QStringLiteral("Load the communication module from path."),
                                          QStringLiteral("path"));
    const QCommandLineOption connectOption(QStringLiteral("connect"), QStringLiteral("Connect once started."));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"), QStringLiteral("Save a picture of the window to file and quit."),
        QStringLiteral("file"));
    const QCommandLineOption sitesOption(
        QStringLiteral("sites"),
        QStringLiteral("Use this site book: a file or a postgresql:// URL (else ZUVO_SITES, else the default file)."),
        QStringLiteral("book"));
    parser.addOptions({portOption, simulateOption, logOption, moduleOption, connectOption, screenshotOption});
    parser.addOption(sitesOption);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Configuration file to open."),
                                 QStringLiteral("[file]"));
    // For --help or --version, process() prints and exits here.
    parser.process(*started);
    // "--version" was the value of another option: the program runs after all.
    if (!qobject_cast<QApplication*>(started.get())) {
        started.reset();
        started = std::make_unique<QApplication>(argc, argv);
        CConfiguratorApp::InitSettingsRoot();
        QApplication::setApplicationVersion(CConfiguratorApp::GetProgramVersion());
    }
    QCoreApplication& app = *started;

    // Ties the window to its desktop entry (icon, name) where the desktop asks.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tormelin.ZuvoConfig"));
    // The first positional argument, or an empty string when none was given.
    const QString startFile = parser.positionalArguments().value(0);
    CConfiguratorApp instance;
    const QStringList ports = parser.values(portOption);
    QStringList refusals;
    // Only the last --port is handed over, or an empty string when none was given.
    switch (instance.Claim({startFile, ports.isEmpty() ? QString() : ports.constLast()}, &refusals)) {
    case CConfiguratorApp::Instance::First:
        break;
    // The exit status is 1 if any port was refused or any start-only option was given; otherwise
    // it is 0.
    case CConfiguratorApp::Instance::RaisedOther: {
        // The file and the port went to the running program; what only a
        // start can set did not, and the caller hears why.
        int status = 0;
        for (const QString& reason : refusals) {
            std::fprintf(stderr, "zuvo-config: --port %s was not selected in the running program: %s.\n",
                         qPrintable(ports.constLast()), qPrintable(reason));
            status = 1;
        }
        QStringList ignored;
        for (const QCommandLineOption* option : {&simulateOption, &logOption, &moduleOption, &sitesOption,
                                                 &connectOption, &screenshotOption})
            if (parser.isSet(*option))
                ignored << QStringLiteral("--") + option->names().constFirst();
        if (!ignored.isEmpty()) {
            std::fprintf(stderr,
                         "zuvo-config: already running, so %s %s ignored: only a file to open and --port are "
                         "handed over to it. Close it and start again to use %s.\n",
                         qPrintable(ignored.join(QStringLiteral(", "))), ignored.size() == 1 ? "was" : "were",
                         ignored.size() == 1 ? "it" : "them");
            status = 1;
        }
        return status;
    }
    // Another instance exists but cannot be reached: the user is told, and this start ends with 1.
    case CConfiguratorApp::Instance::OtherUnreachable:
        QMessageBox::information(nullptr, QApplication::applicationDisplayName(),
                                 QLatin1String(CConfiguratorApp::kAlreadyRunsText));
        return 1;
    }

    StartOptions options;
    // Every --port given is kept here, unlike the hand-over above, which passes only the last one.
    options.ports = parser.values(portOption);
    options.simulate = parser.isSet(simulateOption);
    // The demo data follows --simulate.
    options.simulateDemo = options.simulate;
    options.core.logPath = parser.value(logOption).toStdString();
    options.core.modulePath = parser.value(moduleOption).toStdString();
    options.openFile = startFile;
    options.offerRecovery = true;
    // Without --sites the field is left as it is, so the window's own choice of book applies.
    if (parser.isSet(sitesOption))
        options.sites = parser.value(sitesOption).toStdString();

    CConfiguratorDlg window(std::move(options));
    instance.SetMainWindow(&window);
    // Both lambdas capture the window by reference; the window lives until main returns, after the
    // event loop has ended.
    instance.SetPortHandler([&window](const QString& port) { return window.SelectHandedPort(port); });
    QObject::connect(&instance, &CConfiguratorApp::OpenFileRequested, &window, &CConfiguratorDlg::OpenConfigFile);
    // Closing the dialog, by any button or signal path, ends the event loop and so the program.
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    zuvo::app::SessionEnd sessionEnd(signalOwner, window);
    window.show();

    if (parser.isSet(connectOption))
        QTimer::singleShot(0, &window, [&window] { window.OnConnectCommand(); });
    if (parser.isSet(screenshotOption)) {
        const QString file = parser.value(screenshotOption);
        // The picture is taken 4000 ms after the loop starts when --connect is given, else after
        // 500 ms.
        QTimer::singleShot(parser.isSet(connectOption) ? 4000 : 500, &window, [&window, file] {
            const QRect frame = window.frameGeometry();
            QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            // If the screen grab gives nothing, or an image at most one pixel wide, the widget is
            // rendered itself, which leaves out the window frame.
            if (shot.isNull() || shot.width() <= 1)
                shot = window.grab();
            shot.save(file);
            // Ends the event loop with status 0 once the picture has been written.
            QCoreApplication::exit(0);
        });
    }
    // The loop's exit status becomes the program's.
    return QApplication::exec();
}
