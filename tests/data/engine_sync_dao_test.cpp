// The sync access object: batches, dead letters, watermarks and the queue's
// coalescing rules.
#include "engine_support.h"

#include "core/json.h"
#include "data/sync_dao.h"

#include <functional>

namespace qw::test {
namespace {

// The helpers come in two kinds: some write queue rows by plain SQL, which skips the merging rules
// and lets a test set any retry count or priority, and one builds the entry that is handed to the
// access object under test. They are public because the case tables call them through an
// EngineSyncDaoTest reference from inside the generated test classes, where C++ would refuse a
// protected member.
class EngineSyncDaoTest : public EngineTest {
public:
    // Fetched anew for each call, yet tests mark a row in flight in one call and depend on that
    // mark in the next, so the in-flight set has to outlast the single call.
    SyncDao& dao() { return db().dao<SyncDao>(); }

    // Stores one row for table jobs exactly as given, beside whatever already waits, and returns
    // its id. op_id is left out. Several rows for the same record can therefore exist, which the
    // merging path would have joined.
    qint64 queue(const char* op, const char* record, int retryCount = 0, int priority = 5,
                 const QString& payload = QStringLiteral("{}"), const QString& user = QStringLiteral("u1")) {
        // The values are bound by position; 'jobs' and 't0' are literals in the text, so the list
        // starts with the user and goes straight on to the record.
        return db().insertBlocking(
            QStringLiteral("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, priority, "
                           "retry_count, created_at) VALUES (?, 'jobs', ?, ?, ?, ?, ?, 't0')"),
            {user, record, op, payload, priority, retryCount});
    }
    // A waiting change of any table, by operation id "w" at "t0".
    qint64 waiting(const char* table, const char* op, const char* record, const char* payload, int retries = 0) {
        // Priority is left out here and falls to the table's own default. The fixed "w" and "t0"
        // let a test tell an untouched row from one that took a later change, since a merge
        // replaces both.
        return db().insertBlocking(
            QStringLiteral("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, retry_count, "
                           "op_id, created_at) VALUES ('u1', ?, ?, ?, ?, ?, 'w', 't0')"),
            {table, record, op, payload, retries});
    }
    // Builds a change for user u1 on jobs without storing it; a test that needs another table or
    // no priority overwrites that field on the returned entry.
    SyncQueueTableCompanion entry(const char* op, const char* record, const Json& payload, const char* opId,
                                  const char* createdAt) {
        // Designated initializers have to follow the order in which the struct declares its
        // members, so a new field must be put in at its declared place. Fields not named keep
        // their own defaults.
        return SyncQueueTableCompanion{.userId = "u1",
                                       .tableName_ = "jobs",
                                       .recordId = record,
                                       .operation = op,
                                       .payload = QString::fromStdString(payload.dump()),
                                       .operationCustomType = std::nullopt,
                                       .opId = opId,
                                       .priority = SyncDao::kDefaultPriority,
                                       .createdAt = createdAt};
    }
    // Ordering by id makes the index of a row equal to its place in the order of insertion; tests
    // that read rows[1] or rows[4] depend on this.
    std::vector<SyncQueueTableData> all() {
        return SyncQueueTable::mapAll(db().selectBlocking(QStringLiteral("SELECT * FROM sync_queue ORDER BY id")));
    }
};

TEST_F(EngineSyncDaoTest, NextBatchTakes100ByPriorityThenId) {
    // Every third index, starting at 0, gets priority 1: 50 of the 150 rows, scattered among the
    // others, so that insertion order alone cannot give the expected batch.
    for (int i = 0; i < 150; ++i) queue("UPDATE", "r", 0, i % 3 == 0 ? 1 : 5);
    const auto batch = await(dao().nextBatch("u1"));
    ASSERT_EQ(batch.size(), 100u);
    // The 50 priority-1 rows first, then the oldest 50 of priority 5.
    for (size_t i = 1; i < batch.size(); ++i) {
        // The id comparison is strict, so a row listed twice would fail here as well as one out of
        // order.
        const bool ordered = batch[i - 1].priority < batch[i].priority ||
                             (batch[i - 1].priority == batch[i].priority && batch[i - 1].id < batch[i].id);
        EXPECT_TRUE(ordered) << i;
    }
    EXPECT_EQ(batch[49].priority, 1);
    EXPECT_EQ(batch[50].priority, 5);
    // Ids start at 1 in the fresh database of each test. Index 0 became id 1 with priority 1, so
    // index 1, with id 2, is the oldest row of priority 5.
    EXPECT_EQ(batch[50].id, 2);
}

TEST_F(EngineSyncDaoTest, DeadLettersNeverBlockTheBatch) {
    // There are more dead rows than the 100 a batch holds, and they have the more urgent priority.
    // If the limit were applied before the retry filter, they would fill the batch and the two
    // live rows would not appear.
    for (int i = 0; i < 120; ++i) queue("UPDATE", "stuck", 10, 1);
    const qint64 live1 = queue("UPDATE", "a", 0);
    // Nine failures is the last count that still leaves a row in the batch.
    const qint64 live2 = queue("UPDATE", "b", 9);
    const auto batch = await(dao().nextBatch("u1"));
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0].id, live1);
    EXPECT_EQ(batch[1].id, live2);

    const auto dead = await(dao().deadLetterOperations());
    EXPECT_EQ(dead.size(), 120u);
    EXPECT_EQ(await(dao().countPendingSyncOps()), 2);
    // The result is the number of rows removed, so deleting the same id again gives 0 and is not
    // an error.
    EXPECT_EQ(await(dao().deleteOperation(live1)), 1);
    EXPECT_EQ(await(dao().deleteOperation(live1)), 0);
}

// Another account's rows are neither listed for the drain nor counted for this user; a walk
// of the queue goes on after the position it was given.
TEST_F(EngineSyncDaoTest, ReadsOfOneUserLeaveOtherAccountsOutAndWalkOnFromAPosition) {
    // The rows are laid out so that each filter matters: u2's "x" would sort ahead of "a" by
    // priority, "b" is newer than "a" but more urgent, and "c" and "y" are past the retry limit,
    // one for each account.
    const qint64 mine1 = queue("UPDATE", "a", 0, 5);
    queue("UPDATE", "x", 0, 1, QStringLiteral("{}"), QStringLiteral("u2"));
    const qint64 mine2 = queue("UPDATE", "b", 0, 1);
    const qint64 mineDead = queue("UPDATE", "c", 10, 5);
    queue("UPDATE", "y", 12, 5, QStringLiteral("{}"), QStringLiteral("u2"));

    const auto batch = await(dao().nextBatch("u1"));
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0].id, mine2);
    EXPECT_EQ(batch[1].id, mine1);
    // A position is the pair of priority and id, not the id alone. After "b" (priority 1, id 3)
    // comes "a" (priority 5, id 1); a walk that compared only ids would skip "a" because its id is
    // smaller.
    const auto rest = await(dao().nextBatch("u1", {batch[0].priority, batch[0].id}));
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].id, mine1);
    EXPECT_TRUE(await(dao().nextBatch("u1", {batch[1].priority, batch[1].id})).empty());

    EXPECT_EQ(await(dao().countPendingSyncOps(QStringLiteral("u1"))), 2);
    // Without a user the count covers both accounts: "a", "b" and u2's "x". The dead "c" and "y"
    // stay out of it.
    EXPECT_EQ(await(dao().countPendingSyncOps()), 3);
    const auto dead = await(dao().deadLetterOperations(QStringLiteral("u1")));
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0].id, mineDead);
    EXPECT_EQ(await(dao().deadLetterOperations()).size(), 2u);
}

TEST_F(EngineSyncDaoTest, RetryCountBoundaryBetweenPendingAndDeadLetter) {
    struct Case {
        int retries;
        bool dead;
    };
    // Ten failures is the dividing line. For each count exactly one side may hold the row: either
    // the batch and the pending count, or the dead letters.
    for (const Case c : {Case{0, false}, Case{9, false}, Case{10, true}, Case{11, true}}) {
        SCOPED_TRACE(c.retries);
        // The counts cover the whole queue, so a row from the round before would spoil them.
        db().executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
        queue("UPDATE", "r", c.retries);
        EXPECT_EQ(await(dao().deadLetterOperations()).size(), c.dead ? 1u : 0u);
        EXPECT_EQ(await(dao().countPendingSyncOps()), c.dead ? 0 : 1);
        EXPECT_EQ(await(dao().nextBatch("u1")).size(), c.dead ? 0u : 1u);
    }
}

TEST_F(EngineSyncDaoTest, WatermarksPerTableAndUser) {
    EXPECT_FALSE(await(dao().findMeta("jobs", "u1")).has_value());
    await(dao().saveMeta("jobs", "u1", "t1"));
    await(dao().saveMeta("jobs", "u1", "t2"));  // replaces
    await(dao().saveMeta("jobs", "u2", "t9"));
    const auto meta = await(dao().findMeta("jobs", "u1"));
    ASSERT_TRUE(meta.has_value());
    EXPECT_EQ(meta->lastSyncAt, QStringLiteral("t2"));
    // Three saves leave two rows, which shows that the second save for jobs and u1 replaced the
    // first and did not add a row beside it.
    EXPECT_EQ(db().selectBlocking(QStringLiteral("SELECT COUNT(*) FROM sync_meta")).at(0, 0).toInteger(), 2);
    EXPECT_EQ(await(dao().deleteMeta("jobs", "u1")), 1);
    EXPECT_EQ(await(dao().deleteMeta("jobs", "u1")), 0);
    // Deleting u1's watermark must leave that of u2 for the same table, since the key is table and
    // user together.
    EXPECT_TRUE(await(dao().findMeta("jobs", "u2")).has_value());
}

TEST_F(EngineSyncDaoTest, QueuedChangeWithoutPriorityGetsFive) {
    auto e = entry("INSERT", "r1", Json::object(), "op1", "t1");
    // entry() fills in a priority, so it has to be taken out again to reach the case where the
    // caller gave none.
    e.priority = Value<qint64>::absent();
    await(dao().insertCoalesced(e));
    ASSERT_EQ(all().size(), 1u);
    EXPECT_EQ(all()[0].priority, 5);
}

TEST_F(EngineSyncDaoTest, SecondUpdateMergesIntoThePendingOne) {
    // The second payload expects the stamp "u1" that the first one carries as updated_at, so it is
    // an edit made on top of the first, still unsent one. The shared key "name" and the separate
    // keys "phone" and "email" show which side wins and what is only added.
    const Json first = {{"name", "A"}, {"phone", "1"}, {"__taban", {{"name", "orig"}}}, {"updated_at", "u1"}};
    const Json second = {{"name", "B"}, {"__taban", {{"name", "A"}, {"email", "e0"}}}, {"expected_updated_at", "u1"}};
    const qint64 id1 = await(dao().insertCoalesced(entry("UPDATE", "r1", first, "op1", "t1")));
    const qint64 id2 = await(dao().insertCoalesced(entry("UPDATE", "r1", second, "op2", "t2")));
    // The merge rewrites the waiting row in place and returns its id, so a caller cannot take the
    // returned id as proof of a new row.
    EXPECT_EQ(id1, id2);
    const auto rows = all();
    ASSERT_EQ(rows.size(), 1u);
    const Json merged = Json::parse(rows[0].payload.toStdString());
    EXPECT_EQ(merged["name"], "B");
    EXPECT_EQ(merged["phone"], "1");
    EXPECT_EQ(merged["__taban"]["name"], "orig");  // the first edit's base wins
    EXPECT_EQ(merged["__taban"]["email"], "e0");
    EXPECT_FALSE(merged.contains("expected_updated_at"));  // first edit had none
    // The merged row takes the time and operation id of the newer change, while the base values
    // stay those of the older one.
    EXPECT_EQ(rows[0].createdAt, QStringLiteral("t2"));
    EXPECT_EQ(rows[0].opId, std::optional<QString>("op2"));
}

TEST_F(EngineSyncDaoTest, CoalescingRulesByPendingState) {
    struct Case {
        const char* name;
        // Receives the fixture so that a lambda without captures can fill the queue and mark rows;
        // it runs after the queue and the marks have been cleared.
        std::function<void(EngineSyncDaoTest&)> arrange;
        const char* op;
        std::vector<const char*> expectedOps;  // queue after the call, in id order
    };
    const std::vector<Case> cases = {
        {"update after a failed update",
         [](EngineSyncDaoTest& t) { t.queue("UPDATE", "r1", 1); },
         "UPDATE",
         {"UPDATE", "UPDATE"}},
        {"update after an in-flight update",
         [](EngineSyncDaoTest& t) { t.dao().markInFlight(t.queue("UPDATE", "r1")); },
         "UPDATE",
         {"UPDATE", "UPDATE"}},
        {"update after an insert",
         [](EngineSyncDaoTest& t) { t.queue("INSERT", "r1"); },
         "UPDATE",
         {"INSERT", "UPDATE"}},
        {"delete after insert and update",
         [](EngineSyncDaoTest& t) {
             // A delete clears the record's waiting insert and update, then is queued itself. The
             // UPDATE left in the expected list belongs to "other"; only operations are compared,
             // so that row shows that the clearing keeps to one record. In the next case no insert
             // waits, and the update stays.
             t.queue("INSERT", "r1");
             t.queue("UPDATE", "r1");
             t.queue("UPDATE", "other");
         },
         "DELETE",
         {"UPDATE", "DELETE"}},
        {"delete after an update only",
         [](EngineSyncDaoTest& t) { t.queue("UPDATE", "r1"); },
         "DELETE",
         {"UPDATE", "DELETE"}},
        {"custom operation never merges",
         [](EngineSyncDaoTest& t) { t.queue("STOCK_ADD_DELTA", "r1"); },
         "STOCK_ADD_DELTA",
         {"STOCK_ADD_DELTA", "STOCK_ADD_DELTA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
        // Marks are kept by id apart from the table, so emptying the table leaves them. A leftover
        // mark could match a row of the next case that gets the same id, and that row would then
        // refuse to merge.
        dao().inFlightIds().clear();
        c.arrange(*this);
        await(dao().insertCoalesced(entry(c.op, "r1", Json{{"x", 1}}, "op", "t9")));
        std::vector<std::string> ops;
        for (const auto& r : all()) ops.push_back(r.operation.toStdString());
        EXPECT_EQ(ops, std::vector<std::string>(c.expectedOps.begin(), c.expectedOps.end()));
    }
}

// Many changes stored in one go end as the same rows as each stored alone, in order.
TEST_F(EngineSyncDaoTest, ManyChangesAtOnceEndAsTheSameRowsAsOneByOne) {
    // Each case is run twice from the same start, and the two results are compared with each
    // other.
    struct Case {
        const char* name;
        std::function<void(EngineSyncDaoTest&)> arrange;
        std::vector<std::pair<const char*, const char*>> changes;  // operation, record
        // Comparing the two runs shows only that they agree. The fixed number of rows also catches
        // a mistake that both would share.
        size_t rowsAfter;
    };
    const std::vector<Case> cases = {
        {"a later update of the same record merges into the earlier one",
         [](EngineSyncDaoTest&) {},
         {{"UPDATE", "j1"}, {"UPDATE", "j2"}, {"UPDATE", "j1"}, {"UPDATE", "j3"}, {"UPDATE", "j2"}},
         3},
        {"waiting rows: merged into when fresh, not when failed or in flight",
         [](EngineSyncDaoTest& t) {
             // Only j1 can take its change. The j2 row has failed once and the j3 row is in
             // flight, so those two changes get rows of their own: three waiting rows plus two new
             // ones make five.
             t.queue("UPDATE", "j1", 0, 5, QStringLiteral(R"({"notes":"mine"})"));
             t.queue("UPDATE", "j2", 1);
             t.dao().markInFlight(t.queue("UPDATE", "j3"));
         },
         {{"UPDATE", "j1"}, {"UPDATE", "j2"}, {"UPDATE", "j3"}},
         5},
        {"another account's waiting update of the record",
         [](EngineSyncDaoTest& t) {
             // One row is expected at the end: the waiting row is looked up by record and not by
             // account, so u1's change does not get a row of its own.
             t.queue("UPDATE", "j1", 0, 5, QStringLiteral(R"({"unit":"A"})"), QStringLiteral("u2"));
         },
         {{"UPDATE", "j1"}},
         1},
        {"a delete after an insert and an update of the batch",
         [](EngineSyncDaoTest&) {},
         {{"INSERT", "j1"}, {"UPDATE", "j1"}, {"UPDATE", "j2"}, {"DELETE", "j1"}},
         2},
    };
    // Turns each row into one line of text, leaving out the id because the two runs may number
    // their rows differently. The order still follows the id.
    auto rows = [this] {
        std::vector<std::string> out;
        for (const auto& r : all())
            out.push_back((r.userId + ' ' + r.operation + ' ' + r.recordId + ' ' + r.payload + ' ' +
                           r.opId.value_or(QStringLiteral("-")) + ' ' + r.createdAt)
                              .toStdString());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SyncQueueTableCompanion> entries;
        int n = 0;
        for (const auto& [op, record] : c.changes) {
            ++n;
            const std::string opId = "op" + std::to_string(n);
            const std::string at = "t" + std::to_string(n);
            // Each change brings a key of its own, so a merged payload shows which changes went
            // into it, and op id and time show which came last. In the first case j1 ends with k1
            // and k3 under op3, j2 with k2 and k5 under op5, and j3 with k4 under op4.
            entries.push_back(entry(op, record, Json{{"k" + std::to_string(n), n}}, opId.c_str(), at.c_str()));
        }
        db().executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
        dao().inFlightIds().clear();
        c.arrange(*this);
        for (const SyncQueueTableCompanion& e : entries) await(dao().insertCoalesced(e));
        const std::vector<std::string> oneByOne = rows();
        // The second run needs the same starting state, so rows and marks are cleared and the
        // arrangement is repeated before the batch is stored.
        db().executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
        dao().inFlightIds().clear();
        c.arrange(*this);
        await(dao().insertCoalescedAll(entries));
        EXPECT_EQ(rows(), oneByOne);
        EXPECT_EQ(oneByOne.size(), c.rowsAfter);
    }
}

// The waiting rows a batch merges into are found for all its records at once: each change still
// lands where it would have landed alone, whether stored one by one, all at once, or one at a
// time inside a job of the caller.
TEST_F(EngineSyncDaoTest, ABatchFindsEachRecordsWaitingRowAsOneByOne) {
    // Unlike the test above, each case spells out the exact rows, and every way of storing is
    // checked against them.
    struct Case {
        const char* name;
        std::function<void(EngineSyncDaoTest&)> arrange;
        // Split at blanks further down, so none of the three parts may contain one.
        std::vector<const char*> changes;    // "table OPERATION record"
        std::vector<std::string> rowsAfter;  // table op record payload op_id created_at, by id
    };
    const std::vector<Case> cases = {
        {"of several waiting rows the first fresh one not in flight takes both changes",
         [](EngineSyncDaoTest& t) {
             // The four rows are, in id order, in flight, failed once, fresh and fresh. Both
             // changes land in the third, which ends with k1 and k2 under op2; the fourth stays
             // untouched because the lowest fresh id wins, not the newest.
             t.dao().markInFlight(t.waiting("jobs", "UPDATE", "j1", R"({"a":0})"));
             t.waiting("jobs", "UPDATE", "j1", R"({"b":0})", 1);
             t.waiting("jobs", "UPDATE", "j1", R"({"c":0})");
             t.waiting("jobs", "UPDATE", "j1", R"({"d":0})");
         },
         {"jobs UPDATE j1", "jobs UPDATE j1"},
         {R"(jobs UPDATE j1 {"a":0} w t0)", R"(jobs UPDATE j1 {"b":0} w t0)",
          R"(jobs UPDATE j1 {"c":0,"k1":1,"k2":2} op2 t2)", R"(jobs UPDATE j1 {"d":0} w t0)"}},
        {"the same id in another table is another record",
         [](EngineSyncDaoTest& t) {
             // Each id waits in one table and is also changed in another. The change to jobs r1
             // must not land in the clients row, nor vehicles r2 in the jobs row; both get new
             // rows, and the fourth change then finds the row that the first one made.
             t.waiting("clients", "UPDATE", "r1", R"({"c":0})");
             t.waiting("jobs", "UPDATE", "r2", R"({"j":0})");
         },
         {"jobs UPDATE r1", "clients UPDATE r1", "vehicles UPDATE r2", "jobs UPDATE r1", "jobs UPDATE r2",
          "clients UPDATE r3"},
         {R"(clients UPDATE r1 {"c":0,"k2":2} op2 t2)", R"(jobs UPDATE r2 {"j":0,"k5":5} op5 t5)",
          R"(jobs UPDATE r1 {"k1":1,"k4":4} op4 t4)", R"(vehicles UPDATE r2 {"k3":3} op3 t3)",
          R"(clients UPDATE r3 {"k6":6} op6 t6)"}},
        {"a delete drops the waiting update, the next update is queued anew",
         [](EngineSyncDaoTest& t) {
             // The first change gets its own row, because an update does not merge into an insert.
             // The delete removes both that row and the waiting insert. The fourth change must
             // then start a new row and the fifth join it; a waiting row remembered from before
             // the delete would no longer exist.
             t.waiting("jobs", "INSERT", "j1", R"({"i":0})");
             t.waiting("jobs", "UPDATE", "j2", R"({"u":0})");
         },
         {"jobs UPDATE j1", "jobs UPDATE j2", "jobs DELETE j1", "jobs UPDATE j1", "jobs UPDATE j1"},
         {R"(jobs UPDATE j2 {"u":0,"k2":2} op2 t2)", R"(jobs DELETE j1 {"k3":3} op3 t3)",
          R"(jobs UPDATE j1 {"k4":4,"k5":5} op5 t5)"}},
        {"stock deltas never merge, the updates between them do",
         [](EngineSyncDaoTest& t) { t.waiting("inventory", "STOCK_ADD_DELTA", "i1", R"({"delta_qty":1})"); },
         {"inventory STOCK_ADD_DELTA i1", "inventory UPDATE i1", "inventory STOCK_ADD_DELTA i1", "inventory UPDATE i1"},
         {R"(inventory STOCK_ADD_DELTA i1 {"delta_qty":1} w t0)", R"(inventory STOCK_ADD_DELTA i1 {"k1":1} op1 t1)",
          R"(inventory UPDATE i1 {"k2":2,"k4":4} op4 t4)", R"(inventory STOCK_ADD_DELTA i1 {"k3":3} op3 t3)"}},
    };
    // The table stands in the text instead of the user, since all rows here belong to u1. Payloads
    // are compared as text, so the order of keys counts: the keys of the waiting row come first
    // and new ones follow.
    auto rows = [this] {
        std::vector<std::string> out;
        for (const auto& r : all())
            out.push_back((r.tableName_ + ' ' + r.operation + ' ' + r.recordId + ' ' + r.payload + ' ' +
                           r.opId.value_or(QStringLiteral("-")) + ' ' + r.createdAt)
                              .toStdString());
        return out;
    };
    using Store = std::function<void(const std::vector<SyncQueueTableCompanion>&)>;
    const std::vector<std::pair<const char*, Store>> ways = {
        {"one by one",
         [this](const std::vector<SyncQueueTableCompanion>& entries) {
             for (const SyncQueueTableCompanion& e : entries) await(dao().insertCoalesced(e));
         }},
        {"all at once",
         [this](const std::vector<SyncQueueTableCompanion>& entries) { await(dao().insertCoalescedAll(entries)); }},
        {"in the caller's job",
         [this](const std::vector<SyncQueueTableCompanion>& entries) {
             // Taken when the way is run, which is why the case must have marked its rows before
             // that. The writer works with this copy of the set, not with the access object.
             const QSet<qint64> inFlight = dao().inFlightIds();
             db().runBlocking([&](SqlConnection& c) {
                 c.inSavepoint([&] {
                     // One writer serves the whole list, so it has to find rows it queued itself
                     // earlier in the same job as well as those that waited before.
                     SyncDao::JobQueueWriter writer(c, inFlight);
                     for (const SyncQueueTableCompanion& e : entries) writer.store(e);
                 });
                 return 0;
             });
         }},
    };
    for (const Case& c : cases) {
        std::vector<SyncQueueTableCompanion> entries;
        int n = 0;
        for (const char* change : c.changes) {
            ++n;
            const QStringList parts = QString::fromLatin1(change).split(QLatin1Char(' '));
            // The temporary byte arrays and strings behind these pointers live until the end of
            // the full statement, which covers the call. Keeping one of the pointers in a variable
            // for later would leave it dangling.
            SyncQueueTableCompanion e = entry(parts[1].toLatin1().constData(), parts[2].toLatin1().constData(),
                                              Json{{"k" + std::to_string(n), n}}, ("op" + std::to_string(n)).c_str(),
                                              ("t" + std::to_string(n)).c_str());
            // entry() puts in jobs, so the table named by the case has to replace it.
            e.tableName_ = parts[0];
            entries.push_back(std::move(e));
        }
        for (const auto& [way, store] : ways) {
            SCOPED_TRACE(std::string(c.name) + ", " + way);
            db().executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
            dao().inFlightIds().clear();
            c.arrange(*this);
            // Runs after the arrangement because the marks are read at this point, and each way
            // starts from a freshly built queue.
            store(entries);
            EXPECT_EQ(rows(), c.rowsAfter);
        }
    }
}

// A change the database refuses part-way leaves none of the others behind.
TEST_F(EngineSyncDaoTest, ManyChangesAtOnceAreStoredAllOrNone) {
    const qint64 waiting = queue("UPDATE", "j1", 0, 5, QStringLiteral(R"({"notes":"mine"})"));
    // The trigger fires on inserts only, so j1 merges into its waiting row, j2 is inserted and j3
    // is refused. In SQLite, ABORT undoes just the failing statement and keeps earlier ones of the
    // same transaction, so undoing j1 and j2 is up to the batch. A temporary trigger belongs to
    // the connection that created it, so it acts only on writes made there.
    db().executeBlocking(QStringLiteral("CREATE TEMP TRIGGER refuse_j3 BEFORE INSERT ON sync_queue "
                                        "WHEN NEW.record_id = 'j3' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    std::vector<SyncQueueTableCompanion> entries;
    for (const char* record : {"j1", "j2", "j3", "j4"})
        entries.push_back(entry("UPDATE", record, Json{{"x", 1}}, "op", "t9"));
    EXPECT_THROW(await(dao().insertCoalescedAll(entries)), std::exception);
    const auto left = all();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, waiting);
    // The old payload shows that the merge into the existing row was undone too, not just the
    // insert of j2.
    EXPECT_EQ(left[0].payload, QStringLiteral(R"({"notes":"mine"})"));
}

// Pending is the older payload that waits in the queue, incoming the newer one. The result is
// compared as text, key order included.
struct MergeCase {
    const char* name;
    const char* pending;
    const char* incoming;
    const char* expected;
};

// A chained edit is one whose expected stamp equals the pending payload's updated_at. With pending
// s0 to s1 and an incoming edit that expects s1, the merged edit goes out as one change, so it
// must still expect s0. An incoming s7 does not match s1 and is taken as it is.
TEST(SyncPayloadMerge, RulesForKeysBaseCopyAndExpectedStamp) {
    const std::vector<MergeCase> cases = {
        {"new wins per key, order kept", R"({"a":1,"b":2})", R"({"b":3,"c":4})", R"({"a":1,"b":3,"c":4})"},
        {"pending not JSON", "not json", R"({"a":1})", R"({"a":1})"},
        {"incoming not an object", R"({"a":1})", "[1]", "[1]"},
        {"chained edit keeps the first expected stamp", R"({"updated_at":"s1","expected_updated_at":"s0"})",
         R"({"expected_updated_at":"s1"})", R"({"updated_at":"s1","expected_updated_at":"s0"})"},
        {"chained edit without a first stamp drops it", R"({"updated_at":"s1"})", R"({"expected_updated_at":"s1"})",
         R"({"updated_at":"s1"})"},
        {"unrelated stamp: the new one", R"({"updated_at":"s1","expected_updated_at":"s0"})",
         R"({"expected_updated_at":"s7"})", R"({"updated_at":"s1","expected_updated_at":"s7"})"},
        {"no stamp in the new payload removes it", R"({"expected_updated_at":"s0"})", R"({"a":1})", R"({"a":1})"},
        {"both bases: older values win", R"({"__taban":{"a":1}})", R"({"__taban":{"a":2,"b":3}})",
         R"({"__taban":{"a":1,"b":3}})"},
        {"only the old base, no field table: removed", R"({"__taban":{"a":1}})", R"({"x":1})", R"({"x":1})"},
        {"only the new base, no field table: removed", R"({"x":1})", R"({"__taban":{"a":1}})", R"({"x":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No table is named in this call, so a base copy found on one side only is dropped; when
        // both sides have one they are joined and the older values win.
        EXPECT_EQ(SyncDao::mergeUpdatePayloads(QString::fromUtf8(c.pending), QString::fromUtf8(c.incoming)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(SyncPayloadMerge, BaseCopySurvivesWhenTheOtherSideTouchesNoTrackedField) {
    // The check is static and so shared by all tests in the process. This one says that a jobs
    // payload touches a tracked field only if it has "title", and that any payload of another
    // table does.
    SyncDao::setTrackedFieldsCheck(
        [](const QString& table, const Json& payload) { return table != u"jobs" || payload.contains("title"); });
    // The incoming notes leave "title" alone, so the pending base for it still holds and is kept.
    EXPECT_EQ(SyncDao::mergeUpdatePayloads(R"({"__taban":{"title":"t0"},"title":"t1"})", R"({"notes":"n"})", "jobs"),
              QStringLiteral(R"({"__taban":{"title":"t0"},"title":"t1","notes":"n"})"));
    // Here the incoming edit changes "title" but brings no base, so the pending base is dropped.
    EXPECT_EQ(SyncDao::mergeUpdatePayloads(R"({"__taban":{"title":"t0"}})", R"({"title":"t2"})", "jobs"),
              QStringLiteral(R"({"title":"t2"})"));
    // The same rule the other way round: the pending notes touch no tracked field, so the incoming
    // base is taken over.
    EXPECT_EQ(SyncDao::mergeUpdatePayloads(R"({"notes":"n"})", R"({"__taban":{"title":"t0"}})", "jobs"),
              QStringLiteral(R"({"notes":"n","__taban":{"title":"t0"}})"));
    // A table without a field table counts as touched.
    EXPECT_EQ(SyncDao::mergeUpdatePayloads(R"({"notes":"n"})", R"({"__taban":{"a":1}})", "clients"),
              QStringLiteral(R"({"notes":"n"})"));
    // Left in place, the check would decide merges in later tests as well. The checks above use
    // EXPECT, which goes on after a failure, so this line is reached; a failing ASSERT would
    // return before it.
    SyncDao::setTrackedFieldsCheck(nullptr);
}

TEST_F(EngineSyncDaoTest, CarryExpectedStampSkipsInFlightAndOtherStamps) {
    // Of the five rows only this one qualifies. The others each miss by one thing: in flight, a
    // different stamp, a payload that is not JSON, and an insert instead of an update.
    const qint64 match = queue("UPDATE", "r1", 0, 5, R"({"expected_updated_at":"old","a":1})");
    const qint64 flying = queue("UPDATE", "r1", 0, 5, R"({"expected_updated_at":"old"})");
    queue("UPDATE", "r1", 0, 5, R"({"expected_updated_at":"other"})");
    queue("UPDATE", "r1", 0, 5, "broken");
    queue("INSERT", "r1", 0, 5, R"({"expected_updated_at":"old"})");
    dao().markInFlight(flying);
    // The arguments are the old stamp, the record, the new stamp and the table, in that order; the
    // strings are easy to swap unnoticed. The result counts rewritten rows, and the unreadable
    // payload is passed over without an error.
    EXPECT_EQ(await(dao().carryExpectedUpdatedAt("old", "r1", "new", "jobs")), 1);
    const auto rows = all();
    EXPECT_EQ(rows[0].id, match);
    EXPECT_EQ(rows[0].payload, QStringLiteral(R"({"expected_updated_at":"new","a":1})"));
    EXPECT_EQ(rows[1].payload, QStringLiteral(R"({"expected_updated_at":"old"})"));
    // Index 4 is the insert, which keeps its stamp although the value matches.
    EXPECT_EQ(rows[4].payload, QStringLiteral(R"({"expected_updated_at":"old"})"));
    dao().releaseInFlight(flying);
    EXPECT_TRUE(dao().inFlightIds().isEmpty());
}

TEST_F(EngineSyncDaoTest, FoldUpdateIntoPendingInsert) {
    // With no insert waiting the call returns false and stores nothing, so the caller still has to
    // queue the update.
    EXPECT_FALSE(await(dao().foldUpdateIntoPendingInsert("jobs", "r1", R"({"a":2})")));
    queue("INSERT", "r1", 0, 5, R"({"a":1,"b":1})");
    EXPECT_TRUE(await(
        dao().foldUpdateIntoPendingInsert("jobs", "r1", R"({"a":2,"expected_updated_at":"s","__taban":{"a":1}})")));
    // "a" takes the new value and "b" stays. The expected stamp and the base copy are left out of
    // the insert's payload.
    EXPECT_EQ(all()[0].payload, QStringLiteral(R"({"a":2,"b":1})"));
}

// The statements of one record's operations and uploads: the record is its table and id
// together, so a namesake in another table and a neighbour in the same one stay as they are.
class EngineSyncDaoRecordTest : public EngineSyncDaoTest {
public:
    // Like queue(), but with a free choice of table, which the tests need to place the same record
    // id in two tables.
    qint64 op(const char* table, const char* record, const char* operation, int retries = 0) {
        return db().insertBlocking(
            QStringLiteral("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, "
                           "retry_count, created_at) VALUES ('u1', ?, ?, ?, '{}', ?, 't0')"),
            {table, record, operation, retries});
    }
    // Every row starts as 'failed', even with few retries, so a row that turns to 'pending' must
    // have been changed by the statement under test.
    qint64 upload(const char* table, const char* parent, int retries) {
        return db().insertBlocking(
            QStringLiteral("INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, "
                           "content_type, parent_table, parent_id, parent_column, status, retry_count, created_at) "
                           "VALUES ('u1', 'job-files', '/tmp/x.jpg', 'u1/x.jpg', 'image/jpeg', ?, ?, 'images', "
                           "'failed', ?, 't0')"),
            {table, parent, retries});
    }
    // "retries:status" of each given upload row, "gone" for a deleted one.
    QStringList uploadsNow(const QList<qint64>& ids) {
        QStringList out;
        // One query per id keeps the answers in the order of the given ids and leaves a visible
        // "gone" in the place of a deleted row, where a single query would just return fewer rows.
        for (qint64 id : ids) {
            const SqlResult r = db().selectBlocking(
                QStringLiteral("SELECT retry_count, status FROM file_upload_queue WHERE id = ?"), {id});
            out << (r.isEmpty() ? QStringLiteral("gone")
                                : QStringLiteral("%1:%2").arg(r.at(0, 0).toInteger()).arg(r.at(0, 1).toText()));
        }
        return out;
    }
    QList<qint64> opIdsNow() {
        QList<qint64> out;
        for (const auto& r : all()) out << r.id;
        return out;
    }
    void clearQueues() {
        db().executeBlocking(QStringLiteral("DELETE FROM file_upload_queue"));
        db().executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
    }
};

TEST_F(EngineSyncDaoRecordTest, UploadStatementsTouchOnlyTheRowsOfTheirParent) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<int>(SyncDao&)> run;
        // The count the statement reports, which must match the rows that really changed: MarkDead
        // gives 1 because the rows at 10 and 12 are already dead and only the one at 3 is raised.
        int changed;
        // Rows afterwards, by the order they were made below: a stuck one, a more stuck
        // one, one still being tried, the same id in another table, a neighbour record.
        QStringList after;
    };
    const std::vector<Case> cases = {
        {"DeleteStuck",
         [](SyncDao& d) { return d.deleteFileUploads("jobs", "j1"); },
         2,
         {"gone", "gone", "3:failed", "10:failed", "10:failed"}},
        {"DeleteAll",
         [](SyncDao& d) { return d.deleteFileUploads("jobs", "j1", 0); },
         3,
         {"gone", "gone", "gone", "10:failed", "10:failed"}},
        {"Reset",
         [](SyncDao& d) { return d.resetFileUploads("jobs", "j1"); },
         3,
         {"0:pending", "0:pending", "0:pending", "10:failed", "10:failed"}},
        {"MarkDead",
         [](SyncDao& d) { return d.markFileUploadsDead("jobs", "j1"); },
         1,
         {"10:failed", "12:failed", "10:failed", "10:failed", "10:failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearQueues();
        // The order matches the expected lists. By default the delete takes rows with 10 or more
        // failures, so the one at 3 stays; passing 0 as the limit takes that one too. The last two
        // rows share only the id or only the table with the target and must come out unchanged.
        const QList<qint64> made = {upload("jobs", "j1", 10), upload("jobs", "j1", 12), upload("jobs", "j1", 3),
                                    upload("clients", "j1", 10), upload("jobs", "j2", 10)};
        EXPECT_EQ(await(c.run(dao())), c.changed);
        EXPECT_EQ(uploadsNow(made).join(u' ').toStdString(), c.after.join(u' ').toStdString());
    }

    clearQueues();
    const qint64 stuck = upload("jobs", "j1", 10);
    // One failure short of the limit, so it must be missing from the list, as must the clients row
    // with the same parent id.
    upload("jobs", "j1", 9);
    const qint64 moreStuck = upload("jobs", "j1", 11);
    upload("clients", "j1", 10);
    const auto listed = await(dao().stuckFileUploads("jobs", "j1"));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, stuck);
    EXPECT_EQ(listed[1].id, moreStuck);
}

// A queued upload is read back whole, pending with no failures, under an id of its own.
TEST_F(EngineSyncDaoRecordTest, AnInsertedUploadIsPendingWithItsFields) {
    clearQueues();
    // Sets no retry count, so the 0 expected below has to come from the insert or the table. Only
    // the local path differs between the two rows.
    const auto row = [](const char* local) {
        FileUploadQueueTableCompanion r;
        r.userId = QStringLiteral("u1");
        r.bucketName = QStringLiteral("job-files");
        r.filePathLocal = QString::fromLatin1(local);
        r.filePathRemote = QStringLiteral("u1/p.png");
        r.contentType = QStringLiteral("image/png");
        r.parentTable = QStringLiteral("jobs");
        r.parentId = QStringLiteral("j1");
        r.parentColumn = QStringLiteral("signature_url");
        r.status = QStringLiteral("pending");
        r.createdAt = QStringLiteral("2026-01-01T00:00:00.000Z");
        return r;
    };
    const qint64 first = await(dao().insertFileUpload(row("/data/a.png")));
    const qint64 second = await(dao().insertFileUpload(row("/data/b.png")));
    EXPECT_NE(first, second);
    const auto pending = await(dao().pendingFileUploads(QStringLiteral("u1")));
    ASSERT_EQ(pending.size(), 2u);
    const FileUploadQueueTableData& got = pending[0];
    // The older upload comes first in the pending list.
    EXPECT_EQ(got.id, first);
    EXPECT_EQ(got.filePathLocal, "/data/a.png");
    EXPECT_EQ(got.filePathRemote, "u1/p.png");
    EXPECT_EQ(got.contentType, "image/png");
    EXPECT_EQ(got.parentColumn, "signature_url");
    EXPECT_EQ(got.status, "pending");
    EXPECT_EQ(got.retryCount, 0);
    EXPECT_EQ(uploadsNow({first, second}), (QStringList{"0:pending", "0:pending"}));
}

TEST_F(EngineSyncDaoRecordTest, OperationDeletesTouchOnlyTheRecordAndTheGivenKinds) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<int>(SyncDao&)> run;
        // Positions are used because the ids are not known until the rows of each round have been
        // inserted.
        QList<int> kept;  // positions of the rows made below that remain
    };
    const std::vector<Case> cases = {
        {"AllOfTheRecord", [](SyncDao& d) { return d.deleteOpsOf("jobs", "j1"); }, {3, 4}},
        {"OneKind", [](SyncDao& d) { return d.deleteOpsOfKinds("jobs", "j1", {"DELETE"}); }, {0, 1, 3, 4}},
        {"TwoKinds",
         [](SyncDao& d) {
             return d.deleteOpsOfKinds("jobs", "j1", {"UPDATE", "INSERT"});
         },
         {2, 3, 4}},
        {"NoKinds", [](SyncDao& d) { return d.deleteOpsOfKinds("jobs", "j1", {}); }, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearQueues();
        // The insert has ten failures, so the deletes are also shown to reach dead rows. The
        // fourth and fifth rows differ from the target in the table or in the record alone.
        const QList<qint64> made = {op("jobs", "j1", "INSERT", 10), op("jobs", "j1", "UPDATE"),
                                    op("jobs", "j1", "DELETE"), op("clients", "j1", "DELETE"),
                                    op("jobs", "j2", "UPDATE")};
        QList<qint64> expected;
        for (int i : c.kept) expected << made[i];
        // What is deleted is whatever is not kept: for "AllOfTheRecord" 5 rows less 2 kept gives
        // 3. An empty list of kinds must delete nothing and must not be read as every kind.
        EXPECT_EQ(await(c.run(dao())), made.size() - expected.size());
        EXPECT_EQ(opIdsNow(), expected);
    }
}

TEST_F(EngineSyncDaoTest, TransactionBoundCopySharesTheInFlightSet) {
    // A mark is just an id, so no queue row with that number has to exist.
    dao().markInFlight(42);
    // The coroutine reaches its captures through the lambda object, so that object must live until
    // the transaction has finished. Keeping it in a named variable and awaiting in the same
    // function ensures this.
    auto body = [&](Transaction& tx) -> QCoro::Task<void> {
        // Bound to the transaction, this copy must still see marks set through the ordinary
        // object; otherwise a merge inside a transaction could change a row that is being sent.
        SyncDao bound(db(), tx);
        EXPECT_TRUE(bound.inFlightIds().contains(42));
        auto save = bound.saveMeta("jobs", "u1", "t");
        co_await std::move(save);
    };
    await(db().transaction(body));
    // Read through the ordinary object after the transaction has ended, which shows that the write
    // made by the bound copy was committed.
    EXPECT_TRUE(await(dao().findMeta("jobs", "u1")).has_value());
}

}  // namespace
}  // namespace qw::test
