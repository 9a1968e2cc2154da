// The forced full resync (watermarks of the signed-in user forgotten, then a
// full pull with reconciliation) and the test for a run that has hung.
#include "support/signal_wait.h"
#include "sync_fixture.h"

#include "sync/force_resync.h"
#include "sync/initial_sync.h"

#include <QCoroSignal>
#include <QTimer>

namespace qw::synctest {
namespace {

using namespace std::chrono_literals;

// Replaces the engine's full pull with a wrapper that notes each pass and can hold it at a gate,
// then runs a real `InitialSync`. Tests can so look at the engine in the middle of a run without
// depending on timing.
class ResyncTest : public SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        pull = std::make_unique<InitialSync>(db.get(), client.get());
        engine().hooks().pullAll = [this](bool reconcile, SyncProgress progress) -> QCoro::Task<void> {
            // Noted before the wait, so a held pass is already visible in `reconciles`.
            reconciles.push_back(reconcile);
            if (holdPull) co_await test::nextEmission(&gate, &QTimer::timeout);
            co_await pull->pullAll(progress, reconcile);
        };
        gate.setSingleShot(true);
    }
    void TearDown() override {
        // Lets a pull that is still waiting at the gate go on, so that the shutdown does not meet
        // a suspended run. `pull` is released last because the hook calls through it.
        gate.start(0);
        SyncFixture::TearDown();
        pull.reset();
    }
    // Gives `nullopt` when the user has no watermark for the table. Watermarks are kept per table
    // and user, so both are needed.
    std::optional<QString> watermark(const QString& table, const QString& user) {
        const SqlResult r =
            query("SELECT last_sync_at FROM sync_meta WHERE table_name = ? AND user_id = ?", {table, user});
        if (r.isEmpty()) return std::nullopt;
        return r.at(0, 0).toText();
    }

    std::unique_ptr<InitialSync> pull;
    std::vector<bool> reconciles;
    // Read once at the start of each pass. Clearing it does not free a pass that is already
    // waiting; only the timeout of `gate` does.
    bool holdPull = false;
    QTimer gate;
};

TEST_F(ResyncTest, ForgetsTheUsersWatermarksAndPullsEverythingAgain) {
    initEngine();
    // Drops passes that starting the engine may have recorded.
    reconciles.clear();
    // A row the watermark says was already seen: an ordinary pull skips it.
    serverInsert("clients", Json{{"id", "c-old"},
                                 {"user_id", userId.toStdString()},
                                 {"name", "Seen before"},
                                 {"updated_at", "2026-01-01T00:00:00.000000Z"}});
    exec("DELETE FROM clients");
    // A watermark far in the future hides the server row from 2026 from an ordinary pull. The
    // plain `syncAll` first proves that it is hidden, so its arrival later can only come from the
    // resync.
    exec("INSERT OR REPLACE INTO sync_meta (table_name, user_id, last_sync_at) VALUES ('clients', ?, "
         "'2999-01-01T00:00:00.000000Z')",
         {userId});
    exec("INSERT INTO sync_meta (table_name, user_id, last_sync_at) VALUES ('clients', 'other-user', "
         "'2026-02-02T00:00:00.000000Z')");
    await(engine().syncAll(false));
    ASSERT_TRUE(query("SELECT 1 FROM clients WHERE id = 'c-old'").isEmpty()) << "the watermark hides the row";
    reconciles.clear();

    std::vector<std::pair<int, int>> progress;
    LogCapture log;
    await(engine().forceFullResync([&](int done, int total) { progress.emplace_back(done, total); }));

    EXPECT_EQ(log.count("[SyncEngine] forceFullResync — clearing sync_meta"), 1);
    EXPECT_FALSE(query("SELECT 1 FROM clients WHERE id = 'c-old'").isEmpty());
    EXPECT_EQ(reconciles, std::vector<bool>{true}) << "one pass, with reconciliation";
    EXPECT_FALSE(progress.empty()) << "the pull's progress reaches the caller";
    const std::optional<QString> mark = watermark("clients", userId);
    ASSERT_TRUE(mark);
    // Comparing as text works because these times start with the year: a new mark beginning with a
    // real year sorts before `2999`.
    EXPECT_LT(*mark, QStringLiteral("2999")) << "a fresh watermark replaced the forgotten one";
    EXPECT_EQ(watermark("clients", "other-user"), QStringLiteral("2026-02-02T00:00:00.000000Z"))
        << "another account's watermarks stay";
}

// Clearing needs a user id to limit it. After signing out there is none, so the watermark stays
// and no pull is started.
TEST_F(ResyncTest, WithoutASignedInUserNothingIsCleared) {
    exec("INSERT INTO sync_meta (table_name, user_id, last_sync_at) VALUES ('clients', ?, "
         "'2026-02-02T00:00:00.000000Z')",
         {userId});
    await(client->signOut());
    await(engine().forceFullResync());
    EXPECT_EQ(watermark("clients", userId), QStringLiteral("2026-02-02T00:00:00.000000Z"));
    EXPECT_TRUE(reconciles.empty());
}

// A resync asked for during a run neither waits nor starts a second pull beside it; it leaves a
// request for one more pass. That pass must reconcile even though the running one was started
// without it, hence false and then true.
TEST_F(ResyncTest, WhileARunIsGoingTheResyncIsFoldedIntoOneMorePass) {
    initEngine();
    reconciles.clear();
    holdPull = true;
    engine().syncAll(false);
    ASSERT_TRUE(waitUntil([this] { return reconciles.size() == 1u; }));
    ASSERT_TRUE(engine().fullSyncRunning());
    await(engine().forceFullResync());
    EXPECT_EQ(reconciles.size(), 1u) << "returned at once, the running pass is not doubled";
    // Has to be cleared before the gate opens. The gate fires once, so a second pass that still
    // saw the flag would wait with nothing to release it.
    holdPull = false;
    gate.start(0);
    ASSERT_TRUE(waitUntil([this] { return reconciles.size() == 2u && !engine().busy(); }, 20000));
    EXPECT_EQ(reconciles, (std::vector<bool>{false, true})) << "the folded pass reconciles";
}

// The clock is set before the run starts, so the run's age is measured in test time. The limit is
// exclusive: 600 seconds are not yet hung, 601 are, and the answer stays true after that until the
// run ends.
TEST_F(ResyncTest, ARunCountsAsHungOnlyAfterMoreThanTenMinutes) {
    initEngine();
    setClock(Instant::utc(2026, 3, 1, 12, 0, 0));
    EXPECT_FALSE(engine().isRunStuck()) << "no run";
    holdPull = true;
    engine().syncAll(false);
    ASSERT_TRUE(engine().fullSyncRunning());
    EXPECT_FALSE(engine().isRunStuck());
    advance(600s);
    EXPECT_FALSE(engine().isRunStuck()) << "ten minutes exactly";
    advance(1s);
    EXPECT_TRUE(engine().isRunStuck());
    advance(59s);
    EXPECT_TRUE(engine().isRunStuck());
    holdPull = false;
    gate.start(0);
    ASSERT_TRUE(waitUntil([] { return !engine().fullSyncRunning(); }, 20000));
    EXPECT_FALSE(engine().isRunStuck()) << "the ended run is forgotten";
}

TEST(ResyncTriggerTest, RunsTheRegisteredActionAndNothingWithoutOne) {
    ResyncTrigger& trigger = ResyncTrigger::instance();
    // The trigger is one shared instance, so an action left by other code is removed first. A
    // request without an action must still complete.
    trigger.clear();
    await(trigger.request());
    int runs = 0;
    trigger.setAction([&runs]() -> QCoro::Task<void> {
        ++runs;
        co_return;
    });
    await(trigger.request());
    await(trigger.request());
    EXPECT_EQ(runs, 2);
    // The action refers to the local `runs`, so it must be gone before this test returns.
    trigger.clear();
    EXPECT_FALSE(trigger.hasAction());
}

}  // namespace
}  // namespace qw::synctest

namespace qw::synctest {
namespace {

// Retrying the whole queue at once: every wait and dead letter of the signed-in user ends,
// nobody else's; the answer says whether it was tried, what is left and whether a run hangs.
class RetryQueueTest : public ResyncTest {
protected:
    // Each row gets a random record id, so rows of one test never count as changes to the same
    // record.
    void queueOp(const QString& user, int retries) {
        exec("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, retry_count, created_at) "
             "VALUES (?, 'clients', ?, 'UPDATE', '{}', ?, '2026-01-01T00:00:00Z')",
             {user, QUuid::createUuid().toString(QUuid::WithoutBraces), retries});
    }
};

// Two reasons for not trying are covered in turn: an engine that was not started, and a started
// one without a connection. The final count of 2 shows that neither call reset the rows, which
// still stand at 4.
TEST_F(RetryQueueTest, NotStartedOrOfflineNothingIsReset) {
    queueOp(userId, 4);
    RetryQueueResult r = await(engine().retryQueueNow());
    EXPECT_FALSE(r.attempted) << "the engine was not started";
    state = ConnectivityState::offline;
    initEngine();
    queueOp(userId, 4);
    r = await(engine().retryQueueNow());
    EXPECT_FALSE(r.attempted);
    EXPECT_EQ(firstCell("SELECT COUNT(*) FROM sync_queue WHERE retry_count = 4"), "2");
}

TEST_F(RetryQueueTest, OnlineTheUsersWaitsEndAndAnotherAccountsStay) {
    initEngine();
    // Offline while the rows are added, so nothing is sent before the retry itself.
    state = ConnectivityState::offline;
    queueOp("someone-else", 6);
    queueOp(userId, 10);
    state = ConnectivityState::online;
    const RetryQueueResult r = await(engine().retryQueueNow());
    EXPECT_TRUE(r.attempted);
    EXPECT_FALSE(r.fullSyncStuck);
    EXPECT_EQ(firstCell("SELECT retry_count FROM sync_queue WHERE user_id = 'someone-else'"), "6");
    // Holds whether the row was sent and removed or is still queued with a lower count; what
    // matters is that it no longer stands at ten.
    EXPECT_EQ(firstCell("SELECT COUNT(*) FROM sync_queue WHERE user_id = ? AND retry_count >= 10", {userId}), "0");
}

TEST_F(RetryQueueTest, ARunHungForMoreThanTenMinutesIsReported) {
    initEngine();
    setClock(Instant::utc(2026, 3, 1, 12, 0, 0));
    holdPull = true;
    engine().syncAll(false);
    ASSERT_TRUE(engine().fullSyncRunning());
    advance(601s);
    // A hung run is reported in both states, so the flag does not depend on whether the queue
    // could be tried. 601 seconds is just past the limit.
    for (ConnectivityState s : {ConnectivityState::online, ConnectivityState::offline}) {
        state = s;
        EXPECT_TRUE(await(engine().retryQueueNow()).fullSyncStuck) << int(s);
    }
    // The held run is allowed to finish here, so that it does not reach into the teardown.
    state = ConnectivityState::online;
    holdPull = false;
    gate.start(0);
    ASSERT_TRUE(waitUntil([] { return !engine().fullSyncRunning(); }, 20000));
}

}  // namespace
}  // namespace qw::synctest
