#pragma once
// A tiny loopback HTTP server for answers the stand-in never gives: no
// Content-Length, a body shorter than announced, a connection that stalls.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace qw::testing {

class RawHttpServer : public QObject {
public:
    // Writes the raw answer for one request to the socket (and may close it).
    using Responder = std::function<void(QTcpSocket&)>;

    explicit RawHttpServer(Responder responder) : responder_(std::move(responder)) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                sockets_ << s;
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    pending_[s] += s->readAll();
                    if (!pending_[s].contains("\r\n\r\n")) return;
                    pending_.remove(s);
                    ++requests_;
                    responder_(*s);
                });
            }
        });
    }

    QString url(const QString& path = QStringLiteral("/file")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    int requests() const { return requests_; }

    static void send(QTcpSocket& s, const QByteArray& head, const QByteArray& body, bool close) {
        s.write(head + "\r\n" + body);
        s.flush();
        if (close) s.disconnectFromHost();
    }

private:
    QTcpServer server_;
    Responder responder_;
    QList<QPointer<QTcpSocket>> sockets_;
    QHash<QTcpSocket*, QByteArray> pending_;
    int requests_ = 0;
};

}  // namespace qw::testing
