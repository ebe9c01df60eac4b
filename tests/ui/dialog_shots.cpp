// Draws the dialogs with sample contents into PNG files for a look by eye:
//   xvfb-run -a build/<dir>/bin/zuvo_dialog_shots <folder>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>

#include "app/CoreFeeds.h"
#include "link/CommLog.h"
#include "ui/CAboutDlg.h"
#include "ui/CEditDescDlg.h"
#include "ui/CPictureEx.h"
#include "ui/CShowLogDlg.h"
#include "ui/CWaitDlg.h"

using namespace zuvo::ui;
using zuvo::app::LogSourceOf;

namespace {

// Save shows the widget and runs the event loop twice around a 150 ms pause, so pending show,
// layout and paint events are handled before grab() copies it. It then writes the grab under
// folder with the given file name, prints "wrote" or "FAILED" with the path, and returns whether
// the save worked.
bool Save(QWidget* widget, const QString& folder, const char* name)
{
    widget->show();
    QApplication::processEvents();
    QThread::msleep(150);
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The output folder is the first argument, or the current directory when none is given; mkpath
    // also creates any missing parent folders.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    // The log file and settings file go into this temporary folder, which QTemporaryDir removes
    // when main returns.
    QTemporaryDir temp;
    bool ok = true;

    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.setGeometry(100, 100, 640, 680);
    main.show();

    zuvo::CommLog log;
    log.Init(temp.filePath(QStringLiteral("shots.log")).toStdString());
    const char* texts[] = {
        "Communication connected...",
        "[H->R] ZUVO version request",
        "[R->H] ACK",
        "[R->H] ZUVO version: software 2.07, hardware 1.3",
        "[H->R] ACK",
        "[H->R] Device list 0 request",
        "[R->H] Device list 0: 60 places, 12 devices",
        "[H->R] Output configuration list request",
        "[R->H] Output configuration list: R1 Normal, R2 Toggle, R3 Pulse, R4 Normal, TRBL Trouble...",
        "ZUVO initialization done!",
    };
    // Four rounds of the ten texts put 40 lines into the log; the second argument of MakeLine
    // grows by 60 with each round.
    for (int round = 0; round < 4; ++round)
        for (const char* text : texts)
            log.Append(zuvo::CommLog::MakeLine(text, 1368000000 + round * 60));
    QSettings settings(temp.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    auto* logWindow = new CShowLogDlg(&main, LogSourceOf(log), &settings);
    ok &= Save(logWindow, folder, "log_window.png");

    // Close is static and takes no pointer: it takes down whichever wait dialog Open left up.
    CWaitDlg* wait = CWaitDlg::Open(&main, "\nPlease wait while retrieve information from the receiver...");
    ok &= Save(wait, folder, "wait_dialog.png");
    CWaitDlg::Close();

    CEditDescDlg desc(&main);
    desc.SetDescription(QStringLiteral("Smoke detector, first floor corridor"));
    ok &= Save(&desc, folder, "description_dialog.png");

    CAboutDlg about(&main);
    ok &= Save(&about, folder, "about_dialog.png");

    // The busy animation's frames side by side, four times enlarged.
    CPictureEx picture;
    if (picture.LoadFromResource(CWaitDlg::kAnimationResource)) {
        // The strip has room for 12 frames of 32 x 32 pixels, each enlarged four times: 12 * 128 =
        // 1536 by 128 pixels.
        QImage strip(12 * 32 * 4, 32 * 4, QImage::Format_RGB32);
        strip.fill(Qt::white);
        QPainter painter(&strip);
        std::atomic<int> shown{0};
        picture.SetFrameShownHook([&](int frame, int, const QImage& image) {
            // A frame is drawn only when its index is the next one expected, so each of the first
            // 12 lands once in its own 128-pixel slot. For example, frame 3 goes at x = 384, and
            // later passes through the loop are ignored.
            if (shown < 12 && frame == shown) {
                painter.drawImage(QRect(frame * 128, 0, 128, 128), image);
                ++shown;
            }
        });
        picture.StartAnimation();
        // The loop waits at most 40 * 100 ms = 4 s for the twelve frames, then stops the animation
        // whether or not all of them came.
        for (int i = 0; i < 40 && shown < 12; ++i)
            QThread::msleep(100);
        picture.StopAnimation();
        // Painting is ended before the save, so the strip is no longer held by the painter when it
        // is written.
        painter.end();
        const QString path = QDir(folder).filePath(QStringLiteral("busy_frames.png"));
        ok &= strip.save(path);
        std::printf("wrote %s (%d frames)\n", qPrintable(path), shown.load());
    }
    // The exit code is 1 when any picture failed to save. A busy animation that fails to load
    // writes no strip and does not change ok.
    return ok ? 0 : 1;
}
