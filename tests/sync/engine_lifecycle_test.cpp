// Engine start per user, reset, full runs with their single-flight folding,
// the timers and the resume throttle, with timers and connectivity driven by the test.
#include "support/signal_wait.h"
#include "sync_fixture.h"

#include <QCoroSignal>
#include <QTimer>

namespace qw::synctest {
namespace {

using namespace std::chrono_literals;

// Swaps the pull and the realtime start and stop for recorders, so a test reads from pulls how
// many runs reached their pull and with which reconcile flag. Nothing is pulled from a server
// here. The push side is left as the base fixture wires it, which is why tests can still queue
// rows and see them sent.
class EngineTest : public SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        installHooks();
        // One gate.start(0) gives one timeout, enough to let a held pull go on at the next turn of
        // the event loop.
        gate.setSingleShot(true);
    }
    // Kept apart from SetUp() because the quit test wires the engine again for its second pass and
    // then needs these hooks put back.
    void installHooks() {
        // A coroutine lambda reads its captures through the lambda object, so that object has to
        // outlive a suspended pull. Replace this hook only when no pull is being held.
        engine().hooks().pullAll = [this](bool reconcile, SyncProgress) -> QCoro::Task<void> {
            pulls.push_back(reconcile);
            // The push_back comes first, so size 1 means the first pull since pulls was last
            // cleared; a follow-up run passes straight through. The wait also stands before the
            // failure check, which lets a test hold a pull and then have it fail.
            if (holdFirstPull && pulls.size() == 1) co_await test::nextEmission(&gate, &QTimer::timeout);
            if (failPull) throw std::runtime_error("pull exploded");
        };
        engine().hooks().startRealtime = [this] { ++realtimeStarts; };
        engine().hooks().stopRealtime = [this] { ++realtimeStops; };
    }
    bool idle() const { return !engine().busy(); }

    std::vector<bool> pulls;
    bool holdFirstPull = false;
    bool failPull = false;
    int realtimeStarts = 0;
    int realtimeStops = 0;
    QTimer gate;
};

TEST_F(EngineTest, StartingTwiceForTheSameUserKeepsOneHookAndOneOfEachTimer) {
    initEngine();
    initEngine();
    EXPECT_TRUE(engine().initialized());
    EXPECT_EQ(engine().userId().value_or(""), userId);
    // attachCount goes back to 0 after a reset or release, so it tells how many hooks are attached
    // now, not how many starts there were.
    EXPECT_EQ(attachCount, 1);
    EXPECT_EQ(timers.activeCount(15min), 1);
    EXPECT_EQ(timers.activeCount(60s), 1);
    EXPECT_EQ(pulls, (std::vector<bool>{true})) << "the first run reconciles";
    EXPECT_EQ(realtimeStarts, 1);
    EXPECT_EQ(engine().status(), SyncStatus::idle);
}

TEST_F(EngineTest, StartWithoutBackendIsOfflineAndRechecksAfterThreeSeconds) {
    state = ConnectivityState::limited;
    initEngine();
    EXPECT_EQ(engine().status(), SyncStatus::offline) << "limited counts as offline at start";
    EXPECT_TRUE(pulls.empty());
    ASSERT_EQ(timers.activeCount(3s), 1);

    // The new state is set without calling a connectivity listener, so only the three-second
    // recheck can find out about it.
    state = ConnectivityState::online;
    LogCapture log;
    timers.fire(3s);
    ASSERT_TRUE(waitUntil([&] { return pulls.size() == 1 && idle() && realtimeStarts == 1; }));
    EXPECT_TRUE(pulls[0]);
    EXPECT_EQ(log.count("[SyncEngine] delayed connectivity recheck — now online, triggering sync"), 1);
}

TEST_F(EngineTest, PeriodicTickRunsOnlyWhenOnline) {
    initEngine();
    ASSERT_EQ(pulls.size(), 1u);
    state = ConnectivityState::offline;
    timers.fire(15min);
    // Gives a run that was started by mistake the chance to reach the pull hook before the count
    // is checked.
    pumpEvents();
    EXPECT_EQ(pulls.size(), 1u);
    state = ConnectivityState::online;
    timers.fire(15min);
    ASSERT_TRUE(waitUntil([&] { return pulls.size() == 2 && idle(); }));
    EXPECT_TRUE(pulls[1]);
}

// The tick asks for nothing while a run is going: not even a follow-up run after it.
TEST_F(EngineTest, PeriodicTickSkipsWhileARunIsInProgress) {
    holdFirstPull = true;
    // init() returns although the first pull is still held, so the run it starts goes on by
    // itself. The gate is opened only further down; awaiting that run here would hang.
    await(engine().init());
    ASSERT_TRUE(waitUntil([&] { return pulls.size() == 1; }));
    ASSERT_TRUE(engine().fullSyncRunning());
    LogCapture log;
    timers.fire(15min);
    pumpEvents();
    gate.start(0);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    // A follow-up run would start only after the held one has ended, so the events are pumped once
    // more after idle() turns true.
    pumpEvents();
    EXPECT_EQ(pulls.size(), 1u);
    EXPECT_EQ(log.count("[SyncEngine] sync sırada bekliyor"), 0);
}

TEST_F(EngineTest, RequestsDuringARunFoldIntoOneFollowUp) {
    holdFirstPull = true;
    LogCapture log;
    // Not awaited yet: the task stays suspended in the held pull, and the three requests below
    // come in while it runs. Each of them returns at once instead of waiting for the run.
    auto first = engine().syncAll(false);
    ASSERT_TRUE(waitUntil([&] { return pulls.size() == 1; }));
    await(engine().syncAll(false));
    await(engine().syncAll(true));
    await(engine().syncAll(false));
    // The Turkish lines say that a sync is waiting in line and will run when the current round
    // ends. The flag they show is the folded one: false, then true, and still true after the last
    // request for false, because a reconcile once asked for is not taken back.
    EXPECT_EQ(log.matching("[SyncEngine] sync sırada bekliyor"),
              (QStringList{"[SyncEngine] sync sırada bekliyor (reconcile=false) — koşan tur bitince çalışacak",
                           "[SyncEngine] sync sırada bekliyor (reconcile=true) — koşan tur bitince çalışacak",
                           "[SyncEngine] sync sırada bekliyor (reconcile=true) — koşan tur bitince çalışacak"}));
    gate.start(0);
    await(std::move(first));
    ASSERT_TRUE(waitUntil([&] { return pulls.size() == 2 && idle(); }));
    pumpEvents();
    // Four requests give two runs: the first with its own false, then one for the other three with
    // the folded true.
    EXPECT_EQ(pulls, (std::vector<bool>{false, true}));
    EXPECT_EQ(log.count("[SyncEngine] bekleyen sync çalıştırılıyor (reconcile=true)"), 1);
}

TEST_F(EngineTest, RunWhileLimitedOnlySetsTheStatus) {
    state = ConnectivityState::limited;
    await(engine().syncAll(true));
    EXPECT_EQ(engine().status(), SyncStatus::limited);
    EXPECT_FALSE(engine().fullSyncRunning());
    EXPECT_TRUE(pulls.empty());
}

TEST_F(EngineTest, FailingPullEndsTheRunWithErrorAndSkipsCleanup) {
    failPull = true;
    // Cleanup would drop this failed delete of a record the server does not have.
    rawQueueRow("DELETE", "clients", "gone", Json::object(), 1, toUtcIso(Clock::nowUtc() - std::chrono::hours(1)));
    // The DELETE is answered with a 500, so the row is still queued when the pull throws. The row
    // left in the queue afterwards shows that the clean-up was skipped, and the pending count of 1
    // that the counter still includes it.
    failNext("/rest/v1/clients", 500, "XX000", "no", "DELETE");
    LogCapture log;
    await(engine().syncAll(true));
    EXPECT_EQ(engine().status(), SyncStatus::error);
    EXPECT_FALSE(engine().fullSyncRunning());
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_EQ(engine().pendingCount(), 1);
    EXPECT_EQ(log.count("[SyncEngine] full sync error: pull exploded"), 1);
}

// The program quits while the pull waits: whether the pull then ends or fails, the run stops
// there, before the queue clean-up and the counts read the database that is closing.
TEST_F(EngineTest, AQuitDuringThePullEndsTheRunWithoutFurtherWork) {
    for (const bool pullFails : {false, true}) {
        SCOPED_TRACE(pullFails ? "the pull fails" : "the pull ends");
        // An engine that was shut down starts no more runs, as the end of this loop checks, so the
        // second pass needs it wired again. pulls is cleared too, since the hook holds only the
        // pull that brings the size to 1.
        wireEngine();
        installHooks();
        pulls.clear();
        holdFirstPull = true;
        failPull = pullFails;
        auto run = engine().syncAll(true);
        ASSERT_TRUE(waitUntil([&] { return pulls.size() == 1; }));
        // Queued meanwhile: a run that went on would count it.
        rawQueueRow("UPDATE", "clients", "c-" + QString::number(int(pullFails)), Json::object());
        LogCapture log;
        engine().shutDown();
        gate.start(0);
        await(std::move(run));

        // The row queued during the pull would make this 1 if the run had gone on to refresh its
        // counts.
        EXPECT_EQ(engine().pendingCount(), 0);
        EXPECT_NE(engine().status(), SyncStatus::error);
        // The failing pull's usual error line begins with this text, so the check also covers the
        // pass where the pull throws after the quit.
        EXPECT_EQ(log.count("[SyncEngine] full sync"), 0);
        await(engine().syncAll(true));
        EXPECT_EQ(pulls.size(), 1u) << "no run starts after the quit";
    }
}

TEST_F(EngineTest, ResetKeepsUnsentChangesUnlessTheUserConfirmed) {
    initEngine();
    // Offline keeps both rows in the queue; online, the change could be sent and its absence would
    // say nothing about reset().
    state = ConnectivityState::offline;
    enqueue("UPDATE", Json{{"name", "x"}}, "c1", "clients");
    rawQueueRow("UPDATE", "clients", "c9", Json{{"name", "theirs"}}, 0, std::nullopt, QStringLiteral("other-user"));

    await(engine().reset(false));
    EXPECT_EQ(queue().size(), 2u) << "an expired session must not lose the changes";
    EXPECT_FALSE(engine().initialized());
    EXPECT_FALSE(engine().userId().has_value());
    EXPECT_EQ(engine().status(), SyncStatus::idle);
    EXPECT_EQ(attachCount, 0);
    EXPECT_EQ(timers.activeCount(15min), 0);
    EXPECT_EQ(timers.activeCount(60s), 0);
    EXPECT_GE(realtimeStops, 1);

    // The engine needs a user again before the confirmed reset, as the first one cleared it. Of
    // the two rows, only the one belonging to that user may go.
    initEngine();
    await(engine().reset(true));
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].userId, "other-user") << "another account's changes are never deleted";
}

TEST_F(EngineTest, ReleaseStopsEverythingButKeepsTheQueue) {
    initEngine();
    state = ConnectivityState::offline;
    enqueue("UPDATE", Json{{"name", "x"}}, "c1", "clients");
    // Earlier steps may have stopped realtime already, so the check below compares with this count
    // and not with zero.
    const int stopsBefore = realtimeStops;

    engine().release();
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_EQ(engine().status(), SyncStatus::idle);
    EXPECT_FALSE(engine().fullSyncRunning());
    EXPECT_EQ(attachCount, 0);
    // Without an interval this counts the timers of every length, so a leftover one-shot recheck
    // would show up as well.
    EXPECT_EQ(timers.activeCount(), 0);
    EXPECT_EQ(realtimeStops, stopsBefore + 1);

    initEngine();
    await(engine().refreshCounts());
    EXPECT_EQ(engine().pendingCount(), 1) << "a new start finds the queued change";
}

// The counters follow the queue while nothing can leave: no drain runs to refresh them.
TEST_F(EngineTest, CountsFollowTheQueueWhileOffline) {
    state = ConnectivityState::offline;
    initEngine();
    ASSERT_EQ(engine().pendingCount(), 0);
    enqueue("INSERT", Json{{"id", "c1"}, {"name", "x"}}, "c1", "clients");
    enqueue("INSERT", Json{{"id", "c2"}, {"name", "y"}}, "c2", "clients");
    // The counters are refreshed some time after the write, so the test waits for the value
    // instead of reading it right after enqueue().
    EXPECT_TRUE(waitUntil([] { return engine().pendingCount() == 2; })) << engine().pendingCount();
    // Written with plain SQL and not through an engine call: the file counter has to follow the
    // table itself.
    exec("INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, content_type, "
         "parent_table, parent_id, parent_column, status, retry_count, created_at) VALUES (?, 'job-files', '/tmp/a', "
         "'a', 'image/jpeg', 'jobs', 'j1', 'images', 'pending', 0, ?)",
         {userId, nowUtcIso()});
    EXPECT_TRUE(waitUntil([] { return engine().pendingFileCount() == 1; })) << engine().pendingFileCount();
    await(engine().removeOperation(queue().front().id));
    EXPECT_TRUE(waitUntil([] { return engine().pendingCount() == 1; })) << engine().pendingCount();
    EXPECT_EQ(engine().status(), SyncStatus::offline);
}

TEST_F(EngineTest, AnotherUserRestartsTheEngine) {
    initEngine();
    const QString first = userId;
    const QString second = signUp(*client, "second@example.com");
    ASSERT_NE(first, second);
    LogCapture log;
    initEngine();
    EXPECT_EQ(engine().userId().value_or(""), second);
    EXPECT_EQ(log.count("[SyncEngine] user changed (" + first + " → " + second + "), re-initializing"), 1);
    // Still one hook and one periodic timer: those of the first user were taken down before the
    // second start put up its own.
    EXPECT_EQ(attachCount, 1);
    EXPECT_EQ(timers.activeCount(15min), 1);
}

TEST_F(EngineTest, FailedStartLeavesNoHookNorTimer) {
    // Without this table init() throws on its way, and whatever it had set up by then, the user id
    // included, has to be undone.
    exec("DROP TABLE file_upload_queue");
    LogCapture log;
    EXPECT_ANY_THROW(await(engine().init()));
    EXPECT_FALSE(engine().initialized());
    EXPECT_FALSE(engine().userId().has_value());
    EXPECT_EQ(attachCount, 0);
    EXPECT_EQ(timers.activeCount(15min), 0);
    EXPECT_EQ(timers.activeCount(60s), 0);
    EXPECT_EQ(log.count("[SyncEngine] init failed: "), 1);
}

TEST_F(EngineTest, OneShotRepairsClearTheUsersWatermarksOnce) {
    SyncDao& dao = db->dao<SyncDao>();
    for (const char* t : {"jobs", "form_links", "clients", "todos"}) {
        await(dao.saveMeta(t, userId, "2026-01-01T00:00:00.000Z"));
        await(dao.saveMeta(t, "other-user", "2026-01-01T00:00:00.000Z"));
    }
    LogCapture log;
    await(engine().runOneShotRepairs(userId));
    auto metaOf = [&](const char* t, const QString& u) { return await(dao.findMeta(t, u)).has_value(); };
    EXPECT_FALSE(metaOf("jobs", userId));
    EXPECT_FALSE(metaOf("form_links", userId));
    EXPECT_FALSE(metaOf("clients", userId));
    EXPECT_TRUE(metaOf("todos", userId));
    EXPECT_TRUE(metaOf("jobs", "other-user"));
    EXPECT_TRUE(flags["sync_repair_missing_cols_v1"]);
    EXPECT_TRUE(flags["sync_repair_record_no_v1"]);
    EXPECT_EQ(log.count("[SyncEngine] one-shot repair: jobs + form_links watermark cleared"), 1);

    // Puts back a watermark like the one just cleared. With the flags set, the second call has to
    // leave it alone; clearing it at each start would make the table be pulled from nothing again
    // and again.
    await(dao.saveMeta("jobs", userId, "2026-01-01T00:00:00.000Z"));
    await(engine().runOneShotRepairs(userId));
    EXPECT_TRUE(metaOf("jobs", userId)) << "a repair runs once per device";
}

// Once the repairs are marked done (a pull from nothing has written today's rows), a start
// keeps every watermark.
TEST_F(EngineTest, RepairsMarkedDoneLeaveTheWatermarksOfAFreshPull) {
    SyncDao& dao = db->dao<SyncDao>();
    for (const char* t : {"jobs", "form_links", "clients", "vehicles", "properties"})
        await(dao.saveMeta(t, userId, "2026-01-01T00:00:00.000Z"));
    engine().markRepairsDone();
    LogCapture log;
    await(engine().runOneShotRepairs(userId));
    for (const char* t : {"jobs", "form_links", "clients", "vehicles", "properties"})
        EXPECT_TRUE(await(dao.findMeta(t, userId)).has_value()) << t;
    EXPECT_EQ(log.count("[SyncEngine] one-shot repair: "), 0);
}

// A repair whose watermark cannot be cleared is not marked done, and the start goes on.
TEST_F(EngineTest, FailedRepairLeavesItsFlagUnsetAndTheStartGoesOn) {
    SyncDao& dao = db->dao<SyncDao>();
    await(dao.saveMeta("jobs", userId, "2026-01-01T00:00:00.000Z"));
    // RAISE(ABORT) makes each DELETE on sync_meta fail and leaves the row in place. A TEMP trigger
    // is seen only by the connection that created it, so this relies on the repair using the same
    // connection as exec().
    exec("CREATE TEMP TRIGGER keep_meta BEFORE DELETE ON sync_meta BEGIN SELECT RAISE(ABORT, 'meta locked'); END");
    // Looks the key up with find() because flags[key] would add a missing one. A key that is
    // absent counts as not done.
    const auto flag = [this](const char* key) {
        const auto it = flags.find(QString::fromLatin1(key));
        return it != flags.end() && it->second;
    };
    LogCapture log;
    await(engine().runOneShotRepairs(userId));
    EXPECT_FALSE(flag("sync_repair_missing_cols_v1"));
    EXPECT_FALSE(flag("sync_repair_record_no_v1"));
    EXPECT_EQ(log.count("[SyncEngine] one-shot repair failed: "), 1);
    EXPECT_EQ(log.count("[SyncEngine] one-shot repair: "), 0);

    initEngine();
    EXPECT_TRUE(engine().initialized());
    // The same capture has been running since before the first attempt, so 2 means one failure
    // line for each of the two attempts.
    EXPECT_EQ(log.count("[SyncEngine] one-shot repair failed: "), 2) << "the next start tries again";

    exec("DROP TRIGGER keep_meta");
    await(engine().runOneShotRepairs(userId));
    EXPECT_TRUE(flag("sync_repair_missing_cols_v1"));
    EXPECT_TRUE(flag("sync_repair_record_no_v1"));
    EXPECT_FALSE(await(dao.findMeta("jobs", userId)).has_value());
}

TEST_F(EngineTest, ResumeCatchUpIsThrottledToOneRunInFiveSeconds) {
    initEngine();
    setClock(Instant::utc(2026, 6, 1, 8));
    ASSERT_EQ(pulls.size(), 1u);
    await(engine().resumeCatchUp(12s));
    ASSERT_TRUE(waitUntil([&] { return pulls.size() == 2 && idle(); }));

    // Two seconds after the last catch-up, 5 s - 2 s = 3 s are left, hence the 3000ms timer. The
    // second call finds that timer already waiting and adds neither another timer nor another log
    // line.
    advance(2s);
    LogCapture log;
    await(engine().resumeCatchUp(1s));
    await(engine().resumeCatchUp(1s));
    EXPECT_EQ(pulls.size(), 2u);
    EXPECT_EQ(timers.activeCount(3000ms), 1);
    EXPECT_EQ(log.count("[SyncEngine] resume yakalama tabana takıldı — 3000ms sonra çalışacak"), 1);

    // The clock and the timers are driven separately: the clock has to pass the five-second mark
    // before the timer fires, or the delayed run would still come too early.
    advance(3s);
    timers.fire(3000ms);
    ASSERT_TRUE(waitUntil([&] { return pulls.size() == 3 && idle(); }));

    state = ConnectivityState::limited;
    // A minute is well past the throttle, so only the limited network can be what holds this
    // catch-up back.
    advance(60s);
    LogCapture postponed;
    await(engine().resumeCatchUp(1s));
    EXPECT_EQ(pulls.size(), 3u);
    EXPECT_EQ(
        postponed.count("[SyncEngine] resume yakalama ertelendi (ağ: limited) — online olunca sync zaten çalışır"), 1);
    EXPECT_EQ(timers.activeCount(3000ms), 0) << "no delayed catch-up either";
}

TEST_F(EngineTest, ConnectivityChangesSetStatusAndReturnStartsARun) {
    initEngine();
    state = ConnectivityState::limited;
    // Changing state alone tells the engine nothing; calling the listener is what delivers the
    // change.
    listeners.back()();
    EXPECT_EQ(engine().status(), SyncStatus::limited);
    state = ConnectivityState::offline;
    listeners.back()();
    EXPECT_EQ(engine().status(), SyncStatus::offline);
    state = ConnectivityState::online;
    listeners.back()();
    // The second pull and second realtime start come from the return to online; the first of each
    // came from initEngine().
    ASSERT_TRUE(waitUntil([&] { return pulls.size() == 2 && idle() && realtimeStarts == 2; }));
    EXPECT_EQ(engine().status(), SyncStatus::idle);
}

TEST_F(EngineTest, PushIsSingleFlightAndClearsTheOfflineStatus) {
    initEngine();
    // Set by hand while the connection is really online, so the idle status at the end can only
    // come from the push.
    engine().setStatus(SyncStatus::offline);
    enqueue("INSERT", Json{{"id", "p1"}, {"user_id", userId.toStdString()}, {"name", "P"}}, "p1", "clients");
    LogCapture log;
    auto first = engine().pushPending();
    // The task runs up to its first suspension before pushPending() returns, so the flag is
    // already set without pumping any events.
    EXPECT_TRUE(engine().pushRunning());
    await(engine().pushPending());
    await(std::move(first));
    // The second request came while the first push was running and started no drain beside it.
    // Nothing was left to send afterwards, so one line is logged.
    EXPECT_EQ(log.count("[SyncEngine] draining "), 1);
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(engine().status(), SyncStatus::idle);
    EXPECT_FALSE(engine().pushRunning());
}

// A change queued ahead of where the running drain has read (a higher priority) would wait for
// the next sync; a push asked for meanwhile makes the running one go round again.
TEST_F(EngineTest, APushAskedForDuringADrainSendsWhatWasQueuedBehindItsReading) {
    initEngine();
    enqueue("INSERT", Json{{"id", "late1"}, {"user_id", userId.toStdString()}, {"name", "First"}}, "late1", "clients");
    dev::Fault slow;
    slow.method = QStringLiteral("POST");
    slow.pathContains = QStringLiteral("/rest/v1/clients");
    // The delay holds the first POST open long enough for the second row to be queued while the
    // drain is still waiting.
    slow.delayMs = 300;
    server->injectFault(slow);
    LogCapture log;
    auto first = engine().pushPending();
    // The first operation is out: the drain has read past where the next one is written.
    ASSERT_TRUE(waitUntil([&] { return !db->dao<SyncDao>().inFlightIds().isEmpty(); }));
    rawQueueRow("INSERT", "clients", "late2",
                Json{{"id", "late2"}, {"user_id", userId.toStdString()}, {"name", "Second"}}, 0, std::nullopt,
                std::nullopt, 1);
    await(engine().pushPending());
    await(std::move(first));
    EXPECT_TRUE(serverRow("clients", "late1").has_value());
    EXPECT_TRUE(serverRow("clients", "late2").has_value()) << "sent by the running push, not left for later";
    EXPECT_TRUE(queue().empty());
    // One line for the round that sent late1 and one for the extra round that picked up late2.
    EXPECT_EQ(log.count("[SyncEngine] draining "), 2);
    EXPECT_FALSE(engine().pushRunning());
}

TEST_F(EngineTest, StatusNotifiesOnlyOnChange) {
    int notified = 0;
    QObject::connect(&engine(), &SyncEngine::changed, [&] { ++notified; });
    // The engine is idle before any start, so setting idle again changes nothing and must not
    // emit. Calling initEngine() first would add signals of its own to the count.
    engine().setStatus(SyncStatus::idle);
    EXPECT_EQ(notified, 0);
    engine().setStatus(SyncStatus::syncing);
    EXPECT_EQ(notified, 1);
}

// A settings change that has not reached the backend goes up before the run pulls the row back:
// pulled first, the server's older row would replace it in the cache.
TEST_F(SyncFixture, AFullSyncSendsAnUnsentSettingsRowBeforeItPullsIt) {
    wirePull();
    serverInsert("user_settings", Json{{"user_id", userId.toStdString()}, {"currency", "USD"}});
    // is_synced 0 marks the row as not sent yet. The server holds USD and the cache EUR, so the
    // currency left at the end tells which side was written first.
    db->executeBlocking("INSERT INTO user_settings_cache (id, user_id, currency, is_synced) VALUES ('s1', ?, 'EUR', 0)",
                        {userId});
    LogCapture log;
    await(engine().syncAll(false));
    ASSERT_EQ(serverRows("user_settings").size(), 1u);
    EXPECT_EQ(serverRows("user_settings")[0]["currency"], "EUR");
    const SqlResult cached = query("SELECT currency, is_synced FROM user_settings_cache WHERE user_id = ?", {userId});
    ASSERT_EQ(cached.rowCount(), 1);
    EXPECT_EQ(cached.at(0, 0).toText(), "EUR");
    // EUR on both sides together with is_synced 1 shows that the row went up and was marked as
    // sent, and that the pull after it did not bring USD back.
    EXPECT_EQ(cached.at(0, 1).toInteger(), 1);
    EXPECT_EQ(log.count("[SyncEngine] pushed unsynced user_settings"), 1);
}

}  // namespace
}  // namespace qw::synctest
