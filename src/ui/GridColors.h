// The colours the grids paint with, chosen from the palette in one place: a
// light theme keeps the designed look (white cells, grey locked cells, the
// highlight for the current cell), a dark one gets dark cells with light
// text. Every text and its background, and every mark and what it lies on,
// is kept at a contrast of at least kMinimumContrast.
#pragma once

#include <QColor>
#include <QPalette>

namespace zuvo::ui {

// The contrast asked of normal text (WCAG 2 level AA).
constexpr double kMinimumContrast = 4.5;

// WCAG 2 relative luminance, 0 (black) to 1 (white).
double RelativeLuminance(const QColor& color);
// (lighter + 0.05) / (darker + 0.05): 1 (same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// color, moved towards black or white only as far as needed to stand at
// least ratio apart from against.
QColor WithContrast(const QColor& color, const QColor& against, double ratio = kMinimumContrast);

// A palette whose windows are darker than their text.
bool IsDarkPalette(const QPalette& palette);

enum class CellState {
    Normal,
    Locked,         // not editable
    CurrentText,    // the current cell, a Text cell
    CurrentChoice,  // the current cell, a Choice cell
    Disabled,       // any cell of a disabled grid
};

struct CellColors {
    QColor text;
    QColor background;
};

CellColors CellColorsFor(const QPalette& palette, CellState state);

// The frame a grid draws around its cells while it has the keyboard.
QColor FocusFrameColor(const QPalette& palette);

// A check or option picture: its box or circle, the box's outline and the
// tick or dot inside.
struct MarkColors {
    QColor fill;
    QColor outline;
    QColor mark;
    bool operator==(const MarkColors& other) const
    {
        return fill == other.fill && outline == other.outline && mark == other.mark;
    }
};
MarkColors MarkColorsFor(const QPalette& palette);

// The column header's palette to go with the cells.
QPalette HeaderPalette(const QPalette& palette);

// Items of a grid's drop-down list (current: under the keyboard or mouse).
CellColors ChoiceItemColors(const QPalette& palette, bool current);

}  // namespace zuvo::ui
