#include "app/CConfiguratorApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace {

constexpr const char* kRaiseRequest = "raise\n";
constexpr const char* kRaiseReply = "raised\n";
constexpr int kRaiseTimeoutMs = 3000;

QString RuntimeDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

CConfiguratorApp::CConfiguratorApp() = default;

CConfiguratorApp::~CConfiguratorApp()
{
    if (server_)
        server_->close();
}

void CConfiguratorApp::InitSettingsRoot()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tormelin"));
    const QString exe = QCoreApplication::applicationFilePath();
    const QString name = exe.isEmpty() ? QStringLiteral("zuvo-config") : QFileInfo(exe).fileName();
    QCoreApplication::setApplicationName(name);
}

std::unique_ptr<QSettings> CConfiguratorApp::Settings()
{
    return std::make_unique<QSettings>();
}

QString CConfiguratorApp::GetProgramVersion()
{
    return QStringLiteral(ZUVO_VERSION);
}

QString CConfiguratorApp::LockPath()
{
    return RuntimeDir() + QLatin1Char('/') + QLatin1String(kInstanceName) + QStringLiteral(".lock");
}

QString CConfiguratorApp::ServerPath()
{
    return RuntimeDir() + QLatin1Char('/') + QLatin1String(kInstanceName) + QStringLiteral(".socket");
}

CConfiguratorApp::Instance CConfiguratorApp::Claim()
{
    lock_ = std::make_unique<QLockFile>(LockPath());
    // Only a live owner counts; a lock left by a crashed run is taken over.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        QLocalServer::removeServer(ServerPath());
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &CConfiguratorApp::OnNewConnection);
        server_->listen(ServerPath());
        return Instance::First;
    }
    lock_.reset();

    QLocalSocket socket;
    socket.connectToServer(ServerPath());
    if (!socket.waitForConnected(kRaiseTimeoutMs))
        return Instance::OtherUnreachable;
    socket.write(kRaiseRequest);
    if (!socket.waitForBytesWritten(kRaiseTimeoutMs))
        return Instance::OtherUnreachable;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kRaiseTimeoutMs))
            return Instance::OtherUnreachable;
    }
    return socket.readLine() == kRaiseReply ? Instance::RaisedOther : Instance::OtherUnreachable;
}

void CConfiguratorApp::OnNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64)
                    socket->disconnectFromServer();
                return;
            }
            const QByteArray request = socket->readLine();
            if (request == kRaiseRequest && mainWindow_) {
                mainWindow_->showNormal();
                mainWindow_->raise();
                mainWindow_->activateWindow();
                socket->write(kRaiseReply);
            }
            socket->disconnectFromServer();
        });
    }
}
