#pragma once
// A loopback HTTP/1.1 server whose answers the test writes byte for byte, now or later, whole
// or a byte per event-loop turn. It keeps every request as it came and counts the connections
// it accepted and the most it held open at once.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace qw::test {

class ScriptedHttpServer : public QObject {
public:
    struct Request {
        int connection = 0;    // index of the accepted connection it came on
        int onConnection = 0;  // how many came before it on that connection
        QByteArray raw;        // head and body

        QByteArray head() const { return raw.left(raw.indexOf("\r\n\r\n")); }
        QByteArray body() const { return raw.mid(raw.indexOf("\r\n\r\n") + 4); }
        QByteArray requestLine() const { return head().split('\r').first(); }
        QByteArray path() const { return requestLine().split(' ').value(1); }
        // Values of every header of that name, in order.
        QList<QByteArray> header(const QByteArray& name) const {
            QList<QByteArray> values;
            const QList<QByteArray> lines = head().split('\n');
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).compare(name, Qt::CaseInsensitive) == 0)
                    values << line.mid(colon + 1).trimmed();
            }
            return values;
        }
    };

    // One accepted connection.
    class Peer {
    public:
        explicit Peer(QTcpSocket* socket, int index) : socket_(socket), index_(index) {}
        int index() const { return index_; }
        bool isOpen() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }
        void write(const QByteArray& bytes) {
            if (!socket_) return;
            socket_->write(bytes);
            socket_->flush();
        }
        // A byte per event-loop turn, so the client reads the answer in as many pieces.
        void trickle(const QByteArray& bytes, bool closeAfter) {
            if (!socket_) return;
            if (bytes.isEmpty()) {
                if (closeAfter) close();
                return;
            }
            QTimer::singleShot(0, socket_, [this, bytes, closeAfter] {
                write(bytes.left(1));
                trickle(bytes.mid(1), closeAfter);
            });
        }
        // Writes `head`, then each piece `next` gives once the one before has left, until it
        // gives an empty one or the client hangs up: a body far larger than memory should hold.
        void stream(const QByteArray& head, std::function<QByteArray()> next) {
            if (!socket_) return;
            QTcpSocket* s = socket_;
            const auto feed = [s, next] {
                if (s->bytesToWrite() > 0 || s->state() != QAbstractSocket::ConnectedState) return;
                const QByteArray piece = next();
                if (!piece.isEmpty()) s->write(piece);
            };
            QObject::connect(s, &QTcpSocket::bytesWritten, s, feed);
            s->write(head);
        }
        void close() {
            if (socket_) socket_->disconnectFromHost();
        }

    private:
        friend class ScriptedHttpServer;
        QPointer<QTcpSocket> socket_;
        int index_;
        int requests_ = 0;
        QByteArray pending_;
    };

    using Responder = std::function<void(Peer&, const Request&)>;

    // Plain TCP unless given a listening-capable server of another kind (a QSslServer).
    explicit ScriptedHttpServer(Responder responder, std::unique_ptr<QTcpServer> server = {})
        : server_(server ? std::move(server) : std::make_unique<QTcpServer>()), responder_(std::move(responder)) {
        server_->listen(QHostAddress::LocalHost, 0);
        // Not newConnection: a QSslServer hands a connection over only once encrypted, later.
        connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
    }

    // The sockets go first: their last signals still find the peers and counts.
    ~ScriptedHttpServer() override { server_.reset(); }

    quint16 port() const { return server_->serverPort(); }
    QString url(const QString& path = QStringLiteral("/")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }
    int accepted() const { return int(peers_.size()); }
    int openNow() const { return open_; }
    int mostOpen() const { return mostOpen_; }
    const std::vector<Request>& requests() const { return requests_; }
    Peer& peer(int index) { return *peers_.at(size_t(index)); }

    static QByteArray ok(const QByteArray& body, const QByteArray& moreHeaders = {}) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + moreHeaders + "\r\n" +
               body;
    }

private:
    void accept() {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            peers_.push_back(std::make_unique<Peer>(s, int(peers_.size())));
            Peer* peer = peers_.back().get();
            mostOpen_ = qMax(mostOpen_, ++open_);
            connect(s, &QTcpSocket::disconnected, this, [this] { --open_; });
            connect(s, &QTcpSocket::readyRead, this, [this, peer] { read(*peer); });
            // Handed over once encrypted, a TLS connection may hold the request already.
            if (s->bytesAvailable() > 0) read(*peer);
        }
    }

    void read(Peer& peer) {
        peer.pending_ += peer.socket_->readAll();
        for (;;) {
            const qsizetype headEnd = peer.pending_.indexOf("\r\n\r\n");
            if (headEnd < 0) return;
            Request r;
            r.raw = peer.pending_.left(headEnd + 4);
            const QList<QByteArray> length = r.header("Content-Length");
            const qsizetype bodySize = length.isEmpty() ? 0 : length.first().toLongLong();
            if (peer.pending_.size() < headEnd + 4 + bodySize) return;
            r.raw = peer.pending_.left(headEnd + 4 + bodySize);
            peer.pending_.remove(0, r.raw.size());
            r.connection = peer.index_;
            r.onConnection = peer.requests_++;
            requests_.push_back(r);
            responder_(peer, r);
        }
    }

    std::unique_ptr<QTcpServer> server_;
    Responder responder_;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::vector<Request> requests_;
    int open_ = 0;
    int mostOpen_ = 0;
};

}  // namespace qw::test
