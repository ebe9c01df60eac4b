#include "ui/CheckPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace zuvo::ui {

namespace {

constexpr int kSide = 20;

void DrawBox(QPainter& p, int left, bool ticked)
{
    const QRect box(left + 3, 2, 14, 14);
    p.setPen(QPen(QColor(28, 81, 128), 1));
    p.setBrush(QColor(252, 252, 252));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (!ticked)
        return;
    QPainterPath tick;
    tick.moveTo(left + 6, 9);
    tick.lineTo(left + 9, 12);
    tick.lineTo(left + 14, 5);
    p.setPen(QPen(QColor(33, 161, 33), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void DrawOption(QPainter& p, int left, bool selected)
{
    p.setPen(QPen(QColor(28, 81, 128), 1));
    p.setBrush(QColor(252, 252, 252));
    p.drawEllipse(QRectF(left + 3.5, 2.5, 13, 13));
    if (!selected)
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(33, 161, 33));
    p.drawEllipse(QRectF(left + 6.5, 5.5, 7, 7));
}

// Drawn on a transparent surface so that anti-aliased edges blend with
// whatever background the cell has; the white strip is the same pictures
// laid on white.
QImage TransparentStrip()
{
    QImage strip(4 * kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, true);
    DrawBox(p, 0 * kSide, false);
    DrawBox(p, 1 * kSide, true);
    DrawOption(p, 2 * kSide, false);
    DrawOption(p, 3 * kSide, true);
    return strip;
}

}  // namespace

QImage CheckPictureStrip()
{
    QImage strip(4 * kSide, kSide, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.drawImage(0, 0, TransparentStrip());
    return strip;
}

const QImage& CheckPictureImage(CheckPicture which)
{
    static const std::array<QImage, 4> pictures = [] {
        const QImage strip = TransparentStrip();
        std::array<QImage, 4> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = strip.copy(static_cast<int>(i) * kSide, 0, kSide, kSide);
        return out;
    }();
    return pictures[static_cast<std::size_t>(which)];
}

}  // namespace zuvo::ui
