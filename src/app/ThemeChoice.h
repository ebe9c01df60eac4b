// Light, dark or the desktop's own look for the whole program: a choice in
// the Options menu, kept in the settings and applied at once to every open
// window. Following the desktop takes the desktop's palette, and a dark one
// where the desktop says it prefers dark (the freedesktop appearance
// setting, asked over the session bus) but its palette is light.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPalette>
#include <QString>
#include <optional>

class QAction;
class QMenu;

namespace zuvo::app {

enum class Theme { Light, Dark, FollowDesktop };

// The light and dark palettes the choice applies (the Fusion style's roles).
QPalette LightPalette();
QPalette DarkPalette();

class ThemeChoice : public QObject {
    Q_OBJECT
public:
    // Adds the choice to menu and applies the stored one.
    ThemeChoice(QMenu* menu, QObject* parent);

    static Theme Stored();
    Theme Current() const { return current_; }
    // Applies theme to the application and remembers it.
    void Choose(Theme theme);
    QAction* Action(Theme theme) const;

    // What the desktop said it prefers: dark, light, or nothing (no answer,
    // no preference).
    void SetDesktopPrefersDark(std::optional<bool> dark);
    // Asks the desktop's appearance portal on bus, and listens there for
    // its changes; the answer comes later. Done at start on the session bus.
    void AskDesktop(QDBusConnection bus);

private slots:
    // The portal's SettingChanged (group, key, value).
    void OnPortalSettingChanged(const QDBusMessage& message);

private:
    void Apply();

    Theme current_ = Theme::FollowDesktop;
    std::optional<bool> desktopPrefersDark_;
    QAction* light_ = nullptr;
    QAction* dark_ = nullptr;
    QAction* desktop_ = nullptr;
};

}  // namespace zuvo::app
