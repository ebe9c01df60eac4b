/*
 * Paints one drawing, laid out on a 32-unit square, at 16, 32, 48 and 64 pixels and gathers the
 * pixmaps into one QIcon, so each size has a pixmap of its own.
 */
#include "app/AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace zuvo::app {

namespace {

// A receiver box with an aerial and two radio arcs.
QPixmap Draw(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The drawing's coordinates are in 32ths of the side: at 16 pixels a unit is half a pixel, at
    // 64 two.
    p.scale(side / 32.0, side / 32.0);
    p.setPen(QPen(QColor(20, 50, 90), 1.5));
    p.setBrush(QColor(60, 120, 190));
    p.drawRoundedRect(QRectF(3, 16, 26, 13), 2.5, 2.5);
    p.setBrush(QColor(120, 230, 120));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(7 + i * 5, 21, 3, 3));
    p.setPen(QPen(QColor(20, 50, 90), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(23, 16), QPointF(23, 5));
    p.setPen(QPen(QColor(230, 120, 30), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree: this arc starts at 30 degrees and sweeps 120.
    p.drawArc(QRectF(18, 0, 10, 10), 30 * 16, 120 * 16);
    p.drawArc(QRectF(15, -3, 16, 16), 35 * 16, 110 * 16);
    return pixmap;
}

}  // namespace

QIcon MakeAppIcon()
{
    QIcon icon;
    for (int side : {16, 32, 48, 64})
        icon.addPixmap(Draw(side));
    return icon;
}

}  // namespace zuvo::app
