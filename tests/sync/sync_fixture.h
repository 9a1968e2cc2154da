#pragma once
// A real temp database, the stand-in backend on a free loopback port, a
// signed-in client talking to it over HTTP, and the engine wired to them with
// connectivity, timers and the clock under the test's control.
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "devbackend/dev_backend.h"
#include "devbackend/dev_sync_procedures.h"
#include "support/await_task.h"
#include "support/stand_in_backend.h"
#include "support/wait_until.h"
#include "sync/initial_sync.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qw::synctest {

using test::await;

// Key order does not matter.
inline bool sameJson(const Json& a, const Json& b) {
    return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

using test::waitUntil;

inline void pumpEvents(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Collects debug-log lines while alive.
class LogCapture {
public:
    LogCapture() {
        log::setSink([this](const QString& l) { lines << l; });
    }
    ~LogCapture() { log::setSink({}); }
    int count(const QString& part) const {
        int n = 0;
        for (const QString& l : lines) n += l.contains(part) ? 1 : 0;
        return n;
    }
    QStringList matching(const QString& part) const {
        QStringList out;
        for (const QString& l : lines)
            if (l.contains(part)) out << l;
        return out;
    }
    QStringList lines;
};

class SyncFixture : public ::testing::Test, public test::StandInBackend {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        log::setPrinting(false);
        Clock::setNowForTesting(std::nullopt);
        startStandIn();
        dev::registerSyncProcedures(*server);

        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/local"});
        userId = signUp(*client, "owner@example.com");

        wireEngine();
    }

    // A fresh engine on `db`, wired as at the start.
    void wireEngine() {
        SyncEngine::resetInstance();
        SyncEngine& e = engine();
        e.setDatabase(db.get());
        e.setBackend(client.get());
        e.setConnectivityForTest([this] { return state; });
        e.setConnectivityAttachForTest([this](std::function<void()> cb) {
            ++attachCount;
            listeners.push_back(cb);
            return std::function<void()>([this] { --attachCount; });
        });
        e.setTimerSourceForTest(&timers);
        e.hooks().readFlag = [this](QString k) { return flags[k]; };
        e.hooks().writeFlag = [this](QString k, bool v) { flags[k] = v; };
        OfflineQueue::instance().setDatabase(db.get());
    }

    void TearDown() override {
        // Let runs started by the test finish before their objects go.
        waitUntil([] { return !engine().busy(); }, 20000);
        pumpEvents(10);
        drainDatabase();
        endOpenRequests();
        drainDatabase();
        SyncEngine::resetInstance();
        wiredPull.reset();
        OfflineQueue::instance().setDatabase(nullptr);
        stopStandIn();
        Clock::setNowForTesting(std::nullopt);
        pumpEvents();
    }

    static SyncEngine& engine() { return SyncEngine::instance(); }

    // Writes a test left running (a detached history entry, say) finish while the engine and
    // queue they call are still there: each blocking round trip lets the answers before it
    // resume, and the work those start is answered in the next round.
    void drainDatabase(int rounds = 5) {
        for (int i = 0; i < rounds && db; ++i) {
            db->selectBlocking(QStringLiteral("SELECT 1"));
            pumpEvents(2);
        }
    }

    QString signUp(BackendClient& c, const QString& email) {
        const AuthResponse r = await(c.signUp(email, "secret-pass-1"));
        EXPECT_TRUE(r.session.has_value());
        return r.session ? r.session->user.id : QString();
    }

    dev::Caller caller() const { return dev::Caller{"authenticated", userId}; }

    // ---- local database ----
    int exec(const QString& sql, const SqlParams& params = {}) { return db->executeBlocking(sql, params); }
    SqlResult query(const QString& sql, const SqlParams& params = {}) { return db->selectBlocking(sql, params); }
    std::vector<SyncQueueTableData> queue() {
        return SyncQueueTable::mapAll(query("SELECT * FROM sync_queue ORDER BY id"));
    }
    Json payloadOf(const SyncQueueTableData& row) { return Json::parse(row.payload.toStdString()); }

    // The queue as "table OPERATION record" lines, in queue order.
    QStringList queuedOps() {
        QStringList out;
        for (const auto& op : queue()) out << op.tableName_ + " " + op.operation + " " + op.recordId;
        return out;
    }
    std::optional<Json> queuedPayloadOf(const QString& table, const QString& operation, const QString& recordId) {
        for (const auto& op : queue())
            if (op.tableName_ == table && op.operation == operation && op.recordId == recordId) return payloadOf(op);
        return std::nullopt;
    }
    // The first cell of a select as text ("<none>" without a row).
    QString firstCell(const QString& sql, const SqlParams& params = {}) {
        const SqlResult r = query(sql, params);
        return r.isEmpty() ? QStringLiteral("<none>") : r.at(0, 0).toText();
    }
    // The same moment, whichever way the time is written.
    static bool sameInstant(const QString& a, const QString& b) {
        const auto x = parseUtcDateTime(a);
        const auto y = parseUtcDateTime(b);
        return x && y && x->microsSinceEpoch() == y->microsSinceEpoch();
    }
    static QString serverText(const Json& row, const char* key) {
        return row.contains(key) && row[key].is_string() ? QString::fromStdString(row[key].get<std::string>())
                                                         : QStringLiteral("<null>");
    }

    void insertLocalClient(const QString& id, const QString& name, bool synced = false) {
        exec("INSERT INTO clients (id, user_id, name, is_synced, updated_at) VALUES (?, ?, ?, ?, ?)",
             {id, userId, name, synced, nowUtcIso()});
    }

    // A queue row written as-is (for states the queue itself never produces).
    qint64 rawQueueRow(const QString& op, const QString& table, const QString& recordId, const Json& payload,
                       int retryCount = 0, std::optional<QString> lastAttempt = std::nullopt,
                       std::optional<QString> user = std::nullopt, int priority = 5) {
        return db->insertBlocking(
            "INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, priority, "
            "retry_count, created_at, last_attempted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {user.value_or(userId), table, recordId, op, QString::fromStdString(payload.dump()),
             QUuid::createUuid().toString(QUuid::WithoutBraces), priority, retryCount, nowUtcIso(), lastAttempt});
    }

    void enqueue(const QString& op, const Json& payload, const QString& id, const QString& table,
                 std::optional<QString> opId = std::nullopt) {
        await(OfflineQueue::instance().enqueue(op, payload, id, table, userId, false, opId));
    }

    // ---- backend ----
    std::vector<Json> serverRows(const QString& table) { return server->store().select(table, caller()); }
    std::optional<Json> serverRow(const QString& table, const QString& id) {
        for (const Json& r : serverRows(table))
            if (r.value("id", std::string()) == id.toStdString()) return r;
        return std::nullopt;
    }

    void serverInsert(const QString& table, Json row) {
        server->store().insert(table, caller(), Json::array({std::move(row)}));
    }

    // A REST error answer for the next request whose path holds `path`.
    // The next request of `method` to a path containing `path` is answered `ms` late.
    void delayNext(const QString& method, const QString& path, int ms) {
        dev::Fault f;
        f.method = method;
        f.pathContains = path;
        f.delayMs = ms;
        server->injectFault(f);
    }
    void failNext(const QString& path, int status, const QString& code, const QString& message,
                  const QString& method = {}) {
        dev::Fault f;
        f.method = method;
        f.pathContains = path;
        f.status = status;
        f.body = QByteArray::fromStdString(Json{
            {"code", code.toStdString()},
            {"message", message.toStdString()},
            {"details", nullptr},
            {"hint", nullptr}}.dump());
        server->injectFault(f);
    }

    // A new stand-in on the same port and data folder, as after a stop of its process.
    void restartStandIn() {
        const quint16 port = server->port();
        server.reset();
        dev::DevBackend::Options o = serverOptions();
        o.port = port;
        server = std::make_unique<dev::DevBackend>(o);
        server->start();
        dev::registerSyncProcedures(*server);
    }
    // Every remote procedure is carried out, but its answer never arrives, until the faults are cleared.
    void loseProcedureAnswers() {
        dev::Fault f;
        f.pathContains = QStringLiteral("/rest/v1/rpc/");
        f.loseAnswer = true;
        f.times = -1;
        server->injectFault(f);
    }

    // The engine's runs pull with a pull of their own on the fixture's database and client, and
    // read from it what it could not bring in step.
    void wirePull() {
        wiredPull = std::make_unique<InitialSync>(db.get(), client.get());
        engine().hooks().pullAll = [this](bool reconcile, SyncProgress progress) -> QCoro::Task<void> {
            co_await wiredPull->pullAll(progress, reconcile);
        };
        engine().hooks().unreconciledTables = [this] { return wiredPull->unreconciledTables(); };
        engine().hooks().pullFaults = [this] { return wiredPull->pullFaults(); };
    }

    void initEngine() {
        await(engine().init());
        waitUntil([] { return !engine().busy(); }, 20000);
        pumpEvents(10);
    }
    void drain() { await(engine().drainPendingOps()); }
    void setClock(const Instant& at) { Clock::setNowForTesting(at); }
    void advance(std::chrono::seconds by) {
        Clock::advanceForTesting(std::chrono::duration_cast<std::chrono::microseconds>(by));
    }

    // For a display name that is missing, empty, blank and given in turn, put on the signed-in
    // session: `check` with the author a history entry written now must name.
    void forEachDisplayName(const std::function<void(const QString& author)>& check) {
        struct Case {
            const char* name;
            Json metadata;
            const char* author;
        };
        const Case cases[] = {
            {"absent", Json::object(), "App User"},
            {"empty", Json{{"display_name", ""}}, "App User"},
            {"blank", Json{{"display_name", "  "}}, "App User"},
            {"given", Json{{"display_name", "Ann"}}, "Ann"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            AuthSession session = *client->currentSession();
            session.user.userMetadata = c.metadata;
            client->setSession(session, AuthEvent::userUpdated);
            check(QString::fromLatin1(c.author));
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QString userId;
    ConnectivityState state = ConnectivityState::online;
    ManualTimerSource timers;  // engine timers fire only when the test says so
    int attachCount = 0;
    std::vector<std::function<void()>> listeners;
    std::map<QString, bool> flags;
    std::unique_ptr<InitialSync> wiredPull;
};

}  // namespace qw::synctest
