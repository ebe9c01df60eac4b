// Pictures of the main window for a look by eye: before and after
// connecting to the simulated receiver, and while editing. Run on a screen:
//   xvfb-run -s "-screen 0 1280x1024x24" zuvo_gui_shots OUTDIR
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/CConfiguratorApp.h"
#include "app/CConfiguratorDlg.h"
#include "ui/CMyEditGrid.h"

namespace {

void Run(int ms)
{
    QTest::qWait(ms);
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

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CConfiguratorApp::InitSettingsRoot();
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    StartOptions options;
    options.simulate = true;
    options.simulateDemo = true;
    CConfiguratorDlg window(options);
    window.show();
    Shot(window, dir, QStringLiteral("1-start.png"));

    window.ConnectButton()->click();
    for (int i = 0; i < 200 && (window.Core().IsWaitDialogOpen() || !window.Core().IsConnected()); ++i)
        Run(50);
    Shot(window, dir, QStringLiteral("2-connected.png"));

    CMyEditGrid* devices = window.DeviceGrid();
    devices->Table().SetCurrentCell(2, 1);
    devices->setFocus();
    QTest::keyClicks(devices, QStringLiteral("1"));
    Run(100);
    if (QWidget* editor = devices->Editor())
        QTest::keyClicks(editor, QStringLiteral("2AB"));
    Shot(window, dir, QStringLiteral("3-editing-id.png"));
    QTest::keyClick(devices->Editor() ? devices->Editor() : devices, Qt::Key_Return);

    CMyEditGrid* relays = window.RelayGrid();
    const QRect cell = relays->CellRect(1, 2);
    QTest::mouseClick(relays->viewport(), Qt::LeftButton, {}, cell.center());
    Run(200);
    Shot(window, dir, QStringLiteral("4-choosing-mode.png"));
    if (auto* box = qobject_cast<QComboBox*>(relays->Editor()))
        box->hidePopup();
    Run(100);
    window.Core().SetChanged(false);
    return 0;
}
