#include "backend/http_transport.h"

#include <QCoreApplication>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <optional>
#include <utility>
#include <zlib.h>

namespace qw {

namespace {

QNetworkReply::NetworkError networkErrorFor(QAbstractSocket::SocketError e) {
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError: return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError: return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyAuthenticationRequiredError: return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyProtocolError: return QNetworkReply::UnknownProxyError;
    case QAbstractSocket::TemporaryError: return QNetworkReply::TemporaryNetworkFailureError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

bool isName(const QByteArray& name, const char* wanted) { return name.compare(wanted, Qt::CaseInsensitive) == 0; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool hasLineBreak(const QByteArray& text) { return text.contains('\r') || text.contains('\n'); }

enum class Inflated { whole, malformed, tooLarge };

// Unpacks gzip or zlib data (the header tells which) into `out`, up to `limit` bytes: a small
// body that unpacks without end is refused, not followed out of memory.
Inflated inflateBounded(const QByteArray& data, qint64 limit, QByteArray& out) {
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return Inflated::malformed;
    // One byte of room past the limit tells a body of exactly the limit from a larger one.
    const qint64 room = limit + 1;
    out.resize(qsizetype(qMin<qint64>(qMax<qsizetype>(data.size() * 4, 4096), room)));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (zs.total_out >= uLong(out.size())) {
            if (out.size() >= room) break;
            out.resize(qsizetype(qMin<qint64>(qint64(out.size()) * 2, room)));
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + zs.total_out);
        zs.avail_out = uInt(out.size() - qsizetype(zs.total_out));
        rc = inflate(&zs, Z_NO_FLUSH);
    }
    const qint64 produced = qint64(zs.total_out);
    inflateEnd(&zs);
    if (produced > limit) {
        out.clear();
        return Inflated::tooLarge;
    }
    if (rc != Z_STREAM_END) {
        out.clear();
        return Inflated::malformed;
    }
    out.truncate(qsizetype(produced));
    return Inflated::whole;
}

}  // namespace

// One kept-alive connection; it carries one exchange at a time.
class HttpConnection : public QObject {
    static constexpr qint64 kMostReserved = 1 << 20;
    static constexpr qsizetype kLongestLine = 1 << 20;
    static constexpr qsizetype kMostHeaders = 1000;

public:
    HttpConnection(HttpTransport* transport, const QString& scheme, const QString& host, quint16 port)
        : transport_(transport) {
        if (scheme == QLatin1String("https")) {
            auto* tls = new QSslSocket(this);
            QSslConfiguration config = tls->sslConfiguration();
            config.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
            tls->setSslConfiguration(config);
            connect(tls, &QSslSocket::encrypted, this, [this] { connected(); });
            socket_ = tls;
            tls->connectToHostEncrypted(host, port);
        } else {
            socket_ = new QTcpSocket(this);
            connect(socket_, &QTcpSocket::connected, this, [this] { connected(); });
            socket_->connectToHost(host, port);
        }
        connect(socket_, &QTcpSocket::readyRead, this, [this] { readyRead(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { checkWritten(); });
        connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) { broke(e); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] { broke(QAbstractSocket::RemoteHostClosedError); });
    }

    bool idle() const { return ready_ && !current_ && !dead_; }
    bool busy() const { return current_ != nullptr; }

    void start(HttpExchange* exchange) {
        current_ = exchange;
        exchange->connection_ = this;
        resetAnswer();
        if (ready_) write();
    }

    // The exchange ends before its answer did: nothing more can be read on this connection.
    void detach(HttpExchange* exchange) {
        if (current_ != exchange) return;
        current_ = nullptr;
        exchange->connection_ = nullptr;
        close();
    }

    // The transport is going: no more callbacks.
    void shutDown() {
        transport_ = nullptr;
        if (current_) current_->connection_ = nullptr;
        current_ = nullptr;
        dead_ = true;
        socket_->disconnect(this);
        socket_->abort();
        deleteLater();
    }

private:
    enum class Part { status, headers, body, chunkSize, chunkData, chunkEnd, trailer, untilClose };

    void connected() {
        ready_ = true;
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (current_)
            write();
        else if (transport_)
            transport_->connectionIdle(this);
    }

    void write() {
        socket_->write(current_->wire_);
        socket_->flush();
        checkWritten();
    }

    void checkWritten() {
        if (current_ && !current_->written_ && socket_->bytesToWrite() == 0) current_->wroteAll();
    }

    void resetAnswer() {
        in_.clear();
        pos_ = 0;
        part_ = Part::status;
        left_ = 0;
        closeAfter_ = false;
        gotBytes_ = false;
        compressed_ = false;
    }

    void readyRead() {
        if (dead_) return;
        if (!current_) {
            // Nothing was asked: a server that talks out of turn cannot be trusted with the next one.
            socket_->readAll();
            close();
            return;
        }
        in_ += socket_->readAll();
        gotBytes_ = true;
        parse();
    }

    // Reads what has come; ends the exchange once its answer is whole.
    void parse() {
        while (current_) {
            switch (part_) {
            case Part::status: {
                const QByteArray line = takeLine();
                if (line.isNull()) return awaitLine();
                if (line.isEmpty()) continue;  // a stray empty line before the status
                // Three digits exactly: a number parse alone would take "20 " or "-20".
                if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ' || !isDigit(line.at(9)) ||
                    !isDigit(line.at(10)) || !isDigit(line.at(11)) || (line.size() > 12 && line.at(12) != ' '))
                    return failCurrent(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed status line"));
                current_->status_ = line.mid(9, 3).toInt();
                current_->answered_ = true;
                current_->headers_.clear();
                closeAfter_ = line.at(7) == '0';
                part_ = Part::headers;
                break;
            }
            case Part::headers: {
                const QByteArray line = takeLine();
                if (line.isNull()) return awaitLine();
                if (!line.isEmpty()) {
                    const int colon = line.indexOf(':');
                    if (colon <= 0) continue;  // not a header: skipped, as browsers do
                    if (current_->headers_.size() >= kMostHeaders)
                        return failCurrent(QNetworkReply::ProtocolFailure, QStringLiteral("Too many answer headers"));
                    current_->headers_.append({line.left(colon), line.mid(colon + 1).trimmed()});
                    continue;
                }
                if (!headersDone()) return;
                break;
            }
            case Part::body:
                if (!takeBodyBytes()) return compact();
                return complete();
            case Part::chunkSize: {
                const QByteArray line = takeLine();
                if (line.isNull()) return awaitLine();
                const int semi = line.indexOf(';');
                bool ok = false;
                left_ = (semi < 0 ? line : line.left(semi)).trimmed().toLongLong(&ok, 16);
                if (!ok || left_ < 0)
                    return failCurrent(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed chunk size"));
                part_ = left_ == 0 ? Part::trailer : Part::chunkData;
                break;
            }
            case Part::chunkData:
                if (!takeBodyBytes()) return compact();
                part_ = Part::chunkEnd;
                break;
            case Part::chunkEnd: {
                const QByteArray line = takeLine();
                if (line.isNull()) return awaitLine();
                if (!line.isEmpty())
                    return failCurrent(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed chunk"));
                part_ = Part::chunkSize;
                break;
            }
            case Part::trailer: {
                const QByteArray line = takeLine();
                if (line.isNull()) return awaitLine();
                if (line.isEmpty()) return complete();
                break;
            }
            case Part::untilClose: {
                const qsizetype n = in_.size() - pos_;
                const qsizetype from = std::exchange(pos_, in_.size());
                passBody(in_.constData() + from, n);
                return compact();
            }
            }
        }
    }

    // After the headers: how the body comes. False when the exchange ended.
    bool headersDone() {
        HttpExchange* ex = current_;
        if (ex->status_ >= 100 && ex->status_ < 200) {
            // An interim answer; the real one follows.
            part_ = Part::status;
            return true;
        }
        std::optional<qint64> length;
        bool chunked = false;
        for (const auto& [name, value] : ex->headers_) {
            if (isName(name, "Content-Length")) {
                bool ok = false;
                const qint64 n = value.toLongLong(&ok);
                if (!ok || n < 0) {
                    failCurrent(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed Content-Length"));
                    return false;
                }
                length = n;
            } else if (isName(name, "Transfer-Encoding")) {
                chunked = value.toLower().contains("chunked");
            } else if (isName(name, "Connection")) {
                const QByteArray v = value.toLower();
                if (v.contains("close"))
                    closeAfter_ = true;
                else if (v.contains("keep-alive"))
                    closeAfter_ = false;
            } else if (isName(name, "Content-Encoding")) {
                const QByteArray v = value.trimmed().toLower();
                compressed_ = v == "gzip" || v == "deflate" || v == "x-gzip";
            }
        }
        if (ex->onPiece_) {
            if (compressed_) {
                failCurrent(QNetworkReply::ProtocolFailure,
                            QStringLiteral("A compressed answer to a streamed request"));
                return false;
            }
            if (ex->onStarted_ && !ex->onStarted_()) {
                failCurrent(QNetworkReply::OperationCanceledError, QStringLiteral("The receiver refused the answer"));
                return false;
            }
        }
        if (ex->method_ == "HEAD" || ex->status_ == 204 || ex->status_ == 304) {
            complete();
            return false;
        }
        if (chunked) {
            part_ = Part::chunkSize;
        } else if (length) {
            // Refused before any of it is read.
            if (!ex->onPiece_ && *length > ex->maxBody_) {
                failTooLarge();
                return false;
            }
            left_ = *length;
            if (left_ == 0) {
                complete();
                return false;
            }
            // The length is only the server's word: a wrong one must end as a short body, not as a
            // failed allocation.
            if (!current_->onPiece_) current_->body_.reserve(qsizetype(qMin<qint64>(left_, kMostReserved)));
            part_ = Part::body;
        } else {
            part_ = Part::untilClose;
            closeAfter_ = true;
        }
        return true;
    }

    // No whole line yet: waits for more, unless what came cannot be a line of an answer.
    void awaitLine() {
        if (in_.size() - pos_ > kLongestLine)
            return failCurrent(QNetworkReply::ProtocolFailure, QStringLiteral("An answer line is too long"));
        compact();
    }

    // Moves what came of the left_ bytes still due into the body; true once all of them came
    // (false also when the receiver refused them and the exchange ended).
    bool takeBodyBytes() {
        const qint64 n = qMin<qint64>(left_, in_.size() - pos_);
        const qsizetype from = pos_;
        pos_ += n;
        left_ -= n;
        return passBody(in_.constData() + from, qsizetype(n)) && left_ == 0;
    }

    // Into the body, or to the exchange's receiver; false when that refused it.
    bool passBody(const char* data, qsizetype n) {
        if (!current_->onPiece_) {
            if (current_->body_.size() + n > current_->maxBody_) {
                failTooLarge();
                return false;
            }
            current_->body_.append(data, n);
            return true;
        }
        if (n == 0 || current_->onPiece_(QByteArrayView(data, n))) return true;
        failCurrent(QNetworkReply::OperationCanceledError, QStringLiteral("The receiver refused the answer"));
        return false;
    }

    // The next line without its CRLF; a null array while it has not all come.
    QByteArray takeLine() {
        const qsizetype end = in_.indexOf('\n', pos_);
        if (end < 0) return {};
        qsizetype stop = end;
        if (stop > pos_ && in_.at(stop - 1) == '\r') --stop;
        QByteArray line = in_.mid(pos_, stop - pos_);
        pos_ = end + 1;
        if (line.isNull()) line = QByteArray("");
        return line;
    }

    void compact() {
        if (pos_ == 0) return;
        in_.remove(0, pos_);
        pos_ = 0;
    }

    void complete() {
        HttpExchange* ex = current_;
        if (compressed_) {
            QByteArray plain;
            switch (inflateBounded(ex->body_, ex->maxBody_, plain)) {
            case Inflated::whole: break;
            case Inflated::malformed:
                return failCurrent(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed compressed body"));
            case Inflated::tooLarge: return failTooLarge();
            }
            ex->body_ = std::move(plain);
        }
        const bool keep = !closeAfter_ && pos_ == in_.size() && socket_->state() == QAbstractSocket::ConnectedState;
        current_ = nullptr;
        served_ = true;
        resetAnswer();
        ex->settle();
        HttpTransport* transport = transport_;
        if (!keep)
            close();
        else if (transport)
            transport->connectionIdle(this);
        ex->deliverLater();
    }

    void failCurrent(QNetworkReply::NetworkError error, const QString& message) {
        HttpExchange* ex = current_;
        current_ = nullptr;
        ex->connection_ = nullptr;
        ex->fail(error, message);
        ex->settle();
        close();
        ex->deliverLater();
    }

    // The body passed the bound of what is kept in memory: nothing more of it is read.
    void failTooLarge() {
        current_->tooLarge_ = true;
        failCurrent(QNetworkReply::UnknownContentError,
                    QStringLiteral("The answer is larger than %1 bytes").arg(current_->maxBody_));
    }

    void broke(QAbstractSocket::SocketError error) {
        if (dead_) return;
        if (current_ && socket_->bytesAvailable() > 0) {
            // What came before the close still counts.
            in_ += socket_->readAll();
            gotBytes_ = true;
            if (part_ != Part::untilClose) {
                parse();
                if (dead_ || !current_) return;
            }
        }
        if (current_ && part_ == Part::untilClose && error == QAbstractSocket::RemoteHostClosedError) {
            // The close ends this body.
            parse();
            if (current_) complete();
            return;
        }
        if (current_ && !gotBytes_ && served_ && !current_->retried_ && transport_) {
            // A kept-alive connection the server had closed already: once more on a fresh one.
            HttpExchange* ex = std::exchange(current_, nullptr);
            ex->connection_ = nullptr;
            HttpTransport* transport = transport_;
            close();
            transport->requeue(ex);
            return;
        }
        if (current_) {
            const QString message = error == QAbstractSocket::RemoteHostClosedError && current_->answered_
                                        ? QStringLiteral("The connection closed before the whole answer came")
                                        : socket_->errorString();
            return failCurrent(networkErrorFor(error), message);
        }
        close();
    }

    void close() {
        if (dead_) return;
        dead_ = true;
        socket_->disconnect(this);
        socket_->abort();
        if (transport_) transport_->dropConnection(this);
        deleteLater();
    }

    HttpTransport* transport_;
    QTcpSocket* socket_ = nullptr;
    HttpExchange* current_ = nullptr;
    bool ready_ = false;
    bool dead_ = false;
    bool served_ = false;  // answered one already: a failure before any byte may be a stale keep-alive
    QByteArray in_;
    qsizetype pos_ = 0;
    Part part_ = Part::status;
    qint64 left_ = 0;
    bool closeAfter_ = false;
    bool gotBytes_ = false;
    bool compressed_ = false;
};

// ---------------------------------------------------------------------------

HttpExchange::~HttpExchange() {
    if (!finished_ && connection_) connection_->detach(this);
    if (transport_) transport_->forget(this);
}

void HttpExchange::abort() {
    if (finished_) return;
    if (connection_) connection_->detach(this);
    fail(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
    settle();
    deliver();
}

void HttpExchange::settle() {
    finished_ = true;
    connection_ = nullptr;
    if (!written_) {
        written_ = true;
        if (onWritten_) std::exchange(onWritten_, nullptr)();
    }
}

void HttpExchange::deliver() {
    if (transport_) transport_->forget(this);
    transport_ = nullptr;
    if (const std::coroutine_handle<> waiter = std::exchange(waiter_, {})) waiter.resume();
}

void HttpExchange::deliverLater() {
    if (!waiter_) return deliver();
    // Not inside the socket's signal: Qt emits readyRead only once at a time, so a waiter that
    // went on into a nested event loop (a modal dialog, say) would keep every later answer on
    // this connection from being read. Open until then: the transport's end still delivers it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = std::weak_ptr<const char>(alive_)] {
            if (!alive.expired()) deliver();
        },
        Qt::QueuedConnection);
}

void HttpExchange::fail(QNetworkReply::NetworkError error, const QString& message) {
    // A broken answer is no answer: its status must not pass for a whole one.
    status_ = 0;
    body_.clear();
    error_ = error;
    errorString_ = message;
}

void HttpExchange::wroteAll() {
    written_ = true;
    if (onWritten_) std::exchange(onWritten_, nullptr)();
}

// ---------------------------------------------------------------------------

HttpTransport::HttpTransport(QObject* parent) : QObject(parent) {}

HttpTransport::~HttpTransport() {
    // A waiter may send again as it resumes; that one is cancelled too.
    for (int round = 0; round < 8 && !open_.isEmpty(); ++round) abortAll();
    for (HttpExchange* ex : std::exchange(open_, {})) ex->transport_ = nullptr;
    for (auto& [key, host] : hosts_)
        for (HttpConnection* c : std::exchange(host.connections, {})) c->shutDown();
}

int HttpTransport::connectionCount() const {
    int n = 0;
    for (const auto& [key, host] : hosts_) n += int(host.connections.size());
    return n;
}

HttpExchange* HttpTransport::send(const QByteArray& method, const QUrl& url, const HttpHeaders& headers,
                                  const QByteArray& body) {
    auto* ex = new HttpExchange();
    ex->transport_ = this;
    ex->maxBody_ = maxAnswerBytes_;
    ex->method_ = method;
    ex->url_ = url;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        ex->fail(QNetworkReply::ProtocolUnknownError, QStringLiteral("Protocol \"%1\" is unknown").arg(scheme));
        ex->settle();
        ex->transport_ = nullptr;
        return ex;
    }
    for (const auto& [name, value] : headers)
        if (name.isEmpty() || hasLineBreak(name) || hasLineBreak(value)) {
            ex->fail(QNetworkReply::ProtocolInvalidOperationError, QStringLiteral("A header holds a line break"));
            ex->settle();
            ex->transport_ = nullptr;
            return ex;
        }
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const quint16 port = quint16(url.port(defaultPort));
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (port != defaultPort) host += ':' + QByteArray::number(port);

    QUrl target = url;
    QUrl::FormattingOptions format(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment |
                                   QUrl::FullyEncoded);
    if (target.path().isEmpty()) target.setPath(QStringLiteral("/"));
    QByteArray& w = ex->wire_;
    w.reserve(256 + body.size());
    w += method + ' ' + target.toEncoded(format) + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool encodingAsked = false;
    for (const auto& [name, value] : headers) {
        if (isName(name, "Host") || isName(name, "Content-Length") || isName(name, "Connection")) continue;
        if (isName(name, "Accept-Encoding")) encodingAsked = true;
        w += name + ": " + value + "\r\n";
    }
    if (!encodingAsked) w += "Accept-Encoding: gzip, deflate\r\n";
    if (!body.isEmpty() || (method != "GET" && method != "HEAD"))
        w += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    w += "\r\n";
    w += body;

    ex->hostKey_ = scheme + QLatin1String("://") + QString::fromLatin1(host);
    Host& h = hosts_[ex->hostKey_];
    if (h.scheme.isEmpty()) {
        h.scheme = scheme;
        h.name = url.host();
        h.port = port;
    }
    open_.append(ex);
    h.waiting.append(ex);
    dispatch(h);
    return ex;
}

void HttpTransport::dispatch(Host& host) {
    while (!host.waiting.isEmpty()) {
        HttpConnection* free = nullptr;
        // A retry goes on a new connection: the idle ones sat as long as the one the server dropped.
        // (There is room for it: the failed one is gone, or a busy one takes it when it is done.)
        if (!host.waiting.first()->retried_)
            for (HttpConnection* c : host.connections)
                if (c->idle()) {
                    free = c;
                    break;
                }
        if (!free) {
            // A new connection takes its first request at once and writes it once it is up.
            if (host.connections.size() >= kConnectionsPerHost) return;
            free = new HttpConnection(this, host.scheme, host.name, host.port);
            host.connections.append(free);
        }
        free->start(host.waiting.takeFirst());
    }
}

void HttpTransport::connectionIdle(HttpConnection* connection) {
    for (auto& [key, host] : hosts_) {
        if (!host.connections.contains(connection)) continue;
        if (!host.waiting.isEmpty()) connection->start(host.waiting.takeFirst());
        return;
    }
}

void HttpTransport::dropConnection(HttpConnection* connection) {
    for (auto& [key, host] : hosts_)
        if (host.connections.removeOne(connection)) {
            // Whoever waited for a connection gets a new one.
            dispatch(host);
            return;
        }
}

void HttpTransport::forget(HttpExchange* exchange) {
    open_.removeOne(exchange);
    const auto it = hosts_.find(exchange->hostKey_);
    if (it != hosts_.end()) it->second.waiting.removeOne(exchange);
}

void HttpTransport::requeue(HttpExchange* exchange) {
    exchange->retried_ = true;
    const auto it = hosts_.find(exchange->hostKey_);
    if (it == hosts_.end()) return;
    it->second.waiting.prepend(exchange);
    dispatch(it->second);
}

void HttpTransport::abortAll() {
    const QList<HttpExchange*> open = open_;
    for (HttpExchange* ex : open) {
        if (!open_.contains(ex)) continue;
        // One answered whose waiter has not resumed yet gets its answer now.
        if (ex->isFinished())
            ex->deliver();
        else
            ex->abort();
    }
}

}  // namespace qw
