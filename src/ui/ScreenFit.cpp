/*
 * Keeps a window's whole frame on one screen's available area. ScreenFor picks the screen that
 * overlaps the frame most, FitRect shrinks and clamps the frame into that area, and PlaceOnScreen
 * turns the fitted frame into a client size using FrameMargins. Those margins are only real once
 * the window is shown, so RefitWhenShown installs a Refitter that places the window again after it
 * is shown and after its first activation.
 */
#include "ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

namespace zuvo::ui {

namespace {

// Known once the window is shown (no frame at all is known too).
std::optional<QMargins> KnownMargins(const QWidget* window)
{
    // Before the window is shown, or without a native window, its frame margins are not yet real.
    if (!window->isVisible() || !window->windowHandle())
        return std::nullopt;
    return window->windowHandle()->frameMargins();
}

// Fits a shown window again when its frame reaches off its screen.
class Refitter : public QObject {
public:
    explicit Refitter(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once the window manager has framed the window: after it is shown and
        // when it is first activated; later the user may put it where they like.
        const bool first = event->type() == QEvent::WindowActivate && !activated_;
        // Returning false below lets the event go on to the window unchanged.
        if (watched == window_ && (event->type() == QEvent::Show || first)) {
            activated_ = activated_ || first;
            // Deferred to the event loop so the frame geometry reflects the frame the window
            // manager has just applied.
            QTimer::singleShot(0, this, [this] { Refit(); });
        }
        return false;
    }

private:
    void Refit()
    {
        // The QPointer is null once the window is destroyed; maximized and full-screen windows are
        // left where they are.
        if (!window_ || !window_->isVisible() || window_->isMaximized() || window_->isFullScreen())
            return;
        const QRect frame = window_->frameGeometry();
        QScreen* screen = ScreenFor(frame);
        if (screen && !screen->availableGeometry().contains(frame))
            PlaceOnScreen(window_, frame);
    }

    QPointer<QWidget> window_;
    bool activated_ = false;
};

}  // namespace

QRect FitRect(const QRect& frame, const QRect& available)
{
    const int width = std::min(frame.width(), available.width());
    const int height = std::min(frame.height(), available.height());
    // Example: frame x 1900, width 400 on an area at left 0, width 1920 gives x clamped to 1520.
    const int x = std::clamp(frame.x(), available.left(), available.left() + available.width() - width);
    const int y = std::clamp(frame.y(), available.top(), available.top() + available.height() - height);
    return {x, y, width, height};
}

QScreen* ScreenFor(const QRect& frame)
{
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = frame.intersected(screen->availableGeometry());
        // Widened to 64 bits so the area of a large overlap cannot overflow int.
        const long long area = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

QMargins FrameMargins(const QWidget* window)
{
    if (const auto own = KnownMargins(window))
        return *own;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || (other->windowFlags() & Qt::FramelessWindowHint) ||
            other->windowType() == Qt::Popup || other->windowType() == Qt::ToolTip)
            continue;
        if (const auto margins = KnownMargins(other))
            return *margins;
    }
    const int title = window->fontMetrics().height() * 2;
    return {4, title, 4, 4};
}

void PlaceOnScreen(QWidget* window, const QRect& frame)
{
    QScreen* screen = ScreenFor(frame);
    const QRect fitted = screen ? FitRect(frame, screen->availableGeometry()) : frame;
    const QMargins margins = FrameMargins(window);
    // The minimum size may make the real frame larger than the fitted one.
    const QSize inner = fitted.size().shrunkBy(margins).expandedTo(window->minimumSize());
    window->resize(inner);
    // A window's position is that of its frame.
    window->move(fitted.topLeft());
}

void RefitWhenShown(QWidget* window)
{
    // The filter is a child of the window, so it is deleted with it.
    window->installEventFilter(new Refitter(window));
}

}  // namespace zuvo::ui
