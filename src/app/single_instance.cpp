#include "app/single_instance.h"

#include "core/log.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QPointer>

namespace qw {

namespace {
// One line per message, at most this long: a peer cannot make us buffer without bound.
constexpr qint64 kMaxMessage = 8192;
}  // namespace

QString SingleInstance::defaultServerName() {
    const QByteArray user = qgetenv("USER") + qgetenv("XDG_RUNTIME_DIR");
    return QStringLiteral("quillworth-") +
           QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha256).toHex().left(16));
}

SingleInstance::SingleInstance(QString serverName, QObject* parent) : QObject(parent), name_(std::move(serverName)) {
    // Only this user may connect to the socket.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() { server_.close(); }

bool SingleInstance::forwardToRunning(const QString& text, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(text.toUtf8().left(kMaxMessage - 1) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running instance answers once it has the line.
    if (!socket.waitForReadyRead(timeoutMs)) return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::anotherRunning(int timeoutMs) const {
    QLocalSocket probe;
    probe.connectToServer(name_);
    return probe.waitForConnected(timeoutMs);
}

bool SingleInstance::listen() {
    // Someone answers: not ours to take over.
    if (anotherRunning()) return false;
    if (server_.listen(name_)) return true;
    if (server_.serverError() == QAbstractSocket::AddressInUseError) {
        // A socket left behind by a run that crashed.
        QLocalServer::removeServer(name_);
        if (server_.listen(name_)) return true;
    }
    debugLog(QStringLiteral("[SingleInstance] cannot listen on ") + name_ + QStringLiteral(": ") +
             server_.errorString());
    return false;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* raw = server_.nextPendingConnection()) {
        QPointer<QLocalSocket> socket(raw);
        connect(raw, &QLocalSocket::disconnected, raw, &QObject::deleteLater);
        connect(raw, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket) return;
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kMaxMessage) socket->abort();
                return;
            }
            const QString text = QString::fromUtf8(socket->readLine(kMaxMessage)).trimmed();
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            if (!text.isEmpty()) emit messageReceived(text);
        });
    }
}

}  // namespace qw
