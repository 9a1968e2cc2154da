#pragma once
// Our HTTP/1.1 client of the backend: kept-alive connections per host (at most six at once),
// plain or TLS, answers read and parsed on the thread that sent the request. Qt's network
// manager costs several times the CPU per request (a hand-over to its own thread and back, and
// copies on each side), which a drain of thousands of small writes pays for in full.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>

namespace qw {

class HttpConnection;
class HttpTransport;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request and its answer. The one who sent it owns it; deleting it before it finished
// drops the request (its connection is closed, as no answer can be read past it).
class HttpExchange {
public:
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    bool isFinished() const { return finished_; }
    // A status line came back (the server is there, whatever the outcome).
    bool answered() const { return answered_; }
    // The whole request is with the system (or the exchange ended first).
    bool requestWritten() const { return written_ || finished_; }
    int status() const { return status_; }
    QByteArray& body() { return body_; }
    const HttpHeaders& headers() const { return headers_; }
    QNetworkReply::NetworkError error() const { return error_; }
    const QString& errorString() const { return errorString_; }
    // Its body passed the transport's bound and was dropped (the error is UnknownContentError).
    bool tooLarge() const { return tooLarge_; }

    // Ends it with OperationCanceledError; its waiter resumes at once, inside the call.
    void abort();
    // Called once, when the whole request has been written out.
    void onWritten(std::function<void()> f) { onWritten_ = std::move(f); }
    // The body goes to `piece` as it comes instead of into body(); `started` is called once the
    // final answer's status and headers came. Either one answering false ends the exchange with
    // OperationCanceledError. A compressed answer is refused: such a request asks for none.
    void streamBody(std::function<bool()> started, std::function<bool(QByteArrayView)> piece) {
        onStarted_ = std::move(started);
        onPiece_ = std::move(piece);
    }

    // co_await: resumes once it finished.
    struct Awaiter {
        HttpExchange* exchange;
        bool await_ready() const noexcept { return exchange->finished_; }
        void await_suspend(std::coroutine_handle<> h) noexcept { exchange->waiter_ = h; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    friend class HttpConnection;
    friend class HttpTransport;
    HttpExchange() = default;
    // Records the outcome and detaches it from its connection.
    void settle();
    // Leaves the transport's open ones and resumes the waiter, at once or from the event loop.
    void deliver();
    void deliverLater();
    void fail(QNetworkReply::NetworkError error, const QString& message);
    void wroteAll();

    HttpTransport* transport_ = nullptr;
    HttpConnection* connection_ = nullptr;
    QByteArray method_;
    QUrl url_;
    QByteArray wire_;  // the request as written
    QString hostKey_;
    bool retried_ = false;
    bool finished_ = false;
    bool answered_ = false;
    bool written_ = false;
    bool tooLarge_ = false;
    qint64 maxBody_ = 0;
    int status_ = 0;
    QByteArray body_;
    HttpHeaders headers_;
    QNetworkReply::NetworkError error_ = QNetworkReply::NoError;
    QString errorString_;
    std::function<void()> onWritten_;
    std::function<bool()> onStarted_;
    std::function<bool(QByteArrayView)> onPiece_;
    std::coroutine_handle<> waiter_;
    std::shared_ptr<const char> alive_ = std::make_shared<const char>('\0');
};

class HttpTransport : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnectionsPerHost = 6;
    // The most of an answer's body kept in memory, and the most a compressed one may unpack to.
    // The largest real answer is a pull page of 500 rows, a few MiB even with long notes and item
    // lists; this leaves it more than ten times that and keeps a hostile answer from taking the
    // machine's memory. A streamed body goes to its receiver, which bounds it itself.
    static constexpr qint64 kMaxAnswerBytes = 64LL * 1024 * 1024;

    explicit HttpTransport(QObject* parent = nullptr);
    // Cancels what is still open: the waiters resume with OperationCanceledError (or with the
    // answer, when it came and they had not resumed yet).
    ~HttpTransport() override;

    // Starts a request (http or https). Host and Content-Length are ours to set; the answer is
    // decompressed when the server compressed it.
    HttpExchange* send(const QByteArray& method, const QUrl& url, const HttpHeaders& headers, const QByteArray& body);
    // Requests whose waiter has not had the answer yet.
    int openExchanges() const { return int(open_.size()); }
    void abortAll();
    // Connections kept, busy or idle (for tests).
    int connectionCount() const;
    // The bound of the requests sent from now on (tests use a small one).
    void setMaxAnswerBytes(qint64 bytes) { maxAnswerBytes_ = bytes; }
    qint64 maxAnswerBytes() const { return maxAnswerBytes_; }

private:
    friend class HttpConnection;
    friend class HttpExchange;
    struct Host {
        QString scheme;
        QString name;
        quint16 port = 0;
        QList<HttpConnection*> connections;
        QList<HttpExchange*> waiting;
    };
    void dispatch(Host& host);
    void connectionIdle(HttpConnection* connection);
    // Drops a connection that failed or closed; its exchange, if any, was dealt with.
    void dropConnection(HttpConnection* connection);
    void forget(HttpExchange* exchange);
    void requeue(HttpExchange* exchange);

    // Node-based: a waiter resumed inside dispatch() may add a host while it holds one.
    std::map<QString, Host> hosts_;
    QList<HttpExchange*> open_;
    qint64 maxAnswerBytes_ = kMaxAnswerBytes;
};

}  // namespace qw
