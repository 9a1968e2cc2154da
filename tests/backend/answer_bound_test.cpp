// Answers of the backend are kept in memory only up to a bound: a server that streams without
// end, announces a huge body or sends a small body that unpacks without end ends the call with
// its own error, and the program's memory does not follow it.
#include "backend_fixture.h"

#include "backend/scripted_http_server.h"
#include "support/memory_figure.h"

#include <zlib.h>

namespace qw::testing {
namespace {

using namespace std::chrono_literals;
using test::ScriptedHttpServer;

constexpr qint64 kMiB = 1024 * 1024;

// gzip of `n` zero bytes, made a piece at a time so that the plain form is never held.
QByteArray gzipOfZeros(qint64 n) {
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(kMiB, '\0');
    QByteArray out;
    QByteArray buffer(64 * 1024, '\0');
    for (qint64 left = n;;) {
        const qint64 take = qMin(left, kMiB);
        left -= take;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        zs.avail_in = uInt(take);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc = Z_OK;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
            zs.avail_out = uInt(buffer.size());
            rc = deflate(&zs, flush);
            out.append(buffer.constData(), buffer.size() - qsizetype(zs.avail_out));
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        if (left == 0) break;
    }
    deflateEnd(&zs);
    return out;
}

class AnswerBoundTest : public ::testing::Test {
protected:
    void SetUp() override { ConnectivityMonitor::setInstance(&monitor); }
    void TearDown() override { ConnectivityMonitor::setInstance(nullptr); }
    ConnectivityMonitor monitor;
};

TEST_F(AnswerBoundTest, AnOverLargeAnswerEndsTheCallWithItsErrorAndMemoryStaysBounded) {
    const qint64 streamed = 4 * HttpTransport::kMaxAnswerBytes;
    enum class Body { endlessChunks, announced, unpacksPastIt };
    struct Case {
        const char* name;
        Body body;
        QString path;
        std::function<QCoro::Task<void>(BackendClient*)> call;
    };
    const auto ignore = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    const std::vector<Case> cases = {
        {"a procedure's answer in chunks without end", Body::endlessChunks, "/rest/v1/rpc/pull_page",
         [ignore](BackendClient* c) { return ignore(c->rpc("pull_page")); }},
        {"a table page announcing more than the bound", Body::announced, "/rest/v1/jobs",
         [ignore](BackendClient* c) { return ignore(c->from("jobs").select("*").execute()); }},
        {"a storage listing that unpacks past the bound", Body::unpacksPastIt, "/storage/v1/object/list/job-files",
         [ignore](BackendClient* c) { return ignore(c->listObjects("job-files", "u1/")); }},
    };
    const QByteArray bomb = gzipOfZeros(streamed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 sent = 0;
        ScriptedHttpServer server([&](ScriptedHttpServer::Peer& peer, const ScriptedHttpServer::Request&) {
            const QByteArray piece(kMiB, 'x');
            switch (c.body) {
            case Body::endlessChunks:
                // Stops only at the test's own limit, and then leaves the answer open.
                peer.stream("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
                            [&sent, piece, streamed] {
                                if (sent >= streamed) return QByteArray();
                                sent += piece.size();
                                return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
                            });
                break;
            case Body::announced:
                peer.stream("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                QByteArray::number(streamed) + "\r\n\r\n",
                            [&sent, piece, streamed] {
                                if (sent >= streamed) return QByteArray();
                                sent += piece.size();
                                return piece;
                            });
                break;
            case Body::unpacksPastIt:
                sent = bomb.size();
                peer.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
                           "Content-Length: " +
                           QByteArray::number(bomb.size()) + "\r\n\r\n" + bomb);
                break;
            }
        });
        BackendClient client(BackendConfig{server.url(""), "anon"}, std::make_shared<MemorySessionStore>());
        client.setAutoRefresh(false);
        client.setRequestTimeout(30s);
        std::exception_ptr error;
        const std::optional<qint64> grown = test::residentGrowthDuring([&] {
            try {
                runTask(c.call(&client));
            } catch (...) {
                error = std::current_exception();
            }
        });
        ASSERT_TRUE(grown) << "no memory figure";
        try {
            if (error) std::rethrow_exception(error);
            ADD_FAILURE() << "taken as a success";
        } catch (const AnswerTooLargeError& e) {
            EXPECT_EQ(e.limitBytes(), HttpTransport::kMaxAnswerBytes);
            EXPECT_TRUE(e.request().endsWith(c.path)) << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "another error: " << e.what();
        }
        // The server answered: no caller may take it for an unreachable one.
        EXPECT_FALSE(isNetworkError(error));
        // The body up to the bound, what its growth left behind and the sockets' buffers: well
        // under what came, which a client without the bound holds whole (twice, as it grows).
        if (test::kResidentFiguresHold) {
            EXPECT_LT(*grown, 3 * HttpTransport::kMaxAnswerBytes)
                << "grew by " << *grown / kMiB << " MiB while " << streamed / kMiB << " MiB came";
        }
        if (c.body == Body::announced) {
            EXPECT_LT(sent, HttpTransport::kMaxAnswerBytes) << "refused by its announcement, before the body";
        }
        if (c.body == Body::endlessChunks) {
            EXPECT_LT(sent, streamed) << "the client hung up once past the bound";
        }
        EXPECT_EQ(server.requests().size(), 1u) << "not asked again";
    }
}

}  // namespace
}  // namespace qw::testing
