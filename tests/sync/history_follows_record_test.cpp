// A record's history goes with it on every device, whichever way the device
// learns of the delete: device A deletes through its queue, device B through
// a realtime delete, reconciliation or a re-read that finds the record gone.
#include "sync/initial_sync.h"
#include "sync/realtime_feed.h"
#include "sync/sync_fixture.h"

namespace qw {
namespace {

using namespace synctest;

// Chooses the branch in `learnOfDelete`. That switch has no default, so a compiler can warn when a
// value is added here and not handled there.
enum class LearnedBy { realtime, reconciliation, pullOverwrite };

// The names are joined into SQL text, since identifiers cannot be bound, so they must be fixed
// literals. `column` is the field of the history table that holds the record's id, and it does not
// always follow the table's name: inventory uses `item_id`.
struct HistoryCase {
    const char* table;
    const char* historyTable;
    const char* column;
    // Values must be JSON strings: the test of records created offline reads each one as a string
    // and would throw on a number.
    Json required;  // the record's other NOT NULL columns
};

// Built once and shared, so callers copy `required` before changing it. The order matters to tests
// below that take the first entry as clients and the one at index 3 as jobs.
const std::vector<HistoryCase>& historyCases() {
    static const std::vector<HistoryCase> cases = {
        {"clients", "client_history", "client_id", Json{{"name", "Ann"}}},
        {"vehicles", "vehicle_history", "vehicle_id", Json{{"make", "VW"}, {"model", "Golf"}}},
        {"properties", "property_history", "property_id", Json{{"name", "Shop"}, {"address", "1 Main St"}}},
        {"jobs", "job_history", "job_id", Json{{"title", "Lockout"}, {"scheduled_date", "2026-01-05"}}},
        {"invoices", "invoice_history", "invoice_id",
         Json{{"invoice_no", "INV-1"}, {"invoice_date", "2026-01-05"}, {"due_date", "2026-01-19"}}},
        {"expenses", "expense_history", "expense_id", Json{{"title", "Keys"}, {"date", "2026-01-05"}}},
        {"inventory", "inventory_history", "item_id", Json{{"name", "Blank key"}}},
        {"inbound_orders", "inbound_order_history", "order_id", Json{{"order_number", "PO-1"}}},
        {"vault", "vault_history", "entry_id", Json{{"title", "Safe code"}}},
    };
    return cases;
}

// Device A is the base fixture's database and engine. Device B is a second database with its own
// pull, feed and engine. Both talk to the same server as the same user, so a delete by one can be
// learned by the other.
class HistoryFollowsRecordTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        // Fixes the time the tests start from; the retry test later moves it on by an hour.
        Clock::setNowForTesting(Instant::utc(2026, 1, 1, 9));
        pullA = std::make_unique<InitialSync>(db.get(), client.get());
        // A directory of its own keeps device B's data apart from device A's.
        dbB = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/deviceB"});
        pullB = std::make_unique<InitialSync>(dbB.get(), client.get());
        feedB.setDatabase(dbB.get());
        feedB.setBackend(client.get());
        engineB.setDatabase(dbB.get());
        engineB.setBackend(client.get());
        engineB.setConnectivityForTest([this] { return state; });
        engineB.setTimerSourceForTest(&timers);
    }
    void TearDown() override {
        // The feed stops first so that it brings no new work, then engine B gets up to 20 seconds
        // to finish. The pulls hold plain pointers to the databases, so they go before the base
        // fixture takes its part down.
        feedB.stop();
        waitUntil([this] { return !engineB.busy(); }, 20000);
        pullB.reset();
        pullA.reset();
        SyncFixture::TearDown();
    }

    // The record, one history row of it, and a history row of another record of the same table.
    void seed(const HistoryCase& c) {
        // A copy, because the case list is shared by all rounds and tests.
        Json record = c.required;
        record["id"] = "r1";
        record["user_id"] = userId.toStdString();
        serverInsert(c.table, record);
        // The same object serves for the second record. r2 and its history h2 are the control: a
        // delete that reaches too far would take them along.
        record["id"] = "r2";
        if (record.contains("invoice_no")) record["invoice_no"] = "INV-2";  // numbers are unique per user
        serverInsert(c.table, record);
        // h1 belongs to r1 and h2 to r2. The comparison goes through `std::string` because
        // comparing two `const char*` would compare addresses.
        for (const char* id : {"h1", "h2"})
            serverInsert(c.historyTable, Json{{"id", id},
                                              {"user_id", userId.toStdString()},
                                              {c.column, id == std::string("h1") ? "r1" : "r2"},
                                              {"type", "created"}});
        // Both devices start with identical copies of the server's rows, the records pulled before
        // their history.
        for (InitialSync* pull : {pullA.get(), pullB.get()}) {
            await(pull->pullTable(c.table, userId));
            await(pull->pullTable(c.historyTable, userId));
        }
    }

    QStringList localHistory(AppDatabase& d, const HistoryCase& c) {
        const SqlResult r =
            d.selectBlocking(QStringLiteral("SELECT id FROM ") + c.historyTable + QStringLiteral(" ORDER BY id"));
        QStringList ids;
        for (int i = 0; i < r.rowCount(); ++i) ids << r.at(i, 0).toText();
        return ids;
    }
    QStringList serverHistory(const HistoryCase& c) {
        QStringList ids;
        for (const Json& r : serverRows(c.historyTable)) ids << QString::fromStdString(r["id"].get<std::string>());
        // Sorted so that comparing with a fixed list does not depend on the order the server
        // returns.
        ids.sort();
        return ids;
    }
    // Looks at the id alone, so a row merely marked with `deleted_at` still counts as 1; 0 means
    // the row is really gone. COUNT gives one result row even without a match, so reading cell 0,0
    // is valid.
    int localCount(AppDatabase& d, const char* table, const char* id) {
        return int(d.selectBlocking(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE id = ?"),
                                    {QString(id)})
                       .at(0, 0)
                       .toInteger());
    }

    // The device learns that r1 is gone.
    void learnOfDelete(LearnedBy path, const HistoryCase& c, RealtimeFeed& feed, InitialSync& pull, SyncEngine& e) {
        // The caller passes the feed, pull and engine of one and the same device; each path uses
        // just one of them.
        switch (path) {
        case LearnedBy::realtime: {
            RealtimeRowChange del;
            del.eventType = "DELETE";
            // A delete event carries only the old record, here reduced to its id and owner, so the
            // history must be found from the id.
            del.oldRecord = Json{{"id", "r1"}, {"user_id", userId.toStdString()}};
            await(feed.handleRealtimeEvent(c.table, del));
            break;
        }
        // Reconciliation is given only the table and has to find the missing record itself, while
        // the re-read below is told which record to fetch.
        case LearnedBy::reconciliation: await(pull.reconcileTable(c.table, userId)); break;
        case LearnedBy::pullOverwrite: await(e.pullOverwriteLocal(c.table, "r1")); break;
        }
    }
    // The next round starts from nothing.
    void startOver(const HistoryCase& c) {
        // Rows go from the server as well as from both devices, since a row left on the server
        // would come back with the next pull.
        for (const char* t : {c.table, c.historyTable}) {
            for (const Json& r : serverRows(t))
                removeOnServer(t, "id", QString::fromStdString(r["id"].get<std::string>()));
            exec(QStringLiteral("DELETE FROM ") + t);
            dbB->executeBlocking(QStringLiteral("DELETE FROM ") + t);
        }
        // Only device A queues changes in these tests, so only its queue is emptied.
        exec("DELETE FROM sync_queue");
        // The next round uses the same ids again, so nothing `sync_meta` holds from this round may
        // carry over.
        exec("DELETE FROM sync_meta");
        dbB->executeBlocking("DELETE FROM sync_meta");
    }
    // Deletes directly in the server's store, bypassing both devices' queues. The condition may
    // match several rows, as when history is removed by its record's id.
    void removeOnServer(const QString& table, const QString& column, const QString& value) {
        dev::Condition cond;
        cond.column = column;
        cond.op = "eq";
        cond.value = value;
        server->store().remove(table, caller(), {cond});
    }

    std::unique_ptr<InitialSync> pullA;
    // Declared before `pullB`, `feedB` and `engineB`, which hold plain pointers to it: members are
    // destroyed in reverse order, so the database outlives them.
    std::unique_ptr<AppDatabase> dbB;
    std::unique_ptr<InitialSync> pullB;
    RealtimeFeed feedB;
    SyncEngine engineB;
    ManualTimerSource timers;
    ConnectivityState state = ConnectivityState::online;
};

// Runs nine tables through three paths, 27 rounds in all. Each round ends with `startOver`,
// because the ids repeat.
TEST_F(HistoryFollowsRecordTest, EveryDeletePathTakesTheRecordsHistoryOnBothDevicesAndTheServer) {
    const std::vector<std::pair<LearnedBy, const char*>> paths = {{LearnedBy::realtime, "realtime delete"},
                                                                  {LearnedBy::reconciliation, "reconciliation"},
                                                                  {LearnedBy::pullOverwrite, "re-read of a gone row"}};
    for (const HistoryCase& c : historyCases()) {
        for (const auto& [path, name] : paths) {
            SCOPED_TRACE(std::string(c.table) + " / " + name);
            seed(c);
            // Confirms that both devices hold the history before the delete; otherwise its absence
            // afterwards would prove nothing.
            ASSERT_EQ(localHistory(*db, c), QStringList({"h1", "h2"}));
            ASSERT_EQ(localHistory(*dbB, c), QStringList({"h1", "h2"}));

            // Device A deletes r1 offline as a repository does, with a queued delete
            // that names no history (as older queues hold them), and comes online.
            exec(QStringLiteral("UPDATE ") + c.table +
                     QStringLiteral(" SET deleted_at = ?, is_synced = 0 WHERE id = 'r1'"),
                 {nowUtcIso()});
            enqueue("DELETE", Json::object(), "r1", c.table);
            // The push removes r1 on the server and then the marked row on device A. Device B
            // still has its copy until it learns of the delete below.
            await(engine().drainPendingOps());
            EXPECT_FALSE(serverRow(c.table, "r1").has_value());
            EXPECT_EQ(localCount(*db, c.table, "r1"), 0);

            learnOfDelete(path, c, feedB, *pullB, engineB);
            EXPECT_EQ(localCount(*dbB, c.table, "r1"), 0);
            // A later pull of the history brings nothing back.
            await(pullB->pullTable(c.historyTable, userId));
            await(pullA->pullTable(c.historyTable, userId));

            // h1 is gone in all three places and h2 remains, so the history was removed by record
            // and not by table.
            EXPECT_EQ(serverHistory(c), QStringList({"h2"}));
            EXPECT_EQ(localHistory(*db, c), QStringList({"h2"}));
            EXPECT_EQ(localHistory(*dbB, c), QStringList({"h2"}));
            EXPECT_EQ(localCount(*dbB, c.table, "r2"), 1);

            startOver(c);
        }
    }
}

// Device A wrote history of r1 (h3) and of r2 (h4) offline; device B deleted r1 meanwhile.
TEST_F(HistoryFollowsRecordTest, QueuedHistoryOfARecordDeletedElsewhereLeavesTheQueueAndNeverLandsOnTheServer) {
    struct Way {
        std::optional<LearnedBy> learnsFirst;  // none: pushes first, learns by reconciliation after
        const char* name;
        bool queueLeftAtOnce;  // the queued history goes with the local delete, before any push
    };
    const std::vector<Way> ways = {{LearnedBy::reconciliation, "reconciliation", true},
                                   {LearnedBy::pullOverwrite, "re-read of a gone row", true},
                                   {LearnedBy::realtime, "realtime delete", true},
                                   {std::nullopt, "pushing before learning", false}};
    // Here device A is the one that learns of the delete, so it needs a feed bound to its own
    // database.
    RealtimeFeed feedA;
    feedA.setDatabase(db.get());
    feedA.setBackend(client.get());
    for (const HistoryCase& c : historyCases()) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(c.table) + " / " + way.name);
            seed(c);
            // Each entry is written twice, as an unsynced local row and as a queued insert, the
            // way an offline change leaves them.
            for (const auto& [hid, rid] : {std::pair{"h3", "r1"}, std::pair{"h4", "r2"}}) {
                const Json entry{{"id", hid}, {"user_id", userId.toStdString()}, {c.column, rid}, {"type", "updated"}};
                exec(QStringLiteral("INSERT INTO ") + c.historyTable + QStringLiteral(" (id, user_id, ") + c.column +
                         QStringLiteral(", type, is_synced) VALUES (?, ?, ?, 'updated', 0)"),
                     {QString(hid), userId, QString(rid)});
                enqueue("INSERT", entry, hid, c.historyTable);
            }
            // Device B's delete as its push leaves the backend.
            removeOnServer(c.historyTable, c.column, "r1");
            removeOnServer(c.table, "id", "r1");

            if (way.learnsFirst) learnOfDelete(*way.learnsFirst, c, feedA, *pullA, engine());
            if (way.queueLeftAtOnce) {
                QStringList queued;
                // h3 belonged to r1 and left the queue with the local delete; h4 belongs to r2 and
                // must still be waiting.
                for (const SyncQueueTableData& op : queue()) queued << op.recordId;
                EXPECT_EQ(queued, QStringList({"h4"}));
            }
            // When the device pushes before learning, h3 is still queued here. The server refuses
            // it because r1 is gone, and the entry is dropped rather than retried, which the empty
            // queue below confirms.
            await(engine().drainPendingOps());
            // The device that pushed first learns of the delete afterwards.
            if (!way.learnsFirst) learnOfDelete(LearnedBy::reconciliation, c, feedA, *pullA, engine());

            // h4 arrived and h3 did not, whichever way the device learned of the delete.
            EXPECT_EQ(serverHistory(c), QStringList({"h2", "h4"}));
            EXPECT_EQ(localHistory(*db, c), QStringList({"h2", "h4"}));
            EXPECT_TRUE(queue().empty());
            EXPECT_EQ(localCount(*db, c.table, "r1"), 0);

            startOver(c);
        }
    }
}

// A record created offline and its history: the record goes first, so its history has a
// parent when it lands, also when the record's first push failed and is tried again later.
TEST_F(HistoryFollowsRecordTest, HistoryOfARecordCreatedOfflineLandsAfterItsRecord) {
    for (const HistoryCase& c : historyCases()) {
        for (const bool recordFailsFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.table) + (recordFailsFirst ? " / record's push fails once" : ""));
            Json record = c.required;
            record["id"] = "r3";
            record["user_id"] = userId.toStdString();
            QStringList columns;
            SqlParams values;
            // Names and values are collected in one pass, so the column list and the bound
            // parameters line up.
            for (auto it = record.begin(); it != record.end(); ++it) {
                columns << QString::fromStdString(it.key());
                values.push_back(QString::fromStdString(it.value().get<std::string>()));
            }
            // One placeholder per column, then a literal 0 for `is_synced`. A client has id, name
            // and user_id, which gives "(?, ?, ?, 0)".
            exec(QStringLiteral("INSERT INTO ") + c.table + QStringLiteral(" (") + columns.join(", ") +
                     QStringLiteral(", is_synced) VALUES (") + QString("?, ").repeated(columns.size()) +
                     QStringLiteral("0)"),
                 values);
            // Queued ahead of its history, so the record is the first of the two to be pushed.
            enqueue("INSERT", record, "r3", c.table);
            exec(QStringLiteral("INSERT INTO ") + c.historyTable + QStringLiteral(" (id, user_id, ") + c.column +
                     QStringLiteral(", type, is_synced) VALUES ('h5', ?, 'r3', 'created', 0)"),
                 {userId});
            enqueue("INSERT",
                    Json{{"id", "h5"}, {"user_id", userId.toStdString()}, {c.column, "r3"}, {"type", "created"}}, "h5",
                    c.historyTable);
            if (recordFailsFirst) {
                failNext(QStringLiteral("/rest/v1/") + c.table, 503, QString(), "unavailable", "POST");
                await(engine().drainPendingOps());
                // Only the record's push failed, yet the history must not be on the server either:
                // without its record it would have no parent. The local copy has to survive for
                // the next attempt.
                EXPECT_EQ(serverHistory(c), QStringList());
                EXPECT_EQ(localHistory(*db, c), QStringList({"h5"}));
                // Moves time past the wait that follows a failed push; without this the next drain
                // could pass over the record.
                advance(std::chrono::hours(1));
            }
            // The only drain when nothing fails, and the second attempt when the first push did.
            await(engine().drainPendingOps());

            EXPECT_TRUE(serverRow(c.table, "r3").has_value());
            EXPECT_EQ(serverHistory(c), QStringList({"h5"}));
            EXPECT_EQ(localHistory(*db, c), QStringList({"h5"}));
            EXPECT_TRUE(queue().empty());
            startOver(c);
        }
    }
}

// Only history is dropped for want of its record: any other row so refused waits to be repaired.
TEST_F(HistoryFollowsRecordTest, ARecordRefusedForWantOfItsParentStaysQueued) {
    insertLocalClient("c1", "Ann");
    enqueue("INSERT", Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"name", "Ann"}}, "c1", "clients");
    // 23503 is PostgreSQL's code for a foreign key violation, the same kind of refusal that makes
    // a history entry leave the queue. Here the refused row is a client, so it must be kept.
    failNext("/rest/v1/clients", 409, "23503",
             "insert or update on table \"clients\" violates foreign key constraint \"clients_user_id_fkey\"", "POST");
    await(engine().drainPendingOps());
    const std::vector<SyncQueueTableData> left = queue();
    ASSERT_EQ(left.size(), 1u);
    // The refusal counts as one failed attempt, and the local row stays as well.
    EXPECT_EQ(left[0].retryCount, 1);
    EXPECT_EQ(localCount(*db, "clients", "c1"), 1);
}

TEST_F(HistoryFollowsRecordTest, ARecordWhoseDeleteIsHeldBackKeepsItsHistory) {
    const HistoryCase& c = historyCases().front();
    seed(c);
    // Device B edited r1 and has not pushed it: reconciliation leaves it, and its history.
    dbB->executeBlocking("UPDATE clients SET name = 'Ann B', is_synced = 0 WHERE id = 'r1'");
    // Device A's delete goes through to the server, so r1 is missing there when device B
    // reconciles.
    exec("UPDATE clients SET deleted_at = ?, is_synced = 0 WHERE id = 'r1'", {nowUtcIso()});
    enqueue("DELETE", Json::object(), "r1", "clients");
    await(engine().drainPendingOps());
    await(pullB->reconcileTable("clients", userId));
    // Device B's copy has `is_synced` 0, an edit the server has not seen, so removing it would
    // lose that edit. Its history stays with it, while device A, which made the delete, has
    // dropped h1.
    EXPECT_EQ(localCount(*dbB, "clients", "r1"), 1);
    EXPECT_EQ(localHistory(*dbB, c), QStringList({"h1", "h2"}));
    EXPECT_EQ(localHistory(*db, c), QStringList({"h2"}));
}

// This operation removes only the history, on the server and on the device that pushes it. The
// payload names the history table and its column, and the record id says whose entries go.
TEST_F(HistoryFollowsRecordTest, AQueuedHistoryDeleteAlsoRemovesThisDevicesCopies) {
    const HistoryCase& c = historyCases().at(3);  // jobs
    seed(c);
    enqueue("DELETE_HISTORY", Json{{"table", "job_history"}, {"column", "job_id"}}, "r1", "jobs");
    await(engine().drainPendingOps());
    EXPECT_EQ(serverHistory(c), QStringList({"h2"}));
    EXPECT_EQ(localHistory(*db, c), QStringList({"h2"}));
    // The record itself is not part of the operation and stays.
    EXPECT_EQ(localCount(*db, "jobs", "r1"), 1);
}

}  // namespace
}  // namespace qw
