// The backend's own HTTP/1.1 client against loopback servers that answer with exact bytes:
// how answers are framed and broken, which connections are kept, reused and retried, what goes
// on the wire, how exchanges end early, and TLS.
#include "backend/http_transport.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <algorithm>
#include <functional>
#include <memory>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <optional>
#include <vector>
#include <zlib.h>

#include "backend/scripted_http_server.h"
#include "support/qt_print.h"
#include "support/wait_until.h"

namespace qw {
namespace {

using test::ScriptedHttpServer;
using test::waitUntil;
using Peer = ScriptedHttpServer::Peer;
using Request = ScriptedHttpServer::Request;
using Exchange = std::unique_ptr<HttpExchange>;
using R = QNetworkReply;

// Awaits an exchange from a coroutine, as the backend client does.
class Waiter {
public:
    // The coroutine runs at once up to its co_await, so the wait is in place when the constructor
    // returns. resumed_ is declared before task_ and thus exists when it is passed to wait().
    explicit Waiter(HttpExchange& exchange) : task_(wait(exchange, resumed_)) {}
    bool resumed() const { return *resumed_; }

private:
    // Static, with its own share of the flag, so nothing here points back into the Waiter, which
    // may be moved while the coroutine is suspended. The exchange is held by reference and must
    // live until the wait is over.
    static QCoro::Task<void> wait(HttpExchange& exchange, std::shared_ptr<bool> resumed) {
        co_await exchange;
        *resumed = true;
    }
    std::shared_ptr<bool> resumed_ = std::make_shared<bool>(false);
    QCoro::Task<void> task_;
};

// True once the exchange ended and its waiter resumed; a hung one is aborted so the test goes on.
bool ends(HttpExchange& exchange) {
    const Waiter waiter(exchange);
    if (!waitUntil([&] { return waiter.resumed(); })) {
        // Aborting ends the exchange, so a hung one doesn't stay in flight while the failed test
        // unwinds.
        exchange.abort();
        return false;
    }
    // Resuming alone is not enough: the exchange must also report itself finished by the time its
    // waiter runs.
    return exchange.isFinished();
}

// The caller owns the exchange. Letting go of the pointer while the request is under way abandons
// the request, which the abort test uses on purpose.
Exchange send(HttpTransport& transport, const QString& url, const QByteArray& method = "GET",
              const HttpHeaders& headers = {}, const QByteArray& body = {}) {
    return Exchange(transport.send(method, QUrl(url), headers, body));
}

// Returns each value under the name, whatever its case, so a header that arrives twice shows up as
// two entries rather than being hidden by the first match.
QList<QByteArray> valuesOf(const HttpHeaders& headers, const QByteArray& name) {
    QList<QByteArray> values;
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) values << v;
    return values;
}

// zlib's deflate: 15 + 16 window bits make a gzip stream, 15 a zlib one.
QByteArray compressed(const QByteArray& data, int windowBits) {
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the output can have with these settings, so one deflate
    // call with Z_FINISH is enough and no loop is needed.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    // Anything but Z_STREAM_END gives an empty array, so a failed compression can't pass for valid
    // data.
    out.truncate(rc == Z_STREAM_END ? qsizetype(zs.total_out) : 0);
    deflateEnd(&zs);
    return out;
}
QByteArray gzipped(const QByteArray& data) { return compressed(data, 15 + 16); }

// Far larger than its gzip form, so inflating it has to grow its buffer many times.
const QByteArray kLongText = QByteArray("Quillworth keeps the shop's books. ").repeated(2000);

TEST(HttpTransportFraming, EveryFramingEndsTheBodyWhereTheServerMeantWholeOrByteByByte) {
    const QByteArray gz = gzipped(kLongText);
    ASSERT_FALSE(gz.isEmpty());
    const QByteArray zlibbed = compressed(kLongText, 15);
    struct Case {
        const char* name;
        QByteArray method;
        // The exact bytes sent. In the chunked case the sizes are hexadecimal: "10" announces 16
        // bytes, a space and the 15 characters up to 'e'. The chunk extension and the X-Checksum
        // trailer must not end up in the body.
        QByteArray answer;
        bool serverCloses;  // the close ends the body: the connection cannot be kept
        int status;
        QByteArray body;
    } const cases[] = {
        {"content-length", "GET", "HTTP/1.1 200 OK\r\nX-Answer: real\r\nContent-Length: 11\r\n\r\nhello world", false,
         200, "hello world"},
        {"zero content-length", "GET", "HTTP/1.1 201 Created\r\nX-Answer: real\r\nContent-Length: 0\r\n\r\n", false,
         201, ""},
        {"chunked with an extension and a trailer", "GET",
         "HTTP/1.1 200 OK\r\nX-Answer: real\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5;name=\"value\"\r\nhello\r\n10\r\n 0123456789abcde\r\n0\r\nX-Checksum: 1234\r\n\r\n",
         false, 200, "hello 0123456789abcde"},
        {"no length, ended by the close", "GET", "HTTP/1.1 200 OK\r\nX-Answer: real\r\n\r\nuntil the end", true, 200,
         "until the end"},
        {"gzip with content-length", "GET",
         "HTTP/1.1 200 OK\r\nX-Answer: real\r\nContent-Encoding: gzip\r\nContent-Length: " +
             QByteArray::number(gz.size()) + "\r\n\r\n" + gz,
         false, 200, kLongText},
        {"deflate, chunked", "GET",
         "HTTP/1.1 200 OK\r\nX-Answer: real\r\nContent-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n\r\n" +
             QByteArray::number(zlibbed.size(), 16) + "\r\n" + zlibbed + "\r\n0\r\n\r\n",
         false, 200, kLongText},
        // The length announces what a GET would get; no body follows.
        {"head", "HEAD", "HTTP/1.1 200 OK\r\nX-Answer: real\r\nContent-Length: 11\r\n\r\n", false, 200, ""},
        {"204 without length", "DELETE", "HTTP/1.1 204 No Content\r\nX-Answer: real\r\n\r\n", false, 204, ""},
        {"100 continue first", "POST",
         "HTTP/1.1 100 Continue\r\nX-Answer: interim\r\n\r\n"
         "HTTP/1.1 200 OK\r\nX-Answer: real\r\nContent-Length: 2\r\n\r\nok",
         false, 200, "ok"},
    };
    for (const Case& c : cases) {
        // Byte by byte, the answer can break inside a status line, a line ending, a chunk size or
        // the compressed data, so the reader has to carry its state from one read to the next.
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ", whole"));
            ScriptedHttpServer server([&](Peer& peer, const Request&) {
                if (byteByByte) return peer.trickle(c.answer, c.serverCloses);
                peer.write(c.answer);
                if (c.serverCloses) peer.close();
            });
            HttpTransport transport;
            // The second answer shows the first was read to its end and no further.
            for (int round = 0; round < 2; ++round) {
                const Exchange ex = send(transport, server.url(QStringLiteral("/framing")), c.method);
                ASSERT_TRUE(ends(*ex));
                EXPECT_EQ(ex->error(), R::NoError) << ex->errorString().toStdString();
                EXPECT_EQ(ex->status(), c.status);
                EXPECT_EQ(ex->body(), c.body);
                // The interim 100 answer has its own X-Answer. Exactly one value, "real", shows
                // that its headers were dropped and not merged into the final ones.
                EXPECT_EQ(valuesOf(ex->headers(), "X-Answer"), QList<QByteArray>{"real"});
            }
            // Two rounds share one connection when the framing itself marks the end of the body;
            // when the close marks it, each round needs a new one.
            EXPECT_EQ(server.accepted(), c.serverCloses ? 2 : 1);
        }
    }
}

// The first request gets `answer` (and then the server closes, when `closes`), any later one a
// good one.
ScriptedHttpServer::Responder firstAnswer(const QByteArray& answer, bool closes) {
    // Both arguments are captured by value because the responder runs long after this function has
    // returned. Connections and the requests on them count from 0, so only the very first request
    // gets the prepared answer.
    return [answer, closes](Peer& peer, const Request& r) {
        if (r.connection > 0 || r.onConnection > 0) return peer.write(ScriptedHttpServer::ok("fine"));
        peer.write(answer);
        if (closes) peer.close();
    };
}

TEST(HttpTransportFraming, BrokenAnswersEndWithoutStatusAndTheConnectionIsNotKept) {
    const QByteArray gz = gzipped(kLongText);
    const QByteArray halfGz = gz.left(gz.size() / 2);
    // Each status case gets past a different weak check: "2O0" has three characters but contains a
    // letter, "20" is a number with too few digits, and "-20" has three characters and would parse
    // as a signed number. In the cut gzip case the Content-Length matches the half that is sent,
    // so the framing is complete and only the unpacking can notice the missing rest.
    struct Case {
        const char* name;
        // The endless headers come in two shapes. One is a single line of 2 MiB; the other is 1200
        // lines of 10 bytes, just 12000 bytes in all, which a limit on the length of one line
        // would let through.
        QByteArray answer;
        // Where this is false the server keeps the connection open, so no close can end the
        // exchange: the client has to give up by itself, or ends() times out.
        bool serverCloses;
        R::NetworkError error;
    } const cases[] = {
        {"body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nonly ten b", true,
         R::RemoteHostClosedError},
        // Refused by its announcement, before the body.
        {"length beyond any memory", "HTTP/1.1 200 OK\r\nContent-Length: 999999999999999\r\n\r\npartial", true,
         R::UnknownContentError},
        {"chunked, closed before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
         true, R::RemoteHostClosedError},
        {"closed within the headers", "HTTP/1.1 200 OK\r\nContent-Le", true, R::RemoteHostClosedError},
        // A fresh connection: nothing suggests a stale one, so no second try.
        {"closed before any byte", "", true, R::RemoteHostClosedError},
        {"not http", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, R::ProtocolFailure},
        {"status not a number", "HTTP/1.1 2O0 OK\r\nContent-Length: 0\r\n\r\n", false, R::ProtocolFailure},
        {"status of two digits", "HTTP/1.1 20 OK\r\nContent-Length: 0\r\n\r\n", false, R::ProtocolFailure},
        {"signed status", "HTTP/1.1 -20 OK\r\nContent-Length: 0\r\n\r\n", false, R::ProtocolFailure},
        {"malformed content-length", "HTTP/1.1 200 OK\r\nContent-Length: ten\r\n\r\nabcdefghij", false,
         R::ProtocolFailure},
        {"malformed chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", false,
         R::ProtocolFailure},
        {"chunk longer than its size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello world\r\n0\r\n\r\n", false,
         R::ProtocolFailure},
        {"invalid gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 8\r\n\r\nnot gzip", false,
         R::ProtocolFailure},
        // A server that never ends its header line or its headers is not read into memory for ever.
        {"header line without end", "HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(2 << 20, 'x'), false, R::ProtocolFailure},
        {"headers without end", "HTTP/1.1 200 OK\r\n" + QByteArray("X-Pad: x\r\n").repeated(1200), false,
         R::ProtocolFailure},
        {"gzip cut short",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(halfGz.size()) +
             "\r\n\r\n" + halfGz,
         false, R::ProtocolFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server(firstAnswer(c.answer, c.serverCloses));
        HttpTransport transport;
        const Exchange broken = send(transport, server.url());
        ASSERT_TRUE(ends(*broken));
        EXPECT_EQ(broken->error(), c.error) << broken->errorString().toStdString();
        // Several of these answers began with a proper 200 line. The status still stays 0, so a
        // caller that looks only at the status can't take a broken answer for a success.
        EXPECT_EQ(broken->status(), 0);
        EXPECT_TRUE(broken->body().isEmpty());
        EXPECT_FALSE(broken->errorString().isEmpty());

        const Exchange next = send(transport, server.url());
        ASSERT_TRUE(ends(*next));
        EXPECT_EQ(next->status(), 200);
        EXPECT_EQ(next->body(), QByteArray("fine"));
        EXPECT_EQ(server.accepted(), 2);
        // Two requests in all, the broken one and the next. A silent second try of the broken one
        // would make three.
        EXPECT_EQ(server.requests().size(), 2u);
    }
}

TEST(HttpTransportFraming, BodiesAreKeptUpToTheBoundAndRefusedPastIt) {
    constexpr qint64 kBound = 1000;
    const QByteArray atBound(kBound, 'a');
    const QByteArray past(kBound + 1, 'b');
    // Cuts the body into pieces of 300 bytes: 1000 bytes become 300, 300, 300 and 100, announced
    // as 12c, 12c, 12c and 64. No piece is near the bound by itself, so the reader has to add them
    // up.
    const auto chunked = [](const QByteArray& body) {
        QByteArray wire;
        for (qsizetype at = 0; at < body.size(); at += 300) {
            const QByteArray piece = body.mid(at, 300);
            wire += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        return wire + "0\r\n\r\n";
    };
    // The head must end with its own line break, as the length line is put straight after it. The
    // length counts the body as sent, which for gzip is the packed size.
    const auto withLength = [](const QByteArray& head, const QByteArray& body) {
        return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    // For gzip the bound applies to the unpacked body: 1001 equal bytes pack into far fewer, so
    // the announced length is well under 1000 and only the unpacking shows that the answer is too
    // large. The chunked case past the bound drops 5 bytes, exactly the closing "0\r\n\r\n".
    struct Case {
        const char* name;
        QByteArray answer;
        bool tooLarge;
        QByteArray body;  // when kept
    } const cases[] = {
        {"length at the bound", withLength("HTTP/1.1 200 OK\r\n", atBound), false, atBound},
        // No byte of the body ever comes, and the answer stays open: the announcement alone ends it.
        {"length past the bound", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n", true, {}},
        {"chunks up to the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(atBound), false,
         atBound},
        // The last chunk never comes: only the bound ends it.
        {"chunks past the bound",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(past).chopped(5),
         true,
         {}},
        {"until the close, past the bound", "HTTP/1.1 200 OK\r\n\r\n" + past, true, {}},
        {"an error's body past the bound", withLength("HTTP/1.1 500 Oops\r\n", past), true, {}},
        {"gzip unpacking to the bound", withLength("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n", gzipped(atBound)),
         false, atBound},
        {"gzip unpacking past the bound",
         withLength("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n", gzipped(past)),
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server never closes here, so for the body without a length the bound is the only
        // thing that can end the exchange.
        ScriptedHttpServer server(firstAnswer(c.answer, false));
        HttpTransport transport;
        transport.setMaxAnswerBytes(kBound);
        const Exchange ex = send(transport, server.url());
        ASSERT_TRUE(ends(*ex));
        EXPECT_EQ(ex->tooLarge(), c.tooLarge);
        if (c.tooLarge) {
            EXPECT_EQ(ex->error(), R::UnknownContentError) << ex->errorString().toStdString();
            EXPECT_EQ(ex->status(), 0);
            // answered() tells a refused answer from an unreachable server; both have status 0,
            // but a refused connection leaves it false.
            EXPECT_TRUE(ex->answered()) << "the server is there";
            EXPECT_TRUE(ex->body().isEmpty());
        } else {
            EXPECT_EQ(ex->error(), R::NoError) << ex->errorString().toStdString();
            EXPECT_EQ(ex->body(), c.body);
        }
        // The rest of a refused answer is never read: the next request goes on a new connection.
        const Exchange next = send(transport, server.url());
        ASSERT_TRUE(ends(*next));
        EXPECT_EQ(next->body(), QByteArray("fine"));
        // An answer read to its end leaves its connection fit for the next request, so one
        // connection serves both; a refused one costs a second.
        EXPECT_EQ(server.accepted(), c.tooLarge ? 2 : 1);
    }
}

TEST(HttpTransportFraming, AStreamedBodyGoesToItsReceiverPastTheBound) {
    const QByteArray body(5000, 's');
    ScriptedHttpServer server([&](Peer& peer, const Request&) { peer.write(ScriptedHttpServer::ok(body)); });
    HttpTransport transport;
    // The body is five times the bound, so it would be refused if it were collected in the
    // exchange.
    transport.setMaxAnswerBytes(1000);
    const Exchange ex = send(transport, server.url());
    QByteArray received;
    // Set right after send, before the event loop has run, so no piece of the body can arrive
    // ahead of its receiver. A piece is only a view, and the receiver copies it by appending; the
    // pieces put together in order must give the whole body.
    ex->streamBody([] { return true; },
                   [&received](QByteArrayView piece) {
                       received += piece;
                       return true;
                   });
    ASSERT_TRUE(ends(*ex));
    EXPECT_FALSE(ex->tooLarge());
    EXPECT_EQ(ex->status(), 200);
    EXPECT_EQ(received, body) << "the receiver bounds what it takes";
}

TEST(HttpTransportFraming, RefusedConnectionEndsWithoutStatus) {
    quint16 port = 0;
    {
        // Port 0 lets the system choose a free port. The listener closes at the end of this block,
        // leaving a port number on which nothing listens.
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
        port = gone.serverPort();
    }
    HttpTransport transport;
    const Exchange ex = send(transport, QStringLiteral("http://127.0.0.1:%1/").arg(port));
    ASSERT_TRUE(ends(*ex));
    EXPECT_EQ(ex->error(), R::ConnectionRefusedError);
    EXPECT_EQ(ex->status(), 0);
    EXPECT_FALSE(ex->answered());
    // A connection that failed must not stay in the books: it would go on taking up one of the
    // places its host has.
    EXPECT_EQ(transport.openExchanges(), 0);
    EXPECT_EQ(transport.connectionCount(), 0);
}

TEST(HttpTransportConnections, SequentialRequestsShareOneConnection) {
    // Echoing the path ties each answer to its request, so an answer handed to the wrong exchange
    // shows up in the body.
    ScriptedHttpServer server([](Peer& peer, const Request& r) { peer.write(ScriptedHttpServer::ok(r.path())); });
    HttpTransport transport;
    for (int i = 0; i < 4; ++i) {
        const QString path = QStringLiteral("/jobs/%1").arg(i);
        const Exchange ex = send(transport, server.url(path));
        ASSERT_TRUE(ends(*ex));
        EXPECT_EQ(ex->status(), 200);
        EXPECT_EQ(ex->body(), path.toLatin1());
    }
    EXPECT_EQ(server.accepted(), 1);
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(transport.connectionCount(), 1);
}

// A caller that goes on from an answer into a nested event loop (as a modal dialog runs) and
// waits there for its next request, on the same kept connection, still gets that answer.
TEST(HttpTransportConnections, AWaiterInANestedEventLoopStillGetsTheNextAnswer) {
    ScriptedHttpServer server([](Peer& peer, const Request& r) { peer.write(ScriptedHttpServer::ok(r.path())); });
    HttpTransport transport;
    const Exchange first = send(transport, server.url(QStringLiteral("/first")));
    Exchange second;
    bool nestedEnded = false;
    // The coroutine reaches its captures through this lambda object, so the lambda is kept in a
    // variable that outlives the run. Called as a temporary, it would leave the captures dangling
    // after the first co_await.
    auto caller = [&]() -> QCoro::Task<void> {
        co_await *first;
        second = send(transport, server.url(QStringLiteral("/second")));
        // This wait runs inside the resumption caused by the first answer, so whatever delivered
        // that answer may still be on the stack below. The transport must already be able to read
        // the second one from the same connection.
        nestedEnded = waitUntil([&] { return second->isFinished(); }, 3000);
    };
    QCoro::Task<void> running = caller();
    // The outer limit is longer than the inner one, so a lost second answer ends as nestedEnded
    // being false and not as a coroutine that is still running.
    ASSERT_TRUE(waitUntil([&] { return running.isReady(); }, 5000));
    EXPECT_TRUE(nestedEnded);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status(), 200);
    EXPECT_EQ(second->body(), QByteArray("/second"));
    EXPECT_EQ(server.accepted(), 1);
}

// HTTP/1.0 closes after an answer unless told otherwise, so both answers end their connection, one
// by its header and one by its version. Each has a Content-Length and is complete without waiting
// for a close.
TEST(HttpTransportConnections, AnAnswerThatEndsItsConnectionIsNotFollowedOnIt) {
    struct Case {
        const char* name;
        QByteArray answer;
    } const cases[] = {
        {"connection: close", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok"},
        {"http/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server leaves the connection open: only the client can tell it must not be kept.
        ScriptedHttpServer server([&](Peer& peer, const Request&) { peer.write(c.answer); });
        HttpTransport transport;
        for (int i = 0; i < 2; ++i) {
            const Exchange ex = send(transport, server.url());
            ASSERT_TRUE(ends(*ex));
            EXPECT_EQ(ex->status(), 200);
            EXPECT_EQ(ex->body(), QByteArray("ok"));
        }
        EXPECT_EQ(server.accepted(), 2);
        // It isn't enough to open a second connection: the client has to close the first one
        // itself, since the server here never does.
        EXPECT_TRUE(waitUntil([&] { return !server.peer(0).isOpen(); })) << "the client kept the first connection";
    }
}

TEST(HttpTransportConnections, AKeptConnectionTheServerDroppedIsRetriedOnceOnAFreshOne) {
    enum class Stale {
        closedWhileIdle,      // closed before the client could notice
        closesOnNextRequest,  // the request crossed the server's close
        cutsNextAnswer,       // the answer had begun: the request may have been acted on
    };
    struct Case {
        const char* name;
        int kept;  // idle connections before the request
        Stale stale;
        bool succeeds;
        // Connections the server has accepted by the end, the kept ones included: one kept and one
        // fresh make 2, two kept and one fresh make 3, and 1 means that no second try was made.
        int accepted;
    } const cases[] = {
        {"closed while idle", 1, Stale::closedWhileIdle, true, 2},
        {"closes on the next request", 1, Stale::closesOnNextRequest, true, 2},
        // The other kept connection has sat idle as long: the retry must not go there.
        {"two kept, both dropped", 2, Stale::closesOnNextRequest, true, 3},
        {"breaks once the answer began", 1, Stale::cutsNextAnswer, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Peer*> warming;
        ScriptedHttpServer server([&](Peer& peer, const Request& r) {
            if (r.path() == "/warm") {
                // Answered together, so that as many connections are kept.
                warming.push_back(&peer);
                // With two to keep, the first /warm request returns here unanswered and the second
                // answers both. Had the first been answered at once, the second could have reused
                // its connection and just one would be kept.
                if (int(warming.size()) < c.kept) return;
                for (Peer* p : warming) p->write(ScriptedHttpServer::ok("warm"));
                return;
            }
            // The first request on a connection other than /warm can only be the one on a fresh
            // connection, so it gets a good answer. Anything later on a connection has hit a kept
            // one and runs into the drop.
            if (r.onConnection == 0) return peer.write(ScriptedHttpServer::ok(r.path()));
            // Even a few bytes of an answer prove that the server had received the request, so
            // sending it again could carry it out twice.
            if (c.stale == Stale::cutsNextAnswer) peer.write("HTTP/1.1 200 OK\r\nContent-Le");
            peer.close();
        });
        HttpTransport transport;
        std::vector<Exchange> warmUp;
        for (int i = 0; i < c.kept; ++i) warmUp.push_back(send(transport, server.url(QStringLiteral("/warm"))));
        for (const Exchange& ex : warmUp) {
            ASSERT_TRUE(ends(*ex));
            ASSERT_EQ(ex->status(), 200);
        }
        // Makes sure that the intended number of connections is really there; otherwise the counts
        // below would prove nothing.
        ASSERT_EQ(server.accepted(), c.kept);
        if (c.stale == Stale::closedWhileIdle)
            for (int i = 0; i < c.kept; ++i) server.peer(i).close();

        // Sent at once, before the event loop could tell the client of any close.
        const Exchange ex = send(transport, server.url(QStringLiteral("/again")));
        ASSERT_TRUE(ends(*ex));
        if (c.succeeds) {
            EXPECT_EQ(ex->error(), R::NoError) << ex->errorString().toStdString();
            EXPECT_EQ(ex->status(), 200);
            EXPECT_EQ(ex->body(), QByteArray("/again"));
        } else {
            EXPECT_EQ(ex->error(), R::RemoteHostClosedError);
            EXPECT_EQ(ex->status(), 0);
        }
        EXPECT_EQ(server.accepted(), c.accepted);
        // A retry goes out once: the fresh connection carries only that request.
        if (c.succeeds) {
            // Connections are numbered from 0, so the newest has the number accepted - 1. As the
            // last request seen was the first on that connection, the retry used neither a kept
            // connection nor a second attempt.
            EXPECT_EQ(server.requests().back().connection, c.accepted - 1);
            EXPECT_EQ(server.requests().back().onConnection, 0);
        }
    }
}

// Answers with the request's path, but holds the answers back until released.
class HeldAnswers {
public:
    // The responder captures this, so the object must outlive the server that calls it; the tests
    // declare it before the server for that reason.
    ScriptedHttpServer::Responder responder() {
        return [this](Peer& peer, const Request& r) {
            if (holding_)
                held_.emplace_back(&peer, r.path());
            else
                peer.write(ScriptedHttpServer::ok(r.path()));
        };
    }
    size_t held() const { return held_.size(); }
    // Answers what was held, but not on connections the client closed meanwhile.
    void release() {
        // Cleared before the held answers go out, so requests that were still queued in the client
        // get their answers directly when they arrive. Call release() once per object, as held_
        // keeps its entries.
        holding_ = false;
        for (auto& [peer, path] : held_)
            if (peer->isOpen()) peer->write(ScriptedHttpServer::ok(path));
    }

private:
    bool holding_ = true;
    std::vector<std::pair<Peer*, QByteArray>> held_;
};

// Requests for /0, /1, ... sent at once.
std::vector<Exchange> sendMany(HttpTransport& transport, const ScriptedHttpServer& server, int count) {
    // Nothing here waits, so all the requests are made before any answer can be read. Entry i
    // belongs to path /i, which the tests use to match answers to requests.
    std::vector<Exchange> exchanges;
    for (int i = 0; i < count; ++i) exchanges.push_back(send(transport, server.url(QStringLiteral("/%1").arg(i))));
    return exchanges;
}

TEST(HttpTransportConnections, AtMostSixConnectionsPerHostCarryManyRequests) {
    constexpr int kRequests = 10;
    // Held until six requests are in, so six are in flight at once and the rest queue.
    HeldAnswers answers;
    ScriptedHttpServer server(answers.responder());
    HttpTransport transport;
    const std::vector<Exchange> exchanges = sendMany(transport, server, kRequests);
    // Checked straight after sending, before any connection can be ready, so connections still
    // being opened have to count towards the limit too.
    EXPECT_LE(transport.connectionCount(), HttpTransport::kConnectionsPerHost);
    // Nothing is answered until six requests have arrived. Quick answers would let a few
    // connections do all the work, and the limit would never be reached.
    ASSERT_TRUE(waitUntil([&] { return answers.held() >= size_t(HttpTransport::kConnectionsPerHost); }));
    answers.release();

    for (int i = 0; i < kRequests; ++i) {
        ASSERT_TRUE(ends(*exchanges[size_t(i)])) << i;
        EXPECT_EQ(exchanges[size_t(i)]->status(), 200) << i;
        EXPECT_EQ(exchanges[size_t(i)]->body(), QByteArray("/") + QByteArray::number(i)) << i;
    }
    // Ten requests over exactly six accepted connections: the four that waited were sent on
    // connections that had become free. The highest number open at once shows that the limit was
    // reached and not passed.
    EXPECT_EQ(server.accepted(), HttpTransport::kConnectionsPerHost);
    EXPECT_EQ(server.mostOpen(), HttpTransport::kConnectionsPerHost);
    EXPECT_EQ(transport.openExchanges(), 0);
}

TEST(HttpTransportWire, TheRequestCarriesOurHostAndLengthAndTheCallersOtherHeaders) {
    struct Case {
        const char* name;
        QByteArray method;
        QString path;
        HttpHeaders headers;
        QByteArray body;
        QByteArray requestLine;
        // An empty list means that the header must be absent. A POST without a body still
        // announces 0, while a GET without one announces nothing, even if the caller passed a
        // Content-Length.
        QList<QByteArray> contentLength;
    } const cases[] = {
        {"post replaces the caller's host and length",
         "POST",
         "/rest/v1/jobs",
         {{"HOST", "evil.example"}, {"content-length", "999"}, {"Prefer", "return=minimal"}},
         "hello",
         "POST /rest/v1/jobs HTTP/1.1",
         {"5"}},
        {"empty post", "POST", "/rest/v1/rpc/ping", {}, "", "POST /rest/v1/rpc/ping HTTP/1.1", {"0"}},
        {"get with a query",
         "GET",
         "/rest/v1/jobs?select=*&id=eq.3",
         {{"Content-Length", "0"}, {"Accept", "application/json"}},
         "",
         "GET /rest/v1/jobs?select=*&id=eq.3 HTTP/1.1",
         {}},
        {"no path", "GET", "", {}, "", "GET / HTTP/1.1", {}},
    };
    ScriptedHttpServer server([](Peer& peer, const Request&) { peer.write(ScriptedHttpServer::ok("ok")); });
    // The port belongs in the Host value because it isn't the default one for http.
    const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
    HttpTransport transport;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Exchange ex = send(transport, server.url(c.path), c.method, c.headers, c.body);
        ASSERT_TRUE(ends(*ex));
        ASSERT_EQ(ex->status(), 200);
        // The server is shared by all the cases, so the latest request is the one this case sent.
        const Request& got = server.requests().back();
        EXPECT_EQ(got.requestLine(), c.requestLine);
        EXPECT_EQ(got.header("Host"), QList<QByteArray>{host});
        EXPECT_EQ(got.header("Content-Length"), c.contentLength);
        EXPECT_EQ(got.body(), c.body);
        // The caller's other headers must arrive unchanged and exactly once. Host and
        // Content-Length are skipped in any spelling, as the transport writes its own.
        for (const auto& [name, value] : c.headers) {
            if (name.compare("Host", Qt::CaseInsensitive) == 0 ||
                name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                continue;
            EXPECT_EQ(got.header(name), QList<QByteArray>{value}) << name.constData();
        }
    }
}

TEST(HttpTransportWire, AHeaderWithALineBreakIsRefusedBeforeAnythingIsSent) {
    // Either line-break character by itself counts as well as the pair, and the name is checked
    // like the value: a receiver could take any of them for the end of the line and read the rest
    // as a header of its own.
    const HttpHeaders refused[] = {
        {{"X-Note", "a\r\nX-Injected: 1"}},
        {{"X-Note", "a\nX-Injected: 1"}},
        {{"X-Note", "a\rb"}},
        {{"X-Injected: 1\r\nX-Note", "a"}},
    };
    ScriptedHttpServer server([](Peer& peer, const Request&) { peer.write(ScriptedHttpServer::ok("ok")); });
    HttpTransport transport;
    for (const HttpHeaders& headers : refused) {
        SCOPED_TRACE(headers.first().first.constData());
        const Exchange ex = send(transport, server.url(), "POST", headers, "body");
        // No waiting here: the refusal has to be complete when send returns, before a connection
        // is even begun.
        EXPECT_TRUE(ex->isFinished());
        EXPECT_EQ(ex->error(), R::ProtocolInvalidOperationError);
        EXPECT_EQ(ex->status(), 0);
    }
    EXPECT_EQ(transport.openExchanges(), 0);
    EXPECT_EQ(transport.connectionCount(), 0);
    // The one good request after them is all the server ever got.
    const Exchange good = send(transport, server.url(QStringLiteral("/good")));
    ASSERT_TRUE(ends(*good));
    EXPECT_EQ(good->status(), 200);
    EXPECT_EQ(server.accepted(), 1);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().path(), QByteArray("/good"));
    EXPECT_FALSE(server.requests().front().raw.contains("X-Injected"));
}

TEST(HttpTransportAbort, EndingExchangesEarlyFreesTheirPlaceAndTheTransportCarriesOn) {
    constexpr int kInFlight = HttpTransport::kConnectionsPerHost;
    HeldAnswers answers;
    ScriptedHttpServer server(answers.responder());
    HttpTransport transport;
    // Six in flight and one queued behind them.
    std::vector<Exchange> exchanges = sendMany(transport, server, kInFlight + 1);
    ASSERT_TRUE(waitUntil([&] { return answers.held() >= size_t(kInFlight); }));
    // Which connection carries which path is left open, so it is looked up in what the server
    // received. -1 means that the request never got there.
    auto connectionOf = [&](const QByteArray& path) {
        for (const Request& r : server.requests())
            if (r.path() == path) return r.connection;
        return -1;
    };

    // Indexes 0 to 5 are in flight and the last, 6, is the one still queued.
    HttpExchange& queued = *exchanges[kInFlight];
    HttpExchange& inFlight = *exchanges[0];
    const Waiter queuedWaiter(queued);
    const Waiter inFlightWaiter(inFlight);
    // The queued one is aborted first. If a place were freed before that, the queued request could
    // move up and go out, and the check at the end that the server never saw it would fail.
    queued.abort();
    inFlight.abort();
    exchanges[1].reset();  // dropped by its owner
    ASSERT_TRUE(waitUntil([&] { return queuedWaiter.resumed() && inFlightWaiter.resumed(); }));
    for (HttpExchange* ex : {&queued, &inFlight}) {
        EXPECT_TRUE(ex->isFinished());
        EXPECT_EQ(ex->error(), R::OperationCanceledError);
        EXPECT_EQ(ex->status(), 0);
    }
    // Seven were sent; one queued and two in flight have ended, which leaves 7 - 3 = 4, the same
    // as 6 - 2. The dropped exchange must be counted out just like the aborted ones.
    EXPECT_EQ(transport.openExchanges(), kInFlight - 2);
    // No answer can follow an abandoned one on its connection.
    for (const char* path : {"/0", "/1"}) {
        // HTTP/1.1 answers carry nothing that names their request. A late answer to /0 would be
        // taken for the answer to whatever was sent next on that connection, so the client has to
        // close it.
        const int connection = connectionOf(path);
        ASSERT_GE(connection, 0) << path;
        EXPECT_TRUE(waitUntil([&] { return !server.peer(connection).isOpen(); })) << path;
    }

    answers.release();
    // The four exchanges left alone must still get their own answers, untouched by the three that
    // ended beside them.
    for (int i = 2; i < kInFlight; ++i) {
        ASSERT_TRUE(ends(*exchanges[size_t(i)])) << i;
        EXPECT_EQ(exchanges[size_t(i)]->body(), QByteArray("/") + QByteArray::number(i)) << i;
    }
    const Exchange later = send(transport, server.url(QStringLiteral("/later")));
    ASSERT_TRUE(ends(*later));
    EXPECT_EQ(later->status(), 200);
    EXPECT_EQ(later->body(), QByteArray("/later"));
    EXPECT_EQ(connectionOf("/" + QByteArray::number(kInFlight)), -1) << "the queued request went out";
    EXPECT_EQ(transport.openExchanges(), 0);
}

TEST(HttpTransportAbort, DestroyingTheTransportResumesItsWaitersCanceled) {
    ScriptedHttpServer server([](Peer&, const Request&) {});  // never answers
    auto transport = std::make_unique<HttpTransport>();
    // Six in flight and one queued behind them.
    std::vector<Exchange> exchanges = sendMany(*transport, server, HttpTransport::kConnectionsPerHost + 1);
    std::vector<Waiter> waiters;
    // The vector may move its waiters as it grows; that works because each suspended coroutine
    // holds its own share of the flag.
    for (const Exchange& ex : exchanges) waiters.emplace_back(*ex);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= size_t(HttpTransport::kConnectionsPerHost); }));
    // Nothing has been answered yet, so no waiter may have resumed; what resumes them below is the
    // end of the transport.
    for (const Waiter& w : waiters) EXPECT_FALSE(w.resumed());

    transport.reset();
    // The queued exchange is among these too. A waiter whose coroutine stayed suspended for good
    // would leave its caller hanging, so the transport has to end them all as it goes.
    EXPECT_TRUE(waitUntil(
        [&] { return std::all_of(waiters.begin(), waiters.end(), [](const Waiter& w) { return w.resumed(); }); }));
    for (const Exchange& ex : exchanges) {
        EXPECT_TRUE(ex->isFinished());
        EXPECT_EQ(ex->error(), R::OperationCanceledError);
        EXPECT_EQ(ex->status(), 0);
    }
    EXPECT_TRUE(waitUntil([&] { return server.openNow() == 0; })) << "connections outlived the transport";
    exchanges.clear();  // after their transport: they must not reach back to it
}

// A self-signed certificate for localhost and 127.0.0.1, made afresh for each run.
struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

// Runs an OpenSSL PEM writer against a buffer in memory. Those writers return 1 on success;
// anything else gives an empty array, from which Qt makes a null certificate or key that SetUp
// then rejects.
QByteArray pemOf(const std::function<int(BIO*)>& write) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (write(bio.get()) != 1) return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // data points into the BIO's own buffer, which is freed on return, so the bytes are copied
    // here.
    return QByteArray(data, qsizetype(size));
}

TlsIdentity selfSigned() {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) return TlsIdentity();
    X509* x = cert.get();
    // The field counts from zero: 2 stands for X.509 version 3, the version that has the
    // extensions added below.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from an hour ago, so a small difference between clocks doesn't matter, until a day
    // from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, key.get());
    // This name belongs to the certificate and must not be freed here. Setting the same name as
    // issuer below is what makes the certificate name itself as its signer.
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // CA:TRUE lets the certificate be added as an authority of its own, as the trusting test does.
    // The alternative names are what a client compares with the host it asked for.
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
    };
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!ext) return TlsIdentity();
        X509_add_ext(x, ext, -1);
        // X509_add_ext stores a copy, so the extension made in this round is still ours to free.
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers all the fields set above; a change after it
    // would make the signature invalid. The call returns the signature's size, or 0 on failure.
    if (X509_sign(x, key.get(), EVP_sha256()) == 0) return TlsIdentity();
    const QByteArray certPem = pemOf([x](BIO* b) { return PEM_write_bio_X509(b, x); });
    const QByteArray keyPem =
        pemOf([&key](BIO* b) { return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return {QSslCertificate(certPem, QSsl::Pem), QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey)};
}

class HttpTransportTls : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here still runs TearDown. saved is empty until the last line of SetUp, which is
        // why TearDown looks before it restores anything.
        if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "Qt has no TLS backend here";
        identity = selfSigned();
        ASSERT_FALSE(identity.certificate.isNull());
        ASSERT_FALSE(identity.key.isNull());
        saved = QSslConfiguration::defaultConfiguration();
    }
    void TearDown() override {
        // The default configuration is shared by the whole process. Without this, the authority
        // added by one test would still be trusted in the next, and the untrusted case would
        // depend on the order of the tests.
        if (saved) QSslConfiguration::setDefaultConfiguration(*saved);
    }

    std::unique_ptr<ScriptedHttpServer> serve() {
        auto tls = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(identity.certificate);
        config.setPrivateKey(identity.key);
        // The server asks for no certificate from the client; the check under test is the client's
        // check of the server.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(config);
        return std::make_unique<ScriptedHttpServer>(
            [](Peer& peer, const Request& r) { peer.write(ScriptedHttpServer::ok(r.path())); }, std::move(tls));
    }
    static QString url(const ScriptedHttpServer& server, const char* path) {
        // The host is given by name, so the certificate has to match "localhost" and not just the
        // address, and the Host header must carry that name with the port.
        return QStringLiteral("https://localhost:%1%2").arg(server.port()).arg(QLatin1String(path));
    }

    TlsIdentity identity;
    std::optional<QSslConfiguration> saved;
};

TEST_F(HttpTransportTls, AnUntrustedCertificateFailsTheHandshake) {
    const auto server = serve();
    HttpTransport transport;
    const Exchange ex = send(transport, url(*server, "/secret"));
    ASSERT_TRUE(ends(*ex));
    EXPECT_EQ(ex->error(), R::SslHandshakeFailedError) << ex->errorString().toStdString();
    EXPECT_EQ(ex->status(), 0);
    // The handshake fails before any HTTP is sent, so neither the path nor the headers reach a
    // server whose certificate wasn't accepted.
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(HttpTransportTls, ATrustedCertificateCarriesRequestsOnOneConnection) {
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(identity.certificate);
    // Set before the transport is made and the first request is sent, so the connection is opened
    // with the added authority in place.
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto server = serve();
    HttpTransport transport;
    for (const char* path : {"/first", "/second"}) {
        SCOPED_TRACE(path);
        const Exchange ex = send(transport, url(*server, path));
        ASSERT_TRUE(ends(*ex));
        EXPECT_EQ(ex->error(), R::NoError) << ex->errorString().toStdString();
        EXPECT_EQ(ex->status(), 200);
        EXPECT_EQ(ex->body(), QByteArray(path));
    }
    // Both requests went through a single handshake: an encrypted connection is kept and used
    // again like a plain one.
    EXPECT_EQ(server->accepted(), 1);
    ASSERT_EQ(server->requests().size(), 2u);
    EXPECT_EQ(server->requests().back().header("Host"),
              QList<QByteArray>{"localhost:" + QByteArray::number(server->port())});
}

}  // namespace
}  // namespace qw
