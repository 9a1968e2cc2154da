// Stock moves reach the backend once: an operation whose answer is lost is
// sent again under its operation id and answered with the first answer, also
// by a restarted stand-in and after a stop at any step of the move; and while
// moves wait in the queue, no remote value replaces the local quantity.
#include "sync/initial_sync.h"
#include "sync/realtime_feed.h"
#include "sync_fixture.h"

namespace qw::synctest {
namespace {

class StockOnceTest : public SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        setClock(Clock::nowUtc());  // frozen beside the stand-in's own clock; only moved on by the test
    }

    // The operation back in the queue as it was stored (same operation id).
    void putBack(const SyncQueueTableData& op) {
        // The retry count starts at 0 and no attempt time or error is written, so the next drain
        // can take the row at once. Keeping `op_id` is what lets the backend recognise the
        // operation.
        db->insertBlocking(
            "INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, "
            "priority, retry_count, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)",
            {op.userId, op.tableName_, op.recordId, op.operation, op.payload, op.opId, op.priority, op.createdAt});
    }

    // A new engine over the same database, as after a restart of the program.
    void restartEngine() {
        // The old instance goes first, so that `engine()` hands out a new one, which has to be
        // given its database, backend and hooks again. Flags, timers and connectivity state belong
        // to the test object and therefore outlast the restart.
        SyncEngine::resetInstance();
        SyncEngine& e = engine();
        e.setDatabase(db.get());
        e.setBackend(client.get());
        e.setConnectivityForTest([this] { return state; });
        e.setTimerSourceForTest(&timers);
        e.hooks().readFlag = [this](QString k) { return flags[k]; };
        e.hooks().writeFlag = [this](QString k, bool v) { flags[k] = v; };
    }

    // The backend's row as a realtime change, stamped `at`.
    void realtimeRow(Json row, const char* at) {
        RealtimeFeed feed;
        feed.setDatabase(db.get());
        feed.setBackend(client.get());
        // `row` is a copy, so the new stamp changes neither the caller's object nor the backend's
        // row.
        row["updated_at"] = at;
        await(feed.upsertRemoteRow("inventory", row));
    }

    // The two quantities are set apart from each other, so a test can begin with both sides equal
    // (10 and 10) or with the local side ahead by its queued moves (33 and 63). The local row is
    // written by plain SQL, and the queue then holds just what the test puts there.
    void item(const QString& id, qint64 serverQuantity, qint64 localQuantity) {
        serverInsert("inventory", Json{{"id", id.toStdString()},
                                       {"user_id", userId.toStdString()},
                                       {"name", "Item"},
                                       {"quantity", serverQuantity},
                                       {"cost_price", 2.0}});
        exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price, is_synced, updated_at) VALUES "
             "(?, ?, 'Item', ?, 2.0, 0, ?)",
             {id, userId, localQuantity, nowUtcIso()});
    }
    // The looked-up row is dereferenced without a check, so the item must exist on the backend.
    qint64 serverStock(const QString& id) { return (*serverRow("inventory", id))["quantity"].get<qint64>(); }
    qint64 localStock(const QString& id) {
        return query("SELECT quantity FROM inventory WHERE id = ?", {id}).value(0, u"quantity").toInteger();
    }
    Json history(const QString& id, const char* type) {
        return Json{{"id", id.toStdString()}, {"user_id", userId.toStdString()}, {"type", type}};
    }

    // One stock move of each kind on item "a" (10 in stock on both sides), with what the
    // backend holds once it has been applied once.
    struct Move {
        const char* name;
        qint64 stockAfter;
    };
    // Queues exactly one operation and leaves the local quantity alone. The two job kinds first
    // create job "j" on the backend, because their payloads name only the new status or the new
    // item list; what was used or deducted before stands in the job row. A name other than the
    // first three falls through to the adjustment.
    void queueMove(const Move& m) {
        const QString kind = QString::fromLatin1(m.name);
        if (kind == "add") {
            enqueue("STOCK_ADD_DELTA", Json{{"delta_qty", 3}, {"history", history("h-add", "add")}}, "a", "inventory");
        } else if (kind == "remove") {
            enqueue("STOCK_REMOVE_DELTA", Json{{"delta_qty", 3}, {"history", history("h-remove", "remove")}}, "a",
                    "inventory");
        } else if (kind == "status") {
            // Nothing is recorded as deducted yet, so activating the job takes the full used
            // amount: 10 - 3 = 7.
            serverInsert("jobs", Json{{"id", "j"},
                                      {"user_id", userId.toStdString()},
                                      {"title", "t"},
                                      {"scheduled_date", "2026-02-01T09:00:00.000000Z"},
                                      {"status", "PENDING"},
                                      {"used_items", Json::array({Json{{"id", "a"}, {"quantity", 3}}})}});
            enqueue("JOB_STATUS_CHANGE_DELTA", Json{{"new_status", "ACTIVE"}}, "j", "jobs");
        } else {
            // One unit is already deducted and the new list asks for 4, so only the difference
            // leaves the stock: 10 - (4 - 1) = 7.
            serverInsert("jobs", Json{{"id", "j"},
                                      {"user_id", userId.toStdString()},
                                      {"title", "t"},
                                      {"scheduled_date", "2026-02-01T09:00:00.000000Z"},
                                      {"status", "ACTIVE"},
                                      {"used_items", Json::array({Json{{"id", "a"}, {"quantity", 1}}})},
                                      {"deducted_amounts", Json::array({Json{{"id", "a"}, {"qty", 1}}})}});
            enqueue("JOB_INVENTORY_ADJUST", Json{{"new_used_items", Json::array({Json{{"id", "a"}, {"quantity", 4}}})}},
                    "j", "jobs");
        }
    }
    // The results tell one application from two: a repeated add would give 16 and a repeated
    // remove 4.
    static constexpr Move kMoves[] = {{"add", 13}, {"remove", 7}, {"status", 7}, {"adjust", 7}};
};

TEST_F(StockOnceTest, AMoveWhoseAnswerIsLostIsAppliedOnceWhenSentAgain) {
    for (const bool restart : {false, true}) {
        for (const Move& m : kMoves) {
            SCOPED_TRACE(std::string(m.name) + (restart ? " after a restart of the stand-in" : ""));
            // The moves reuse the ids "a", "j" and "h-add", so the rows of the previous round must
            // go from both sides before the next one starts.
            exec("DELETE FROM sync_queue");
            exec("DELETE FROM inventory");
            for (const char* t : {"inventory", "jobs", "inventory_history"}) server->store().remove(t, caller(), {});
            item("a", 10, 10);
            queueMove(m);
            const QString opId = *queue().front().opId;

            loseProcedureAnswers();
            drain();
            ASSERT_EQ(queue().size(), 1u);
            // The client saw a failure and keeps the operation, while the next check finds the
            // move already applied on the backend. This is the state in which a blind resend would
            // count twice.
            EXPECT_EQ(queue().front().retryCount, 1);
            EXPECT_EQ(serverStock("a"), m.stockAfter);
            if (restart) restartStandIn();
            server->clearFaults();
            // With the clock frozen, the wait after a failed attempt passes only through this
            // step.
            advance(std::chrono::seconds(10));
            drain();

            // The streamed message is evaluated only when the check fails, so `front()` is not
            // called on an empty queue.
            EXPECT_TRUE(queue().empty()) << queue().front().errorMessage.value_or("").toStdString();
            EXPECT_EQ(serverStock("a"), m.stockAfter);
            // The local row was still at 10 when the move was queued, so reaching the new quantity
            // shows that the drain also brought the backend's result back.
            EXPECT_EQ(localStock("a"), m.stockAfter);
            EXPECT_FALSE(opId.isEmpty());
        }
    }
}

// The steps of one move at which the program or the stand-in may stop.
TEST_F(StockOnceTest, AStopAtAnyStepOfAMoveLeavesItAppliedOnce) {
    enum class Stop { beforeSending, answerLost, answerReadRowKept, standInRestarted };
    struct Step {
        const char* name;
        Stop stop;
    };
    const Step steps[] = {{"before it is sent", Stop::beforeSending},
                          {"applied, answer lost", Stop::answerLost},
                          {"answer read, queue row not removed", Stop::answerReadRowKept},
                          {"applied, then the stand-in restarted", Stop::standInRestarted}};
    // Each stop is combined with each kind of move. First the state at the stop is produced, then
    // the queue row is made ready, then a new engine drains it.
    for (const Step& s : steps) {
        for (const Move& m : kMoves) {
            SCOPED_TRACE(std::string(m.name) + ", stopped " + s.name);
            exec("DELETE FROM sync_queue");
            exec("DELETE FROM inventory");
            for (const char* t : {"inventory", "jobs", "inventory_history"}) server->store().remove(t, caller(), {});
            item("a", 10, 10);
            queueMove(m);
            // The queue row as it was stored before the stop, to be put back as a restart finds it.
            const SyncQueueTableData before = queue().front();

            switch (s.stop) {
            // Nothing has been sent, so the drain after the restart is the first delivery.
            case Stop::beforeSending: break;
            case Stop::answerLost:
                loseProcedureAnswers();
                drain();
                server->clearFaults();
                break;
            case Stop::answerReadRowKept:
                // This drain completes the move and removes its row. Putting the saved row back
                // afterwards gives the state of a stop between reading the answer and removing the
                // row.
                drain();
                ASSERT_TRUE(queue().empty());
                break;
            case Stop::standInRestarted:
                loseProcedureAnswers();
                drain();
                // The repeat now meets a backend that has also restarted, so the first answer must
                // have outlived that restart.
                restartStandIn();
                break;
            }
            // Both branches leave a row without earlier attempts, so the drain below takes it
            // without the clock being moved.
            if (s.stop == Stop::answerReadRowKept)
                putBack(before);
            else
                exec("UPDATE sync_queue SET retry_count = 0, last_attempted_at = NULL");
            restartEngine();
            drain();

            EXPECT_TRUE(queue().empty()) << queue().front().errorMessage.value_or("").toStdString();
            EXPECT_EQ(serverStock("a"), m.stockAfter);
            EXPECT_EQ(localStock("a"), m.stockAfter);
        }
    }
}

// 30 additions queued after a stop: local 63, the backend still 33.
TEST_F(StockOnceTest, QueuedMovesKeepTheLocalQuantityAgainstEveryRemoteValue) {
    // One way for a remote quantity to reach the local row. `deliver` gets the backend's row as it
    // stood before the delivery, and sources that fetch for themselves ignore it.
    struct Source {
        const char* name;
        std::function<void(StockOnceTest&, const Json& serverRow)> deliver;
    };
    // The realtime entries carry a stamp far in the future, so the remote row cannot lose merely
    // for being older; the waiting moves have to hold it back.
    const Source sources[] = {
        {"table pull",
         [](StockOnceTest& t, const Json&) {
             InitialSync pull(t.db.get(), t.client.get());
             await(pull.pullTable("inventory", t.userId));
         }},
        {"full pull without a watermark",
         [](StockOnceTest& t, const Json&) {
             t.exec("DELETE FROM sync_meta");
             InitialSync pull(t.db.get(), t.client.get());
             await(pull.pullTable("inventory", t.userId));
         }},
        {"realtime row", [](StockOnceTest& t, const Json& row) { t.realtimeRow(row, "2099-01-01T00:00:00.000000Z"); }},
        {"realtime row of a synced local row",
         [](StockOnceTest& t, const Json& row) {
             // Marking the row as synced rules out the unsynced flag as the reason why the local
             // quantity is kept.
             t.exec("UPDATE inventory SET is_synced = 1");
             t.realtimeRow(row, "2099-01-01T00:00:00.000000Z");
         }},
        {"answer of the first stock move",
         [](StockOnceTest& t, const Json&) { await(engine().applyOp(t.queue().front())); }},
        {"answer of a job procedure",
         [](StockOnceTest&, const Json&) {
             // A hand-made answer that reports 33 while 30 additions wait; storing it as it stands
             // would lose them locally.
             await(engine().applyJobInventoryResult(
                 "j", Json{{"inventory", Json::array({Json{{"id", "a"}, {"quantity", 33}, {"previous", 36}}})}}));
         }},
        {"answer row of an item edit",
         [](StockOnceTest&, const Json& row) { await(engine().upsertRemoteRow("inventory", row)); }},
        {"stale edit taking the server's row",
         [](StockOnceTest&, const Json&) { await(engine().pullOverwriteLocal("inventory", "a")); }},
    };
    for (const Source& src : sources) {
        SCOPED_TRACE(src.name);
        exec("DELETE FROM sync_queue");
        exec("DELETE FROM inventory");
        server->store().remove("inventory", caller(), {});
        server->store().remove("inventory_history", caller(), {});
        // The local row already includes the queued additions: 33 + 30 * 1 = 63.
        item("a", 33, 63);
        for (int i = 0; i < 30; ++i)
            enqueue("STOCK_ADD_DELTA",
                    Json{{"delta_qty", 1}, {"history", history(QStringLiteral("h%1").arg(i), "add")}}, "a",
                    "inventory");

        src.deliver(*this, *serverRow("inventory", "a"));
        EXPECT_EQ(localStock("a"), 63);

        // One source has already applied the first move, which puts the backend at 34. The drain
        // must still end at 63 and not 64, so that move may not count again.
        drain();
        EXPECT_TRUE(queue().empty());
        EXPECT_EQ(serverStock("a"), 63);
        EXPECT_EQ(localStock("a"), 63);
        // Settled: the next remote value is taken again.
        server->store().update("inventory", caller(), {}, Json{{"quantity", 60}});
        // 60 differs from the settled 63, and the stamp is a day later than the one used by the
        // realtime sources, so the row is newer than what they left behind.
        realtimeRow(*serverRow("inventory", "a"), "2099-01-02T00:00:00.000000Z");
        EXPECT_EQ(localStock("a"), 60);
    }
}

}  // namespace
}  // namespace qw::synctest
