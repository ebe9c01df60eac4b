// Start-up: one instance per user session, per-user settings, the version.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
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
    // What a later start hands over to the running instance.
    struct Request {
        QString file;  // to open as Open config would
        QString port;  // to select in the port list
    };
    // Takes the instance lock. When another instance holds it, asks that one
    // to come to the front, to select the port and to open the file; the
    // caller ends either way. What the running one turned down goes to
    // refusals, with its reason.
    Instance Claim(const Request& request = {}, QStringList* refusals = nullptr);
    // The window the running instance brings to the front when asked.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    // Selects a port a later start named; returns why not (empty: done).
    void SetPortHandler(std::function<QString(const QString&)> handler) { portHandler_ = std::move(handler); }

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
    // One request of a later start; the line to answer with.
    QByteArray AnswerRequest(const QByteArray& request);

    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QWidget* mainWindow_ = nullptr;
    std::function<QString(const QString&)> portHandler_;
    QStringList handedFiles_;  // waiting for an open modal dialog to close
};
