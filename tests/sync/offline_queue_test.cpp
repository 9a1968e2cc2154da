// The queue's merge rules, seen through OfflineQueue::enqueue on a real database.
#include "sync_fixture.h"

#include <QRegularExpression>

namespace qw::synctest {
namespace {

// One change to queue. The payload is JSON text that the test parses, and a case that leaves out
// the record works on r1, so its steps meet in the queue as changes to the same record.
struct Enq {
    const char* op;
    const char* payload;
    const char* record = "r1";
};

// Steps to queue in order and the rows that must be left afterwards. The cases fill it by
// position, so a field added before the expectations shifts the values of every case. An index of
// -1 matches no step, because the loop counts from 0.
struct MergeCase {
    const char* name;
    std::vector<Enq> steps;
    // Between steps: index after which the first queue row is failed once / marked in flight.
    int failFirstAfter = -1;
    // With 0 the mark is set between the first and the second step, so the second change finds its
    // candidate row already on its way.
    int inFlightFirstAfter = -1;
    // Operations in queue order. The whole list is compared, so a row too many or too few fails as
    // well as a wrong kind.
    std::vector<const char*> expectedOps;
    // Expected payload of the last row (compared as JSON), or null to skip.
    const char* expectedLastPayload = nullptr;
};

class QueueMergeTest : public SyncFixture, public ::testing::WithParamInterface<MergeCase> {};

// Queues the steps of a case one after the other on the jobs table, changing the state of the
// oldest row in between where the case asks for it, and then looks at what the queue holds.
TEST_P(QueueMergeTest, StoresAndMergesAsTheRulesSay) {
    const MergeCase& c = GetParam();
    SyncDao& dao = db->dao<SyncDao>();
    for (int i = 0; i < int(c.steps.size()); ++i) {
        enqueue(c.steps[i].op, Json::parse(c.steps[i].payload), c.steps[i].record, "jobs");
        // The smallest id is the oldest row. With failFirstAfter = 0 the first change has one
        // failed attempt behind it when the second arrives, and the two must then stay separate
        // rows.
        if (i == c.failFirstAfter)
            exec("UPDATE sync_queue SET retry_count = 1 WHERE id = (SELECT MIN(id) FROM sync_queue)");
        if (i == c.inFlightFirstAfter) dao.markInFlight(queue().front().id);
    }
    const auto rows = queue();
    std::vector<QString> ops;
    for (const auto& r : rows) ops.push_back(r.operation);
    std::vector<QString> expected(c.expectedOps.begin(), c.expectedOps.end());
    EXPECT_EQ(ops, expected);
    // An empty queue has no last row to read, and the comparison of operations has already
    // reported that failure.
    if (c.expectedLastPayload && !rows.empty()) {
        EXPECT_TRUE(sameJson(payloadOf(rows.back()), Json::parse(c.expectedLastPayload)))
            << rows.back().payload.toStdString();
    }
    // Release is called for each row that is left, marked or not, so a case that set a mark does
    // not leave it behind.
    for (const auto& r : rows) dao.releaseInFlight(r.id);
}

// In two_updates_merge the later values win: price goes from 1 to 2, updated_at becomes t2, and
// title a stays because the second edit lacks it. In __taban the first value per key wins: title
// stays orig, and price 0 joins as a new key. Expectations follow the first edit too, t0 rather
// than t1, unless the second edit carries none, which removes it. File lists are joined without
// repeats. A delete replaces a pending insert and its edits with one DELETE and appends their
// files after its own, but without a pending insert the update stays ahead of it.
INSTANTIATE_TEST_SUITE_P(
    Rules, QueueMergeTest,
    ::testing::Values(
        MergeCase{"two_updates_merge",
                  {{"UPDATE", R"({"title":"a","price":1,"updated_at":"t1","__taban":{"title":"orig"}})"},
                   {"UPDATE", R"({"price":2,"notes":"n","updated_at":"t2","__taban":{"title":"later","price":0}})"}},
                  -1,
                  -1,
                  {"UPDATE"},
                  R"({"title":"a","price":2,"updated_at":"t2","__taban":{"title":"orig","price":0},"notes":"n"})"},
        MergeCase{"failed_update_is_not_merged_into",
                  {{"UPDATE", R"({"title":"a"})"}, {"UPDATE", R"({"title":"b"})"}},
                  0,
                  -1,
                  {"UPDATE", "UPDATE"},
                  R"({"title":"b"})"},
        MergeCase{"update_in_flight_is_not_merged_into",
                  {{"UPDATE", R"({"title":"a"})"}, {"UPDATE", R"({"title":"b"})"}},
                  -1,
                  0,
                  {"UPDATE", "UPDATE"},
                  R"({"title":"b"})"},
        MergeCase{"insert_then_update_stay_apart",
                  {{"INSERT", R"({"id":"r1","title":"a"})"}, {"UPDATE", R"({"title":"b"})"}},
                  -1,
                  -1,
                  {"INSERT", "UPDATE"}},
        MergeCase{"delete_cancels_pending_insert_and_update",
                  {{"INSERT", R"({"id":"r1"})"}, {"UPDATE", R"({"title":"b"})"}, {"DELETE", R"({})"}},
                  -1,
                  -1,
                  {"DELETE"},
                  "{}"},
        MergeCase{"delete_after_update_of_existing_record_keeps_both",
                  {{"UPDATE", R"({"title":"b"})"}, {"DELETE", R"({})"}},
                  -1,
                  -1,
                  {"UPDATE", "DELETE"}},
        MergeCase{"delete_of_other_record_keeps_insert",
                  {{"INSERT", R"({"id":"r1"})", "r1"}, {"DELETE", R"({})", "r2"}},
                  -1,
                  -1,
                  {"INSERT", "DELETE"}},
        MergeCase{"chained_edit_keeps_first_expectation",
                  {{"UPDATE", R"({"title":"a","updated_at":"t1","expected_updated_at":"t0"})"},
                   {"UPDATE", R"({"title":"b","updated_at":"t2","expected_updated_at":"t1"})"}},
                  -1,
                  -1,
                  {"UPDATE"},
                  R"({"title":"b","updated_at":"t2","expected_updated_at":"t0"})"},
        MergeCase{"second_edit_without_expectation_drops_it",
                  {{"UPDATE", R"({"title":"a","updated_at":"t1","expected_updated_at":"t0"})"},
                   {"UPDATE", R"({"title":"b","updated_at":"t2"})"}},
                  -1,
                  -1,
                  {"UPDATE"},
                  R"({"title":"b","updated_at":"t2"})"},
        MergeCase{"merged_updates_join_their_dropped_files",
                  {{"UPDATE", R"({"title":"a","__dropped_files":["u/a.jpg","u/b.jpg"]})"},
                   {"UPDATE", R"({"price":2})"},
                   {"UPDATE", R"({"title":"b","__dropped_files":["u/b.jpg","u/c.pdf"]})"}},
                  -1,
                  -1,
                  {"UPDATE"},
                  R"({"title":"b","price":2,"__dropped_files":["u/a.jpg","u/b.jpg","u/c.pdf"]})"},
        MergeCase{"delete_cancelling_edits_takes_their_dropped_files",
                  {{"INSERT", R"({"id":"r1"})"},
                   {"UPDATE", R"({"title":"b","__dropped_files":["u/a.jpg"]})"},
                   {"DELETE", R"({"storage_urls":["u/b.jpg"],"history_cleanup":{"table":"t","column":"c"}})"}},
                  -1,
                  -1,
                  {"DELETE"},
                  R"({"storage_urls":["u/b.jpg","u/a.jpg"],"history_cleanup":{"table":"t","column":"c"}})"},
        MergeCase{"custom_kinds_never_merge",
                  {{"JOB_STATUS_CHANGE_DELTA", R"({"new_status":"ACTIVE"})"},
                   {"JOB_STATUS_CHANGE_DELTA", R"({"new_status":"DONE"})"}},
                  -1,
                  -1,
                  {"JOB_STATUS_CHANGE_DELTA", "JOB_STATUS_CHANGE_DELTA"}}),
    [](const ::testing::TestParamInfo<MergeCase>& i) { return std::string(i.param.name); });

// The operation id is passed in rather than generated, so both the stored row and the exact log
// line can be checked against a known value.
TEST_F(SyncFixture, EnqueueStampsTheRowAndLogsIt) {
    LogCapture log;
    enqueue("UPDATE", Json{{"title", "x"}}, "job-1", "jobs", QStringLiteral("op-fixed"));
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].userId, userId);
    EXPECT_EQ(rows[0].priority, 5);
    EXPECT_EQ(rows[0].retryCount, 0);
    EXPECT_EQ(rows[0].opId.value_or(""), "op-fixed");
    // A plain UPDATE is told apart by its operation alone and leaves the custom type unset.
    EXPECT_FALSE(rows[0].operationCustomType.has_value());
    EXPECT_TRUE(parseUtcDateTime(rows[0].createdAt).has_value());
    EXPECT_EQ(log.count("[OfflineQueue] enqueued UPDATE on jobs/job-1 (op_id=op-fixed)"), 1);
}

// What is still to be sent: every account's rows below ten failed attempts; dead letters are not.
TEST_F(SyncFixture, PendingSyncCountLeavesOutDeadLetters) {
    // A row of the queue reduced to what the count depends on, the account and its failed
    // attempts.
    struct Row {
        const char* user;
        int retries;
    };
    // Attempts 0 and 9 of one user and 3 of the other lie below ten, which gives 3. The rows at
    // 10, 14 and 10 are left out, so both sides of the limit are covered.
    const std::vector<Row> rows = {{"me", 0}, {"me", 9}, {"me", 10}, {"me", 14}, {"other", 3}, {"other", 10}};
    int n = 0;
    // The rows go in by SQL so that each can start at a chosen number of attempts. The counter
    // gives them separate record ids, r1 to r6.
    for (const Row& r : rows)
        exec("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, created_at, retry_count) "
             "VALUES (?, 'jobs', ?, 'INSERT', '{}', '2026-03-01T09:00:00.000000Z', ?)",
             {QString::fromUtf8(r.user), QStringLiteral("r%1").arg(++n), r.retries});
    EXPECT_EQ(await(OfflineQueue::instance().pendingSyncCount()), 3);
    // This matches two rows, one of each user, which takes the count from 3 to 5. The row at 14 is
    // not touched and stays out.
    exec("UPDATE sync_queue SET retry_count = 0 WHERE retry_count = 10");
    EXPECT_EQ(await(OfflineQueue::instance().pendingSyncCount()), 5) << "a reset dead letter counts again";
}

// The clock is set by the test, so the time of the merged row can be checked exactly: 09:00:00
// plus 90 seconds is 09:01:30, the time of the second change and not of the first.
TEST_F(SyncFixture, MergedRowTakesTheLatestOperationIdAndTime) {
    setClock(Instant::utc(2026, 3, 1, 9));
    enqueue("UPDATE", Json{{"title", "a"}}, "job-1", "jobs", QStringLiteral("first"));
    advance(std::chrono::seconds(90));
    enqueue("UPDATE", Json{{"title", "b"}}, "job-1", "jobs", QStringLiteral("second"));
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].opId.value_or(""), "second");
    EXPECT_EQ(rows[0].createdAt, toUtcIso(Instant::utc(2026, 3, 1, 9, 1, 30)));
}

// The last argument of enqueue is false, which stores the change without asking the engine to send
// it. The engine is running, so a request would be possible.
TEST_F(SyncFixture, EnqueueWithoutPushStoresButSendsNothing) {
    initEngine();
    // Read after the engine is set up, so requests made during that step do not count against the
    // enqueue.
    const int before = server->requestCount();
    await(OfflineQueue::instance().enqueue("INSERT",
                                           Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "A"}}, "c1",
                                           "clients", userId, false));
    // Lets pending events run first. Without this a push that was only scheduled would not have
    // shown up yet, and the checks below would pass too early.
    pumpEvents(20);
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_EQ(server->requestCount(), before);
    EXPECT_FALSE(serverRow("clients", "c1"));
}

// Here the push argument is left to its default, and the change must reach the server without a
// further call.
TEST_F(SyncFixture, EnqueueWithPushSendsTheChange) {
    initEngine();
    insertLocalClient("c1", "A");
    await(OfflineQueue::instance().enqueue(
        "INSERT", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "A"}}, "c1", "clients", userId));
    ASSERT_TRUE(waitUntil([&] { return queue().empty(); }));
    // This has to be an assertion that ends the test, because the next line dereferences the row.
    ASSERT_TRUE(serverRow("clients", "c1"));
    EXPECT_EQ(serverRow("clients", "c1")->value("name", std::string()), "A");
}

// A change queued inside a transaction goes out once the transaction commits, with no push of
// the caller's own; one that was rolled back leaves nothing to send.
TEST_F(SyncFixture, ChangesQueuedInATransactionGoOutAfterItsCommit) {
    initEngine();
    // The failing round goes first and must leave the queue empty. Both rounds share one engine
    // and database, so each uses a record id of its own.
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "rolled back" : "committed");
        const QString id = fail ? QStringLiteral("t-rolled") : QStringLiteral("t-kept");
        // The body captures locals by reference, which holds because the transaction is awaited to
        // its end inside the same round.
        auto body = [&](Transaction& tx) -> QCoro::Task<void> {
            // A create and an edit of it; a second insert of a record the backend holds would not
            // overwrite it.
            QCoro::Task<void> created = OfflineQueue::enqueueIn(
                tx, QStringLiteral("INSERT"),
                Json{{"id", id.toStdString()}, {"user_id", userId.toStdString()}, {"name", "A"}}, id,
                QStringLiteral("clients"), userId);
            co_await std::move(created);
            QCoro::Task<void> edited = OfflineQueue::enqueueIn(tx, QStringLiteral("UPDATE"), Json{{"name", "B"}}, id,
                                                               QStringLiteral("clients"), userId);
            co_await std::move(edited);
            // Thrown after both changes were queued, so the rollback has two rows to undo.
            if (fail) throw std::runtime_error("stop here");
        };
        // In the failing round the error thrown by the body comes out of the awaited transaction
        // and is expected. An exception of another type is not caught and fails the test.
        try {
            await(db->transaction(body));
        } catch (const std::runtime_error&) {}
        if (fail) {
            pumpEvents(20);
            EXPECT_TRUE(queue().empty());
            EXPECT_FALSE(serverRow("clients", id));
            continue;
        }
        // An empty queue alone is not enough, since the push that emptied it may still be
        // finishing.
        ASSERT_TRUE(waitUntil([&] { return queue().empty() && !engine().pushRunning(); }));
        ASSERT_TRUE(serverRow("clients", id));
        // B proves that the insert and the edit were both applied, in that order.
        EXPECT_EQ(serverRow("clients", id)->value("name", std::string()), "B");
    }
}

// Many changes at once: each stored payload is that change's own text, however alike the
// changes look as JSON (1 and 1.0, 0.0 and -0.0, keys in another order), and each gets an
// operation id of its own in the form of a random UUID.
TEST_F(SyncFixture, ManyChangesKeepTheirOwnPayloadTextAndOperationId) {
    const std::vector<const char*> payloads = {
        R"({"n":1})",        R"({"n":1.0})",        R"({"n":1})",          R"({"x":0.0})", R"({"x":-0.0})",
        R"({"a":1,"b":2})",  R"({"b":2,"a":1})",    R"({"a":1,"b":2})",    R"({"s":"1"})", R"({"l":[1,2.5]})",
        R"({"l":[1,2.50]})", R"({"o":{"k":null}})", R"({"o":{"k":false}})"};
    std::vector<QueuedChange> changes;
    // Each change has its own record, r0 onwards. On a shared record these updates would merge
    // into one row.
    for (size_t i = 0; i < payloads.size(); ++i)
        changes.push_back(
            {QStringLiteral("UPDATE"), Json::parse(payloads[i]), QStringLiteral("r%1").arg(i), QStringLiteral("jobs")});
    await(OfflineQueue::instance().enqueueAll(changes, userId, false));
    const auto rows = queue();
    ASSERT_EQ(rows.size(), payloads.size());
    QSet<QString> ids;
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant.
    const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(payloads[i]);
        EXPECT_EQ(rows[i].recordId, QStringLiteral("r%1").arg(i));
        // The expected text is the parsed payload written out again, not the literal: 2.50 is
        // expected as 2.5, while 1 and 1.0 stay different.
        EXPECT_EQ(rows[i].payload.toStdString(), Json::parse(payloads[i]).dump());
        const QString id = rows[i].opId.value_or(QString());
        EXPECT_TRUE(v4.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
    }
    // A set drops repeats, so equal sizes mean that no two rows share an id.
    EXPECT_EQ(ids.size(), qsizetype(rows.size()));
}

// An array is valid JSON but has no fields to merge or send. The refusal must come before anything
// is stored, hence the check of the queue.
TEST_F(SyncFixture, NonObjectPayloadIsRefused) {
    EXPECT_THROW(await(OfflineQueue::instance().enqueue("UPDATE", Json::array({1}), "x", "jobs", userId, false)),
                 std::invalid_argument);
    EXPECT_TRUE(queue().empty());
}

}  // namespace
}  // namespace qw::synctest
