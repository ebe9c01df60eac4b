// Qt's off-screen platform with a screen of a chosen size, for the tests of
// the desktop program's windows.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace zuvo::test {

// The value of QT_QPA_PLATFORM for one screen of width x height (its
// description written into dir). The window manager's frame is stood in for
// by the platform's margins.
inline QByteArray OffscreenScreen(const QString& dir, int width, int height)
{
    const QString path = QDir(dir).filePath(QStringLiteral("screen-%1x%2.json").arg(width).arg(height));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QStringLiteral("{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"screen\", \"x\": 0, "
                                  "\"y\": 0, \"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                  "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                       .arg(width)
                       .arg(height)
                       .toUtf8());
    return QStringLiteral("offscreen:configfile=%1").arg(path).toLocal8Bit();
}

// Off-screen runs get a 1280x1024 screen, where the windows fit whole at
// their designed sizes, or the WIDTHxHEIGHT that ZUVO_TEST_SCREEN names (a
// larger screen for a run at a larger scale), unless the run names a
// platform of its own.
inline void UseOffscreenScreen(const QString& dir)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    int width = 1280, height = 1024;
    const QList<QByteArray> size = qgetenv("ZUVO_TEST_SCREEN").split('x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        width = size[0].toInt();
        height = size[1].toInt();
    }
    qputenv("QT_QPA_PLATFORM", OffscreenScreen(dir, width, height));
}

}  // namespace zuvo::test
