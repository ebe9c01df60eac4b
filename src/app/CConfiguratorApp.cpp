#include "app/CConfiguratorApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include "os/PrivateFolder.h"

namespace {

constexpr const char* kRaiseRequest = "raise\n";
// Followed by the percent-encoded absolute path and a line end: any file
// name fits on the one line.
constexpr const char* kOpenRequest = "open ";
// Followed by the percent-encoded port name and a line end.
constexpr const char* kPortRequest = "port ";
constexpr const char* kRaiseReply = "raised\n";
// Followed by the percent-encoded reason and a line end.
constexpr const char* kRefusedReply = "refused ";
constexpr int kRaiseTimeoutMs = 3000;
// Longest request: "open ", a path of PATH_MAX bytes, each encoded as three.
constexpr qint64 kLongestRequest = 16384;
// How often a handed-over file looks again whether the modal dialog it
// waits for has closed.
constexpr int kModalRetryMs = 250;

// Only a folder that is the user's alone: in a shared one another user could
// listen first and take every file a later start hands over. Empty where
// there is none.
QString RuntimeDir()
{
    return QFile::decodeName(zuvo::os::PrivateRuntimeFolder("zuvo-config").value.c_str());
}

QString InFolder(const QString& dir, const QString& name)
{
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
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
    return InFolder(RuntimeDir(), QLatin1String(kInstanceName) + QStringLiteral(".lock"));
}

QString CConfiguratorApp::ServerPath()
{
    return InFolder(RuntimeDir(), QLatin1String(kInstanceName) + QStringLiteral(".socket"));
}

namespace {

// One request line to the running instance and its answer line; empty when
// it did not answer in time.
QByteArray Ask(const QString& server, const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(kRaiseTimeoutMs))
        return {};
    // Only a running instance of this user hears which file is opened.
    if (!zuvo::os::PeerIsSameUser(static_cast<int>(socket.socketDescriptor())))
        return {};
    socket.write(request);
    if (!socket.waitForBytesWritten(kRaiseTimeoutMs))
        return {};
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kRaiseTimeoutMs))
            return {};
    }
    return socket.readLine(kLongestRequest);
}

QByteArray Encoded(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}

}  // namespace

CConfiguratorApp::Instance CConfiguratorApp::Claim(const Request& request, QStringList* refusals)
{
    // No folder of the user's own: no hand-off, each start has its window.
    if (LockPath().isEmpty())
        return Instance::First;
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

    {
        QLocalSocket probe;
        probe.connectToServer(ServerPath());
        if (!probe.waitForConnected(kRaiseTimeoutMs))
            return Instance::OtherUnreachable;
        // Another user's listener hears nothing: this start has its own window.
        if (!zuvo::os::PeerIsSameUser(static_cast<int>(probe.socketDescriptor())))
            return Instance::First;
    }
    // The port first: a file opened next may then be sent through it.
    QList<QByteArray> requests;
    if (!request.port.isEmpty())
        requests << kPortRequest + Encoded(request.port) + '\n';
    requests << (request.file.isEmpty() ? QByteArray(kRaiseRequest)
                                        : kOpenRequest + Encoded(QFileInfo(request.file).absoluteFilePath()) + '\n');
    for (const QByteArray& line : requests) {
        const QByteArray reply = Ask(ServerPath(), line);
        if (reply == kRaiseReply)
            continue;
        const QByteArray refused(kRefusedReply);
        if (!reply.startsWith(refused) || !reply.endsWith('\n'))
            return Instance::OtherUnreachable;
        if (refusals)
            refusals->append(QString::fromUtf8(QByteArray::fromPercentEncoding(reply.mid(refused.size()).chopped(1))));
    }
    return Instance::RaisedOther;
}

void CConfiguratorApp::OnNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Another user may not raise the window or open files in it.
        if (!zuvo::os::PeerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->disconnectFromServer();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kLongestRequest)
                    socket->disconnectFromServer();
                return;
            }
            const QByteArray reply = AnswerRequest(socket->readLine(kLongestRequest + 1));
            if (!reply.isEmpty())
                socket->write(reply);
            socket->disconnectFromServer();
        });
    }
}

QByteArray CConfiguratorApp::AnswerRequest(const QByteArray& request)
{
    if (!mainWindow_ || !request.endsWith('\n'))
        return {};
    auto argument = [&request](const char* prefix) {
        const QByteArray head(prefix);
        return request.startsWith(head)
                   ? QString::fromUtf8(QByteArray::fromPercentEncoding(request.mid(head.size()).chopped(1)))
                   : QString();
    };
    const QString file = argument(kOpenRequest);
    const QString port = argument(kPortRequest);
    if (request != kRaiseRequest && !QFileInfo(file).isAbsolute() && port.isEmpty())
        return {};
    mainWindow_->showNormal();
    mainWindow_->raise();
    mainWindow_->activateWindow();
    if (!port.isEmpty()) {
        const QString refused = portHandler_ ? portHandler_(port) : QStringLiteral("it takes no port");
        if (!refused.isEmpty())
            return kRefusedReply + Encoded(refused) + '\n';
    }
    // Answered first: the later start ends while the open may still ask its
    // questions here.
    if (!file.isEmpty()) {
        handedFiles_.append(file);
        QTimer::singleShot(0, this, &CConfiguratorApp::HandOver);
    }
    return kRaiseReply;
}

void CConfiguratorApp::HandOver()
{
    // A question or dialog of the window is open: the file waits for it, as
    // the menu's Open config would.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(kModalRetryMs, this, &CConfiguratorApp::HandOver);
        return;
    }
    if (handedFiles_.isEmpty())
        return;
    emit OpenFileRequested(handedFiles_.takeFirst());
    if (!handedFiles_.isEmpty())
        QTimer::singleShot(0, this, &CConfiguratorApp::HandOver);
}
