// Dialog units to pixels with a dialog font's metrics: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of
// its height, so layouts designed in these units keep their proportions.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace zuvo::ui {

class DlgUnits {
public:
    explicit DlgUnits(const QFont& font)
    {
        const QFontMetrics fm(font);
        const int alphabet =
            fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        baseX_ = (alphabet / 26 + 1) / 2;
        baseY_ = fm.height();
    }

    int X(int units) const { return Scale(units, baseX_, 4); }
    int Y(int units) const { return Scale(units, baseY_, 8); }
    QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }
    QSize Size(int w, int h) const { return QSize(X(w), Y(h)); }

private:
    static int Scale(int units, int base, int div) { return (units * base + div / 2) / div; }

    int baseX_ = 6;
    int baseY_ = 13;
};

}  // namespace zuvo::ui
