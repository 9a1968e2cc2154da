#pragma once
// A loopback HTTP server that accepts connections and then never answers, or
// answers with headers and trickles the body one byte per tick, never ending.
// It counts the connections still open, so a test sees whether the client
// really gave up a request or only stopped waiting for it.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>

namespace qw::test {

class SilentServer : public QObject {
public:
    enum class Mode { silent, trickle };

    explicit SilentServer(Mode mode, std::chrono::milliseconds tick = std::chrono::milliseconds(500)) : mode_(mode) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
        trickle_.setInterval(tick);
        QObject::connect(&trickle_, &QTimer::timeout, this, [this] { sendByte(); });
        trickle_.start();
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:") + QString::number(server_.serverPort()); }
    int accepted() const { return accepted_; }
    int openConnections() const {
        int n = 0;
        for (const auto& s : sockets_)
            if (s && s->state() == QAbstractSocket::ConnectedState) ++n;
        return n;
    }

private:
    void accept() {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            ++accepted_;
            sockets_ << QPointer<QTcpSocket>(s);
            // Read and drop the request so the client's send completes.
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
            if (mode_ == Mode::trickle)
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n[");
        }
    }

    void sendByte() {
        if (mode_ != Mode::trickle) return;
        for (const auto& s : sockets_)
            if (s && s->state() == QAbstractSocket::ConnectedState) s->write(" ");
    }

    Mode mode_;
    QTcpServer server_;
    QTimer trickle_;
    QList<QPointer<QTcpSocket>> sockets_;
    int accepted_ = 0;
};

}  // namespace qw::test
