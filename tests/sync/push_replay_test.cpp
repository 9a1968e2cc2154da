// A push cut short and sent again: whatever the backend already took is not taken twice, and a
// newer edit made meanwhile on another device is never overwritten by the replay.
#include "sync_fixture.h"

#include "data/sync_dao.h"

#include <QDir>

namespace qw::synctest {
namespace {

// Sends queued offline changes to a test backend, then makes the same queue rows go out a second
// time and compares both sides with what the first send left. The tests reach the repeat in three
// ways: by applying an operation without removing its queue row, by writing drained rows back into
// the queue, and by restarting on a database copy taken in the middle of a push. Backend, engine,
// queue and clock are shared by all rounds of a test, so each round empties the tables and the
// queue before it builds its own start.
class PushReplayTest : public SyncFixture {
public:
    // The base set-up comes first. The clock then starts from one fixed moment and moves on only
    // where a test calls advance(), which keeps the times in payloads and rows repeatable.
    void SetUp() override {
        SyncFixture::SetUp();
        setClock(*parseUtcDateTime(QStringLiteral("2026-03-02T09:00:00.000000Z")));
    }

    // Another device edits the row on the backend.
    void editOnServer(const QString& table, const QString& id, const Json& patch) {
        // The edit goes straight into the backend's store, past this device's engine and queue, so
        // the device knows nothing of it. Exactly one row must match; a wrong id fails here
        // instead of quietly leaving the test without its rival edit. The assertion leaves only
        // this helper, and the calling test runs on.
        dev::Condition c;
        c.column = "id";
        c.op = "eq";
        c.value = id;
        ASSERT_EQ(server->store().update(table, caller(), {c}, patch).size(), 1u);
    }
    // Puts queue rows back exactly as they were (same id, op id and payload).
    void putBack(const std::vector<SyncQueueTableData>& rows) {
        // Id, op id, payload and retry count are all taken from the copy, so the second send
        // carries the same identity as the first. A row queued afresh would count as a new
        // operation and would not test a replay.
        for (const SyncQueueTableData& r : rows)
            exec("INSERT INTO sync_queue (id, user_id, table_name, record_id, operation, payload, op_id, priority, "
                 "retry_count, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {r.id, r.userId, r.tableName_, r.recordId, r.operation, r.payload, r.opId, r.priority, r.retryCount,
                  r.createdAt});
    }
};

// A client created on this device whose insert reached the backend, but the program stopped
// before the queue row went; another device then renamed it. The replayed insert keeps the
// rename, gives no second number and leaves this device's copy as the backend's.
TEST_F(PushReplayTest, AReplayedInsertKeepsAnEditMadeElsewhereMeanwhile) {
    // The two flags are independent, and the table below runs all four combinations. The rows
    // without a foreign edit show that a replay leaves the backend's row alone even when there is
    // nothing to protect.
    struct Case {
        const char* name;
        bool writtenBack;  // the stop came after the local write-back (else right after the answer)
        bool editedElsewhere;
    };
    const Case cases[] = {
        {"stopped before the write-back, edited elsewhere", false, true},
        {"stopped after the write-back, edited elsewhere", true, true},
        {"stopped before the write-back, nobody edited", false, false},
        {"stopped after the write-back, nobody edited", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM clients");
        exec("DELETE FROM sync_queue");
        server->store().remove("clients", caller(), {});
        // A fresh id each round keeps the rounds apart: backend and engine live on through all
        // four, so a reused id could meet something left from an earlier round.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // One timestamp serves the local row, the queued payload and the later reset of the local
        // row, so the reset restores exactly the state before the send.
        const QString created = nowUtcIso();
        exec("INSERT INTO clients (id, user_id, name, phone, is_synced, updated_at) VALUES (?, ?, 'Ann', '1', 0, ?)",
             {id, userId, created});
        enqueue("INSERT",
                Json{{"id", id.toStdString()},
                     {"user_id", userId.toStdString()},
                     {"name", "Ann"},
                     {"phone", "1"},
                     {"updated_at", created.toStdString()}},
                id, "clients");
        // The operation is applied directly, not through drain(), so the backend takes the insert
        // while the queue row stays behind. That is the state a stop leaves, and the drain further
        // down then replays this row.
        const std::vector<SyncQueueTableData> queued = queue();
        ASSERT_EQ(queued.size(), 1u);
        await(engine().applyOp(queued.front()));
        // applyOp has already written the backend's answer into the local row. For a stop before
        // that write, the sync flag, time and number go back to their values from before the send;
        // the name needs no reset, as the answer did not change it.
        if (!c.writtenBack)
            exec("UPDATE clients SET is_synced = 0, updated_at = ?, record_no = NULL WHERE id = ?", {created, id});
        // The payload carries no record_no, so a number here was given by the backend on the first
        // send. It is kept to show later that the replay did not draw another.
        const Json landed = *serverRow("clients", id);
        ASSERT_TRUE(landed["record_no"].is_number());
        advance(std::chrono::seconds(30));
        if (c.editedElsewhere) editOnServer("clients", id, Json{{"name", "Bea"}, {"notes", "gate code 4"}});
        // Taken after the possible foreign edit and just before the replay, so the whole-row
        // comparison below covers every column, not only the name.
        const Json before = *serverRow("clients", id);

        LogCapture log;
        drain();
        EXPECT_TRUE(queue().empty());
        const Json after = *serverRow("clients", id);
        EXPECT_TRUE(sameJson(after, before)) << "the replay changed the backend's row: " << after.dump();
        EXPECT_EQ(after["name"], c.editedElsewhere ? "Bea" : "Ann");
        EXPECT_EQ(after["record_no"], landed["record_no"]);
        EXPECT_EQ(serverRows("clients").size(), 1u);

        // The local copy must match the backend whichever side of the write-back the stop fell on.
        // In the edited cases the notes "gate code 4" were never in this device's payload, so they
        // can only have come from the backend during the replay.
        const SqlResult local =
            query("SELECT name, notes, is_synced, updated_at, record_no FROM clients WHERE id = ?", {id});
        ASSERT_EQ(local.rowCount(), 1);
        EXPECT_EQ(local.value(0, u"name").toText(), QString::fromStdString(after["name"].get<std::string>()));
        EXPECT_EQ(local.value(0, u"notes").toText(), c.editedElsewhere ? "gate code 4" : "");
        EXPECT_EQ(local.value(0, u"is_synced").toInteger(), 1);
        // Compared as moments and not as text, since the two sides may write the same time
        // differently.
        EXPECT_TRUE(sameInstant(local.value(0, u"updated_at").toText(), serverText(after, "updated_at")));
        EXPECT_EQ(local.value(0, u"record_no").toInteger(), after["record_no"].get<qint64>());
    }
}

// Accepted operations leave the queue several at a time, so a stop sends up to that many again.
// Each kind, drained and then sent again from the very same queue rows, leaves the backend as
// the first drain left it: one row, one number, one history row, one stock movement.
TEST_F(PushReplayTest, EveryKindOfOperationSentTwiceLeavesTheBackendAsOnce) {
    // These are all the tables the cases below touch, side effects included, such as the history
    // rows of a delete or a stock change. A new case that writes to another table needs it added
    // here, or that table is neither emptied nor compared.
    const QStringList watched = {"clients", "client_history", "inventory", "inventory_history"};
    // queueIt builds the starting data and fills the queue; check runs after the second drain and
    // the comparison. Both receive the test as an argument because the functions live in a table
    // and not in the fixture.
    struct Case {
        const char* name;
        std::function<void(PushReplayTest&)> queueIt;
        std::function<void(PushReplayTest&)> check;
    };
    // Both sides start from the same quantity, and the change itself exists only as a delta in the
    // queue row.
    const auto stockItem = [](PushReplayTest& t, qint64 quantity) {
        t.serverInsert(
            "inventory",
            Json{{"id", "item"}, {"user_id", t.userId.toStdString()}, {"name", "Blank key"}, {"quantity", quantity}});
        t.exec("INSERT INTO inventory (id, user_id, name, quantity, is_synced) VALUES ('item', ?, 'Blank key', ?, 0)",
               {t.userId, quantity});
    };
    // The movement has the fixed id h1, so both sends speak of the same history row and a repeat
    // must not leave a second one.
    const auto stockHistory = [](PushReplayTest& t, const char* type) {
        return Json{{"id", "h1"},
                    {"item_id", "item"},
                    {"user_id", t.userId.toStdString()},
                    {"type", type},
                    {"created_at", "2026-03-02T08:00:00.000Z"}};
    };
    const Case cases[] = {
        {"insert",
         [](PushReplayTest& t) {
             t.exec("INSERT INTO inventory (id, user_id, name, quantity, is_synced) VALUES ('item', ?, 'Cutter', 1, 0)",
                    {t.userId});
             t.enqueue("INSERT",
                       Json{{"id", "item"}, {"user_id", t.userId.toStdString()}, {"name", "Cutter"}, {"quantity", 1}},
                       "item", "inventory");
         },
         [](PushReplayTest& t) { EXPECT_EQ(t.serverRows("inventory").size(), 1u); }},
        {"numbered insert",
         [](PushReplayTest& t) {
             // The local row has to exist, because the check reads the number that the push wrote
             // back into it.
             t.insertLocalClient("c1", "Ann");
             t.enqueue("INSERT", Json{{"id", "c1"}, {"user_id", t.userId.toStdString()}, {"name", "Ann"}}, "c1",
                       "clients");
         },
         [](PushReplayTest& t) {
             const qint64 no = (*t.serverRow("clients", "c1"))["record_no"].get<qint64>();
             EXPECT_EQ(t.query("SELECT record_no FROM clients WHERE id = 'c1'").value(0, u"record_no").toInteger(), no);
             // The number was given once: the next record gets the next one.
             t.serverInsert("clients", Json{{"id", "c2"}, {"user_id", t.userId.toStdString()}, {"name", "Bo"}});
             // If the replay had used up a number as well, c2 would get no + 2.
             EXPECT_EQ((*t.serverRow("clients", "c2"))["record_no"], no + 1);
         }},
        {"history row",
         [](PushReplayTest& t) {
             t.serverInsert("clients", Json{{"id", "c1"}, {"user_id", t.userId.toStdString()}, {"name", "Ann"}});
             t.enqueue("INSERT",
                       Json{{"id", "ch1"},
                            {"client_id", "c1"},
                            {"user_id", t.userId.toStdString()},
                            {"type", "note"},
                            {"note", "called"},
                            {"created_at", "2026-03-02T08:00:00.000Z"}},
                       "ch1", "client_history");
         },
         [](PushReplayTest& t) { EXPECT_EQ(t.serverRows("client_history").size(), 1u); }},
        {"update",
         [](PushReplayTest& t) {
             t.serverInsert("clients", Json{{"id", "c1"}, {"user_id", t.userId.toStdString()}, {"name", "Ann"}});
             // The queued update names the version from before the first send. On the second send
             // that version is out of date, but only through this device's own change, so the
             // check wants no stale overwrite reported.
             const Json stored = *t.serverRow("clients", "c1");
             t.insertLocalClient("c1", "Ann B");
             t.enqueue("UPDATE", Json{{"name", "Ann B"}, {"expected_updated_at", stored["updated_at"]}}, "c1",
                       "clients");
         },
         [](PushReplayTest& t) {
             EXPECT_EQ((*t.serverRow("clients", "c1"))["name"], "Ann B");
             EXPECT_TRUE(t.engine().staleOverwrites().empty());
         }},
        {"delete with its history",
         [](PushReplayTest& t) {
             t.serverInsert("clients", Json{{"id", "c1"}, {"user_id", t.userId.toStdString()}, {"name", "Ann"}});
             t.serverInsert(
                 "client_history",
                 Json{{"id", "ch1"}, {"client_id", "c1"}, {"user_id", t.userId.toStdString()}, {"type", "note"}});
             // The payload names the history table and the column that points to the client, so
             // one queue row removes both. The second send finds neither left and must still be
             // accepted, or the queue would not empty.
             t.enqueue("DELETE", Json{{"history_cleanup", Json{{"table", "client_history"}, {"column", "client_id"}}}},
                       "c1", "clients");
         },
         [](PushReplayTest& t) {
             EXPECT_TRUE(t.serverRows("clients").empty());
             EXPECT_TRUE(t.serverRows("client_history").empty());
         }},
        {"stock addition",
         [&](PushReplayTest& t) {
             stockItem(t, 10);
             t.enqueue("STOCK_ADD_DELTA", Json{{"delta_qty", 3}, {"history", stockHistory(t, "add")}}, "item",
                       "inventory");
         },
         [](PushReplayTest& t) {
             // 10 + 3 = 13. A delta applied twice would give 16, which nothing in the row itself
             // would reveal as wrong.
             EXPECT_EQ((*t.serverRow("inventory", "item"))["quantity"], 13);
             EXPECT_EQ(t.serverRows("inventory_history").size(), 1u);
         }},
        {"stock removal",
         [&](PushReplayTest& t) {
             stockItem(t, 10);
             t.enqueue("STOCK_REMOVE_DELTA", Json{{"delta_qty", 4}, {"history", stockHistory(t, "remove")}}, "item",
                       "inventory");
         },
         [](PushReplayTest& t) {
             // 10 - 4 = 6; taking the delta twice would leave 2.
             EXPECT_EQ((*t.serverRow("inventory", "item"))["quantity"], 6);
             EXPECT_EQ(t.serverRows("inventory_history").size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& table : watched) {
            exec("DELETE FROM " + table);
            server->store().remove(table, caller(), {});
        }
        exec("DELETE FROM sync_queue");
        // The engine is the same for all cases, and the update case expects an empty list of stale
        // overwrites, so reports from an earlier case must go first.
        engine().clearStaleOverwrites();
        c.queueIt(*this);
        // The copy has to be made before the drain, which empties the queue. The check that it
        // isn't empty keeps a case that queued nothing from passing for no reason.
        const std::vector<SyncQueueTableData> queued = queue();
        ASSERT_FALSE(queued.empty());
        drain();
        ASSERT_TRUE(queue().empty());
        // Gathers the rows of all watched tables into one object keyed by table name, so a single
        // comparison finds an extra, missing or changed row in any of them.
        const auto backendNow = [&] {
            Json all = Json::object();
            for (const QString& table : watched) all[table.toStdString()] = serverRows(table);
            return all;
        };
        const Json once = backendNow();

        advance(std::chrono::seconds(5));
        putBack(queued);
        drain();
        EXPECT_TRUE(queue().empty());
        const Json twice = backendNow();
        EXPECT_TRUE(sameJson(twice, once)) << "once: " << once.dump() << "\ntwice: " << twice.dump();
        // Runs after the comparison because a check may change the backend itself: the numbered
        // insert adds c2.
        c.check(*this);
    }
}

// The program stops at each step of one push of a mixed queue; while it is down another device
// edits the records; a fresh start on what the stop left drains again. The backend ends with
// every change once and the other device's edits in place.
TEST_F(PushReplayTest, APushStoppedAtAnyStepEndsWithEveryChangeOnceAndNoNewerEditLost) {
    using Step = SyncEngine::PushStep;
    // The hook reports steps only up to the one before the local write-back. The last stop
    // therefore has no step and is built by hand after a complete drain.
    struct Stop {
        const char* name;
        std::optional<Step> step;  // none: after the whole drain, with the operation's queue row put back
    };
    const Stop stops[] = {
        {"before the send", Step::sending},
        {"after the backend took it, before its answer is read", Step::answered},
        {"after the answer is read, before the local write-back", Step::applied},
        {"after the local write-back, before the queue removal", std::nullopt},
    };
    // Each entry is table/record id, the form the hook below builds from an operation. Four stops
    // for each of four targets make 16 runs.
    const QStringList records = {"clients/c1", "client_history/ch1", "inventory/item", "clients/c0"};
    int run = 0;
    for (const Stop& stop : stops) {
        for (const QString& target : records) {
            SCOPED_TRACE((QString::fromLatin1(stop.name) + " of " + target).toStdString());
            ++run;
            for (const char* table : {"clients", "client_history", "inventory", "inventory_history"}) {
                server->store().remove(table, caller(), {});
                exec(QStringLiteral("DELETE FROM ") + table);
            }
            exec("DELETE FROM sync_queue");
            // c0 is on both sides; c1, its history entry and a stock addition were made offline.
            serverInsert("clients", Json{{"id", "c0"}, {"user_id", userId.toStdString()}, {"name", "Old"}});
            serverInsert(
                "inventory",
                Json{{"id", "item"}, {"user_id", userId.toStdString()}, {"name", "Blank key"}, {"quantity", 10}});
            const Json c0 = *serverRow("clients", "c0");
            // The number c1 must end with, whichever run this is: c0 has just taken one, and c1 is
            // the next client. It is derived from c0 because the test does not rely on where the
            // numbering stands.
            const qint64 firstNo = c0["record_no"].get<qint64>() + 1;
            exec(
                "INSERT INTO clients (id, user_id, name, is_synced, updated_at, record_no) VALUES ('c0', ?, 'Mine', 0, "
                "?, ?)",
                {userId, serverText(c0, "updated_at"), c0["record_no"].get<qint64>()});
            // The local quantity already includes the offline addition, 10 + 3 = 13, while the
            // backend stays at 10 until the delta arrives.
            exec(
                "INSERT INTO inventory (id, user_id, name, quantity, is_synced) VALUES ('item', ?, 'Blank key', 13, 0)",
                {userId});
            insertLocalClient("c1", "Ann");
            enqueue("INSERT",
                    Json{{"id", "c1"},
                         {"user_id", userId.toStdString()},
                         {"name", "Ann"},
                         {"updated_at", nowUtcIso().toStdString()}},
                    "c1", "clients");
            enqueue("INSERT",
                    Json{{"id", "ch1"},
                         {"client_id", "c1"},
                         {"user_id", userId.toStdString()},
                         {"type", "created"},
                         {"created_at", nowUtcIso().toStdString()}},
                    "ch1", "client_history");
            enqueue("STOCK_ADD_DELTA",
                    Json{{"delta_qty", 3},
                         {"history", Json{{"id", "h1"},
                                          {"item_id", "item"},
                                          {"user_id", userId.toStdString()},
                                          {"type", "add"},
                                          {"created_at", nowUtcIso().toStdString()}}}},
                    "item", "inventory");
            // The expected version is the one both sides shared before the stop. Sent before the
            // other device's edit it matches; sent after it, the backend has moved on and the
            // update is stale.
            enqueue("UPDATE", Json{{"name", "Mine"}, {"expected_updated_at", c0["updated_at"]}}, "c0", "clients");
            const std::vector<SyncQueueTableData> queued = queue();
            ASSERT_EQ(queued.size(), 4u);

            // Every run gets its own directory, since VACUUM INTO refuses a target file that
            // already has content. The file carries the application's database name so that a
            // database opened on this directory finds it.
            const QString snapshot = dir.path() + QStringLiteral("/stopped%1").arg(run);
            ASSERT_TRUE(QDir().mkpath(snapshot));
            const QString file = QDir(snapshot).filePath(AppDatabase::fileName());
            bool stopped = false;
            // The program is gone from here on: what the database holds is what a restart finds,
            // and nothing more reaches the backend.
            const auto stopHere = [&] {
                // The flag is set first, so the hook cannot stop a second time. The copy is then
                // made before the connection goes: whatever the old engine still writes or removes
                // afterwards lands only in the old database, and the restart sees the state at
                // this step.
                stopped = true;
                db->executeBlocking(QStringLiteral("VACUUM INTO ?"), {file});
                state = ConnectivityState::offline;
                dev::Fault down;
                down.status = 503;
                down.times = -1;
                server->injectFault(down);
            };
            // Fires for the chosen step of the chosen record only; operations before it go through
            // normally. With no step set it never fires, and the drain runs to its end.
            engine().setPushStepHookForTesting([&](Step step, const SyncQueueTableData& op) {
                if (!stopped && stop.step && step == *stop.step && op.tableName_ + "/" + op.recordId == target)
                    stopHere();
            });
            drain();
            waitUntil([] { return !engine().busy(); }, 20000);
            // The whole queue has gone through here, so putting back just the target's row gives
            // the state of a finished write-back whose queue row was not yet removed.
            if (!stop.step) {
                ASSERT_TRUE(queue().empty());
                for (const SyncQueueTableData& op : queued)
                    if (op.tableName_ + "/" + op.recordId == target) putBack({op});
                stopHere();
            }
            ASSERT_TRUE(stopped);
            // The hook holds references to variables of this loop round, so it must be gone before
            // they are.
            engine().setPushStepHookForTesting({});
            drainDatabase();

            // Meanwhile on the other device.
            if (serverRow("clients", "c1")) editOnServer("clients", "c1", Json{{"name", "Ann (B)"}});
            // The edit reaches the store directly, so the injected fault doesn't stand in its way.
            // c0 is on the backend in every run, whereas c1 can be renamed only if its insert had
            // arrived.
            editOnServer("clients", "c0", Json{{"name", "Theirs"}});
            server->clearFaults();
            state = ConnectivityState::online;

            // The restart.
            SyncEngine::resetInstance();
            OfflineQueue::instance().setDatabase(nullptr);
            db = std::make_unique<AppDatabase>(AppDatabaseOptions{snapshot});
            wireEngine();
            // Set after the wiring because the engine instance is new. It answers each reported
            // conflict with kept at once, with nobody asked, so a stale c0 update can be settled
            // within the drain.
            engine().hooks().recordStaleConflict = [](QString, QString, Json, Json,
                                                      Json) -> QCoro::Task<StaleConflictOutcome> {
                co_return StaleConflictOutcome::kept;
            };
            // What the stop left queued is sent again; the rest reached the backend before it.
            const QStringList left = queuedOps();
            const bool c1Again = left.contains("clients INSERT c1");
            const bool c0Again = left.contains("clients UPDATE c0");
            drain();
            EXPECT_TRUE(queue().empty()) << queuedOps().join(", ").toStdString();

            const std::vector<Json> clients = serverRows("clients");
            EXPECT_EQ(clients.size(), 2u);
            const std::optional<Json> c1 = serverRow("clients", "c1");
            ASSERT_TRUE(c1);
            EXPECT_EQ((*c1)["record_no"], firstNo);
            // The other device renamed c1 only if it found it, so the name shows whether the
            // insert had arrived by the stop. Only a stop before c1's own send leaves it "Ann";
            // with any other target or step it is "Ann (B)".
            const bool c1WasUp = (*c1)["name"] == "Ann (B)";
            // It was on the backend when the program stopped unless the stop came before its send.
            EXPECT_EQ(c1WasUp, !(target == "clients/c1" && stop.step == Step::sending));
            // Holds on both paths: an update that landed before the stop was followed by the other
            // device's edit, and one sent after the restart must give way to it.
            EXPECT_EQ((*serverRow("clients", "c0"))["name"], "Theirs");
            EXPECT_EQ(serverRows("client_history").size(), 1u);
            // The backend counts the addition once, 10 + 3, even when the stop came after it was
            // taken and the delta was sent again.
            EXPECT_EQ((*serverRow("inventory", "item"))["quantity"], 13);
            EXPECT_EQ(serverRows("inventory_history").size(), 1u);

            const SqlResult local = query("SELECT name, record_no, is_synced FROM clients WHERE id = 'c1'");
            ASSERT_EQ(local.rowCount(), 1);
            // A record sent again ends as the backend holds it; one done before the stop learns of
            // the other device's edit from the next pull.
            EXPECT_EQ(local.value(0, u"name").toText(), c1Again ? (*c1)["name"].get<std::string>().c_str() : "Ann");
            // A copy made before c1's write-back holds no number for it, so there the replay has
            // to fetch the one already given.
            EXPECT_EQ(local.value(0, u"record_no").toInteger(), firstNo);
            EXPECT_EQ(local.value(0, u"is_synced").toInteger(), 1);
            // Without a pull, the local name changes only if the c0 update was sent again and met
            // the newer version; otherwise this device still shows its own.
            EXPECT_EQ(firstCell("SELECT name FROM clients WHERE id = 'c0'"), c0Again ? "Theirs" : "Mine");
            // The local quantity had the addition from the start, so neither the push nor its
            // repeat may add 3 to it again.
            EXPECT_EQ(firstCell("SELECT quantity FROM inventory WHERE id = 'item'"), "13");
        }
    }
}

}  // namespace
}  // namespace qw::synctest
