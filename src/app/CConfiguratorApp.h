// Start-up: one instance per user session, per-user settings, the version.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QWidget;

class CConfiguratorApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kInstanceName = "ZUVO Config";
    static constexpr const char* kAlreadyRunsText =
        "One instance of application already runs.\nPlease close it before start the new one...";

    CConfiguratorApp();
    ~CConfiguratorApp() override;

    // Sets organisation "Tormelin" and the application name (the executable's
    // file name) so that QSettings() lands under the right key.
    static void InitSettingsRoot();
    // The per-user settings; callers work in group "Settings".
    static std::unique_ptr<QSettings> Settings();
    static QString GetProgramVersion();

    enum class Instance { First, RaisedOther, OtherUnreachable };
    // Takes the instance lock. When another instance holds it, asks that one
    // to come to the front and, when file is given, to open it; the caller
    // ends either way.
    Instance Claim(const QString& file = QString());
    // The window the running instance brings to the front when asked.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }

    // Paths in the user's runtime directory.
    static QString LockPath();
    static QString ServerPath();

signals:
    // A later start handed over this file (an absolute path). Sent once no
    // modal dialog is open, so the open asks its questions as from the menu.
    void OpenFileRequested(const QString& path);

private:
    void OnNewConnection();
    void HandOver();

    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QWidget* mainWindow_ = nullptr;
    QStringList handedFiles_;  // waiting for an open modal dialog to close
};
