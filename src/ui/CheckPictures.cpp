/*
 * Draws the check box and option pictures with QPainter into an 80 x 20 strip of four 20 x 20
 * cells, ordered as the CheckPicture values, so value times 20 is a picture's left edge. The strip
 * is painted anti-aliased on transparency. CheckPictureStrip lays it on white, while
 * CheckPictureImage cuts it into four images kept in static storage and rebuilt only when the
 * colours differ from those last used.
 */
#include "ui/CheckPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace zuvo::ui {

namespace {

constexpr int kSide = 20;

void DrawBox(QPainter& p, int left, bool ticked, const MarkColors& colors)
{
    // A 14-pixel square inset 3 from the cell's left and 2 from its top, with the tick drawn
    // inside it.
    const QRect box(left + 3, 2, 14, 14);
    p.setPen(QPen(colors.outline, 1));
    p.setBrush(colors.fill);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (!ticked)
        return;
    QPainterPath tick;
    tick.moveTo(left + 6, 9);
    tick.lineTo(left + 9, 12);
    tick.lineTo(left + 14, 5);
    p.setPen(QPen(colors.mark, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void DrawOption(QPainter& p, int left, bool selected, const MarkColors& colors)
{
    p.setPen(QPen(colors.outline, 1));
    p.setBrush(colors.fill);
    // Half-pixel coordinates: the 13-pixel ring spans 3.5 to 16.5 and the 7-pixel dot 6.5 to 13.5,
    // so both centre on (left + 10, 9).
    p.drawEllipse(QRectF(left + 3.5, 2.5, 13, 13));
    if (!selected)
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(colors.mark);
    p.drawEllipse(QRectF(left + 6.5, 5.5, 7, 7));
}

// Drawn on a transparent surface so that anti-aliased edges blend with
// whatever background the cell has; the white strip is the same pictures
// laid on white.
QImage TransparentStrip(const MarkColors& colors)
{
    QImage strip(4 * kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, true);
    DrawBox(p, 0 * kSide, false, colors);
    DrawBox(p, 1 * kSide, true, colors);
    DrawOption(p, 2 * kSide, false, colors);
    DrawOption(p, 3 * kSide, true, colors);
    return strip;
}

}  // namespace

QImage CheckPictureStrip(const MarkColors& colors)
{
    QImage strip(4 * kSide, kSide, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.drawImage(0, 0, TransparentStrip(colors));
    return strip;
}

const QImage& CheckPictureImage(CheckPicture which, const MarkColors& colors)
{
    // Drawn on the window thread only; a theme change builds them anew.
    static MarkColors built;
    static std::array<QImage, 4> pictures;
    // Rebuilt on first use (null image) or on new colours; a reference returned earlier then shows
    // the new picture, since the same slots are reassigned.
    if (pictures[0].isNull() || !(built == colors)) {
        const QImage strip = TransparentStrip(colors);
        for (std::size_t i = 0; i < pictures.size(); ++i)
            pictures[i] = strip.copy(static_cast<int>(i) * kSide, 0, kSide, kSide);
        built = colors;
    }
    // The enum value is the slot: OptionOn (3) is the strip's x 60 to 79.
    return pictures[static_cast<std::size_t>(which)];
}

}  // namespace zuvo::ui
