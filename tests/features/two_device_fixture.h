#pragma once
// Two devices of one user over one stand-in backend: device A on the fixture's
// database and the process-wide engine, device B with a database, an engine,
// kept conflicts and a pull of its own; and device B's question host, which
// answers each conflict sheet with a fixed choice.
#include "features/sync/apply_conflict_changes.h"
#include "features/sync/conflict_question_host.h"
#include "sync/conflicts/conflict_engine_hooks.h"
#include "sync/conflicts/job_conflict_lock.h"
#include "sync/initial_sync.h"
#include "sync/stuck_records.h"
#include "sync/sync_fixture.h"

#include <QSettings>
#include <deque>

namespace qw::synctest {

// One device: its database, its engine, its kept conflicts and its pull.
struct Device {
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<QSettings> prefs;
    SyncEngine* engine = nullptr;
    std::unique_ptr<SyncEngine> ownEngine;
    std::unique_ptr<SyncConflictStore> store;
    std::unique_ptr<InitialSync> pull;
    OfflineQueue queue;

    // Kept conflicts in this device's own preference file.
    void keepConflictsIn(const QString& file) {
        prefs = std::make_unique<QSettings>(file, QSettings::IniFormat);
        QSettings* s = prefs.get();
        store = std::make_unique<SyncConflictStore>(std::make_shared<SettingsConflictPreferences>([s] { return s; }));
    }

    ConflictWriteTarget target(const QString& userId) {
        ConflictWriteTarget t;
        t.database = db.get();
        t.userId = userId;
        OfflineQueue* q = &queue;
        // Pushed by the test's drain, not at once.
        t.enqueue = [q](QString op, Json payload, QString id, QString table, QString user) {
            return q->enqueue(std::move(op), std::move(payload), std::move(id), std::move(table), std::move(user),
                              false);
        };
        return t;
    }
};

class TwoDeviceFixture : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        // Device A uses the fixture's database and the process-wide engine.
        a.db.reset();
        a.engine = &engine();
        a.keepConflictsIn(dir.path() + "/deviceA-prefs.ini");
        a.pull = std::make_unique<InitialSync>(db.get(), client.get());
        a.queue.setDatabase(db.get());
        installConflictHooks(*a.engine, *a.store);

        b.db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/deviceB"});
        b.ownEngine = std::make_unique<SyncEngine>();
        b.engine = b.ownEngine.get();
        b.engine->setDatabase(b.db.get());
        b.engine->setBackend(client.get());
        b.engine->setConnectivityForTest([this] { return state; });
        b.engine->setTimerSourceForTest(&timers);
        b.engine->hooks().readFlag = [this](QString k) { return flags[k]; };
        b.engine->hooks().writeFlag = [this](QString k, bool v) { flags[k] = v; };
        b.keepConflictsIn(dir.path() + "/deviceB-prefs.ini");
        b.pull = std::make_unique<InitialSync>(b.db.get(), client.get());
        b.queue.setDatabase(b.db.get());
        installConflictHooks(*b.engine, *b.store);
    }

    void TearDown() override {
        host.reset();
        waitUntil([this] { return !b.engine->busy(); }, 20000);
        b.pull.reset();
        b.ownEngine.reset();
        b.db.reset();
        a.pull.reset();
        SyncFixture::TearDown();
    }

    AppDatabase& dbOf(Device& d) { return d.db ? *d.db : *db; }

    // A question host's deps on device `d`; its toasts and the frames it asks for are
    // kept in `toastsOut` and `framesOut`.
    SyncQuestionDeps questionDeps(Device& d, std::vector<ToastType>& toastsOut,
                                  std::deque<std::function<void()>>& framesOut) {
        SyncQuestionDeps deps;
        AppDatabase* local = &dbOf(d);
        SyncEngine* deviceEngine = d.engine;
        deps.store = d.store.get();
        deps.userId = [this] { return std::optional<QString>(userId); };
        deps.isOnline = [this] { return state == ConnectivityState::online; };
        deps.fetchRemoteRow = [deviceEngine](QString table, QString id) {
            return deviceEngine->fetchRemoteRow(table, id);
        };
        deps.hasPendingOp = [local](QString table, QString id) {
            return local->dao<SyncDao>().hasPendingOperation(table, id);
        };
        deps.duplicateGroups = [local](QString user) { return readDuplicateJobGroups(*local, user); };
        deps.stuckRecords = [local](QString user) { return local->dao<SyncDao>().stuckRecords(user); };
        const ConflictWriteTarget target = d.target(userId);
        deps.applyChanges = [target](QString table, QString id, Json changes) {
            return applyConflictChanges(std::move(table), std::move(id), std::move(changes), target);
        };
        deps.isCovered = [] { return false; };
        deps.toast = [&toastsOut](ToastType kind, QString) { toastsOut.push_back(kind); };
        deps.postFrame = [&framesOut](std::function<void()> fn) { framesOut.push_back(std::move(fn)); };
        return deps;
    }

    // Device B's question host, answering the sheet with `choice`.
    void makeHost(bool choice) {
        SyncQuestionDeps deps = questionDeps(b, toasts, frames);
        deps.showConflictDialog = [this, choice](SyncConflict c, QWidget*, std::vector<ConflictFieldDiff> shown,
                                                 ConflictAnswerAction answer, int position, int count,
                                                 bool partial) -> QCoro::Task<void> {
            sheets.push_back({c.key(), position, count, partial, shown});
            QCoro::Task<void> run = answer(choice);
            co_await std::move(run);
        };
        host = std::make_unique<ConflictQuestionHost>(deps);
        host->attach();
    }

    // Runs `h`'s questions and the frames it asks for until it has nothing left to do.
    void settle(ConflictQuestionHost& h, std::deque<std::function<void()>>& hostFrames) {
        for (int i = 0; i < 50; ++i) {
            waitUntil([&h] { return !h.flowRunning(); }, 10000);
            pumpEvents();
            if (hostFrames.empty() && !h.flowRunning()) return;
            if (!hostFrames.empty()) {
                auto fn = std::move(hostFrames.front());
                hostFrames.pop_front();
                fn();
            }
        }
        FAIL() << "the question host never went quiet";
    }
    void settleHost() { settle(*host, frames); }

    struct Sheet {
        QString key;
        int position = 0;
        int count = 0;
        bool partial = false;
        std::vector<ConflictFieldDiff> shown;
    };

    Device a, b;
    std::unique_ptr<ConflictQuestionHost> host;
    std::vector<Sheet> sheets;
    std::vector<ToastType> toasts;
    std::deque<std::function<void()>> frames;
};

}  // namespace qw::synctest
