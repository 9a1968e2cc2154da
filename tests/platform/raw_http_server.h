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

    explicit RawHttpServer(Responder responder) : m_responder(std::move(responder)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                m_sockets << s;
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_pending[s] += s->readAll();
                    if (!m_pending[s].contains("\r\n\r\n")) return;
                    m_pending.remove(s);
                    ++m_requests;
                    m_responder(*s);
                });
            }
        });
    }

    QString url(const QString& path = QStringLiteral("/file")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int requests() const { return m_requests; }

    static void send(QTcpSocket& s, const QByteArray& head, const QByteArray& body, bool close) {
        s.write(head + "\r\n" + body);
        s.flush();
        if (close) s.disconnectFromHost();
    }

private:
    QTcpServer m_server;
    Responder m_responder;
    QList<QPointer<QTcpSocket>> m_sockets;
    QHash<QTcpSocket*, QByteArray> m_pending;
    int m_requests = 0;
};

}  // namespace qw::testing
