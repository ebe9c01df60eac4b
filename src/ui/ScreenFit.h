// Windows placed so that their whole frame lies on one screen's available
// area, whatever the scale, the screen's size or a position stored on
// another set of screens.
#pragma once

#include <QMargins>
#include <QRect>

class QScreen;
class QWidget;

namespace zuvo::ui {

// frame moved, and shrunk where it is larger, into available.
QRect FitRect(const QRect& frame, const QRect& available);

// The screen whose available area holds most of frame; the primary screen
// when none holds any of it.
QScreen* ScreenFor(const QRect& frame);

// What the window manager adds around window. Before a window is first shown
// nobody knows; then the frame of another shown window of the program, or a
// title bar of about two text lines, stands in.
QMargins FrameMargins(const QWidget* window);

// Gives window the outer rectangle frame, fitted onto the screen it lies on
// most; the inner size never goes below the window's minimum size.
void PlaceOnScreen(QWidget* window, const QRect& frame);

// Once the window is shown and its real frame is known, fits it again (the
// first placement had to guess the frame).
void RefitWhenShown(QWidget* window);

}  // namespace zuvo::ui
