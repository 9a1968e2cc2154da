// The stock rule against the in-process stand-in backend: the average cost,
// the clamp, the low-stock notice, the refusals that write nothing, the one
// transaction of row, history and queued delta, removals racing on one item,
// and what the backend holds after the queue has been sent.
#include "core/errors.h"
#include "core/keyed_lock.h"
#include "data/queries/inventory_dao.h"
#include "features/inventory/inventory_repo.h"
#include "sync/sync_fixture.h"

#include <stdexcept>

namespace qw {
namespace {

using synctest::await;
using test::failureOf;

// The rule's answer dropped, for callers that look only at what it wrote.
QCoro::Task<void> settled(QCoro::Task<StockChange> change) { co_await std::move(change); }

// Gives each test a fresh InventoryRepo wired to the base fixture's client, database and sync
// engine, and replaces the low-stock hook so that notices land in a list. The repo is given raw
// pointers to objects the base fixture provides, which sets the order of work in SetUp and
// TearDown.
class InventoryStockTest : public synctest::SyncFixture {
protected:
    // The base SetUp has to run first, because client, db and engine() are used right after it.
    void SetUp() override {
        SyncFixture::SetUp();
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        repo = std::make_unique<InventoryRepo>(d);
        repo->setSyncEngine(&engine());
        // Each notice is recorded as "name=quantity", so a fall to 5 units of "Item i" reads "Item
        // i=5". The lambda captures the fixture itself, so it may run only while the fixture is
        // alive.
        engine().hooks().notifyLowStock = [this](QString name, qint64 quantity) -> QCoro::Task<void> {
            notices << name + QLatin1Char('=') + QString::number(quantity);
            co_return;
        };
    }
    // The repo goes first because it was given plain pointers to the client, the database and the
    // engine; it must not outlive what the base fixture then takes down.
    void TearDown() override {
        repo.reset();
        SyncFixture::TearDown();
    }

    // One item on the device (synced) and the same on the backend.
    void item(const QString& id, qint64 quantity, double cost, qint64 critical = 5, bool onServer = true) {
        // The row starts with is_synced 1 and a fixed old timestamp, so a later 0 in that column
        // can only come from the change under test.
        exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price, critical_quantity, updated_at, "
             "is_synced) VALUES (?, ?, ?, ?, ?, ?, '2026-01-01T00:00:00.000000Z', 1)",
             {id, userId, QStringLiteral("Item ") + id, quantity, cost, critical});
        // Tests that insert the same id again in each round pass false: they stay offline and
        // compare device rows alone, so a backend row would serve nothing and would be inserted
        // twice.
        if (!onServer) return;
        serverInsert("inventory", Json{{"id", id.toStdString()},
                                       {"user_id", userId.toStdString()},
                                       {"name", ("Item " + id).toStdString()},
                                       {"quantity", quantity},
                                       {"cost_price", cost},
                                       {"critical_quantity", critical}});
    }
    SqlResult itemRow(const QString& id) {
        return query("SELECT quantity, cost_price, is_synced, updated_at FROM inventory WHERE id = ?", {id});
    }
    // Ordered by rowid, so row 0 is the oldest movement since the table was last emptied. Tests
    // that index into the result rely on this.
    SqlResult historyRows(const QString& id) {
        return query("SELECT * FROM inventory_history WHERE item_id = ? ORDER BY rowid", {id});
    }

    std::unique_ptr<InventoryRepo> repo;
    QStringList notices;
};

// Runs each case against one freshly written item and compares the item row, the notices, the
// history and the queue together, so that a case which gets the quantity right but forgets one of
// the other writes still fails.
TEST_F(InventoryStockTest, TheRuleOnEveryRoad) {
    using Act = std::function<QCoro::Task<void>(InventoryRepo&)>;
    // One starting stock, one action and the state expected afterwards. The action is a function
    // rather than a task, so nothing starts until the loop has written that case's item.
    struct Case {
        const char* name;
        qint64 quantity;
        double cost;
        qint64 critical;
        Act act;
        QString error;  // "" = succeeds
        qint64 quantityAfter;
        double costAfter;
        // Signed as the history stores it: above 0 for an addition, below 0 for a removal. It is
        // the amount asked for, not the amount that fitted, so a clamped removal of 5 from 3 is -5
        // here while quantityAfter is 0.
        qint64 change;  // of the one history row; 0 = no row, no queued operation
        // Set for additions that came with a unit cost. For the others the history column must be
        // null, not 0 and not the item's unchanged cost.
        std::optional<double> avgCost;
        QStringList notices;
    };
    const std::optional<double> none;
    // The average weighs old stock against new: 3 units at 4.0 plus 1 at 10.0 is 22 over 4, so
    // 5.5; 2 at 1.0 plus 1 at 2.0 is 4 over 3, stored as 1.33. With an empty stock, or a total
    // still below one unit (-2 + 1 = -1), there is nothing sensible to weigh and the unit cost is
    // taken as it is.
    const Case cases[] = {
        {"average over the stock",
         3,
         4.0,
         5,
         [](InventoryRepo& r) { return r.restock("i", 1, 10.0); },
         "",
         4,
         5.5,
         1,
         5.5,
         {}},
        {"average rounded to the money decimals",
         2,
         1.0,
         5,
         [](InventoryRepo& r) { return r.restock("i", 1, 2.0); },
         "",
         3,
         1.33,
         1,
         1.33,
         {}},
        {"from an empty stock the unit cost",
         0,
         4.0,
         5,
         [](InventoryRepo& r) { return r.restock("i", 2, 10.0); },
         "",
         2,
         10.0,
         2,
         10.0,
         {}},
        {"negative stock below one unit after: the unit cost",
         -2,
         4.0,
         5,
         [](InventoryRepo& r) { return r.restock("i", 1, 10.0); },
         "",
         -1,
         10.0,
         1,
         10.0,
         {}},
        {"restock without a cost keeps the cost",
         3,
         4.0,
         5,
         [](InventoryRepo& r) { return r.restock("i", 2); },
         "",
         5,
         4.0,
         2,
         none,
         {}},
        {"removal onto the threshold notifies",
         7,
         4.0,
         5,
         [](InventoryRepo& r) { return r.deductStock(7, "i", 2); },
         "",
         5,
         4.0,
         -2,
         none,
         {"Item i=5"}},
        {"removal already below the threshold is silent",
         5,
         4.0,
         5,
         [](InventoryRepo& r) { return r.deductStock(5, "i", 1); },
         "",
         4,
         4.0,
         -1,
         none,
         {}},
        {"critical 0 never notifies",
         7,
         4.0,
         0,
         [](InventoryRepo& r) { return r.deductStock(7, "i", 7); },
         "",
         0,
         4.0,
         -7,
         none,
         {}},
        {"more than stored",
         3,
         4.0,
         5,
         [](InventoryRepo& r) { return r.deductStock(9, "i", 5); },
         "insufficient_stock",
         3,
         4.0,
         0,
         none,
         {}},
        {"more than the caller's stock",
         10,
         4.0,
         5,
         [](InventoryRepo& r) { return r.deductStock(2, "i", 3); },
         "insufficient_stock",
         10,
         4.0,
         0,
         none,
         {}},
        {"restock of 0",
         3,
         4.0,
         5,
         [](InventoryRepo& r) { return r.restock("i", 0, 1.0); },
         "quantity must be positive",
         3,
         4.0,
         0,
         none,
         {}},
        {"removal of -1",
         3,
         4.0,
         5,
         [](InventoryRepo& r) { return r.deductStock(3, "i", -1); },
         "quantity must be positive",
         3,
         4.0,
         0,
         none,
         {}},
        {"delta 0 writes nothing",
         3,
         4.0,
         5,
         [](InventoryRepo& r) { return settled(r.applyStockChange("i", 0, "add", std::nullopt, true, 9.0)); },
         "",
         3,
         4.0,
         0,
         none,
         {}},
        {"direct removal clamps at 0, the history keeps -n",
         3,
         4.0,
         5,
         [](InventoryRepo& r) { return settled(r.applyStockChange("i", -5, "remove")); },
         "",
         0,
         4.0,
         -5,
         none,
         {}},
        {"direct removal with a new cost sets it unrounded",
         3,
         4.0,
         5,
         [](InventoryRepo& r) {
             // The last argument is a cost to set, not one to average. It reaches the row as
             // 2.345, whereas an average would have been cut to 1.33-style money decimals. The
             // argument before it, the unit cost, is left empty.
             return settled(r.applyStockChange("i", -1, "remove", std::nullopt, true, std::nullopt, 2.345));
         },
         "",
         2,
         2.345,
         -1,
         none,
         {}},
        {"an unknown item",
         3,
         4.0,
         5,
         [](InventoryRepo& r) { return r.restock("missing", 1, 1.0); },
         "Item not found",
         3,
         4.0,
         0,
         none,
         {}},
    };
    state = ConnectivityState::offline;  // the queue stays as written
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three tables are emptied between cases, since the checks below expect exactly one
        // history row and one queued operation, or none at all.
        exec("DELETE FROM inventory");
        exec("DELETE FROM inventory_history");
        exec("DELETE FROM sync_queue");
        notices.clear();
        // The word 'before' stands in updated_at as a marker. No real write would produce it, so
        // finding it again later proves that the row was not touched.
        exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price, critical_quantity, updated_at, "
             "is_synced) VALUES ('i', ?, 'Item i', ?, ?, ?, 'before', 1)",
             {userId, c.quantity, c.cost, c.critical});

        // failureOf runs the task to its end and gives the error text, or an empty string when it
        // succeeded. The state is read only after that, refusals included.
        EXPECT_EQ(failureOf(c.act(*repo)), c.error);
        const SqlResult row = itemRow("i");
        EXPECT_EQ(row.value(0, u"quantity").toInteger(), c.quantityAfter);
        EXPECT_DOUBLE_EQ(row.value(0, u"cost_price").toReal(), c.costAfter);
        EXPECT_EQ(notices, c.notices);
        const SqlResult history = historyRows("i");
        const std::vector<SyncQueueTableData> ops = queue();
        // Covers the refusals and also a delta of 0, which succeeds. Both must leave no trace: no
        // movement, no queued operation, the marker still in updated_at and the item still counted
        // as synced.
        if (c.change == 0) {
            EXPECT_EQ(history.rowCount(), 0);
            EXPECT_TRUE(ops.empty());
            EXPECT_EQ(row.value(0, u"updated_at").toText(), "before");
            EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 1);
            continue;
        }
        EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 0);
        ASSERT_EQ(history.rowCount(), 1);
        EXPECT_EQ(history.value(0, u"change").toInteger(), c.change);
        // The new quantity is the clamped one, so it need not equal the old quantity plus the
        // change: for the direct removal 3 - 5 would be -2, but 0 is stored beside a change of -5.
        EXPECT_EQ(history.value(0, u"new_quantity").toInteger(), c.quantityAfter);
        EXPECT_EQ(history.value(0, u"type").toText(), c.change > 0 ? "add" : "remove");
        EXPECT_EQ(history.value(0, u"avg_cost").isNull(), !c.avgCost);
        if (c.avgCost) {
            EXPECT_DOUBLE_EQ(history.value(0, u"avg_cost").toReal(), *c.avgCost);
        }
        EXPECT_EQ(history.value(0, u"is_synced").toInteger(), 0);

        // An assertion that stops the test, because the lines below read ops[0] and would run past
        // the end of an empty vector.
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].tableName_, "inventory");
        EXPECT_EQ(ops[0].recordId, "i");
        EXPECT_EQ(ops[0].operation, c.change > 0 ? "STOCK_ADD_DELTA" : "STOCK_REMOVE_DELTA");
        const Json payload = payloadOf(ops[0]);
        // The queued amount carries no sign; the direction is in the operation name. The clamped
        // removal travels as STOCK_REMOVE_DELTA with 5, the amount asked for, not the 3 units the
        // device had left.
        EXPECT_EQ(payload["delta_qty"], c.change > 0 ? c.change : -c.change);
        const Json& queuedHistory = payload["history"];
        // The queued entry carries the id of the local history row, so the row the backend ends up
        // with can be matched to the one on the device instead of becoming a second movement.
        EXPECT_EQ(queuedHistory["id"].get<std::string>(), history.value(0, u"id").toText().toStdString());
        // These three depend on the stock the backend holds when the operation arrives, which may
        // differ from the device's, so the device must not send its own figures. Inside this loop
        // the variable hides the helper function settled().
        for (const char* settled : {"change", "new_quantity", "avg_cost"})
            EXPECT_FALSE(queuedHistory.contains(settled)) << settled;
        EXPECT_EQ(queuedHistory["user_id"], userId.toStdString());
        EXPECT_EQ(queuedHistory["user_name"], "App User");
        EXPECT_EQ(queuedHistory["user_email"], "owner@example.com");
    }
}

// Checks which cost field each kind of change puts in the queue, and that the caller's own fields
// reach both the local history row and the queued copy.
TEST_F(InventoryStockTest, QueuedCostsAndCallerFieldsTravelAsGiven) {
    state = ConnectivityState::offline;
    item("i", 10, 2.0);
    await(repo->restock("i", 10, 3.0, QStringLiteral("delivery")));
    Json link = Json::object();
    link["linked_job_id"] = "job-1";
    link["job_title"] = "Door";
    await(repo->applyStockChange("i", -1, "remove", link, false, std::nullopt, 2.75));

    const std::vector<SyncQueueTableData> ops = queue();
    ASSERT_EQ(ops.size(), 2u);
    const Json add = payloadOf(ops[0]);
    // A unit cost is sent at the top level, beside the delta, and again inside the history entry.
    // The two kinds of cost exclude each other here: the restock has no new_cost, the removal with
    // a set cost has no unit_cost.
    EXPECT_EQ(add["unit_cost"], 3.0);
    EXPECT_FALSE(add.contains("new_cost"));
    EXPECT_EQ(add["history"]["note"], "delivery");
    EXPECT_EQ(add["history"]["unit_cost"], 3.0);
    const Json remove = payloadOf(ops[1]);
    EXPECT_EQ(remove["new_cost"], 2.75);
    EXPECT_FALSE(remove.contains("unit_cost"));
    EXPECT_EQ(remove["history"]["linked_job_id"], "job-1");
    EXPECT_FALSE(remove["history"].contains("unit_cost"));
    const SqlResult history = historyRows("i");
    // 10 units at 2.0 and 10 at 3.0 make 50 over 20, so 2.5. The later removal does not alter this
    // first row.
    EXPECT_DOUBLE_EQ(history.value(0, u"avg_cost").toReal(), 2.5);
    EXPECT_EQ(history.value(1, u"job_title").toText(), "Door");
}

TEST_F(InventoryStockTest, AFailedHistoryOrQueueWriteLeavesTheItemAsItWas) {
    state = ConnectivityState::offline;
    // The failure is placed at two different writes of the same change. Whichever insert is
    // refused, everything written for that change before it must be undone too.
    for (const char* table : {"inventory_history", "sync_queue"}) {
        SCOPED_TRACE(table);
        exec("DELETE FROM inventory");
        exec("DELETE FROM inventory_history");
        exec("DELETE FROM sync_queue");
        item("i", 3, 4.0, 5, false);
        // The trigger makes SQLite abort inserts into the one named table, which gives a real
        // database error in the middle of the change, without a mock of the storage layer.
        exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk says no'); END")
                 .arg(QLatin1String(table)));
        EXPECT_NE(failureOf(repo->restock("i", 2, 10.0)), "");
        // Dropped before the follow-up restock, which has to succeed, and before the next round,
        // which creates a trigger of the same name.
        exec("DROP TRIGGER refuse");
        const SqlResult row = itemRow("i");
        EXPECT_EQ(row.value(0, u"quantity").toInteger(), 3);
        EXPECT_DOUBLE_EQ(row.value(0, u"cost_price").toReal(), 4.0);
        EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 1);
        EXPECT_EQ(historyRows("i").rowCount(), 0);
        EXPECT_TRUE(queue().empty());
        // The key is free again: the next change goes through.
        await(repo->restock("i", 1, 4.0));
        EXPECT_EQ(itemRow("i").value(0, u"quantity").toInteger(), 4);
    }
    // The lock registry is shared by the whole process. A key still active here would mean that a
    // failed change kept its lock, and later changes to that item would wait on it.
    EXPECT_EQ(KeyedLock::instance().activeKeys(), 0);
}

TEST_F(InventoryStockTest, TheCallersTransactionKeepsOrDropsTheChangeWithItsOwnWrites) {
    state = ConnectivityState::offline;
    item("i", 3, 4.0);
    InventoryRepo* r = repo.get();
    // The stock change is given the caller's transaction and finishes without error; the throw
    // comes afterwards. Its item, history and queue writes must still vanish, which they could not
    // if it had committed on its own.
    const QString failure = failureOf(db->transaction([r](Transaction& tx) -> QCoro::Task<void> {
        QCoro::Task<StockChange> change =
            r->applyStockChange("i", -2, "remove", std::nullopt, false, std::nullopt, std::nullopt, &tx);
        co_await std::move(change);
        throw std::runtime_error("the caller changed its mind");
    }));
    EXPECT_EQ(failure, "the caller changed its mind");
    EXPECT_EQ(itemRow("i").value(0, u"quantity").toInteger(), 3);
    EXPECT_EQ(historyRows("i").rowCount(), 0);
    EXPECT_TRUE(queue().empty());

    // The same change with a caller that does not throw: 3 - 2 leaves 1 unit and one queued
    // operation once the outer transaction has committed.
    await(db->transaction([r](Transaction& tx) {
        return settled(r->applyStockChange("i", -2, "remove", std::nullopt, false, std::nullopt, std::nullopt, &tx));
    }));
    EXPECT_EQ(itemRow("i").value(0, u"quantity").toInteger(), 1);
    EXPECT_EQ(queue().size(), 1u);
}

// Callers that move several items in one transaction announce low stock from
// what the rule says it did.
TEST_F(InventoryStockTest, TheRuleSaysWhatItDidToTheStock) {
    // Here fellToLow means crossing the threshold, not being under it: the stock was above
    // critical before and is at or below it after. A critical quantity of 0 turns the notice off.
    struct Case {
        const char* name;
        qint64 quantity, critical, delta;
        qint64 after;
        bool written, fellToLow;
    };
    // With critical 5, going from 7 to 5 crosses and counts; from 5 to 4 does not, as 5 was
    // already at the threshold. Taking 10 from 8 reports 0 after, never -2, and counts as a fall.
    const Case cases[] = {
        {"a removal to the threshold", 7, 5, -2, 5, true, true},
        {"a removal below it from it", 5, 5, -1, 4, true, false},
        {"a removal past the stock clamps at 0", 8, 5, -10, 0, true, true},
        {"the notice switched off", 7, 0, -7, 0, true, false},
        {"an addition never falls", 2, 5, 1, 3, true, false},
        {"delta 0 writes nothing", 5, 5, 0, 5, false, false},
    };
    state = ConnectivityState::offline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM inventory");
        item("i", c.quantity, 4.0, c.critical, false);
        const StockChange done = await(repo->applyStockChange("i", c.delta, c.delta > 0 ? "add" : "remove"));
        EXPECT_EQ(done.name, "Item i");
        EXPECT_EQ(done.before, c.quantity);
        EXPECT_EQ(done.after, c.after);
        EXPECT_EQ(itemRow("i").value(0, u"quantity").toInteger(), c.after);
        EXPECT_EQ(done.written, c.written);
        EXPECT_EQ(done.fellToLowStock(), c.fellToLow);
    }
}

TEST_F(InventoryStockTest, RacingRemovalsNeverGoBelowZeroAndTheBackendAgrees) {
    state = ConnectivityState::offline;
    item("i", 10, 4.0, 0);
    std::vector<QCoro::Task<void>> running;
    // All started before any has finished; the restock takes its turn first.
    running.push_back(repo->restock("i", 2, 7.0));
    // The caller claims a stock of 100, far above any request, so the check against the caller's
    // figure cannot refuse. Every refusal must come from the stored quantity.
    for (int i = 0; i < 14; ++i) running.push_back(repo->deductStock(100, "i", 1, QStringLiteral("sale %1").arg(i)));
    int refused = 0;
    for (auto& task : running) {
        const QString error = failureOf(std::move(task));
        if (error == "insufficient_stock")
            ++refused;
        else
            EXPECT_EQ(error, "");
    }
    // 10 + 2 units for 14 removals of one: the last two are refused inside the lock.
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(itemRow("i").value(0, u"quantity").toInteger(), 0);
    // The restock and the 12 removals that went through; the two refused ones leave neither a
    // history row nor a queued operation.
    EXPECT_EQ(historyRows("i").rowCount(), 13);
    EXPECT_EQ(queue().size(), 13u);
    EXPECT_EQ(KeyedLock::instance().activeKeys(), 0);
    // Read before the queue is sent, because sending replaces the device's cost with the
    // backend's. The value is 10 units at 4.0 and 2 at 7.0, so 54 over 12, or 4.5, and the
    // removals leave it alone.
    const double deviceCost = itemRow("i").value(0, u"cost_price").toReal();

    state = ConnectivityState::online;
    drain();
    EXPECT_TRUE(queue().empty());
    const Json server = *serverRow("inventory", "i");
    const SqlResult local = itemRow("i");
    EXPECT_EQ(server["quantity"], 0);
    EXPECT_EQ(local.value(0, u"quantity").toInteger(), 0);
    // The device rounds its average to the money decimals.
    EXPECT_NEAR(server["cost_price"].get<double>(), deviceCost, 0.005);
    // After sending, the device holds the backend's cost exactly, so this comparison needs no
    // tolerance for rounding, unlike the one with the earlier device value.
    EXPECT_DOUBLE_EQ(local.value(0, u"cost_price").toReal(), server["cost_price"].get<double>());
    EXPECT_EQ(local.value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(serverRows("inventory_history").size(), 13u);
}

TEST_F(InventoryStockTest, AnOfflineChangeReachesTheBackendOnReconnect) {
    state = ConnectivityState::offline;
    item("i", 3, 4.0);
    await(repo->restock("i", 1, 10.0));
    // While offline the backend must still show the old quantity; otherwise the check for 4 after
    // draining would prove nothing about the queue.
    EXPECT_EQ((*serverRow("inventory", "i"))["quantity"], 3);

    state = ConnectivityState::online;
    drain();
    EXPECT_TRUE(queue().empty());
    const Json server = *serverRow("inventory", "i");
    EXPECT_EQ(server["quantity"], 4);
    EXPECT_DOUBLE_EQ(server["cost_price"].get<double>(), 5.5);
    // The history row, sent once, was completed from the procedure's answer.
    const SqlResult history = historyRows("i");
    ASSERT_EQ(history.rowCount(), 1);
    // The backend row is looked up by the id made on the device, which shows that the same entry
    // arrived and not merely one like it.
    const QString entryId = history.value(0, u"id").toText();
    const std::optional<Json> sent = serverRow("inventory_history", entryId);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ((*sent)["change"], 1);
    EXPECT_EQ((*sent)["new_quantity"], 4);
    EXPECT_DOUBLE_EQ((*sent)["avg_cost"].get<double>(), 5.5);
    EXPECT_EQ(history.value(0, u"is_synced").toInteger(), 1);
    EXPECT_EQ(history.value(0, u"new_quantity").toInteger(), 4);
    EXPECT_EQ(itemRow("i").value(0, u"is_synced").toInteger(), 1);
}

TEST_F(InventoryStockTest, HistoryEntriesGoUpOrWaitInTheQueue) {
    item("i", 3, 4.0);
    struct Case {
        const char* name;
        ConnectivityState state;
        bool refused;
        bool synced;
    };
    // A refusal by the backend is treated like being offline: addHistory does not fail, and the
    // entry stays on the device as unsynced with one INSERT waiting in the queue.
    const Case cases[] = {
        {"online", ConnectivityState::online, false, true},
        {"online, the backend refuses", ConnectivityState::online, true, false},
        {"offline", ConnectivityState::offline, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM inventory_history");
        exec("DELETE FROM sync_queue");
        // Faults are cleared per round, so the refusal planned for the second case cannot reach
        // into another one.
        server->clearFaults();
        if (c.refused) failNext("/rest/v1/inventory_history", 400, "P0001", "refused by the test", "POST");
        state = c.state;
        Json fields = Json::object();
        fields["type"] = "edit";
        fields["id"] = "caller-id";  // replaced: every entry gets its own
        fields["note"] = "inventory.history_type_photo_added";
        await(repo->addHistory("i", fields));
        const SqlResult history = historyRows("i");
        ASSERT_EQ(history.rowCount(), 1);
        EXPECT_NE(history.value(0, u"id").toText(), "caller-id");
        // No change was given in the fields, and the column gets 0 rather than null.
        EXPECT_EQ(history.value(0, u"change").toInteger(), 0);
        EXPECT_EQ(history.value(0, u"user_name").toText(), "App User");
        EXPECT_EQ(history.value(0, u"is_synced").toInteger(), c.synced ? 1 : 0);
        const std::vector<SyncQueueTableData> ops = queue();
        if (c.synced) {
            EXPECT_TRUE(ops.empty());
        } else {
            ASSERT_EQ(ops.size(), 1u);
            EXPECT_EQ(ops[0].tableName_, "inventory_history");
            EXPECT_EQ(ops[0].operation, "INSERT");
        }
    }
}

// Stock movements and other stock entries name "App User" when the display name is missing,
// empty or blank.
TEST_F(InventoryStockTest, AHistoryEntryWithoutAUsableDisplayNameIsByAppUser) {
    state = ConnectivityState::offline;
    item("i", 3, 4.0);
    // The item is not reset between names, so its quantity grows with each restock. That is
    // harmless, as the checks look at the type and author of the two fresh history rows and not at
    // amounts.
    forEachDisplayName([&](const QString& author) {
        exec("DELETE FROM inventory_history");
        await(repo->restock("i", 1, 4.0, QStringLiteral("delivery")));
        await(repo->addHistory("i", Json{{"type", "edit"}}));
        const SqlResult history = historyRows("i");
        ASSERT_EQ(history.rowCount(), 2);
        EXPECT_EQ(history.value(0, u"type").toText(), "add");
        for (int row = 0; row < 2; ++row) EXPECT_EQ(history.value(row, u"user_name").toText(), author) << row;
    });
}

// Quantities given as real numbers keep their whole part (towards zero), on the
// row stored before sending and on the one stored after the backend took it.
TEST_F(InventoryStockTest, HistoryQuantitiesKeepTheirWholePart) {
    item("i", 3, 4.0);
    struct Case {
        const char* name;
        Json change;  // null: not given
        Json newQuantity;
        qint64 storedChange;
        qint64 storedQuantity;
    };
    // Cutting towards zero differs from rounding and from flooring: 2.9 becomes 2, -2.9 becomes -2
    // and not -3, and 0.4 becomes 0.
    const Case cases[] = {
        {"positive real", 2.9, 5.7, 2, 5},
        {"negative real", -2.9, 0.4, -2, 0},
        {"whole numbers", 4, 7, 4, 7},
        {"no change given", Json(), 3, 0, 3},
    };
    for (const ConnectivityState s : {ConnectivityState::offline, ConnectivityState::online}) {
        state = s;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (s == ConnectivityState::online ? " (online)" : " (offline)"));
            exec("DELETE FROM inventory_history");
            Json fields{{"type", "add"}, {"new_quantity", c.newQuantity}, {"unit_cost", 2}};
            // A null in the table means that the key is left out altogether, so the last case
            // tests a missing change, not one sent as null.
            if (!c.change.is_null()) fields["change"] = c.change;
            await(repo->addHistory("i", fields));
            const SqlResult history = historyRows("i");
            ASSERT_EQ(history.rowCount(), 1);
            EXPECT_EQ(history.value(0, u"change").toInteger(), c.storedChange);
            EXPECT_EQ(history.value(0, u"new_quantity").toInteger(), c.storedQuantity);
            EXPECT_DOUBLE_EQ(history.value(0, u"unit_cost").toReal(), 2.0);
            EXPECT_EQ(history.value(0, u"is_synced").toInteger(), s == ConnectivityState::online ? 1 : 0);
        }
    }
}

// A receipt books all its lines in one job: the items, movements and queued deltas end as
// they would with each change made on its own, in the same order.
TEST_F(InventoryStockTest, ChangesInOneJobEndAsTheSameRowsAsOneAtATime) {
    // The clock is fixed because the snapshots compare timestamps cell by cell; two runs at
    // different moments would otherwise never be equal.
    setClock(*parseUtcDateTime(QStringLiteral("2026-03-02T10:00:00Z")));
    state = ConnectivityState::offline;
    Json delivery = Json::object();
    delivery["note"] = "delivery";
    Json job = Json::object();
    job["linked_job_id"] = "job-1";
    job["job_title"] = "Door";
    // Items repeat on purpose: a later move must see what an earlier one in the same job left
    // behind. Item a goes 10, 14, 12, 13; item b is clamped to 0 at cost 2.5 and then takes the
    // unit cost 5.0, as it restarts from an empty stock.
    const std::vector<StockMove> moves = {
        {"a", 4, "add", delivery, 3.0, std::nullopt, std::nullopt},
        {"b", -5, "remove", job, std::nullopt, 2.5, std::nullopt},  // clamped at 0, new cost
        {"a", -2, "remove", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"c", 0, "add", std::nullopt, 9.0, std::nullopt, std::nullopt},  // moves nothing
        {"a", 1, "add", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"b", 2, "add", std::nullopt, 5.0, std::nullopt, std::nullopt},  // from 0: the unit cost
        {"c", 3, "add", std::nullopt, 1.25, std::nullopt, QStringLiteral("given-op")},
    };
    auto fixture = [this] {
        exec("DELETE FROM inventory");
        exec("DELETE FROM inventory_history");
        exec("DELETE FROM sync_queue");
        item("a", 10, 2.0, 5, false);
        item("b", 3, 4.0, 3, false);
        item("c", 0, 0.0, 0, false);
        // Fills columns that no move mentions, so the snapshot would show it if booking many
        // changes at once overwrote or blanked them.
        exec("UPDATE inventory SET sku = 'SKU-' || id, location = 'Shelf', price = 7.5");
    };
    // Every cell of the three tables, the random ids of entries and operations by their order.
    auto snapshot = [this] {
        QStringList lines;
        auto add = [&lines](const QString& table, const SqlResult& r) {
            for (int i = 0; i < r.rowCount(); ++i) {
                QStringList cells;
                for (int col = 0; col < r.columnCount(); ++col)
                    cells << r.columns()[col] + QLatin1Char('=') + r.at(i, col).toText();
                lines << table + QLatin1Char(' ') + cells.join(QLatin1Char(' '));
            }
        };
        add(QStringLiteral("item"), query("SELECT * FROM inventory ORDER BY id"));
        add(QStringLiteral("move"), query("SELECT * FROM inventory_history ORDER BY rowid"));
        // The queue's own id sets the order but is not among the compared columns, so the two runs
        // may number their operations differently.
        add(QStringLiteral("queued"), query("SELECT table_name, record_id, operation, payload, op_id, priority, "
                                            "retry_count, created_at FROM sync_queue ORDER BY id"));
        QString text = lines.join(QLatin1Char('\n'));
        // The ids are replaced throughout the text, also where a queued payload repeats its
        // history id. The link between the two is thereby compared as well: both places must turn
        // into the same "entry-0".
        const SqlResult ids = query("SELECT id FROM inventory_history ORDER BY rowid");
        for (int i = 0; i < ids.rowCount(); ++i) text.replace(ids.at(i, 0).toText(), QStringLiteral("entry-%1").arg(i));
        // The caller's own id is left out of the renaming and stays readable in the snapshot, so
        // losing it in either run would show up as a difference.
        const SqlResult ops = query("SELECT op_id FROM sync_queue WHERE op_id <> 'given-op' ORDER BY id");
        for (int i = 0; i < ops.rowCount(); ++i) text.replace(ops.at(i, 0).toText(), QStringLiteral("op-%1").arg(i));
        return text;
    };
    auto said = [](const std::vector<StockChange>& done) {
        QStringList out;
        for (const StockChange& c : done)
            out << QStringLiteral("%1 %2>%3 %4").arg(c.name).arg(c.before).arg(c.after).arg(int(c.written));
        return out;
    };

    fixture();
    std::vector<StockChange> together;
    InventoryRepo* r = repo.get();
    await(db->transaction([r, &moves, &together](Transaction& tx) -> QCoro::Task<void> {
        QCoro::Task<std::vector<StockChange>> booked = r->applyStockChanges(tx, moves);
        together = co_await std::move(booked);
    }));
    // Taken before fixture() runs again, since that empties all three tables.
    const QString oneJob = snapshot();

    fixture();
    std::vector<StockChange> alone;
    // The same moves in the same order, but with no transaction passed in, so each call makes its
    // change separately from the others.
    for (const StockMove& m : moves)
        alone.push_back(await(
            repo->applyStockChange(m.itemId, m.delta, m.type, m.extra, false, m.unitCost, m.newCost, nullptr, m.opId)));
    EXPECT_EQ(said(together), said(alone));
    EXPECT_EQ(oneJob, snapshot());
    // Spelled out as well, because comparing the two ways with each other would not notice a
    // mistake they share. The last digit tells whether anything was written; it is 0 for the move
    // of 0 units.
    EXPECT_EQ(said(together), (QStringList{"Item a 10>14 1", "Item b 3>0 1", "Item a 14>12 1", "Item c 0>0 0",
                                           "Item a 12>13 1", "Item b 0>2 1", "Item c 0>3 1"}));
    // Seven moves, of which the one with a delta of 0 writes no history.
    EXPECT_EQ(query("SELECT COUNT(*) FROM inventory_history").at(0, 0).toInteger(), 6);
}

// Uses a second repo whose client has no signed-in user, on the same database and engine, while
// the item belongs to the fixture's user.
TEST_F(InventoryStockTest, NobodySignedIn) {
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    FeatureRepo::Deps d;
    d.client = signedOut.get();
    d.database = db.get();
    InventoryRepo anonymous(d);
    anonymous.setSyncEngine(&engine());
    item("i", 3, 4.0);
    EXPECT_EQ(failureOf(anonymous.restock("i", 1, 1.0)), "Not authenticated");
    EXPECT_EQ(failureOf(anonymous.deductStock(3, "i", 1)), "Not authenticated");
    // Unlike the stock changes above, adding an entry without a user does not fail; it quietly
    // writes nothing, neither to the history nor to the queue.
    await(anonymous.addHistory("i", Json::object()));
    // The row exists on the device, yet it is not handed out when nobody is signed in.
    EXPECT_FALSE(await(anonymous.getItemById("i")).has_value());
    EXPECT_EQ(historyRows("i").rowCount(), 0);
    EXPECT_TRUE(queue().empty());
}

}  // namespace
}  // namespace qw
