// The push drain against the stand-in: order, batching, retries with back-off,
// dead letters, user scoping and exactly-once delivery.
#include "sync_fixture.h"

#include "support/wait_until.h"

#include "data/sync_dao.h"
#include "sync/offline_queue.h"
#include "sync/stuck_records.h"

#include <random>
#include <sqlite3.h>

namespace qw::synctest {
namespace {

Json clientRow(const QString& id, const QString& user, const QString& name) {
    return Json{{"id", id.toStdString()}, {"user_id", user.toStdString()}, {"name", name.toStdString()}};
}

class DrainTest : public SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        setClock(Clock::nowUtc());
    }
    // Once the first update of client "s" is done, another device renames it on the stand-in:
    // the next update of "s" is refused as stale. `edited` tells whether that happened.
    void letAnotherDeviceEditSAfterItsFirstUpdate(const LogCapture& log, bool& edited) {
        engine().setConnectivityForTest([this, &log, &edited] {
            if (!edited && log.count("[SyncEngine] completed: UPDATE clients/s") == 1) {
                edited = true;
                dev::Condition c;
                c.column = "id";
                c.op = "eq";
                c.value = QStringLiteral("s");
                server->store().update("clients", caller(), {c}, Json{{"name", "theirs"}});
            }
            return ConnectivityState::online;
        });
    }
    // Counts the local database's commits into `counter` from now on; none stops counting.
    void countCommits(int* counter) {
        db->runBlocking([counter](SqlConnection& c) {
            if (!counter) {
                sqlite3_commit_hook(c.handle(), nullptr, nullptr);
                return;
            }
            sqlite3_commit_hook(
                c.handle(),
                [](void* n) {
                    ++*static_cast<int*>(n);
                    return 0;
                },
                counter);
        });
    }
    // Lines of completed operations, in the order they were logged.
    static QStringList completed(const LogCapture& log) {
        QStringList out;
        for (const QString& l : log.matching("[SyncEngine] completed: "))
            out << l.mid(QStringLiteral("[SyncEngine] completed: ").size());
        return out;
    }
};

TEST_F(DrainTest, OfflineEditsReachTheBackendOnceAndInOrder) {
    serverInsert("clients", clientRow("C", userId, "C0"));
    const Json c = *serverRow("clients", "C");
    exec("INSERT INTO clients (id, user_id, name, is_synced, updated_at) VALUES ('C', ?, 'C0', 1, ?)",
         {userId, QString::fromStdString(c["updated_at"].get<std::string>())});
    insertLocalClient("A", "A0");
    insertLocalClient("B", "B0");

    state = ConnectivityState::offline;
    enqueue("INSERT", clientRow("A", userId, "A0"), "A", "clients");
    enqueue("UPDATE", Json{{"name", "A1"}, {"updated_at", "2026-01-01T10:00:00.000Z"}}, "A", "clients");
    enqueue("UPDATE", Json{{"name", "A2"}, {"phone", "555"}, {"updated_at", "2026-01-01T10:05:00.000Z"}}, "A",
            "clients");
    enqueue("INSERT", clientRow("B", userId, "B0"), "B", "clients");
    enqueue("UPDATE", Json{{"name", "B1"}}, "B", "clients");
    enqueue("DELETE", Json::object(), "B", "clients");
    enqueue("UPDATE", Json{{"name", "C1"}, {"expected_updated_at", c["updated_at"]}}, "C", "clients");
    enqueue("DELETE", Json::object(), "C", "clients");
    ASSERT_EQ(queue().size(), 5u);

    const int before = server->requestCount();
    drain();
    EXPECT_EQ(server->requestCount(), before) << "nothing goes out while offline";

    state = ConnectivityState::online;
    LogCapture log;
    drain();
    EXPECT_EQ(completed(log), (QStringList{"INSERT clients/A", "UPDATE clients/A", "DELETE clients/B",
                                           "UPDATE clients/C", "DELETE clients/C"}));
    EXPECT_TRUE(queue().empty());

    const auto a = serverRow("clients", "A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->value("name", std::string()), "A2");
    EXPECT_EQ(a->value("phone", std::string()), "555");
    EXPECT_FALSE(serverRow("clients", "B"));
    EXPECT_FALSE(serverRow("clients", "C"));
    EXPECT_EQ(serverRows("clients").size(), 1u);

    const SqlResult localA = query("SELECT is_synced, updated_at, record_no FROM clients WHERE id = 'A'");
    ASSERT_EQ(localA.rowCount(), 1);
    EXPECT_EQ(localA.value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(localA.value(0, u"updated_at").toText(),
              toUtcIso(*parseUtcDateTime(QString::fromStdString((*a)["updated_at"].get<std::string>()))));
    EXPECT_EQ(localA.value(0, u"record_no").toInteger(), (*a)["record_no"].get<qint64>());
    EXPECT_EQ(query("SELECT id FROM clients WHERE id IN ('B','C')").rowCount(), 0);
}

TEST_F(DrainTest, TakesBatchesOfAHundredByPriorityThenQueueOrder) {
    for (int i = 0; i < 225; ++i) {
        const QString id = QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'));
        rawQueueRow("INSERT", "clients", id, clientRow(id, userId, id), 0, std::nullopt, std::nullopt,
                    i >= 220 ? 1 : 5);
    }
    LogCapture log;
    drain();
    EXPECT_EQ(log.matching("[SyncEngine] draining "),
              (QStringList{"[SyncEngine] draining 100 pending ops", "[SyncEngine] draining 100 pending ops",
                           "[SyncEngine] draining 25 pending ops"}));
    const QStringList done = completed(log);
    ASSERT_EQ(done.size(), 225);
    EXPECT_EQ(done.mid(0, 5), (QStringList{"INSERT clients/c220", "INSERT clients/c221", "INSERT clients/c222",
                                           "INSERT clients/c223", "INSERT clients/c224"}));
    EXPECT_EQ(done[5], "INSERT clients/c000");
    EXPECT_EQ(done[224], "INSERT clients/c219");
    EXPECT_EQ(serverRows("clients").size(), 225u);
    EXPECT_TRUE(queue().empty());
}

// The next batch is listed while the last operations of the one before are still out; a change
// queued after that listing, before the batch is done, still goes out in the same pass.
TEST_F(DrainTest, AChangeQueuedWhileTheLastBatchRunsGoesOutInTheSamePass) {
    for (int i = 0; i < SyncDao::kBatchSize; ++i) {
        const QString id = QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'));
        enqueue("INSERT", clientRow(id, userId, id), id, "clients");
    }
    LogCapture log;
    std::optional<QCoro::Task<void>> late;
    // Asked after every operation.
    engine().setConnectivityForTest([&] {
        if (!late && log.count("[SyncEngine] completed: INSERT clients/c095") == 1)
            late.emplace(OfflineQueue::instance().enqueue("INSERT", clientRow("late", userId, "Late"), "late",
                                                          "clients", userId, false, std::nullopt));
        return ConnectivityState::online;
    });
    drain();
    ASSERT_TRUE(late);
    await(std::move(*late));
    engine().setConnectivityForTest([] { return ConnectivityState::online; });
    EXPECT_EQ(log.matching("[SyncEngine] draining "),
              (QStringList{"[SyncEngine] draining 100 pending ops", "[SyncEngine] draining 1 pending ops"}));
    EXPECT_TRUE(serverRow("clients", "late"));
    EXPECT_TRUE(queue().empty());
}

// A batch is read off the queue's priority index up to its limit: the queue is not sorted
// whole for every hundred operations.
TEST_F(DrainTest, ABatchIsReadInQueueOrderOffTheIndex) {
    const SqlResult plan = query(QStringLiteral("EXPLAIN QUERY PLAN ") + SyncDao::nextBatchSql(),
                                 {userId, SyncDao::kDeadLetterRetries, 5, 5, 0, SyncDao::kBatchSize});
    QString text;
    for (int i = 0; i < plan.rowCount(); ++i) text += plan.value(i, u"detail").toText() + QLatin1Char('\n');
    EXPECT_TRUE(text.contains(QLatin1String("USING INDEX idx_sync_queue_priority"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("TEMP B-TREE"))) << text.toStdString();
}

TEST_F(DrainTest, SendsOnlyTheSignedInUsersOperations) {
    const qint64 foreign = rawQueueRow("INSERT", "clients", "x1", clientRow("x1", "someone-else", "X"), 0, std::nullopt,
                                       QStringLiteral("someone-else"));
    enqueue("INSERT", clientRow("mine", userId, "M"), "mine", "clients");
    drain();
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, foreign);
    EXPECT_EQ(rows[0].retryCount, 0) << "another account's change is neither sent nor counted as failed";
    EXPECT_TRUE(serverRow("clients", "mine"));
    EXPECT_EQ(engine().pendingCount(), 0);
}

TEST_F(DrainTest, FailureMidBatchIsRetriedAfterBackOffAndLandsExactlyOnce) {
    for (int i = 0; i < 5; ++i)
        enqueue("INSERT", clientRow(QString("k%1").arg(i), userId, "K"), QString("k%1").arg(i), "clients");
    dev::Fault pass;
    pass.pathContains = "/rest/v1/clients";
    server->injectFault(pass);
    server->injectFault(pass);
    failNext("/rest/v1/clients", 503, "XX000", "backend overloaded");

    drain();
    EXPECT_EQ(serverRows("clients").size(), 4u);
    auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].recordId, "k2");
    EXPECT_EQ(rows[0].retryCount, 1);
    EXPECT_TRUE(rows[0].errorMessage.value_or("").contains("backend overloaded"));
    EXPECT_EQ(rows[0].lastAttemptedAt.value_or(""), nowUtcIso());

    advance(std::chrono::seconds(4));
    drain();
    EXPECT_EQ(queue().size(), 1u) << "still inside the 5 s back-off";

    advance(std::chrono::seconds(1));
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(serverRows("clients").size(), 5u);
}

TEST_F(DrainTest, AnAnswerLargerThanTheClientKeepsIsAFailedAttemptNotASuccess) {
    enqueue("INSERT", clientRow("k0", userId, "K"), "k0", "clients");
    constexpr qint64 kBound = 64 * 1024;
    client->setMaxAnswerBytes(kBound);
    dev::Fault huge;
    huge.pathContains = "/rest/v1/clients";
    huge.status = 201;
    huge.body = "[]" + QByteArray(kBound, ' ');
    server->injectFault(huge);

    drain();
    auto rows = queue();
    ASSERT_EQ(rows.size(), 1u) << "kept for another try";
    EXPECT_EQ(rows[0].retryCount, 1);
    EXPECT_TRUE(rows[0].errorMessage.value_or("").contains("AnswerTooLargeError"))
        << rows[0].errorMessage->toStdString();

    advance(std::chrono::seconds(5));
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(serverRow("clients", "k0"));
}

TEST_F(DrainTest, ReplayOfADeliveredStockMovementAppliesItOnce) {
    serverInsert("inventory",
                 Json{{"id", "item"}, {"user_id", userId.toStdString()}, {"name", "Blank key"}, {"quantity", 10}});
    exec("INSERT INTO inventory (id, user_id, name, quantity, is_synced) VALUES ('item', ?, 'Blank key', 13, 0)",
         {userId});
    const Json history{{"id", "h1"},
                       {"item_id", "item"},
                       {"user_id", userId.toStdString()},
                       {"type", "add"},
                       {"created_at", "2026-01-01T10:00:00.000Z"}};
    enqueue("STOCK_ADD_DELTA", Json{{"delta_qty", 3}, {"history", history}}, "item", "inventory",
            QStringLiteral("op-77"));
    // Sent, but the program stopped before the row was removed.
    await(engine().applyOp(queue().front()));
    ASSERT_EQ(queue().size(), 1u);

    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ((*serverRow("inventory", "item"))["quantity"], 13);
    EXPECT_EQ(serverRows("inventory_history").size(), 1u);
    EXPECT_EQ(query("SELECT quantity FROM inventory WHERE id = 'item'").value(0, u"quantity").toInteger(), 13);
}

TEST_F(DrainTest, ReplayOfADeliveredUpdateCompletesWithoutAConflict) {
    serverInsert("clients", clientRow("C", userId, "old"));
    const Json before = *serverRow("clients", "C");
    insertLocalClient("C", "new");
    int conflicts = 0;
    engine().hooks().recordStaleConflict = [&](QString, QString, Json, Json,
                                               Json) -> QCoro::Task<StaleConflictOutcome> {
        ++conflicts;
        co_return StaleConflictOutcome::kept;
    };
    enqueue("UPDATE", Json{{"name", "new"}, {"expected_updated_at", before["updated_at"]}}, "C", "clients");
    await(engine().applyOp(queue().front()));
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(conflicts, 0);
    EXPECT_TRUE(engine().staleOverwrites().empty());
    EXPECT_EQ((*serverRow("clients", "C"))["name"], "new");
}

TEST_F(DrainTest, DeadLettersAndWaitingRowsDoNotHoldBackLaterRows) {
    for (int i = 0; i < 100; ++i)
        rawQueueRow("UPDATE", "clients", QString("dead%1").arg(i), Json{{"name", "x"}}, 10, nowUtcIso());
    for (int i = 0; i < 100; ++i)
        rawQueueRow("UPDATE", "clients", QString("wait%1").arg(i), Json{{"name", "x"}}, 3, nowUtcIso());
    enqueue("INSERT", clientRow("fresh", userId, "F"), "fresh", "clients");
    const int before = server->requestCount();
    drain();
    EXPECT_TRUE(serverRow("clients", "fresh"));
    EXPECT_EQ(server->requestCount() - before, 1);
    EXPECT_EQ(query("SELECT COUNT(*) AS c FROM sync_queue WHERE retry_count = 10").value(0, u"c").toInteger(), 100);
    EXPECT_EQ(query("SELECT COUNT(*) AS c FROM sync_queue WHERE retry_count = 3").value(0, u"c").toInteger(), 100);
    EXPECT_EQ(engine().pendingCount(), 100);
    EXPECT_EQ(engine().failedCount(), 100);
}

TEST_F(DrainTest, UnreadablePayloadIsRebuiltFromTheLocalRowOrKeptAsAStuckRecord) {
    // Still here: the insert and the later update are made again from the row.
    insertLocalClient("here", "Local name");
    exec("UPDATE clients SET phone = '555', notes = NULL WHERE id = 'here'");
    rawQueueRow("INSERT", "clients", "here", Json::object());
    // Gone from this device: nothing to send it from, so it waits for the user.
    rawQueueRow("INSERT", "clients", "gone", Json::object());
    rawQueueRow("DELETE", "clients", "gone-too", Json::object());
    exec("UPDATE sync_queue SET payload = '{\"name\": \"cut sho'");

    LogCapture log;
    drain();
    const auto here = serverRow("clients", "here");
    ASSERT_TRUE(here);
    EXPECT_EQ(here->value("name", std::string()), "Local name");
    EXPECT_EQ(here->value("phone", std::string()), "555");
    EXPECT_EQ(log.count("rebuilt from the local row"), 1);
    EXPECT_EQ(log.count(", skipping"), 0);

    const std::vector<TakiliKayit> stuck = await(db->dao<SyncDao>().stuckRecords(userId));
    QStringList keys;
    for (const TakiliKayit& s : stuck) {
        keys << s.key();
        EXPECT_EQ(stuckReasonOf(s).key, "sync.reason_unreadable_change") << s.key().toStdString();
    }
    EXPECT_EQ(keys, (QStringList{"clients/gone", "clients/gone-too"}));
    EXPECT_EQ(query("SELECT COUNT(*) AS c FROM sync_queue").value(0, u"c").toInteger(), 2) << "none deleted";
    EXPECT_EQ(engine().failedCount(), 2);
}

// The stamp the edit started from is lost with an unreadable payload: the update made again from
// the row must still be refused over a change the server holds, and be kept for the user instead.
TEST_F(DrainTest, AnUpdateRebuiltFromTheLocalRowNeverOverwritesTheServerUnseen) {
    serverInsert("clients", clientRow("edited", userId, "changed elsewhere"));
    insertLocalClient("edited", "New name");
    rawQueueRow("UPDATE", "clients", "edited", Json::object());
    exec("UPDATE sync_queue SET payload = '{\"name\": \"cut sho'");
    std::vector<std::pair<QString, QString>> kept;  // this device's name, the server's
    engine().hooks().recordStaleConflict = [&](QString, QString, Json payload, Json remote,
                                               Json) -> QCoro::Task<StaleConflictOutcome> {
        kept.emplace_back(serverText(payload, "name"), serverText(remote, "name"));
        co_return StaleConflictOutcome::kept;
    };
    LogCapture log;
    drain();
    EXPECT_EQ(log.count("rebuilt from the local row"), 1);
    EXPECT_EQ(log.count("STALE_UPDATE rejected by server: clients/edited"), 1);
    EXPECT_EQ(serverText(*serverRow("clients", "edited"), "name"), "changed elsewhere");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], (std::pair<QString, QString>{"New name", "changed elsewhere"}));
    EXPECT_TRUE(queue().empty());
}

TEST_F(DrainTest, UpdatesOfOneRecordNeverOvertakeEachOther) {
    serverInsert("clients", clientRow("R", userId, "r0"));
    serverInsert("clients", clientRow("S", userId, "s0"));
    rawQueueRow("UPDATE", "clients", "R", Json{{"name", "r1"}}, 1, nowUtcIso());  // waiting
    rawQueueRow("UPDATE", "clients", "R", Json{{"name", "r2"}});
    rawQueueRow("UPDATE", "clients", "S", Json{{"name", "s1"}}, 10, nowUtcIso());  // dead letter
    rawQueueRow("UPDATE", "clients", "S", Json{{"name", "s2"}});
    drain();
    EXPECT_EQ((*serverRow("clients", "R"))["name"], "r0") << "the later edit waits for the earlier one";
    EXPECT_EQ((*serverRow("clients", "S"))["name"], "s2") << "a dead letter does not block";
    EXPECT_EQ(queue().size(), 3u);

    // The first fails: the second is still held back in that pass.
    advance(std::chrono::seconds(5));
    failNext("/rest/v1/clients", 500, "XX000", "boom", "PATCH");
    drain();
    EXPECT_EQ((*serverRow("clients", "R"))["name"], "r0");
    advance(std::chrono::seconds(15));
    drain();
    EXPECT_EQ((*serverRow("clients", "R"))["name"], "r2");
}

TEST_F(DrainTest, BackOffTableIsFollowed) {
    const std::vector<std::pair<int, std::chrono::seconds>> schedule = {
        {1, std::chrono::seconds(5)},  {2, std::chrono::seconds(15)}, {3, std::chrono::seconds(30)},
        {4, std::chrono::minutes(2)},  {5, std::chrono::minutes(5)},  {6, std::chrono::minutes(15)},
        {7, std::chrono::minutes(30)}, {8, std::chrono::hours(1)},    {9, std::chrono::hours(2)},
        {10, std::chrono::hours(4)},   {14, std::chrono::hours(4)}};
    const Instant t0 = Instant::utc(2026, 5, 1, 12);
    for (const auto& [retries, delay] : schedule) {
        SyncQueueTableData row;
        row.retryCount = retries;
        row.createdAt = toUtcIso(t0 - std::chrono::hours(48));
        row.lastAttemptedAt = toUtcIso(t0);
        setClock(t0 + delay - std::chrono::seconds(1));
        EXPECT_FALSE(engine().isBackoffElapsed(row)) << retries;
        setClock(t0 + delay);
        EXPECT_TRUE(engine().isBackoffElapsed(row)) << retries;
    }
}

TEST_F(DrainTest, BackOffFallsBackToCreationTimeAndSkipsUnreadableTimes) {
    const Instant t0 = Instant::utc(2026, 5, 1, 12);
    SyncQueueTableData row;
    row.tableName_ = "clients";
    row.recordId = "x";
    row.retryCount = 3;
    row.createdAt = toUtcIso(t0);
    row.lastAttemptedAt = QStringLiteral("not a time");
    setClock(t0 + std::chrono::seconds(29));
    EXPECT_FALSE(engine().isBackoffElapsed(row));
    setClock(t0 + std::chrono::seconds(30));
    EXPECT_TRUE(engine().isBackoffElapsed(row));

    LogCapture log;
    row.createdAt = QStringLiteral("garbage");
    EXPECT_FALSE(engine().isBackoffElapsed(row));
    EXPECT_EQ(log.count("[SyncEngine] corrupt timestamps for clients/x, skipping"), 1);
}

TEST_F(DrainTest, NewRowWithUnreadableCreationTimeIsTriedAtOnce) {
    const qint64 id = rawQueueRow("INSERT", "clients", "g", clientRow("g", userId, "G"));
    exec("UPDATE sync_queue SET created_at = 'garbage' WHERE id = ?", {id});
    drain();
    EXPECT_TRUE(serverRow("clients", "g"));
    EXPECT_TRUE(queue().empty());
}

TEST_F(DrainTest, NinthRetryWaitsTwoHoursThenBecomesADeadLetter) {
    serverInsert("clients", clientRow("R", userId, "r0"));
    rawQueueRow("UPDATE", "clients", "R", Json{{"name", "r1"}}, 9, nowUtcIso());
    advance(std::chrono::minutes(119));
    drain();
    EXPECT_EQ(queue().front().retryCount, 9);
    advance(std::chrono::minutes(1));
    failNext("/rest/v1/clients", 500, "XX000", "still broken", "PATCH");
    drain();
    EXPECT_EQ(queue().front().retryCount, 10);
    advance(std::chrono::hours(24));
    const int before = server->requestCount();
    drain();
    EXPECT_EQ(server->requestCount(), before);
}

TEST_F(DrainTest, TenthFailedDeleteBringsTheRecordBack) {
    exec("INSERT INTO clients (id, user_id, name, is_synced, deleted_at) VALUES ('D', ?, 'D', 0, ?)",
         {userId, nowUtcIso()});
    rawQueueRow("DELETE", "clients", "D", Json::object(), 9, toUtcIso(Clock::nowUtc() - std::chrono::hours(3)));
    failNext("/rest/v1/clients", 500, "XX000", "delete refused", "DELETE");
    LogCapture log;
    drain();
    const SqlResult r = query("SELECT deleted_at, is_synced FROM clients WHERE id = 'D'");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_TRUE(r.value(0, u"deleted_at").isNull());
    EXPECT_EQ(r.value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(log.count("[SyncEngine] failed DELETE rolled back: clients/D"), 1);
    EXPECT_EQ(queue().front().retryCount, 10) << "the dead letter stays for the user to see";
}

TEST_F(DrainTest, StopsWhenConnectivityDropsMidDrain) {
    for (int i = 0; i < 5; ++i)
        enqueue("INSERT", clientRow(QString("m%1").arg(i), userId, "M"), QString("m%1").arg(i), "clients");
    LogCapture log;
    // Drops once the backend has answered two of them: nothing is sent after that.
    const int before = server->requestCount();
    engine().setConnectivityForTest(
        [&] { return server->requestCount() - before >= 2 ? ConnectivityState::limited : ConnectivityState::online; });
    drain();
    EXPECT_EQ(server->requestCount() - before, 2);
    EXPECT_EQ(serverRows("clients").size(), 2u);
    EXPECT_EQ(queue().size(), 3u);
    EXPECT_EQ(log.count("[SyncEngine] connectivity dropped to limited mid-drain, stopping"), 1);

    // Nothing stays marked as being applied: the next drain sends the rest.
    engine().setConnectivityForTest([] { return ConnectivityState::online; });
    drain();
    EXPECT_EQ(serverRows("clients").size(), 5u);
    EXPECT_TRUE(queue().empty());
}

// The drain reads the queue several operations at a time, and the next ones while the last one
// read is still out. Wherever that boundary falls: an edit queued after an offline create still
// goes with the stamp the backend gave the create, and an operation refused at the boundary
// leaves nothing marked and everything after it sent.
TEST_F(DrainTest, WhereverAReadOfTheQueueEndsStampsCarryOnAndARefusalLeavesNothingMarked) {
    enum class Case { carriedStamp, boundaryRefused };
    serverInsert("clients", clientRow("P", userId, "p0"));
    exec("INSERT INTO clients (id, user_id, name, is_synced, updated_at) VALUES ('P', ?, 'p0', 1, ?)",
         {userId, nowUtcIso()});
    int round = 0;
    for (const Case c : {Case::carriedStamp, Case::boundaryRefused}) {
        // Around the end of the first read and inside one.
        for (const int before : {0, 2, 24, 25, 26}) {
            ++round;
            SCOPED_TRACE(QStringLiteral("case %1, %2 before").arg(int(c)).arg(before).toStdString());
            const QString tag = QStringLiteral("b%1-").arg(round);
            for (int i = 0; i < before; ++i)
                rawQueueRow("INSERT", "clients", tag + QString::number(i),
                            clientRow(tag + QString::number(i), userId, "F"));
            const QString r = tag + QStringLiteral("r");
            const std::string pushed = "2026-01-01T10:00:00.000Z";
            const std::string name = QStringLiteral("n%1").arg(round).toStdString();
            if (c == Case::carriedStamp) {
                insertLocalClient(r, "r0");
                Json create = clientRow(r, userId, "r0");
                create["updated_at"] = pushed;
                rawQueueRow("INSERT", "clients", r, create);
                rawQueueRow("UPDATE", "clients", r, Json{{"name", name}, {"expected_updated_at", pushed}});
            } else {
                rawQueueRow("UPDATE", "clients", "P", Json{{"name", name}});
                failNext("/rest/v1/clients", 503, "XX000", "backend overloaded", "PATCH");
            }
            for (int i = 0; i < 5; ++i)
                rawQueueRow("INSERT", "clients", tag + QStringLiteral("a%1").arg(i),
                            clientRow(tag + QStringLiteral("a%1").arg(i), userId, "A"));
            // Queued after the create of its record, which may be read early: never sent before it.
            rawQueueRow("UPDATE", "clients", tag + QStringLiteral("a0"), Json{{"name", "late"}});
            drain();
            EXPECT_TRUE(db->dao<SyncDao>().inFlightIds().isEmpty());
            for (int i = 0; i < 5; ++i) EXPECT_TRUE(serverRow("clients", tag + QStringLiteral("a%1").arg(i))) << i;
            EXPECT_EQ(serverText(*serverRow("clients", tag + QStringLiteral("a0")), "name"), "late");
            if (c == Case::carriedStamp) {
                EXPECT_TRUE(queue().empty());
                const auto remote = serverRow("clients", r);
                ASSERT_TRUE(remote);
                EXPECT_EQ(remote->value("name", std::string()), name);
            } else {
                ASSERT_EQ(queue().size(), 1u);
                EXPECT_EQ(queue().front().recordId, "P");
                advance(std::chrono::minutes(1));
                drain();
                EXPECT_TRUE(queue().empty());
                EXPECT_EQ((*serverRow("clients", "P")).value("name", std::string()), name);
            }
        }
    }
}

TEST_F(DrainTest, AnOperationBeingAppliedIsNotTakenBySecondDrain) {
    enqueue("INSERT", clientRow("z", userId, "Z"), "z", "clients");
    const qint64 id = queue().front().id;
    db->dao<SyncDao>().markInFlight(id);
    const int before = server->requestCount();
    drain();
    EXPECT_EQ(server->requestCount(), before);
    db->dao<SyncDao>().releaseInFlight(id);
    drain();
    EXPECT_TRUE(serverRow("clients", "z"));
}

// However a drain leaves an operation (applied, refused, stopped by a drop in
// connectivity), no operation stays marked as being applied.
TEST_F(DrainTest, NoOperationStaysMarkedAfterADrain) {
    enum class Exit { allApplied, oneRefused, connectivityDrops };
    for (const Exit exit : {Exit::allApplied, Exit::oneRefused, Exit::connectivityDrops}) {
        SCOPED_TRACE(int(exit));
        for (int i = 0; i < 4; ++i) {
            const QString id = QString("f%1-%2").arg(int(exit)).arg(i);
            enqueue("INSERT", clientRow(id, userId, "F"), id, "clients");
        }
        LogCapture log;
        if (exit == Exit::oneRefused) failNext("/rest/v1/clients", 503, "XX000", "backend overloaded");
        if (exit == Exit::connectivityDrops) {
            engine().setConnectivityForTest([&] {
                return log.count("[SyncEngine] completed: ") >= 1 ? ConnectivityState::limited
                                                                  : ConnectivityState::online;
            });
        }
        drain();
        if (exit != Exit::allApplied) {
            EXPECT_FALSE(queue().empty()) << "the case left no work behind";
        }
        EXPECT_TRUE(db->dao<SyncDao>().inFlightIds().isEmpty());
        engine().setConnectivityForTest([] { return ConnectivityState::online; });
        advance(std::chrono::minutes(1));
        drain();
        EXPECT_TRUE(queue().empty());
    }
}

// Accepted operations are taken off the queue several in one local commit, and until then
// they stay marked: an edit made meanwhile to one of their records is queued on its own and
// reaches the backend, instead of merging into a row that is about to be removed.
TEST_F(DrainTest, AcceptedOperationsAreCommittedTogetherAndAnEditMeanwhileIsKept) {
    const int kRecords = 30;
    for (int i = 0; i < kRecords; ++i) {
        const QString id = QStringLiteral("a%1").arg(i);
        serverInsert("clients", clientRow(id, userId, "v0"));
        enqueue("UPDATE", Json{{"name", "v1"}}, id, "clients");
    }
    int commits = 0;
    countCommits(&commits);
    LogCapture log;
    std::optional<QCoro::Task<void>> lateEdit;
    // Asked after every operation: once the second is accepted (the first waits for its commit
    // since), the user edits the first's record again.
    engine().setConnectivityForTest([&] {
        if (!lateEdit && log.count("[SyncEngine] completed: UPDATE clients/a1") == 1)
            lateEdit.emplace(OfflineQueue::instance().enqueue("UPDATE", Json{{"name", "late"}}, "a0", "clients", userId,
                                                              false, std::nullopt));
        return ConnectivityState::online;
    });
    drain();
    ASSERT_TRUE(lateEdit);
    await(std::move(*lateEdit));
    countCommits(nullptr);
    engine().setConnectivityForTest([] { return ConnectivityState::online; });
    // The late edit was queued as its own operation and sent after the others.
    EXPECT_EQ(log.count("[SyncEngine] completed: "), kRecords + 1);
    EXPECT_EQ(log.count("[SyncEngine] completed: UPDATE clients/a0"), 2);
    // One commit per operation would be 31 (and the edit's own write one more).
    EXPECT_LE(commits, 8) << commits << " commits";
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ((*serverRow("clients", "a0"))["name"], "late");
    EXPECT_EQ((*serverRow("clients", "a29"))["name"], "v1");
    EXPECT_TRUE(db->dao<SyncDao>().inFlightIds().isEmpty());
}

// Updates of a record whose earlier change is accepted but not yet committed run without a
// commit of their own in between; one refused as stale writes the pulled row itself, so what was
// accepted before it is committed first and cannot land on top of the pulled row.
TEST_F(DrainTest, UpdatesAfterAnAcceptedChangeOfTheirRecordShareItsCommitUnlessOneWritesItself) {
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("u%1").arg(i);
        insertLocalClient(id, "v0");
        rawQueueRow("INSERT", "clients", id, clientRow(id, userId, "v0"));
        rawQueueRow("UPDATE", "clients", id, Json{{"name", "v1"}});
        rawQueueRow("UPDATE", "clients", id, Json{{"name", "v2"}});
    }
    // s: synced with the stand-in, then changed here twice; between the two the other device
    // changes it, so the second is refused as stale and the stand-in's row is pulled.
    serverInsert("clients", clientRow("s", userId, "s0"));
    const Json stamp0 = (*serverRow("clients", "s"))["updated_at"];
    exec("INSERT INTO clients (id, user_id, name, is_synced, updated_at) VALUES ('s', ?, 's0', 1, ?)",
         {userId, QString::fromStdString(stamp0.get<std::string>())});
    rawQueueRow("UPDATE", "clients", "s", Json{{"name", "mine1"}});
    rawQueueRow("UPDATE", "clients", "s", Json{{"name", "mine2"}, {"expected_updated_at", stamp0}});
    engine().hooks().recordStaleConflict = [](QString, QString, Json, Json, Json) -> QCoro::Task<StaleConflictOutcome> {
        co_return StaleConflictOutcome::kept;
    };
    int commits = 0;
    countCommits(&commits);
    LogCapture log;
    bool otherDeviceEdited = false;
    letAnotherDeviceEditSAfterItsFirstUpdate(log, otherDeviceEdited);
    drain();
    countCommits(nullptr);
    engine().setConnectivityForTest([] { return ConnectivityState::online; });
    ASSERT_TRUE(otherDeviceEdited);
    EXPECT_TRUE(queue().empty());
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("u%1").arg(i);
        SCOPED_TRACE(id.toStdString());
        const auto remote = serverRow("clients", id);
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->value("name", std::string()), "v2");
        const SqlResult local = query("SELECT is_synced, updated_at FROM clients WHERE id = ?", {id});
        EXPECT_EQ(local.value(0, u"is_synced").toInteger(), 1);
        EXPECT_EQ(local.value(0, u"updated_at").toText(),
                  toUtcIso(*parseUtcDateTime(QString::fromStdString((*remote)["updated_at"].get<std::string>()))));
    }
    // The pulled row stays: the first edit's write-back (the stand-in's earlier stamp) went in before it.
    const auto remote = serverRow("clients", "s");
    const SqlResult local = query("SELECT name, updated_at FROM clients WHERE id = 's'");
    EXPECT_EQ(local.value(0, u"name").toText(), "theirs");
    EXPECT_EQ(parseUtcDateTime(local.value(0, u"updated_at").toText()),
              parseUtcDateTime(QString::fromStdString((*remote)["updated_at"].get<std::string>())));
    // Fourteen operations; a commit before each update of an accepted record would be at least nine.
    EXPECT_LE(commits, 5) << commits << " commits";
}

// An update sent while another record's bookkeeping runs, after an accepted change of its own
// record, still has that change committed before it writes the record itself (refused as stale,
// it pulls the stand-in's row): the pulled row stays.
TEST_F(DrainTest, AnUpdateSentEarlyCommitsTheAcceptedChangeOfItsRecordBeforeWritingIt) {
    serverInsert("clients", clientRow("s", userId, "s0"));
    const Json stamp0 = (*serverRow("clients", "s"))["updated_at"];
    exec("INSERT INTO clients (id, user_id, name, is_synced, updated_at) VALUES ('s', ?, 's0', 1, ?)",
         {userId, QString::fromStdString(stamp0.get<std::string>())});
    rawQueueRow("UPDATE", "clients", "s", Json{{"name", "mine1"}});
    insertLocalClient("x", "x0");
    rawQueueRow("INSERT", "clients", "x", clientRow("x", userId, "x0"));
    rawQueueRow("INSERT", "clients", "y", clientRow("y", userId, "y0"));
    rawQueueRow("UPDATE", "clients", "s", Json{{"name", "mine2"}, {"expected_updated_at", stamp0}});
    engine().hooks().recordStaleConflict = [](QString, QString, Json, Json, Json) -> QCoro::Task<StaleConflictOutcome> {
        co_return StaleConflictOutcome::kept;
    };
    LogCapture log;
    bool otherDeviceEdited = false;
    letAnotherDeviceEditSAfterItsFirstUpdate(log, otherDeviceEdited);
    drain();
    engine().setConnectivityForTest([] { return ConnectivityState::online; });
    ASSERT_TRUE(otherDeviceEdited);
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(serverRow("clients", "x"));
    EXPECT_TRUE(serverRow("clients", "y"));
    const auto remote = serverRow("clients", "s");
    EXPECT_EQ(remote->value("name", std::string()), "theirs");
    const SqlResult local = query("SELECT name, updated_at FROM clients WHERE id = 's'");
    EXPECT_EQ(local.value(0, u"name").toText(), "theirs");
    EXPECT_EQ(parseUtcDateTime(local.value(0, u"updated_at").toText()),
              parseUtcDateTime(QString::fromStdString((*remote)["updated_at"].get<std::string>())));
}

// A delete after accepted changes of its record goes in their commit with its local removal;
// one whose local row cannot go is not done: it stays queued with its failure, the others land.
TEST_F(DrainTest, DeletesShareTheCommitOfTheirRecordsChangesAndFailWhileTheLocalRowStays) {
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("d%1").arg(i);
        insertLocalClient(id, "v0");
        rawQueueRow("INSERT", "clients", id, clientRow(id, userId, "v0"));
        rawQueueRow("UPDATE", "clients", id, Json{{"name", "v1"}});
        rawQueueRow("DELETE", "clients", id, Json::object());
    }
    insertLocalClient("kept", "k");
    exec("CREATE TRIGGER keep_it BEFORE DELETE ON clients WHEN old.id = 'kept' BEGIN SELECT RAISE(IGNORE); END");
    rawQueueRow("DELETE", "clients", "kept", Json::object());
    int commits = 0;
    countCommits(&commits);
    LogCapture log;
    drain();
    countCommits(nullptr);
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("d%1").arg(i);
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(serverRow("clients", id));
        EXPECT_TRUE(query("SELECT 1 FROM clients WHERE id = ?", {id}).isEmpty());
    }
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].recordId, "kept");
    EXPECT_EQ(rows[0].retryCount, 1);
    EXPECT_TRUE(rows[0].errorMessage.value_or("").contains(
        "DELETE post-condition failed: row still present locally after hard-delete (clients/kept)"));
    EXPECT_EQ(log.count("[SyncEngine] op failed: DELETE clients/kept"), 1);
    EXPECT_FALSE(query("SELECT 1 FROM clients WHERE id = 'kept'").isEmpty());
    EXPECT_TRUE(db->dao<SyncDao>().inFlightIds().isEmpty());
    // Thirteen operations; a commit before each delete and one for its local removal would be nine more.
    EXPECT_LE(commits, 3) << commits << " commits";
}

// In the commit several accepted operations share, a write-back or a removal from the queue that
// fails undoes only itself, its own side effects included; the others are kept.
TEST_F(DrainTest, AFailingWriteBackOrRemovalInTheSharedCommitUndoesOnlyItself) {
    for (const char* id : {"a", "bad", "b", "stays", "c"}) {
        insertLocalClient(id, "v0");
        rawQueueRow("INSERT", "clients", id, clientRow(id, userId, "v0"));
    }
    // Marking "bad" synced first renames "a", then fails.
    exec("CREATE TRIGGER fail_bad AFTER UPDATE OF is_synced ON clients WHEN new.id = 'bad' BEGIN "
         "UPDATE clients SET name = 'touched' WHERE id = 'a'; SELECT RAISE(ABORT, 'refused'); END");
    exec("CREATE TRIGGER keep_stays BEFORE DELETE ON sync_queue WHEN old.record_id = 'stays' BEGIN "
         "SELECT RAISE(ABORT, 'kept'); END");
    LogCapture log;
    drain();
    for (const char* id : {"a", "bad", "b", "stays", "c"}) EXPECT_TRUE(serverRow("clients", id)) << id;
    const SqlResult local = query("SELECT id, name, is_synced FROM clients ORDER BY id");
    QStringList rows;
    for (int i = 0; i < local.rowCount(); ++i)
        rows << local.value(i, u"id").toText() + QLatin1Char(' ') + local.value(i, u"name").toText() +
                    QLatin1Char(' ') + QString::number(local.value(i, u"is_synced").toInteger());
    EXPECT_EQ(rows, (QStringList{"a v0 1", "b v0 1", "bad v0 0", "c v0 1", "stays v0 1"}));
    EXPECT_GE(log.count("[SyncEngine] markSynced skipped for clients/bad: "), 1);
    const auto queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].recordId, "stays");
    EXPECT_EQ(queued[0].retryCount, 1);
    EXPECT_TRUE(db->dao<SyncDao>().inFlightIds().isEmpty());
}

// The next operation goes out as soon as the backend took the one before, while that one's
// bookkeeping runs: when that bookkeeping then fails (the delete's local row stays), the one
// sent early is still applied and written back, and nothing stays marked or held.
TEST_F(DrainTest, AnOperationSentBeforeTheBookkeepingOfAFailingOneIsStillApplied) {
    insertLocalClient("kept", "k");
    exec("CREATE TRIGGER keep_it BEFORE DELETE ON clients WHEN old.id = 'kept' BEGIN SELECT RAISE(IGNORE); END");
    rawQueueRow("DELETE", "clients", "kept", Json::object());
    for (int i = 0; i < 3; ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        insertLocalClient(id, "v0");
        rawQueueRow("INSERT", "clients", id, clientRow(id, userId, "v0"));
    }
    drain();
    for (int i = 0; i < 3; ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(serverRow("clients", id));
        EXPECT_EQ(query("SELECT is_synced FROM clients WHERE id = ?", {id}).value(0, u"is_synced").toInteger(), 1);
    }
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].recordId, "kept");
    EXPECT_EQ(rows[0].retryCount, 1);
    EXPECT_TRUE(rows[0].errorMessage.value_or("").contains("DELETE post-condition failed"));
    EXPECT_TRUE(db->dao<SyncDao>().inFlightIds().isEmpty());
    // Nothing held stays behind: a write-back of one of these records outside a drain is written at once.
    exec("UPDATE clients SET is_synced = 0 WHERE id = 'n0'");
    rawQueueRow("UPDATE", "clients", "n0", Json{{"name", "v1"}});
    drain();
    EXPECT_EQ(query("SELECT is_synced FROM clients WHERE id = 'n0'").value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(serverRow("clients", "n0")->value("name", std::string()), "v1");
}

// An operation applied outside the drain while the drain's is out (a record pushed at once)
// does not let the drain send its next one early: the drain's next goes out only after the
// answer to its own.
TEST_F(DrainTest, AnOperationAppliedBesideTheDrainDoesNotSendTheDrainsNextOne) {
    // z first: a and b are then read ahead together, b ready to go early once a is answered.
    rawQueueRow("INSERT", "todos", "z", Json{{"id", "z"}, {"user_id", userId.toStdString()}, {"task", "z"}});
    insertLocalClient("a", "a0");
    rawQueueRow("INSERT", "clients", "a", clientRow("a", userId, "a0"));
    insertLocalClient("b", "b0");
    rawQueueRow("INSERT", "clients", "b", clientRow("b", userId, "b0"));
    delayNext(QStringLiteral("POST"), QStringLiteral("/rest/v1/clients"), 800);
    const int before = server->requestCount();
    QCoro::Task<void> draining = engine().drainPendingOps();
    ASSERT_TRUE(test::waitUntil([&] { return server->requestCount() - before >= 2; }));
    SyncQueueTableData beside;
    beside.id = 1000000;
    beside.userId = userId;
    beside.tableName_ = QStringLiteral("todos");
    beside.recordId = QStringLiteral("t");
    beside.operation = QStringLiteral("INSERT");
    beside.payload =
        QString::fromStdString(Json{{"id", "t"}, {"user_id", userId.toStdString()}, {"task", "call back"}}.dump());
    await(engine().applyOp(beside));
    EXPECT_TRUE(serverRow("todos", "t"));
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(server->requestCount() - before, 3) << "the drain's b went out before its a was answered";
    await(std::move(draining));
    EXPECT_TRUE(serverRow("clients", "a"));
    EXPECT_TRUE(serverRow("clients", "b"));
    EXPECT_TRUE(serverRow("todos", "z"));
    EXPECT_TRUE(queue().empty());
}

// A thousand changes while the backend refuses 30% of requests at random.
TEST_F(DrainTest, EverythingLandsOnceUnderRandomFailures) {
    serverInsert("inventory",
                 Json{{"id", "stock"}, {"user_id", userId.toStdString()}, {"name", "Blank"}, {"quantity", 0}});
    std::mt19937 rng(20261217);
    std::map<QString, QString> expectedName;
    int stockAdds = 0;
    for (int i = 0; i < 1000; ++i) {
        const int kind = int(rng() % 10);
        const QString id = QStringLiteral("f%1").arg(i % 400);
        if (kind < 4 || !expectedName.count(id)) {
            if (!expectedName.count(id)) {
                enqueue("INSERT", clientRow(id, userId, "v0"), id, "clients");
                expectedName[id] = "v0";
                continue;
            }
        }
        if (kind < 8) {
            const QString v = QStringLiteral("v%1").arg(i);
            enqueue("UPDATE", Json{{"name", v.toStdString()}}, id, "clients");
            expectedName[id] = v;
        } else {
            enqueue("STOCK_ADD_DELTA", Json{{"delta_qty", 1}}, "stock", "inventory");
            ++stockAdds;
        }
    }
    for (int i = 0; i < 4000; ++i) {
        dev::Fault f;
        if (rng() % 10 < 3) f.status = 503;
        server->injectFault(f);
    }
    for (int round = 0; round < 40 && !queue().empty(); ++round) {
        drain();
        advance(std::chrono::hours(5));
    }
    server->clearFaults();
    EXPECT_TRUE(queue().empty());
    const auto rows = serverRows("clients");
    EXPECT_EQ(rows.size(), expectedName.size());
    int mismatched = 0;
    for (const Json& r : rows)
        mismatched += expectedName[QString::fromStdString(r["id"].get<std::string>())] ==
                              QString::fromStdString(r["name"].get<std::string>())
                          ? 0
                          : 1;
    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ((*serverRow("inventory", "stock"))["quantity"], stockAdds);
}

TEST_F(DrainTest, QueueCleanupRemovesOnlyOperationsThatCanNeverSucceed) {
    serverInsert("clients", clientRow("alive", userId, "A"));
    insertLocalClient("local", "L");
    const qint64 keepDelete = rawQueueRow("DELETE", "clients", "alive", Json::object(), 1, nowUtcIso());
    rawQueueRow("DELETE", "clients", "gone", Json::object(), 2, nowUtcIso());
    const qint64 keepFresh = rawQueueRow("DELETE", "clients", "gone2", Json::object(), 0);
    rawQueueRow("UPDATE", "clients", "orphan", Json{{"name", "x"}}, 1, nowUtcIso());
    const qint64 keepLocal = rawQueueRow("UPDATE", "clients", "local", Json{{"name", "x"}}, 1, nowUtcIso());
    rawQueueRow("UPDATE", "user_settings", "u", Json{{"a", 1}}, 1, nowUtcIso());
    const qint64 keepPref =
        rawQueueRow("NOTIF_PREF_UPSERT", "notification_preferences", "u:x", Json{{"type", "x"}}, 3, nowUtcIso());
    const qint64 foreign =
        rawQueueRow("DELETE", "clients", "theirs", Json::object(), 4, nowUtcIso(), QStringLiteral("someone-else"));
    LogCapture log;
    await(engine().reconcileQueue());
    std::vector<qint64> left;
    for (const auto& r : queue()) left.push_back(r.id);
    EXPECT_EQ(left, (std::vector<qint64>{keepDelete, keepFresh, keepLocal, keepPref, foreign}));
    EXPECT_EQ(log.count("[SyncEngine] reconciled stale DELETE: clients/gone"), 1);
    EXPECT_EQ(log.count("[SyncEngine] reconciled orphan UPDATE: clients/orphan"), 1);
    EXPECT_EQ(log.count("[SyncEngine] reconciled unknown table op: user_settings/u"), 1);
}

}  // namespace
}  // namespace qw::synctest
