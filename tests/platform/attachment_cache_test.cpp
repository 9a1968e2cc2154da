/*
 * Tests the local copies of attachments from the URL to the file on disk: naming, retries, markers
 * for objects that are gone, size bounds and the background prefetch. Downloads run against a test
 * server with injected faults, or against raw servers that control the exact bytes of an answer.
 * One table of raw answers serves both the downloads to a file and the reads into memory, over a
 * plain URL and a private bucket. For the bucket route a signed-in backend client must be set as
 * the shared instance before the download and cleared before it is destroyed.
 */
#include "backend/bounded_download.h"
#include "backend/scripted_http_server.h"
#include "data/app_database.h"
#include "platform/attachment_prefetch.h"
#include "platform/local_attachment_cache.h"
#include "platform_fixture.h"
#include "raw_http_server.h"
#include "support/clock_scope.h"
#include "support/memory_figure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(AttachmentNamesTest, ExtensionsFromTheUrlPath) {
    struct Case {
        const char* url;
        const char* ext;
    };
    // The extension comes from the last path segment, in lower case and without query or fragment.
    // Four letters, as in .xlsx, are kept; the six of .backup give .bin. An escaped slash in the
    // extension and a path that ends in a slash give .bin too.
    const std::vector<Case> cases = {
        {"https://x.test/o/public/job-files/u/IMG_1.JPG?token=abc#frag", ".jpg"},
        {"https://x.test/o/a.jpeg", ".jpeg"},
        {"https://x.test/o/sheet.xlsx", ".xlsx"},
        {"https://x.test/o/noext", ".bin"},
        {"https://x.test/o/.hidden", ".bin"},
        {"https://x.test/o/file.backup", ".bin"},
        {"https://x.test/o/file.tar.gz", ".gz"},
        {"https://x.test/o/a.p%2Fg", ".bin"},
        {"https://x.test/dir.pdf/", ".bin"},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalAttachmentCache::localExtensionFor(c.url), c.ext) << c.url;
}

// In hex a SHA-1 has 40 characters, so a very long URL cannot make a file name too long. Changing
// the key would orphan the copies already on disk.
TEST(AttachmentNamesTest, KeyIsSha1OfTheUrlAndCopiesHaveFixedLengthNames) {
    // SHA-1 of the ASCII text "https://x.test/a.png".
    EXPECT_EQ(LocalAttachmentCache::keyFor("https://x.test/a.png"), "5449d8ba5949c51d65ed87c5314292efa35ad9ff");
}

// The cache over the stand-in's file store, with retries that do not wait.
class AttachmentCacheTest : public testing::PlatformFixture {
public:
    void SetUp() override {
        // Must come first: publishing a file below needs the server that the base fixture sets up.
        PlatformFixture::SetUp();
        ASSERT_TRUE(cacheDir.isValid());
        cache = std::make_unique<LocalAttachmentCache>(cacheDir.path() + "/attachments");
        // Records each requested wait in milliseconds and returns at once, so tests can check the
        // delays without spending them.
        cache->setSleeper([this](std::chrono::milliseconds d) -> QCoro::Task<void> {
            waits << int(d.count());
            co_return;
        });
        url = publishFile("u1/photo.png", "PNGDATA");
    }
    // Counts the requests made while f runs. Taking the difference leaves out what earlier steps,
    // such as publishing the file, sent to the server.
    int requestsFor(const std::function<void()>& f) {
        const int before = server->requestCount();
        f();
        return server->requestCount() - before;
    }

    QTemporaryDir cacheDir;
    std::unique_ptr<LocalAttachmentCache> cache;
    QString url;
    QList<int> waits;
};

// One answer of the server and what a single prime must make of it: how many requests, whether a
// copy is stored, whether the URL is marked as gone, and what the log says.
struct StatusCase {
    const char* name;
    int status;  // 0: no fault (the stand-in answers for itself)
    const char* body;
    // With -1 the fault never runs out; with 1 the second request gets the real file.
    int times;           // how many answers get the status
    bool missingObject;  // ask for an object that does not exist
    int requests;
    bool stored;
    bool marked;
    const char* logPart;  // "" = no prime log line expected
};

class AttachmentStatusTest : public AttachmentCacheTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(AttachmentStatusTest, Matrix) {
    const StatusCase c = GetParam();
    // QString::replace edits url itself, so after this line url names the missing object as well.
    const QString target = c.missingObject ? url.replace("photo.png", "gone.png") : url;
    // A status of 0 injects nothing and lets the server answer by itself.
    if (c.status) server->injectFault(dev::Fault{"GET", "photo.png", c.status, c.body, 0, false, false, c.times});
    EXPECT_EQ(requestsFor([&] { run(cache->prime(target)); }), c.requests);
    EXPECT_EQ(cache->hasLocalCopy(target), c.stored);
    EXPECT_EQ(cache->isMarkedGone(target), c.marked);
    const QStringList primeLines = logLines.filter("[LocalAttachmentCache] prime");
    // An empty text demands silence: no prime line at all may have been logged, not just none that
    // matches.
    if (*c.logPart) {
        ASSERT_FALSE(primeLines.isEmpty());
        EXPECT_TRUE(primeLines.last().contains(c.logPart)) << primeLines.join('\n').toStdString();
    } else {
        EXPECT_TRUE(primeLines.isEmpty()) << primeLines.join('\n').toStdString();
    }
    if (c.stored) {
        QFile f(*cache->localFileFor(target));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "PNGDATA");
    }
}

// Answers fall into three groups. 404, 410 and a 400 that says the key does not exist mark the URL
// as gone after one request. Other refusals, such as 401, 403 or a 400 for a bad token, also stop
// after one request but leave no mark, since the object may still exist. 408, 429 and 503 are
// tried three times in all, and 503 does so without a log line.
INSTANTIATE_TEST_SUITE_P(
    Table, AttachmentStatusTest,
    ::testing::Values(StatusCase{"ok", 0, "", 0, false, 1, true, false, ""},
                      StatusCase{"not_found_404", 404, "", -1, false, 1, false, true, "404 for http"},
                      StatusCase{"gone_410", 410, "", -1, false, 1, false, true, "— object gone, muting for 7d"},
                      StatusCase{"nosuchkey_any_case", 400, "{\"error\":\"NoSuchKey\"}", -1, false, 1, false, true,
                                 "object gone"},
                      StatusCase{"stand_in_missing_object", 0, "", 0, true, 1, false, true, "400 for"},
                      StatusCase{"bad_request_other", 400, "{\"error\":\"InvalidJWT\"}", -1, false, 1, false, false,
                                 "— not retrying"},
                      StatusCase{"unauthorized", 401, "", -1, false, 1, false, false, "401 for"},
                      StatusCase{"forbidden", 403, "", -1, false, 1, false, false, "— not retrying"},
                      StatusCase{"timeout_408_retries", 408, "", -1, false, 3, false, false, "408 for"},
                      StatusCase{"too_many_429_retries", 429, "", -1, false, 3, false, false, "— retrying"},
                      StatusCase{"server_503_silent", 503, "", -1, false, 3, false, false, ""},
                      StatusCase{"server_503_then_ok", 503, "", 1, false, 2, true, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttachmentCacheTest, RetriesWaitHalfASecondThenTwoSeconds) {
    server->injectFault(dev::Fault{"GET", "photo.png", 503, {}, 0, false, false, -1});
    run(cache->prime(url));
    // Three attempts have two pauses between them; there is none after the last, as nothing
    // follows it.
    EXPECT_EQ(waits, (QList<int>{500, 2000}));
}

TEST_F(AttachmentCacheTest, NetworkErrorsAreLoggedPerAttempt) {
    // Expects no listener on port 1 of this machine, so the connection itself fails and no HTTP
    // status is involved.
    const QString dead = "http://127.0.0.1:1/nothing.png";
    run(cache->prime(dead));
    EXPECT_EQ(logLines.filter("prime attempt 1 failed for " + dead).size(), 1);
    EXPECT_EQ(logLines.filter("prime attempt 2 failed for " + dead).size(), 1);
    // The third attempt is logged as final and not as attempt 3, so each failed attempt leaves one
    // line.
    EXPECT_EQ(logLines.filter("prime failed (final) for " + dead).size(), 1);
}

TEST_F(AttachmentCacheTest, DeadMarkerMutesBackgroundPrimesForSevenDays) {
    // Fails one request only; later ones would get the file. The zero requests below are therefore
    // due to the marker and not to the fault.
    server->injectFault(dev::Fault{"GET", "photo.png", 404, {}, 0, false, false, 1});
    run(cache->prime(url));
    ASSERT_TRUE(cache->isMarkedGone(url));
    EXPECT_EQ(requestsFor([&] { run(cache->prime(url)); }), 0) << "muted";
    // The second argument makes prime ignore the marker, and the successful download then removes
    // it.
    EXPECT_EQ(requestsFor([&] { run(cache->prime(url, true)); }), 1) << "opening the file still tries";
    EXPECT_TRUE(cache->hasLocalCopy(url));
    EXPECT_FALSE(QFileInfo::exists(cache->deadMarkerPathFor(url))) << "a stored copy clears the marker";

    // The seven days run on the program's clock.
    const QString other = url + "?v=2";
    const Instant marked = Instant::local(2026, 3, 10, 12, 0);
    const test::ClockScope clockAt(marked);
    cache->markGone(other);
    Clock::setNowForTesting(marked.addSeconds(6 * 24 * 3600 + 23 * 3600));
    EXPECT_TRUE(cache->isMarkedGone(other)) << "six days and 23 hours";
    // One minute past the seven days, while the check above is one hour short of them.
    Clock::setNowForTesting(marked.addSeconds(7 * 24 * 3600 + 60));
    EXPECT_FALSE(cache->isMarkedGone(other));
    // Asking is what deletes it: isMarkedGone removes an expired marker as a side effect.
    EXPECT_FALSE(QFileInfo::exists(cache->deadMarkerPathFor(other))) << "an old marker is deleted";
}

TEST_F(AttachmentCacheTest, BytesForPrefersTheCopyAndRefetchesAnUnreadableOne) {
    // The first call downloads and stores; the second must be answered from disk, with no request.
    EXPECT_EQ(run(cache->bytesFor(url)), std::optional<QByteArray>("PNGDATA"));
    EXPECT_EQ(requestsFor([&] { EXPECT_EQ(run(cache->bytesFor(url)), std::optional<QByteArray>("PNGDATA")); }), 0);
    // A folder where the copy should be cannot be read as a file.
    const QString other = publishFile("u1/other.png", "OTHER");
    ASSERT_TRUE(QDir().mkpath(cache->localPathFor(other)));
    // The unreadable path counts as no copy, so the bytes are asked from the server once more and
    // the read failure is logged.
    EXPECT_EQ(requestsFor([&] { run(cache->bytesFor(other)); }), 1);
    EXPECT_EQ(logLines.filter("[LocalAttachmentCache] ayna okunamadi " + other).size(), 1);
    // An empty URL gives nothing, and so does an object the server does not have; neither is an
    // exception.
    EXPECT_EQ(run(cache->bytesFor("")), std::nullopt);
    EXPECT_EQ(run(cache->bytesFor(url.replace("photo.png", "nope.png"))), std::nullopt);
}

TEST_F(AttachmentCacheTest, CachedFileSyncAnswersOnlyOnceTheFolderIsKnown) {
    LocalAttachmentCache fresh(cacheDir.path() + "/second");
    // Before prepareFolder the cache does not know its folder. A synchronous lookup then answers
    // "no copy" instead of creating the folder or waiting for it.
    EXPECT_EQ(fresh.cachedFileSync(url), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(cacheDir.path() + "/second")) << "never creates anything";
    fresh.prepareFolder();
    fresh.store(url, "X");
    EXPECT_EQ(fresh.cachedFileSync(url), fresh.localFileFor(url));
}

// Downloads into the cache against raw answers, over a plain URL and over a private bucket's
// object (the storage API of a backend that is the raw server), with a bound of 1000 bytes.
enum class DownloadPath { plain, privateBucket };
// How a download must end. With fileFor, tooLarge means an exception, while failed means an empty
// result without one.
enum class Outcome { stored, tooLarge, failed };

// A raw answer and its expected outcome. The number of requests is that of a download to a file,
// retries included; the reads into memory make one and ignore it.
struct DownloadCase {
    const char* name;
    const char* head;  // status line and headers, each ending in CRLF
    int bodyBytes;
    int chunks;  // 0: as it is; 1: in chunks of 250 bytes; 2: the same without the closing chunk
    bool close;  // closes after the body; otherwise the answer stays open
    Outcome outcome;
    int requests;
};

// The table below has a body of exactly 1000 bytes, which must pass, and an announced 1001, which
// must not.
constexpr qint64 kBound = 1000;

// The pattern repeats every 23 bytes, which does not divide the chunk size of 250. The second
// chunk therefore starts with 'u' and not 'a', so a lost or swapped chunk changes the content.
QByteArray bodyOf(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i) b.append(char('a' + i % 23));
    return b;
}

class AttachmentDownloadTest : public AttachmentCacheTest,
                               public ::testing::WithParamInterface<std::tuple<DownloadCase, DownloadPath>> {
public:
    void SetUp() override {
        AttachmentCacheTest::SetUp();
        // A second cache with its own folder and the small bound, so the files of the base
        // fixture's cache cannot disturb the folder checks.
        bounded = std::make_unique<LocalAttachmentCache>(cacheDir.path() + "/bounded", kBound);
        bounded->setSleeper([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
    }
    void TearDown() override {
        // The shared instance is a bare pointer to a client this fixture owns, so it is cleared
        // while that client still exists.
        BackendClient::setInstance(nullptr);
        AttachmentCacheTest::TearDown();
    }
    // What is in the cache folder, temporary files included.
    QStringList cached() const {
        // Hidden files are listed too, so a partial download left under a dotted name would be
        // noticed. A folder that does not exist gives an empty list.
        return QDir(cacheDir.path() + "/bounded").entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // The private bucket's objects are read from `root` with a signed-in user's token.
    void backendAt(const QString& root) {
        backend =
            std::make_unique<BackendClient>(BackendConfig{root, "anon-key"}, std::make_shared<MemorySessionStore>());
        // A token refresh would go to the same raw server and spoil its request count.
        backend->setAutoRefresh(false);
        AuthSession session;
        session.accessToken = "user-token";
        session.refreshToken = "refresh";
        session.expiresIn = 3600;
        // Taken from the client's own clock, so the session is valid for an hour by the time the
        // client itself uses.
        session.expiresAt = backend->nowSecs() + 3600;
        session.user.id = "u1";
        backend->setSession(session);
        BackendClient::setInstance(backend.get());
    }

    // Starts the raw server giving the case's answer; the address to download.
    QString serve(const DownloadCase& c, DownloadPath path) {
        const QByteArray body = bodyOf(c.bodyBytes);
        QByteArray wire;
        if (c.chunks == 0) wire = body;
        // Skipped for plain bodies. A body of 5000 bytes becomes 20 chunks, each led by its size
        // in hex: 250 is written "fa".
        for (int at = 0; c.chunks > 0 && at < body.size(); at += 250) {
            const QByteArray piece = body.mid(at, 250);
            wire += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        // The closing chunk ends the body. With chunks = 2 it is withheld, so the client cannot
        // take the answer for complete.
        if (c.chunks == 1) wire += "0\r\n\r\n";
        const QByteArray head = c.head;
        const bool close = c.close;
        // The handler runs later, when the client connects, so it holds copies of the answer
        // instead of references to this function's locals.
        raw = std::make_unique<testing::RawHttpServer>(
            [head, wire, close](QTcpSocket& s) { testing::RawHttpServer::send(s, head, wire, close); });
        if (path == DownloadPath::plain) return raw->url("/files/report.pdf");
        // The raw server plays the whole storage backend, so the backend can be set up only once
        // its address is known.
        backendAt(raw->url(""));
        return backend->publicUrl("vault-files", "u1/report.pdf");
    }

    std::unique_ptr<LocalAttachmentCache> bounded;
    std::unique_ptr<BackendClient> backend;
    std::unique_ptr<testing::RawHttpServer> raw;
};

TEST_P(AttachmentDownloadTest, BoundedAndWholeOrNothing) {
    const auto& [c, path] = GetParam();
    const QByteArray body = bodyOf(c.bodyBytes);
    const QString address = serve(c, path);
    // Makes sure the address takes the route the case is named after; a plain URL must not be seen
    // as a private object, nor the other way round.
    ASSERT_EQ(privateStorageObjectOf(address).has_value(), path == DownloadPath::privateBucket);

    std::optional<QString> file;
    std::exception_ptr error;
    try {
        file = run(bounded->fileFor(address));
    } catch (...) {
        // Kept for later, so the request count is checked whatever the outcome was.
        error = std::current_exception();
    }
    // A server that closes at once after its answer may reset the connection before the client
    // has read it all; the client may then ask once more. Only a complete answer counts as one.
    if (c.close && c.outcome == Outcome::stored)
        EXPECT_GE(raw->requests(), c.requests);
    else
        EXPECT_EQ(raw->requests(), c.requests);
    switch (c.outcome) {
    case Outcome::stored: {
        ASSERT_FALSE(error) << errorText(error).toStdString();
        ASSERT_TRUE(file.has_value());
        QFile f(*file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), body);
        // The finished file must be the only one in the folder, so no temporary file may remain
        // beside it.
        EXPECT_EQ(cached(), QStringList{QFileInfo(*file).fileName()});
        break;
    }
    case Outcome::tooLarge:
        ASSERT_TRUE(error) << "no error";
        try {
            // Thrown again to sort it by type: any error other than the size error is a failure of
            // the test.
            std::rethrow_exception(error);
        } catch (const DownloadTooLargeError& e) {
            EXPECT_EQ(e.limitBytes(), kBound);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "another error: " << e.what();
        }
        EXPECT_TRUE(cached().isEmpty()) << cached().join(", ").toStdString();
        break;
    case Outcome::failed:
        // After its retries fileFor reports a failed download as "no file", not as an exception,
        // and leaves nothing half written behind.
        EXPECT_FALSE(error) << errorText(error).toStdString();
        EXPECT_EQ(file, std::nullopt);
        EXPECT_TRUE(cached().isEmpty()) << cached().join(", ").toStdString();
        break;
    }
}

// Answers that are too large expect one request, because a retry would only meet the same size
// again. A body cut off after 400 of 1000 bytes and a 503 are worth another try and expect three.
const DownloadCase kDownloadCases[] = {
    {"at_the_bound", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n", 1000, 0, false, Outcome::stored, 1},
    {"within_without_length", "HTTP/1.1 200 OK\r\nConnection: close\r\n", 999, 0, true, Outcome::stored, 1},
    {"chunked_within", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n", 1000, 1, false, Outcome::stored, 1},
    // The announcement alone refuses it: no body ever comes, and the answer stays open.
    {"announced_above", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n", 0, 0, false, Outcome::tooLarge, 1},
    // No length, and a body that never ends: only the bound stops it.
    {"no_length_above", "HTTP/1.1 200 OK\r\n", 5000, 0, false, Outcome::tooLarge, 1},
    {"chunked_above", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n", 5000, 2, false, Outcome::tooLarge, 1},
    {"dropped_mid_body", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n", 400, 0, true, Outcome::failed, 3},
    // A failed answer's body is no file, however long.
    {"server_error_long_body", "HTTP/1.1 503 Unavailable\r\nContent-Length: 5000\r\n", 5000, 0, false, Outcome::failed,
     3},
};

// The suffix keeps the two routes of one case apart, since gtest needs unique names, as in
// chunked_above_plain and chunked_above_private.
std::string downloadCaseName(const ::testing::TestParamInfo<std::tuple<DownloadCase, DownloadPath>>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == DownloadPath::plain ? "_plain" : "_private");
}

// Eight answers over two routes make sixteen tests.
INSTANTIATE_TEST_SUITE_P(Table, AttachmentDownloadTest,
                         ::testing::Combine(::testing::ValuesIn(kDownloadCases),
                                            ::testing::Values(DownloadPath::plain, DownloadPath::privateBucket)),
                         downloadCaseName);

// The same answers read into memory, for the readers that need the bytes: one request each (no
// retry here), the same bound, and never more than the bound held.
class AttachmentBytesTest : public AttachmentDownloadTest {};

TEST_P(AttachmentBytesTest, BoundedInMemory) {
    const auto& [c, path] = GetParam();
    const QString address = serve(c, path);
    std::optional<HttpGetResult> got;
    std::exception_ptr error;
    try {
        // Called directly and not through a cache, so neither retries nor files are involved.
        got = run(attachmentHttpGetBounded(address, std::chrono::seconds(20), kBound));
    } catch (...) {
        error = std::current_exception();
    }
    // As above: after a reset at once the client may ask once more.
    if (c.close && c.outcome == Outcome::stored)
        EXPECT_GE(raw->requests(), 1);
    else
        EXPECT_EQ(raw->requests(), 1);
    switch (c.outcome) {
    case Outcome::stored:
        ASSERT_FALSE(error) << errorText(error).toStdString();
        EXPECT_EQ(got->status, 200);
        EXPECT_EQ(got->body, bodyOf(c.bodyBytes));
        break;
    case Outcome::tooLarge:
        try {
            // With no error there is nothing to throw again, and the failure is recorded here
            // instead.
            if (error) std::rethrow_exception(error);
            ADD_FAILURE() << "no error";
        } catch (const DownloadTooLargeError& e) {
            EXPECT_EQ(e.limitBytes(), kBound);
            // Holds for announced_above too, where no body byte arrives: the size it was refused
            // at is then the announced 1001.
            EXPECT_GT(e.seenBytes(), kBound) << "the size it was refused at";
        } catch (const std::exception& e) {
            ADD_FAILURE() << "another error: " << e.what();
        }
        break;
    case Outcome::failed:
        // Either it fails, or it gives the failed status: never bytes taken for the file.
        if (!error) {
            // Only the 503 may come back as a result. The body that was cut off came under status
            // 200, so returning it would fail here.
            EXPECT_EQ(got->status, 503);
        }
        break;
    }
}

// The second fixture needs its own instantiation; without one its tests would have no parameters
// and would not run.
INSTANTIATE_TEST_SUITE_P(Table, AttachmentBytesTest,
                         ::testing::Combine(::testing::ValuesIn(kDownloadCases),
                                            ::testing::Values(DownloadPath::plain, DownloadPath::privateBucket)),
                         downloadCaseName);

TEST_F(AttachmentCacheTest, AnEndlessAttachmentReadIntoMemoryStopsAtTheBoundAndMemoryWithIt) {
    // The attachment readers', and every other plain GET's (registers, TV slide images).
    const std::pair<const char*, HttpGetter> readers[] = {
        {"attachment",
         [](QString url, std::chrono::milliseconds timeout) {
             // Fixes the bound, which leaves the two arguments an HttpGetter takes.
             return attachmentHttpGetBounded(url, timeout, kMaxAttachmentDownloadBytes);
         }},
        {"plain", &plainHttpGet},
    };
    // The checks below use the attachment bound for both readers, so the two constants must stay
    // equal.
    static_assert(kMaxPlainGetBytes == kMaxAttachmentDownloadBytes);
    for (const auto& [name, get] : readers) {
        SCOPED_TRACE(name);
        constexpr qint64 kMiB = 1024 * 1024;
        // Eight times the bound, so a reader that stops in time and one that takes everything are
        // far apart.
        const qint64 streamed = 8 * kMaxAttachmentDownloadBytes;
        // Declared before the server, so it outlives the callback that keeps counting into it.
        qint64 sent = 0;
        test::ScriptedHttpServer server(
            [&](test::ScriptedHttpServer::Peer& peer, const test::ScriptedHttpServer::Request&) {
                const QByteArray piece(kMiB, 'x');
                peer.stream("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nTransfer-Encoding: chunked\r\n\r\n",
                            [&sent, piece, streamed] {
                                // Ends the stream even for a reader that never hangs up, so a
                                // missing bound fails the test instead of running on without end.
                                if (sent >= streamed) return QByteArray();
                                sent += piece.size();
                                // One HTTP chunk of 1 MiB, its size written in hex as 100000.
                                return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
                            });
            });
        std::exception_ptr error;
        // The exception is caught inside the measured call, so the growth is still reported when
        // the reader gives up.
        const std::optional<qint64> grown = test::residentGrowthDuring([&] {
            try {
                run(get(server.url("/photo.jpg"), std::chrono::seconds(30)));
            } catch (...) {
                error = std::current_exception();
            }
        });
        try {
            if (error) std::rethrow_exception(error);
            ADD_FAILURE() << "taken whole";
        } catch (const DownloadTooLargeError& e) {
            EXPECT_EQ(e.limitBytes(), kMaxAttachmentDownloadBytes);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "another error: " << e.what();
        }
        // The server stops producing once the client has gone, so less than the full stream proves
        // an early end and not just a late error.
        EXPECT_LT(sent, streamed) << "it hung up once past the bound";
        ASSERT_TRUE(grown) << "no memory figure";
        // The bytes up to the bound, the buffer's last doubling and the socket's buffers: half of
        // what came, which a reader without the bound would hold at least once.
        if (test::kResidentFiguresHold) {
            // Four bounds are half of the eight on offer.
            EXPECT_LT(*grown, 4 * kMaxAttachmentDownloadBytes) << "grew by " << *grown / kMiB << " MiB";
        }
    }
}

TEST_F(AttachmentCacheTest, VaultFilesStreamThroughTheStorageApiWithTheUsersTokenAndTheBound) {
    const std::unique_ptr<BackendClient> user = makeClient();
    const QString id = signUp(*user, "vault-owner@example.com");
    const QByteArray bytes = bodyOf(3000);
    // Stored under the user's own id, and 3000 bytes long to sit exactly on the bounds tried
    // below.
    run(user->upload("vault-files", id + "/doc.pdf", bytes));
    BackendClient::setInstance(user.get());
    // Declared after the client and so run before its destruction, even when an ASSERT leaves the
    // test early.
    const auto reset = qScopeGuard([] { BackendClient::setInstance(nullptr); });
    const QString address = user->publicUrl("vault-files", id + "/doc.pdf");

    LocalAttachmentCache roomy(cacheDir.path() + "/roomy", 3000);
    const std::optional<QString> file = run(roomy.fileFor(address));
    ASSERT_TRUE(file.has_value());
    QFile f(*file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);

    // One byte less than the file: 3000 passes a bound of 3000 and fails one of 2999.
    LocalAttachmentCache tight(cacheDir.path() + "/tight", 2999);
    EXPECT_THROW(run(tight.fileFor(address)), DownloadTooLargeError);
    EXPECT_TRUE(QDir(cacheDir.path() + "/tight").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The prefetch over a real local database and the stand-in's files.
class PrefetchTest : public AttachmentCacheTest {
public:
    void SetUp() override {
        AttachmentCacheTest::SetUp();
        ASSERT_TRUE(dbDir.isValid());
        AppDatabaseOptions o;
        o.folder = dbDir.path();
        db = std::make_unique<AppDatabase>(o);
        // Wraps the real getter to count the downloads that run at the same time and those that
        // have ended.
        cache->setHttpGetter([this](QString u, std::chrono::milliseconds t) -> QCoro::Task<HttpGetResult> {
            ++inFlight;
            maxInFlight = std::max(maxInFlight, inFlight);
            std::exception_ptr error;
            HttpGetResult r;
            try {
                auto getting = plainHttpGet(u, t);
                r = co_await std::move(getting);
            } catch (...) {
                // Caught and thrown again below, so that a failed download also lowers the count
                // of running ones.
                error = std::current_exception();
            }
            --inFlight;
            ++downloads;
            if (error) std::rethrow_exception(error);
            co_return r;
        });
        // Asks through the fixture's function each time, so a test can replace it after the
        // prefetch has been built.
        prefetch = std::make_unique<AttachmentPrefetch>(db.get(), cache.get(), [this] { return online(); });
    }
    void exec(const QString& sql, SqlParams p) { QCoro::waitFor(db->execute(sql, std::move(p))); }

    QTemporaryDir dbDir;
    std::unique_ptr<AppDatabase> db;
    // Holds bare pointers to the database and the cache. Declared after the database, it is
    // destroyed first.
    std::unique_ptr<AttachmentPrefetch> prefetch;
    std::function<bool()> online = [] { return true; };
    int inFlight = 0, maxInFlight = 0, downloads = 0;
};

TEST_F(PrefetchTest, ThirtyFilesAtMostThreeInFlight) {
    QStringList all;
    for (int i = 0; i < 30; ++i)
        all << publishFile(QString("u1/f%1.jpg").arg(i), QByteArray("file") + QByteArray::number(i));
    // Spread over tables and column kinds, with a duplicate, a foreign user and a deleted row.
    for (int i = 0; i < 10; ++i)
        exec("INSERT INTO inventory (id, user_id, name, image_url) VALUES (?, ?, ?, ?)",
             {SqlValue(QString("inv%1").arg(i)), SqlValue(QString("user-1")), SqlValue(QString("Key")),
              SqlValue(all[i])});
    Json images = Json::array();
    // The job lists files 10 to 29 and then file 0 again, which an inventory row already names.
    for (int i = 10; i < 30; ++i) images.push_back(all[i].toStdString());
    images.push_back(all[0].toStdString());
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, images) VALUES (?, ?, ?, ?, ?)",
         {SqlValue(QString("job1")), SqlValue(QString("user-1")), SqlValue(QString("T")),
          SqlValue(QString("2026-01-01")), SqlValue(QString::fromStdString(images.dump()))});
    // Another user's row and, next, a deleted one, both naming a file that must stay out of the
    // list.
    exec("INSERT INTO inventory (id, user_id, name, image_url) VALUES ('x', 'user-2', 'K', ?)", {SqlValue(url)});
    exec(
        "INSERT INTO inventory (id, user_id, name, image_url, deleted_at) VALUES ('y', 'user-1', 'K', ?, '2026-01-01')",
        {SqlValue(url)});
    server->injectFault(dev::Fault{"GET", "/u1/f", 0, {}, 20, false, false, -1});  // slow answers overlap

    // Compares the order as well: the inventory's files come before the job's, and the repeated
    // file 0 appears once.
    EXPECT_EQ(run(prefetch->collectUrls("user-1")), all);
    run(prefetch->run("user-1"));
    EXPECT_EQ(downloads, 30);
    // Checked for equality: more than 3 would break the limit, and fewer would mean that downloads
    // do not overlap as they should.
    EXPECT_EQ(maxInFlight, 3);
    for (const QString& u : all) EXPECT_TRUE(cache->hasLocalCopy(u)) << u.toStdString();
    EXPECT_TRUE(logged("[AttachmentPrefetch] 30/30 attachments missing — downloading in background"));
    EXPECT_TRUE(logged("[AttachmentPrefetch] finished — 30 files mirrored"));
    EXPECT_FALSE(cache->hasLocalCopy(url)) << "other users' and deleted rows are not mirrored";

    run(prefetch->run("user-1"));
    // Unchanged from the first run, as the copies on disk make a second download needless.
    EXPECT_EQ(downloads, 30);
    EXPECT_TRUE(logged("[AttachmentPrefetch] all 30 attachments local"));
}

TEST_F(PrefetchTest, OfflineDoesNothingAndGoingOfflinePausesAtABatchBoundary) {
    QStringList all;
    for (int i = 0; i < 7; ++i) all << publishFile(QString("u1/g%1.png").arg(i), "x");
    for (int i = 0; i < 7; ++i)
        exec("INSERT INTO inventory (id, user_id, name, image_url) VALUES (?, 'user-1', 'K', ?)",
             {SqlValue(QString("i%1").arg(i)), SqlValue(all[i])});
    online = [] { return false; };
    run(prefetch->run("user-1"));
    EXPECT_EQ(downloads, 0);
    // Being offline at the start is silent; a change during the run, as below, is logged.
    EXPECT_TRUE(logLines.filter("[AttachmentPrefetch]").isEmpty());

    int checks = 0;
    // The third check, before the second batch, answers offline. One batch of three has run by
    // then, hence 3 of 7.
    online = [&checks] { return ++checks <= 2; };  // the start and the first batch
    run(prefetch->run("user-1"));
    EXPECT_EQ(downloads, 3);
    EXPECT_TRUE(logged("[AttachmentPrefetch] connection changed — pausing at 3/7 (resumes next sync)"));
    // Pausing must also clear the running state, or the next sync could not take up the remaining
    // four.
    EXPECT_FALSE(prefetch->running());
}

TEST_F(PrefetchTest, GoneFilesAreCountedNotFetched) {
    // The file does exist on the server, so a fetch would succeed and be counted; the marker alone
    // prevents it.
    const QString gone = publishFile("u1/gone.png", "x");
    cache->markGone(gone);
    exec("INSERT INTO inventory (id, user_id, name, image_url) VALUES ('a', 'user-1', 'K', ?)", {SqlValue(gone)});
    exec("INSERT INTO inventory (id, user_id, name, image_url) VALUES ('b', 'user-1', 'K', ?)", {SqlValue(url)});
    // Stored without a request, so one row has a copy and the other a marker, and nothing is left
    // to download.
    cache->store(url, "PNGDATA");
    run(prefetch->run("user-1"));
    EXPECT_EQ(downloads, 0);
    // The gone file is included in the 2 and named again in the brackets.
    EXPECT_TRUE(logged("[AttachmentPrefetch] all 2 attachments local (1 gone on server)"));
}

}  // namespace
}  // namespace qw
