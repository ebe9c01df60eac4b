#include "ui/GridColors.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zuvo::ui {

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
// The designed light look.
const QColor kLockedBackground(224, 224, 224);
const QColor kHeaderBackground(240, 240, 240);
const QColor kHeaderDisabledText(110, 110, 110);
const QColor kBoxFill(252, 252, 252);
const QColor kBoxOutline(28, 81, 128);
const QColor kTick(33, 161, 33);
// Their counterparts on dark cells.
const QColor kDarkBoxOutline(140, 185, 230);
const QColor kDarkTick(110, 215, 110);
// How far a dark theme's locked cell lies from a normal one towards the
// text: the designed grey is white moved this far towards black.
constexpr double kLockedShade = 0.12;

double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor Mix(const QColor& from, const QColor& to, double t)
{
    auto channel = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

QColor Role(const QPalette& palette, QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    return palette.color(group, role);
}

QColor NormalBackground(const QPalette& palette, bool dark)
{
    return dark ? Role(palette, QPalette::Base) : kWhite;
}

QColor LockedBackground(const QPalette& palette, bool dark)
{
    return dark ? Mix(Role(palette, QPalette::Base), Role(palette, QPalette::Text), kLockedShade) : kLockedBackground;
}

QColor DisabledBackground(const QPalette& palette)
{
    return Role(palette, QPalette::Window, QPalette::Disabled);
}

// The colour standing apart from every one of grounds (all light or all dark).
QColor ApartFromAll(QColor color, std::initializer_list<QColor> grounds)
{
    for (const QColor& ground : grounds)
        color = WithContrast(color, ground);
    return color;
}

}  // namespace

double RelativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor WithContrast(const QColor& color, const QColor& against, double ratio)
{
    const QColor start = color.toRgb();
    if (ContrastRatio(start, against) >= ratio)
        return start;
    // Towards the end that stands further from against; one of black and
    // white always stands at least 4.58 apart from any colour.
    const double ground = RelativeLuminance(against);
    const bool lighter = (1.0 + 0.05) / (ground + 0.05) >= (ground + 0.05) / 0.05;
    const QColor end = lighter ? kWhite : kBlack;
    auto enough = [&](int step) {
        const QColor mixed = Mix(start, end, step / 256.0);
        const double l = RelativeLuminance(mixed);
        return (lighter ? l > ground : l < ground) && ContrastRatio(mixed, against) >= ratio;
    };
    // Past the ground's own lightness the contrast only grows: the first
    // step that is enough is found by halving.
    int low = 0;
    int high = 256;
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (enough(middle) ? high : low) = middle;
    }
    return Mix(start, end, high / 256.0);
}

bool IsDarkPalette(const QPalette& palette)
{
    return RelativeLuminance(Role(palette, QPalette::Window)) < RelativeLuminance(Role(palette, QPalette::WindowText));
}

CellColors CellColorsFor(const QPalette& palette, CellState state)
{
    const bool dark = IsDarkPalette(palette);
    // The designed light cells carry the window-text colour; dark ones lie
    // on the base colour and carry its text colour.
    const QColor text = Role(palette, dark ? QPalette::Text : QPalette::WindowText);
    auto readable = [](QColor foreground, QColor background) {
        return CellColors{WithContrast(foreground, background), background};
    };
    auto onHighlight = [&](const QColor& foreground) {
        // The highlight gives way rather than the text: a designed white on
        // a highlight too light for it keeps its white.
        const QColor background = WithContrast(Role(palette, QPalette::Highlight), foreground);
        return readable(foreground, background);
    };
    switch (state) {
    case CellState::Normal:
        return readable(text, NormalBackground(palette, dark));
    case CellState::Locked:
        return readable(text, LockedBackground(palette, dark));
    case CellState::CurrentText:
        return onHighlight(dark ? Role(palette, QPalette::HighlightedText) : kWhite);
    case CellState::CurrentChoice:
        return onHighlight(text);
    case CellState::Disabled:
        return readable(Role(palette, QPalette::Text, QPalette::Disabled), DisabledBackground(palette));
    }
    return readable(text, NormalBackground(palette, dark));
}

QColor FocusFrameColor(const QPalette& palette)
{
    const bool dark = IsDarkPalette(palette);
    return ApartFromAll(Role(palette, QPalette::Highlight),
                        {NormalBackground(palette, dark), LockedBackground(palette, dark)});
}

MarkColors MarkColorsFor(const QPalette& palette)
{
    const bool dark = IsDarkPalette(palette);
    const QColor fill = dark ? NormalBackground(palette, dark) : kBoxFill;
    // The outline sits on whatever cell holds the picture, enabled or not.
    const QColor outline = ApartFromAll(dark ? kDarkBoxOutline : kBoxOutline,
                                        {NormalBackground(palette, dark), LockedBackground(palette, dark),
                                         DisabledBackground(palette), fill});
    return {fill, outline, WithContrast(dark ? kDarkTick : kTick, fill)};
}

QPalette HeaderPalette(const QPalette& palette)
{
    QPalette header = palette;
    const bool dark = IsDarkPalette(palette);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QColor ground = Role(palette, QPalette::Button, group);
        QColor text = Role(palette, QPalette::ButtonText, group);
        if (!dark) {
            // Light like the cells, whatever light shade the theme's buttons have.
            ground = kHeaderBackground;
            text = group == QPalette::Disabled ? kHeaderDisabledText : kBlack;
            header.setColor(group, QPalette::Base, kWhite);
            header.setColor(group, QPalette::Light, kWhite);
            header.setColor(group, QPalette::Midlight, QColor(227, 227, 227));
            header.setColor(group, QPalette::Mid, QColor(160, 160, 160));
            header.setColor(group, QPalette::Dark, QColor(160, 160, 160));
            header.setColor(group, QPalette::Shadow, QColor(105, 105, 105));
        }
        header.setColor(group, QPalette::Button, ground);
        header.setColor(group, QPalette::Window, ground);
        text = WithContrast(text, ground);
        for (auto role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
            header.setColor(group, role, text);
    }
    return header;
}

CellColors ChoiceItemColors(const QPalette& palette, bool current)
{
    if (!current)
        return CellColorsFor(palette, CellState::Normal);
    const QColor text = Role(palette, QPalette::HighlightedText);
    const QColor background = WithContrast(Role(palette, QPalette::Highlight), text);
    return {WithContrast(text, background), background};
}

}  // namespace zuvo::ui
