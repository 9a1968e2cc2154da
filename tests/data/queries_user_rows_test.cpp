/*
 * Checks which rows the per-user reads of several DAOs return, and in what order, by inserting
 * rows directly into the tables and comparing the ids that come back. The tests put rows in
 * through the fixture's insert, read through a DAO fetched from db(), and reduce the result to a
 * list of ids. Decoy rows, belonging to another user or carrying a deletion time, sit beside the
 * expected ones so that a dropped filter shows up as an extra id. The last test keeps a stream
 * open instead and steps events and timers by hand between table changes.
 */
#include "queries_fixture.h"

#include "data/queries/clients_dao.h"
#include "data/queries/expenses_dao.h"
#include "data/queries/inbound_orders_dao.h"
#include "data/queries/inventory_dao.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/job_history_dao.h"
#include "data/queries/job_payments_dao.h"
#include "data/queries/jobs_dao.h"

#include <functional>
#include <vector>

namespace qw::test {
namespace {

class QueriesUserRowsTest : public QueriesTest {
public:
    // The case table's row makers insert through the fixture.
    using QueriesTest::insert;

    // A row counts as live when deleted_at holds a default-constructed SqlValue; any timestamp
    // marks it as removed, so the date itself carries no meaning here.
    static SqlValue deletedAt(bool deleted) { return deleted ? SqlValue("2025-01-01T00:00:00.000Z") : SqlValue(); }
};

// Runs one scenario over several tables. The reads have "u1" written into them, so the loop below
// must add its expected rows under that same user.
TEST_F(QueriesUserRowsTest, OneShotReadsGiveOnlyTheUsersLiveRows) {
    struct Case {
        const char* table;
        // Arguments are the test, the row id, the owning user and whether the row is soft-deleted.
        std::function<void(QueriesUserRowsTest&, const char*, const char*, bool)> add;
        std::function<QStringList(AppDatabase&)> read;
    };
    // A generic lambda, because the reads yield different row types that must all end up as a
    // QStringList. The read lambdas capture it by reference, so it has to be declared before the
    // case table and outlive it.
    const auto ids = [](auto rows) { return idsOf(rows); };
    const std::vector<Case> cases = {
        {"jobs",
         [](QueriesUserRowsTest& t, const char* id, const char* user, bool del) {
             t.insert("jobs", {{"id", id},
                               {"user_id", user},
                               {"title", "t"},
                               {"scheduled_date", "2025-01-01"},
                               {"deleted_at", deletedAt(del)}});
         },
         [&](AppDatabase& db) { return ids(await(db.dao<JobsDao>().fetchForUser("u1"))); }},
        {"job_payments",
         [](QueriesUserRowsTest& t, const char* id, const char* user, bool del) {
             // This test inserts no job with the id "j", so the payments are expected back without
             // a matching jobs row.
             t.insert("job_payments", {{"id", id},
                                       {"user_id", user},
                                       {"job_id", "j"},
                                       {"amount", 1.0},
                                       {"currency", "EUR"},
                                       {"method", "cash"},
                                       {"status", "pending"},
                                       {"deleted_at", deletedAt(del)}});
         },
         [&](AppDatabase& db) { return ids(await(db.dao<JobPaymentsDao>().fetchForUser("u1"))); }},
        {"inventory",
         [](QueriesUserRowsTest& t, const char* id, const char* user, bool del) {
             t.insert("inventory", {{"id", id}, {"user_id", user}, {"name", id}, {"deleted_at", deletedAt(del)}});
         },
         [&](AppDatabase& db) { return ids(await(db.dao<InventoryDao>().fetchForUser("u1"))); }},
        {"clients",
         [](QueriesUserRowsTest& t, const char* id, const char* user, bool del) {
             t.insert("clients", {{"id", id}, {"user_id", user}, {"name", id}, {"deleted_at", deletedAt(del)}});
         },
         [&](AppDatabase& db) { return ids(await(db.dao<ClientsDao>().fetchForUser("u1"))); }},
        {"expenses",
         [](QueriesUserRowsTest& t, const char* id, const char* user, bool del) {
             t.insert("expenses", {{"id", id},
                                   {"user_id", user},
                                   {"title", id},
                                   {"date", "2025-01-01"},
                                   {"deleted_at", deletedAt(del)}});
         },
         [&](AppDatabase& db) { return ids(await(db.dao<ExpensesDao>().getForUser("u1"))); }},
        {"payment_connections",
         [](QueriesUserRowsTest& t, const char* id, const char* user, bool del) {
             t.insert("payment_connections",
                      {{"id", id}, {"user_id", user}, {"provider", "stripe"}, {"deleted_at", deletedAt(del)}});
         },
         [&](AppDatabase& db) { return firstIds(db.dao<JobPaymentsDao>().watchConnections("u1")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Two live rows of the user, one of theirs soft-deleted, one of another user.
        c.add(*this, "a", "u1", false);
        // Differs from "a" in the deletion mark alone, so its absence from the result can be put
        // down to that mark; "other" does the same for the user.
        c.add(*this, "gone", "u1", true);
        c.add(*this, "b", "u1", false);
        c.add(*this, "other", "u2", false);
        QStringList got = c.read(db());
        // Order is not part of this check, and sorting keeps the comparison independent of how a
        // DAO orders its rows.
        got.sort();
        EXPECT_EQ(got, (QStringList{"a", "b"}));
    }
}

// The sort key is updated_at, or created_at where there is no update: "created-late" counts as 1
// March, "touched" as 1 February and "old" as 2 January. Sorting by creation alone would put "old"
// ahead of "touched", so the expected list tells the two rules apart.
TEST_F(QueriesUserRowsTest, InboundOrdersComeNewestFirstByUpdateElseCreation) {
    const auto order = [this](const char* id, SqlValue created, SqlValue updated, SqlValue deleted = {},
                              const char* user = "u1") {
        insert("inbound_orders", {{"id", id},
                                  {"user_id", user},
                                  {"order_number", id},
                                  {"created_at", created},
                                  {"updated_at", updated},
                                  {"deleted_at", deleted}});
    };
    order("old", "2025-01-01T00:00:00.000Z", "2025-01-02T00:00:00.000Z");
    order("created-late", "2025-03-01T00:00:00.000Z", {});
    order("touched", "2024-12-01T00:00:00.000Z", "2025-02-01T00:00:00.000Z");
    // This row and the foreign one have the latest creation times, so either would head the list
    // if its filter were missing.
    order("gone", "2025-04-01T00:00:00.000Z", {}, "2025-04-02T00:00:00.000Z");
    order("foreign", "2025-05-01T00:00:00.000Z", {}, {}, "u2");
    EXPECT_EQ(idsOf(await(db().dao<InboundOrdersDao>().fetchForUser("u1"))),
              (QStringList{"created-late", "touched", "old"}));
}

// Covers lookup by SKU, which ignores case, and by search name. Both choose the earliest
// created_at and settle a tie by the lower id.
TEST_F(QueriesUserRowsTest, AStockLookUpGivesTheUsersOldestLiveMatchOtherThanTheExcludedOne) {
    const auto item = [this](const char* id, const char* sku, const char* key, const char* created,
                             SqlValue deleted = {}, const char* user = "u1") {
        insert("inventory", {{"id", id},
                             {"user_id", user},
                             {"name", id},
                             {"sku", sku},
                             {"search_name", key},
                             {"created_at", created},
                             {"deleted_at", deleted}});
    };
    // Inserted out of age order, so the answer cannot be the table's own order; the SKUs differ
    // in case only, as a user's SKUs must.
    item("b-late", "AB-1", "blank", "2025-02-01T00:00:00.000Z");
    // Ties with the next row on creation time and goes in first, so an answer of "b-same-time-a"
    // must come from comparing ids rather than from insertion order.
    item("b-same-time-z", "ab-1", "blank", "2025-01-01T00:00:00.000Z");
    item("b-same-time-a", "Ab-1", "blank", "2025-01-01T00:00:00.000Z");
    // Older than the live matches, as is the foreign row after it, so a lookup that ignored
    // deletion or ownership would pick one of them.
    item("b-gone", "aB-1", "blank", "2024-01-01T00:00:00.000Z", "2025-03-01T00:00:00.000Z");
    item("b-foreign", "AB-1", "blank", "2023-01-01T00:00:00.000Z", {}, "u2");
    item("k", "K-7", "key", "2025-01-05T00:00:00.000Z");

    struct Case {
        const char* value;
        std::optional<QString> exclude;
        std::optional<QString> bySku;
        std::optional<QString> byKey;
    };
    // The same value goes to both lookups, so the SKUs and search names must not overlap. "AB-1"
    // without "b-same-time-a" gives "b-same-time-z", although "b-late" has that exact spelling:
    // age decides, not matching case. Excluding the sole match "k" gives nothing, while excluding
    // an id that matches no row changes nothing.
    const Case cases[] = {
        {"ab-1", std::nullopt, "b-same-time-a", std::nullopt},
        {"AB-1", QStringLiteral("b-same-time-a"), "b-same-time-z", std::nullopt},
        {"blank", std::nullopt, std::nullopt, "b-same-time-a"},
        {"blank", QStringLiteral("b-same-time-a"), std::nullopt, "b-same-time-z"},
        {"k-7", QStringLiteral("k"), std::nullopt, std::nullopt},
        {"key", QStringLiteral("other"), std::nullopt, "k"},
        {"none", std::nullopt, std::nullopt, std::nullopt},
    };
    InventoryDao& dao = db().dao<InventoryDao>();
    // Turns a missing row into nullopt, so that "no match" can be compared like any other expected
    // answer.
    const auto idOf = [](const std::optional<InventoryTableData>& row) {
        return row ? std::optional<QString>(row->id) : std::nullopt;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " without " + c.exclude.value_or("-").toStdString());
        EXPECT_EQ(idOf(await(dao.findOne("u1", c.value, c.exclude))), c.bySku);
        EXPECT_EQ(idOf(await(dao.findBySearchName("u1", c.value, c.exclude))), c.byKey);
    }
}

// A job's history, live and read once: only the user's rows of that job, newest first; another
// user's rows under the same job id stay out.
TEST_F(QueriesUserRowsTest, AJobsHistoryIsTheUsersRowsOfThatJobNewestFirst) {
    const auto entry = [this](const char* id, const char* job, const char* user, const char* created) {
        insert("job_history",
               {{"id", id}, {"job_id", job}, {"user_id", user}, {"type", "updated"}, {"created_at", created}});
    };
    entry("first", "j1", "u1", "2025-01-01T08:00:00.000Z");
    entry("latest", "j1", "u1", "2025-01-03T08:00:00.000Z");
    // Inserted after "latest" though dated before it, so neither insertion order nor its reverse
    // gives the expected list.
    entry("middle", "j1", "u1", "2025-01-02T08:00:00.000Z");
    entry("foreign", "j1", "u2", "2025-01-04T08:00:00.000Z");
    entry("elsewhere", "j2", "u1", "2025-01-05T08:00:00.000Z");
    const QStringList expected{"latest", "middle", "first"};
    EXPECT_EQ(idsOf(await(db().dao<JobHistoryDao>().entriesForJob("u1", "j1"))), expected);
    EXPECT_EQ(firstIds(db().dao<JobHistoryDao>().watchForJob("u1", "j1")), expected);
    // Reading as the other user shows that the foreign row is really stored and was held back by
    // the user filter.
    EXPECT_EQ(idsOf(await(db().dao<JobHistoryDao>().entriesForJob("u2", "j1"))), QStringList{"foreign"});
}

// The connections watch lists the user's live rows in id order and lists them again when a
// connection arrives or is removed.
TEST_F(QueriesUserRowsTest, TheConnectionsWatchFollowsTheTable) {
    const auto connection = [this](const char* id, const char* user) {
        insert("payment_connections", {{"id", id}, {"user_id", user}, {"provider", "stripe"}});
    };
    connection("c2", "u1");
    connection("c1", "u1");
    // Events left over from the two inserts are handled before the watch starts, so they are not
    // mixed up with its first list.
    drainEvents();
    // The listener writes here by reference, so this must outlive the subscription; it is declared
    // before the stream for that reason.
    std::vector<QStringList> lists;
    ListStream<PaymentConnectionsTableData> stream = db().dao<JobPaymentsDao>().watchConnections("u1");
    stream.listen([&](const std::vector<PaymentConnectionsTableData>& rows) { lists.push_back(idsOf(rows)); });
    // An ASSERT, since indexing lists below is valid only once the list has arrived. The exact
    // count also makes a surplus list fail the wait if it is already there when the count is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 1; }));
    EXPECT_EQ(lists[0], (QStringList{"c1", "c2"}));

    // Arrives last but has the lowest id, so it must appear at the front.
    connection("c0", "u1");
    drainEvents();
    // The change's events are drained first, then the timers are moved on by hand, and only then
    // is the next list awaited. The update below follows the same sequence.
    timers_.advance(10);
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 2; }));
    EXPECT_EQ(lists[1], (QStringList{"c0", "c1", "c2"}));

    // Removal here is an UPDATE that sets deleted_at; the row stays in the table, so the watch has
    // to react to updates as well as inserts.
    db().executeBlocking(
        QStringLiteral("UPDATE payment_connections SET deleted_at = '2025-01-01T00:00:00.000Z' WHERE id = 'c1'"));
    drainEvents();
    timers_.advance(10);
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 3; }));
    EXPECT_EQ(lists[2], (QStringList{"c0", "c2"}));
    stream.cancel();
}

}  // namespace
}  // namespace qw::test
