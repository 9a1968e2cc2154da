#pragma once
// The stand-in backend as its own process, signed up with one bench user: the
// sync benchmarks measure the client against a server that is not in their process.
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/http_transport.h"
#include "backend/postgrest_query.h"
#include "backend/session_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <memory>

namespace qw::bench {

inline QString standInProgram() {
    const QString given = qEnvironmentVariable("QW_DEVBACKEND");
    if (!given.isEmpty()) return given;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../tools/devbackend/quillworth-devbackend");
}

// Starts the stand-in with its data under `dir`, installs a signed-up client and a
// connectivity monitor as the process-wide ones. `error` is set when it could not.
struct StandIn {
    QProcess server;
    std::unique_ptr<BackendClient> client;
    std::unique_ptr<ConnectivityMonitor> monitor;
    QString userId;
    QString error;

    explicit StandIn(const QTemporaryDir& dir) {
        const QString program = standInProgram();
        if (!QFile::exists(program)) {
            error = QStringLiteral("stand-in program not built (quillworth-devbackend)");
            return;
        }
        server.start(program, {"--port", "0", "--data", dir.path() + "/server"});
        if (!server.waitForStarted(10000)) {
            error = QStringLiteral("stand-in did not start");
            return;
        }
        const QString env = dir.path() + "/server/.env";
        for (int i = 0; i < 200 && !QFile::exists(env); ++i) QThread::msleep(50);
        if (!QFile::exists(env)) {
            error = QStringLiteral("stand-in wrote no .env");
            return;
        }
        client =
            std::make_unique<BackendClient>(BackendConfig::fromEnvFile(env), std::make_shared<MemorySessionStore>());
        client->setAutoRefresh(false);
        BackendClient::setInstance(client.get());
        monitor = std::make_unique<ConnectivityMonitor>();
        ConnectivityMonitor::setInstance(monitor.get());
        const auto signedUp = QCoro::waitFor(client->signUp("bench@example.com", "secret-pass-1"));
        userId = signedUp.session ? signedUp.session->user.id : QString();
    }
};

// A request of the client's query builder as a plain one: same method, path, headers and
// body, without the client's own machinery, for the bare loops the sync benchmarks compare
// against. A loop sends it either through Qt's network manager, the plain way of a Qt
// program, or over the HTTP connections the backend client uses, which leaves only the
// client's own work in the difference.
struct BareRequest {
    QNetworkRequest request;
    QUrl url;
    HttpHeaders headers;
    QByteArray method;
    QByteArray body;
};

inline BareRequest bareRequestFor(const BackendClient& client, const QString& table, const QueryBuilder& q) {
    QString path = client.config().url + QStringLiteral("/rest/v1/") + table;
    if (!q.queryString().isEmpty()) path += QLatin1Char('?') + q.queryString();
    BareRequest out;
    out.url = QUrl::fromEncoded(path.toUtf8());
    out.headers = q.headers();
    out.headers.append({"apikey", client.config().anonKey.toUtf8()});
    out.headers.append({"Authorization", QByteArray("Bearer ") + client.currentSession()->accessToken.toUtf8()});
    out.method = q.method().toLatin1();
    out.body = q.body();
    out.request = QNetworkRequest(out.url);
    for (const auto& [name, value] : out.headers) out.request.setRawHeader(name, value);
    if (out.body.isEmpty() && out.method != "GET") out.request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    const bool typed = std::any_of(out.headers.begin(), out.headers.end(), [](const auto& h) {
        return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    });
    if (!out.body.isEmpty() && !typed)
        out.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return out;
}

// Sends one request and waits for the whole answer on a local event loop.
struct BareAnswer {
    int status = 0;
    QByteArray body;
};

inline BareAnswer sendBare(QNetworkAccessManager& nam, const BareRequest& r) {
    QEventLoop loop;
    QNetworkReply* reply = nam.sendCustomRequest(r.request, r.method, r.body);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    BareAnswer a;
    a.body = reply->readAll();
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return a;
}

inline BareAnswer sendBare(HttpTransport& http, const BareRequest& r) {
    const std::unique_ptr<HttpExchange> exchange(http.send(r.method, r.url, r.headers, r.body));
    auto answered = [](HttpExchange* e) -> QCoro::Task<void> { co_await *e; };
    QCoro::waitFor(answered(exchange.get()));
    return BareAnswer{exchange->status(), std::move(exchange->body())};
}

}  // namespace qw::bench
