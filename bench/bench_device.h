#pragma once
// A signed-in device for the repository benchmarks: the in-process stand-in
// backend with one signed-up user, a fresh local database, and the
// process-wide sync engine and queue pointed at them, offline unless told.
#include "backend/backend_client.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "features/records/feature_repo.h"
#include "support/stand_in_backend.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace qw::bench {

struct SignedInDevice : test::StandInBackend {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QString userId;

    explicit SignedInDevice(std::function<ConnectivityState()> connectivity = [] {
        return ConnectivityState::offline;
    }) {
        startStandIn();
        const AuthResponse r = await(client->signUp("bench@example.test", "secret-pass-1"));
        userId = r.session->user.id;
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        SyncEngine::instance().setDatabase(db.get());
        SyncEngine::instance().setBackend(client.get());
        SyncEngine::instance().setConnectivityForTest(std::move(connectivity));
        OfflineQueue::instance().setDatabase(db.get());
    }

    // Stores a benchmark's rows in one transaction, as a seeding loop wants them.
    void writeRows(const std::function<void(SqlConnection& c, const QString& userId)>& write) {
        const QString user = userId;
        db->runBlocking([&write, user](SqlConnection& c) {
            c.executeScript(QStringLiteral("BEGIN"));
            write(c, user);
            c.executeScript(QStringLiteral("COMMIT"));
        });
    }

    FeatureRepo::Deps deps() const {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        return d;
    }
};

}  // namespace qw::bench
