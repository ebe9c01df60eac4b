/*
 * Holds the light, dark or follow-desktop choice and applies it as the application palette. The
 * constructor reads the stored choice, builds exclusive checkable actions in a Theme submenu and
 * applies the choice at once. Where a session bus exists, it then asks the freedesktop settings
 * portal for the colour scheme without waiting. Both the portal's reply and its change signal pass
 * through SetDesktopPrefersDark, which re-applies only while the desktop is followed. A file-scope
 * flag records whether one of our palettes is in force, so going back to the desktop's palette
 * resets it only when needed.
 */
#include "app/ThemeChoice.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <memory>

#include "app/CConfiguratorApp.h"
#include "os/UserFolders.h"
#include "ui/GridColors.h"

namespace zuvo::app {

namespace {

// Stored() reads any value other than light or dark, including a missing key, as follow desktop.
const QString kThemeKey = QStringLiteral("Settings/Theme");
const QString kLightValue = QStringLiteral("light");
const QString kDarkValue = QStringLiteral("dark");
const QString kDesktopValue = QStringLiteral("desktop");

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
// A portal that does not answer by then is taken as no preference.
constexpr int kPortalTimeoutMs = 3000;

// True while the application runs with a palette of ours rather than the
// desktop's.
bool ownPalette = false;

// The tooltip palette is set as well, because QToolTip keeps a palette of its own.
void SetApplicationPalette(const QPalette& palette)
{
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    ownPalette = true;
}

void UseDesktopPalette()
{
    // The desktop's palette is already in force, so the palette is left untouched.
    if (!ownPalette)
        return;
    // An empty palette resolves every role from the desktop's again.
    QApplication::setPalette(QPalette());
    // Tooltips get the palette just resolved from the desktop.
    QToolTip::setPalette(QApplication::palette());
    ownPalette = false;
}

// The portal's "color-scheme": 1 prefers dark, 2 prefers light, 0 neither.
std::optional<bool> PrefersDark(QVariant value)
{
    // Read wraps the value in a variant of its own.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // For example, 1 gives true and 2 gives false. A 0, another number or a value that is not a
    // number gives no preference.
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok || (scheme != 1 && scheme != 2))
        return std::nullopt;
    return scheme == 1;
}

// A session bus the desktop started; without one the bus library would try
// to launch a bus of its own, which outlives the program.
bool HasSessionBus()
{
    // A set address means the desktop already told us where its bus is.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = QString::fromStdString(zuvo::os::RuntimeDir());
    // Otherwise the bus socket in the runtime folder is looked for; an empty runtime folder counts
    // as no bus.
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

QPalette LightPalette()
{
    // The style object is only needed for its palette; unique_ptr deletes it. If Fusion cannot be
    // created, a palette is derived from a single light grey.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion ? fusion->standardPalette() : QPalette(QColor(239, 239, 239));
}

QPalette DarkPalette()
{
    const QColor window(45, 45, 45);
    const QColor text(232, 232, 232);
    const QColor disabledText(150, 150, 150);
    QPalette p;
    // All three groups get the same colours, except Disabled: grey text, a base equal to the
    // window colour and a muted highlight.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? disabledText : text);
        p.setColor(group, QPalette::Base, disabled ? window : QColor(30, 30, 30));
        p.setColor(group, QPalette::AlternateBase, QColor(40, 40, 40));
        p.setColor(group, QPalette::ToolTipBase, QColor(60, 60, 60));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, QColor(150, 150, 150));
        p.setColor(group, QPalette::Text, disabled ? disabledText : text);
        p.setColor(group, QPalette::Button, QColor(53, 53, 53));
        p.setColor(group, QPalette::ButtonText, disabled ? disabledText : text);
        p.setColor(group, QPalette::BrightText, QColor(255, 110, 110));
        p.setColor(group, QPalette::Light, QColor(80, 80, 80));
        p.setColor(group, QPalette::Midlight, QColor(66, 66, 66));
        p.setColor(group, QPalette::Mid, QColor(40, 40, 40));
        p.setColor(group, QPalette::Dark, QColor(25, 25, 25));
        p.setColor(group, QPalette::Shadow, QColor(10, 10, 10));
        p.setColor(group, QPalette::Highlight, disabled ? QColor(80, 80, 80) : QColor(38, 100, 170));
        p.setColor(group, QPalette::HighlightedText, disabled ? disabledText : QColor(255, 255, 255));
        p.setColor(group, QPalette::Link, QColor(110, 170, 255));
        p.setColor(group, QPalette::LinkVisited, QColor(185, 145, 255));
    }
    return p;
}

// current_ is read before the actions are built, so add() can check the one that matches.
ThemeChoice::ThemeChoice(QMenu* menu, QObject* parent) : QObject(parent), current_(Stored())
{
    QMenu* themes = menu->addMenu(QStringLiteral("Theme"));
    themes->setObjectName(QStringLiteral("themeMenu"));
    auto* group = new QActionGroup(this);
    // Exclusive: checking one action unchecks the other two.
    group->setExclusive(true);
    auto add = [&](const QString& text, Theme theme) {
        QAction* action = themes->addAction(text);
        action->setCheckable(true);
        action->setChecked(theme == current_);
        group->addAction(action);
        // theme is captured by value, so each action chooses its own theme.
        connect(action, &QAction::triggered, this, [this, theme] { Choose(theme); });
        return action;
    };
    light_ = add(QStringLiteral("Light"), Theme::Light);
    dark_ = add(QStringLiteral("Dark"), Theme::Dark);
    desktop_ = add(QStringLiteral("Follow desktop"), Theme::FollowDesktop);
    // The stored theme is in force before the portal is asked; its answer, arriving later, can
    // only change the follow-desktop case.
    Apply();
    if (HasSessionBus())
        AskDesktop(QDBusConnection::sessionBus());
}

Theme ThemeChoice::Stored()
{
    const QString value = CConfiguratorApp::Settings()->value(kThemeKey).toString();
    if (value == kLightValue)
        return Theme::Light;
    if (value == kDarkValue)
        return Theme::Dark;
    return Theme::FollowDesktop;
}

QAction* ThemeChoice::Action(Theme theme) const
{
    switch (theme) {
    case Theme::Light: return light_;
    case Theme::Dark: return dark_;
    case Theme::FollowDesktop: return desktop_;
    }
    // Reached only for a value outside the three enumerators.
    return desktop_;
}

void ThemeChoice::Choose(Theme theme)
{
    current_ = theme;
    // Needed when Choose is called from code; from the menu the action is already checked.
    Action(theme)->setChecked(true);
    auto settings = CConfiguratorApp::Settings();
    settings->setValue(kThemeKey, theme == Theme::Light  ? kLightValue
                                  : theme == Theme::Dark ? kDarkValue
                                                         : kDesktopValue);
    // Written out at once rather than when the settings object is next saved.
    settings->sync();
    Apply();
}

void ThemeChoice::SetDesktopPrefersDark(std::optional<bool> dark)
{
    // Kept even while Light or Dark is chosen, so a later switch to Follow desktop uses the latest
    // answer.
    desktopPrefersDark_ = dark;
    if (current_ == Theme::FollowDesktop)
        Apply();
}

void ThemeChoice::Apply()
{
    switch (current_) {
    case Theme::Light:
        SetApplicationPalette(LightPalette());
        return;
    case Theme::Dark:
        SetApplicationPalette(DarkPalette());
        return;
    case Theme::FollowDesktop:
        UseDesktopPalette();
        // A desktop that prefers dark but hands over a light palette (the
        // preference is newer than most palettes) gets ours.
        if (desktopPrefersDark_.value_or(false) && !ui::IsDarkPalette(QApplication::palette()))
            SetApplicationPalette(DarkPalette());
        return;
    }
}

void ThemeChoice::AskDesktop(QDBusConnection bus)
{
    // Without a connection, the portal is neither listened to nor read.
    if (!bus.isConnected())
        return;
    // The whole message: this Qt refuses a slot with a QDBusVariant argument.
    bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(OnPortalSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings,
                                                       QStringLiteral("Read"));
    // Read takes the settings group and the key.
    read << kAppearance << kColorScheme;
    // Asked without waiting: the window opens as it would without a portal.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, kPortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // On an error, including no reply within kPortalTimeoutMs, the preference stays as it was.
        if (!reply.isError())
            SetDesktopPrefersDark(PrefersDark(reply.value().variant()));
        // deleteLater rather than delete, because the watcher is still emitting this signal.
        call->deleteLater();
    });
}

void ThemeChoice::OnPortalSettingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // Other settings on the same signal are ignored. Any message without exactly three arguments
    // is skipped.
    if (arguments.size() == 3 && arguments[0].toString() == kAppearance && arguments[1].toString() == kColorScheme)
        SetDesktopPrefersDark(PrefersDark(arguments[2]));
}

}  // namespace zuvo::app
