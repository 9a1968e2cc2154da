// A record's history goes with it on every device, whichever way the device
// learns of the delete: device A deletes through its queue, device B through
// a realtime delete, reconciliation or a re-read that finds the record gone.
#include "sync/initial_sync.h"
#include "sync/realtime_feed.h"
#include "sync/sync_fixture.h"

namespace qw {
namespace {

using namespace synctest;

enum class LearnedBy { realtime, reconciliation, pullOverwrite };

struct HistoryCase {
    const char* table;
    const char* historyTable;
    const char* column;
    Json required;  // the record's other NOT NULL columns
};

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

class HistoryFollowsRecordTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        Clock::setNowForTesting(Instant::utc(2026, 1, 1, 9));
        pullA = std::make_unique<InitialSync>(db.get(), client.get());
        dbB = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/deviceB"});
        pullB = std::make_unique<InitialSync>(dbB.get(), client.get());
        feedB.setDatabase(dbB.get());
        feedB.setBackend(client.get());
        engineB.setDatabase(dbB.get());
        engineB.setBackend(client.get());
        engineB.setConnectivity([this] { return state; });
        engineB.setTimerSource(&timers);
    }
    void TearDown() override {
        feedB.stop();
        waitUntil([this] { return !engineB.busy(); }, 20000);
        pullB.reset();
        pullA.reset();
        SyncFixture::TearDown();
    }

    // The record, one history row of it, and a history row of another record of the same table.
    void seed(const HistoryCase& c) {
        Json record = c.required;
        record["id"] = "r1";
        record["user_id"] = userId.toStdString();
        serverInsert(c.table, record);
        record["id"] = "r2";
        if (record.contains("invoice_no")) record["invoice_no"] = "INV-2";  // numbers are unique per user
        serverInsert(c.table, record);
        for (const char* id : {"h1", "h2"})
            serverInsert(c.historyTable, Json{{"id", id},
                                              {"user_id", userId.toStdString()},
                                              {c.column, id == std::string("h1") ? "r1" : "r2"},
                                              {"type", "created"}});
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
        ids.sort();
        return ids;
    }
    int localCount(AppDatabase& d, const char* table, const char* id) {
        return int(d.selectBlocking(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE id = ?"),
                                    {QString(id)})
                       .at(0, 0)
                       .toInteger());
    }

    std::unique_ptr<InitialSync> pullA;
    std::unique_ptr<AppDatabase> dbB;
    std::unique_ptr<InitialSync> pullB;
    RealtimeFeed feedB;
    SyncEngine engineB;
    ManualTimerSource timers;
    ConnectivityState state = ConnectivityState::online;
};

TEST_F(HistoryFollowsRecordTest, EveryDeletePathTakesTheRecordsHistoryOnBothDevicesAndTheServer) {
    const std::vector<std::pair<LearnedBy, const char*>> paths = {{LearnedBy::realtime, "realtime delete"},
                                                                  {LearnedBy::reconciliation, "reconciliation"},
                                                                  {LearnedBy::pullOverwrite, "re-read of a gone row"}};
    for (const HistoryCase& c : historyCases()) {
        for (const auto& [path, name] : paths) {
            SCOPED_TRACE(std::string(c.table) + " / " + name);
            seed(c);
            ASSERT_EQ(localHistory(*db, c), QStringList({"h1", "h2"}));
            ASSERT_EQ(localHistory(*dbB, c), QStringList({"h1", "h2"}));

            // Device A deletes r1 offline as a repository does, with a queued delete
            // that names no history (as older queues hold them), and comes online.
            exec(QStringLiteral("UPDATE ") + c.table +
                     QStringLiteral(" SET deleted_at = ?, is_synced = 0 WHERE id = 'r1'"),
                 {nowUtcIso()});
            enqueue("DELETE", Json::object(), "r1", c.table);
            await(engine().drainPendingOps());
            EXPECT_FALSE(serverRow(c.table, "r1").has_value());
            EXPECT_EQ(localCount(*db, c.table, "r1"), 0);

            switch (path) {
            case LearnedBy::realtime: {
                RealtimeRowChange del;
                del.eventType = "DELETE";
                del.oldRecord = Json{{"id", "r1"}, {"user_id", userId.toStdString()}};
                await(feedB.handleRealtimeEvent(c.table, del));
                break;
            }
            case LearnedBy::reconciliation: await(pullB->reconcileTable(c.table, userId)); break;
            case LearnedBy::pullOverwrite: await(engineB.pullOverwriteLocal(c.table, "r1")); break;
            }
            EXPECT_EQ(localCount(*dbB, c.table, "r1"), 0);
            // A later pull of the history brings nothing back.
            await(pullB->pullTable(c.historyTable, userId));
            await(pullA->pullTable(c.historyTable, userId));

            EXPECT_EQ(serverHistory(c), QStringList({"h2"}));
            EXPECT_EQ(localHistory(*db, c), QStringList({"h2"}));
            EXPECT_EQ(localHistory(*dbB, c), QStringList({"h2"}));
            EXPECT_EQ(localCount(*dbB, c.table, "r2"), 1);

            // The next round starts from nothing.
            for (const char* t : {c.table, c.historyTable}) {
                for (const Json& r : serverRows(t)) {
                    dev::Condition cond;
                    cond.column = "id";
                    cond.op = "eq";
                    cond.value = QString::fromStdString(r["id"].get<std::string>());
                    server->store().remove(t, caller(), {cond});
                }
                exec(QStringLiteral("DELETE FROM ") + t);
                dbB->executeBlocking(QStringLiteral("DELETE FROM ") + t);
            }
            exec("DELETE FROM sync_meta");
            dbB->executeBlocking("DELETE FROM sync_meta");
        }
    }
}

TEST_F(HistoryFollowsRecordTest, ARecordWhoseDeleteIsHeldBackKeepsItsHistory) {
    const HistoryCase& c = historyCases().front();
    seed(c);
    // Device B edited r1 and has not pushed it: reconciliation leaves it, and its history.
    dbB->executeBlocking("UPDATE clients SET name = 'Ann B', is_synced = 0 WHERE id = 'r1'");
    exec("UPDATE clients SET deleted_at = ?, is_synced = 0 WHERE id = 'r1'", {nowUtcIso()});
    enqueue("DELETE", Json::object(), "r1", "clients");
    await(engine().drainPendingOps());
    await(pullB->reconcileTable("clients", userId));
    EXPECT_EQ(localCount(*dbB, "clients", "r1"), 1);
    EXPECT_EQ(localHistory(*dbB, c), QStringList({"h1", "h2"}));
    EXPECT_EQ(localHistory(*db, c), QStringList({"h2"}));
}

TEST_F(HistoryFollowsRecordTest, AQueuedHistoryDeleteAlsoRemovesThisDevicesCopies) {
    const HistoryCase& c = historyCases().at(3);  // jobs
    seed(c);
    enqueue("DELETE_HISTORY", Json{{"table", "job_history"}, {"column", "job_id"}}, "r1", "jobs");
    await(engine().drainPendingOps());
    EXPECT_EQ(serverHistory(c), QStringList({"h2"}));
    EXPECT_EQ(localHistory(*db, c), QStringList({"h2"}));
    EXPECT_EQ(localCount(*db, "jobs", "r1"), 1);
}

}  // namespace
}  // namespace qw
