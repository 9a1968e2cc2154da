#pragma once
// The local stand-in backend for tests: started on a free loopback port in a
// folder of its own, with a client of it and a monitor as the process-wide
// instances.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/session_store.h"
#include "devbackend/dev_backend.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <map>

namespace qw::test {

struct StandInOptions {
    bool requireEmailConfirmation = false;
    // Rows' ids must be UUIDs, as on a real server (the tests' readable ids are refused).
    bool uuidIdsOnly = false;
    // The monitor's dependencies; unset = the real monitor.
    std::optional<ConnectivityMonitor::Deps> monitor;
};

// Mixed into a fixture beside ::testing::Test; the members keep the names the
// tests use. Members are destroyed after the fixture's own, so the server
// outlives every client the fixture made.
class StandInBackend {
public:
    virtual ~StandInBackend() { stopStandIn(); }

    // A client of the server: in-memory session, no automatic refresh.
    std::unique_ptr<BackendClient> makeClient() const {
        auto c = std::make_unique<BackendClient>(BackendConfig{server->url(), server->anonKey()},
                                                 std::make_shared<MemorySessionStore>());
        c->setAutoRefresh(false);
        return c;
    }

    // Whether a public bucket serves the object (status of a plain GET of its URL).
    // One GET of a public object: its status, body and headers (names lower-cased).
    struct PublicFetch {
        int status = 0;
        QByteArray body;
        std::map<QByteArray, QByteArray> headers;
    };
    PublicFetch fetchPublic(const QString& bucket, const QString& path) {
        QNetworkAccessManager nam;
        QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(client->publicUrl(bucket, path))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        PublicFetch fetch;
        fetch.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        fetch.body = reply->readAll();
        for (const auto& [name, value] : reply->rawHeaderPairs()) fetch.headers[name.toLower()] = value;
        reply->deleteLater();
        return fetch;
    }
    int publicObjectStatus(const QString& bucket, const QString& path) { return fetchPublic(bucket, path).status; }
    QByteArray publicObject(const QString& bucket, const QString& path) { return fetchPublic(bucket, path).body; }
    bool objectExists(const QString& bucket, const QString& path) { return publicObjectStatus(bucket, path) == 200; }

    // The server's data folder (a restarted server given it finds its rows).
    QString serverDataDir() const { return serverDir_.path() + QStringLiteral("/server"); }

    // Starts the server, then installs `client` and `monitor` as the
    // process-wide instances. The server clock runs `serverSkewSecs` ahead, or is
    // `serverClockSecs` when that is set.
    void startStandIn(StandInOptions options = {}) {
        dev::DevBackend::Options o = serverOptions(options.requireEmailConfirmation);
        o.textIdsAllowed = !options.uuidIdsOnly;
        server = std::make_unique<dev::DevBackend>(std::move(o));
        server->start();
        client = makeClient();
        BackendClient::setInstance(client.get());
        // Calls choose their time-out by this monitor's state.
        monitor = options.monitor ? std::make_unique<ConnectivityMonitor>(*options.monitor)
                                  : std::make_unique<ConnectivityMonitor>();
        ConnectivityMonitor::setInstance(monitor.get());
    }

    // The options startStandIn uses: fast password hashing (the stored format
    // is the same), the skewed clock, the log kept in serverLog.
    dev::DevBackend::Options serverOptions(bool requireEmailConfirmation = false) {
        dev::DevBackend::Options o;
        o.dataDir = serverDataDir();
        o.passwordIterations = 1000;
        o.requireEmailConfirmation = requireEmailConfirmation;
        o.textIdsAllowed = true;  // the tests' readable ids
        o.log = [this](const QString& line) { serverLog << line; };
        o.nowMicros = [this]() -> qint64 {
            if (serverClockSecs) return serverClockSecs() * 1000000LL;
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count() +
                   serverSkewSecs * 1000000LL;
        };
        return o;
    }

    // Ends the requests a test left out (a detached history write, say) while the client and the
    // code waiting on them still exist: each gets its answer for a moment, then the rest are
    // cancelled as at shutdown. Without this they resume into a freed client in a later test.
    void endOpenRequests(int graceMs = 1000) {
        if (!client) return;
        waitUntil([&] { return client->openRequests() == 0; }, graceMs);
        client->abortOpenRequests();
        // The cancelled callers resume through posted events.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Drops the process-wide instances (the members live until the fixture ends).
    void stopStandIn() {
        BackendClient::setInstance(nullptr);
        ConnectivityMonitor::setInstance(nullptr);
    }

private:
    QTemporaryDir serverDir_;  // first: removed after the server is gone

public:
    // What the server wrote to its log (the stand-in "mails" links there).
    QStringList serverLog;
    qint64 serverSkewSecs = 0;
    // When set, the server's clock in seconds since the epoch (the skew then does not count).
    std::function<qint64()> serverClockSecs;
    std::unique_ptr<dev::DevBackend> server;
    std::unique_ptr<BackendClient> client;
    std::unique_ptr<ConnectivityMonitor> monitor;
};

}  // namespace qw::test
