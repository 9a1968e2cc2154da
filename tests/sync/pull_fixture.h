#pragma once
// The stand-in backend on a free loopback port, one signed-in user and two
// "devices": two temp databases, each with its own pull object.
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "devbackend/dev_backend.h"
#include "devbackend/dev_rest.h"
#include "support/stand_in_backend.h"
#include "sync/encrypt_service.h"
#include "sync/initial_sync.h"
#include "sync/remote_row_mapping.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace qw::pulltest {

template <class T> T await(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }
inline void await(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

// Collects log lines for as long as it lives. The sink points at this object, so the destructor
// has to remove it, or later log calls would write into a dead list.
class Lines {
public:
    Lines() {
        log::setSink([this](const QString& l) { all << l; });
    }
    ~Lines() { log::setSink({}); }
    int count(const QString& part) const {
        int n = 0;
        for (const QString& l : all) n += l.contains(part) ? 1 : 0;
        return n;
    }
    QStringList all;
};

inline QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

inline QString idOf(const Json& row) { return QString::fromStdString(row["id"].get<std::string>()); }

class PullFixture : public ::testing::Test, public test::StandInBackend {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        log::setPrinting(false);
        // The service is one instance per process. Without the reset a key set by an earlier test
        // would still be there.
        EncryptService::resetInstance();
        startStandIn();
        const AuthResponse r = await(client->signUp("owner@example.com", "secret-pass-1"));
        ASSERT_TRUE(r.session.has_value());
        userId = r.session->user.id;
        dbA = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/deviceA"});
        dbB = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/deviceB"});
        syncA = std::make_unique<InitialSync>(dbA.get(), client.get());
        syncB = std::make_unique<InitialSync>(dbB.get(), client.get());
    }

    void TearDown() override {
        // The pull objects hold a plain pointer to the client, so they go before the backend is
        // stopped.
        syncA.reset();
        syncB.reset();
        stopStandIn();
        EncryptService::resetInstance();
    }

    dev::Caller caller() const { return dev::Caller{"authenticated", userId}; }

    // Rows stored on the server as this user wrote them (the server stamps times).
    std::vector<Json> seed(const QString& table, const std::vector<Json>& rows) {
        Json list = Json::array();
        for (Json r : rows) {
            // Only missing fields are filled in, so a test can fix the id or the owner of a row
            // itself.
            if (!r.contains("id")) r["id"] = newId().toStdString();
            if (!r.contains("user_id")) r["user_id"] = userId.toStdString();
            list.push_back(r);
        }
        return server->store().insert(table, caller(), list);
    }
    std::vector<Json> serverRows(const QString& table) { return server->store().select(table, caller()); }
    void serverDelete(const QString& table, const QString& id) {
        dev::Condition c;
        c.column = "id";
        c.op = "eq";
        c.value = id;
        server->store().remove(table, caller(), {c});
    }
    // Starts a pull of `table` whose pages the stand-in holds back for a while (1.5 s), so the
    // test can change this device while a page is on its way; the pull's request is the first
    // after `requestsBefore`.
    QCoro::Task<void> pullWithASlowPage(const QString& table) {
        dev::Fault slow;
        slow.method = "GET";
        slow.pathContains = QStringLiteral("/rest/v1/") + table;
        slow.delayMs = 1500;
        server->injectFault(slow);
        // A QCoro task starts running when it is called, so the count must be read, and the delay
        // be in place, before the pull begins.
        requestsBefore = server->requestCount();
        return syncB->pullTable(table, userId);
    }
    void serverUpdate(const QString& table, const QString& id, const Json& patch) {
        dev::Condition c;
        c.column = "id";
        c.op = "eq";
        c.value = id;
        server->store().update(table, caller(), {c}, patch);
    }

    static SqlResult rows(AppDatabase& db, const QString& sql, const SqlParams& p = {}) {
        return db.selectBlocking(sql, p);
    }
    static int count(AppDatabase& db, const QString& table) {
        return int(db.selectBlocking("SELECT COUNT(*) FROM " + table).at(0, 0).toInteger());
    }
    // A missing row and a column that is NULL both give an empty value. Use count or rows where
    // the difference matters.
    static SqlValue cell(AppDatabase& db, const QString& table, const QString& id, const QString& column) {
        const SqlResult r = db.selectBlocking("SELECT " + column + " FROM " + table + " WHERE id = ?", {id});
        return r.isEmpty() ? SqlValue() : r.at(0, 0);
    }
    // No value means that the table has no sync record yet for this user.
    std::optional<QString> watermark(AppDatabase& db, const QString& table) {
        const auto m = await(db.dao<SyncDao>().findMeta(table, userId));
        if (!m) return std::nullopt;
        return m->lastSyncAt;
    }

    // Declared first and so destroyed last, after the databases whose files lie in it.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> dbA, dbB;
    std::unique_ptr<InitialSync> syncA, syncB;
    QString userId;
    int requestsBefore = 0;  // see pullWithASlowPage
};

}  // namespace qw::pulltest
