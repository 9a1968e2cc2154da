// A job's status moves with its stock against the in-process stand-in: every
// move of the status table online (the backend's procedure) and offline (the
// local cascade and its queue, then sent), the refusals that write nothing,
// the low-stock notice, the fallback when the procedure gives no answer, and
// the answered procedure that is never followed by a second deduction, and
// jobs starting while counter sales take the same item.
#include "data/queries/job_payments_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/records/job_status.h"
#include "job_repo_fixture.h"

namespace qw::jobtest {
namespace {

// One row of the status table. Each run makes its own item, so deductedAfter carries %1 where that
// item's id goes. The length of stockOps is also the number of stock history rows expected, online
// as well as offline.
struct Move {
    const char* from;
    const char* to;
    qint64 stockAfter;          // of item A: 5 in stock, the job uses 3
    const char* deductedAfter;  // as stored locally, "<null>" for none
    const char* completed;      // "set", "null", or "kept" (the stamp the job had)
    QStringList stockOps;       // queued offline on the item, in order
};

// The job starts with A x 3; a started job took its 3 (stock 2) and recorded it.
// DONE and CANCEL jobs carry a completion stamp.
void seed(JobRepoTest& t, const QString& jobId, const QString& itemId, const QString& from) {
    // A cancelled job has given its parts back, so only ACTIVE and DONE count as started. Their
    // item begins at 5 - 3 = 2, the others at 5.
    const bool started = from == "ACTIVE" || from == "DONE";
    t.item(itemId, started ? 2 : 5);
    Json fields = Json::object();
    fields["status"] = from.toStdString();
    Json used = Json::array(
        {Json{{"id", itemId.toStdString()}, {"name", "A"}, {"quantity", 3}, {"cost_per_item", 1.0}, {"price", 2.0}}});
    fields["used_items"] = used;
    // The record has to agree with the reduced stock, because a restore goes by the recorded
    // amounts and not by the used items.
    if (started) fields["deducted_amounts"] = Json::array({Json{{"id", itemId.toStdString()}, {"qty", 3}}});
    // With a stamp present beforehand, a move such as DONE to ACTIVE shows that the stamp is
    // cleared and not merely never set.
    if (from == "DONE" || from == "CANCEL") fields["completed_date"] = "2026-01-15T10:00:00.000000Z";
    t.job(jobId, fields);
}

class JobStatusStockTest : public JobRepoTest {};

TEST_F(JobStatusStockTest, EveryMoveOfTheTableOnlineAndOffline) {
    const QStringList remove = {"STOCK_REMOVE_DELTA"};
    const QStringList add = {"STOCK_ADD_DELTA"};
    // Stock moves only when a job crosses between the unstarted side (PENDING, CANCEL) and the
    // started side (ACTIVE, DONE). ACTIVE to DONE and back stay on the started side, so stock
    // remains 2 and the deduction record is kept. Only the move to DONE leaves a completion stamp.
    const Move moves[] = {
        {"PENDING", "ACTIVE", 2, R"([{"id":"%1","qty":3}])", "null", remove},
        {"PENDING", "CANCEL", 5, "<null>", "null", {}},
        {"ACTIVE", "DONE", 2, R"([{"id":"%1","qty":3}])", "set", {}},
        {"ACTIVE", "CANCEL", 5, "<null>", "null", add},
        {"ACTIVE", "PENDING", 5, "<null>", "null", add},
        {"DONE", "ACTIVE", 2, R"([{"id":"%1","qty":3}])", "null", {}},
        {"DONE", "PENDING", 5, "<null>", "null", add},
        {"CANCEL", "PENDING", 5, "<null>", "null", {}},
    };
    int n = 0;
    for (const bool online : {true, false}) {
        for (const Move& m : moves) {
            const QString name = QStringLiteral("%1 -> %2 %3").arg(m.from, m.to, online ? "online" : "offline");
            SCOPED_TRACE(name.toStdString());
            // The counter runs on through both passes, giving job-1 to job-8 online and job-9 to
            // job-16 offline, so no run meets the rows of another.
            const QString jobId = QStringLiteral("job-%1").arg(++n);
            const QString itemId = QStringLiteral("item-%1").arg(n);
            state = ConnectivityState::online;
            seed(*this, jobId, itemId, m.from);
            // The queue is emptied after seeding so that the exact list compared below holds only
            // what the move itself queued.
            exec("DELETE FROM sync_queue");
            state = online ? ConnectivityState::online : ConnectivityState::offline;

            // The target is passed in lowercase while the stored status, the history entry and the
            // queued payload are all expected in uppercase, so changeStatus has to normalise it.
            await(repo->changeStatus(jobId, QString::fromLatin1(m.to).toLower()));

            const SqlResult row = jobRow(jobId);
            EXPECT_EQ(row.value(0, u"status").toText(), m.to);
            EXPECT_EQ(stock(itemId), m.stockAfter);
            EXPECT_EQ(deductedText(jobId), QString::fromLatin1(m.deductedAfter).replace("%1", itemId));
            const SqlValue completed = row.value(0, u"completed_date");
            if (QLatin1String(m.completed) == QLatin1String("set")) {
                EXPECT_FALSE(completed.isNull());
            } else {
                EXPECT_TRUE(completed.isNull()) << completed.toText().toStdString();
            }
            const SqlResult entries = history(jobId);
            ASSERT_EQ(entries.rowCount(), 1);
            EXPECT_EQ(entries.value(0, u"type").toText(), "status_change");
            EXPECT_EQ(entries.value(0, u"old_status").toText(), m.from);
            EXPECT_EQ(entries.value(0, u"new_status").toText(), m.to);
            EXPECT_EQ(Json::parse(entries.value(0, u"details").toText().toStdString()), Json({{"title", "Door"}}));
            const SqlResult moved = stockHistory(itemId);
            EXPECT_EQ(moved.rowCount(), m.stockOps.size());
            // ACTIVE to DONE also ends at stock 2 but writes no stock row, so this guard skips it.
            // Among the moves that do write one, 2 means the parts were taken and 5 means they
            // came back, which is what picks the note.
            if (moved.rowCount() == 1) {
                EXPECT_EQ(moved.value(0, u"linked_job_id").toText(), jobId);
                EXPECT_EQ(moved.value(0, u"note").toText(),
                          m.stockAfter == 2 ? "jobs.used_in_job_started" : "jobs.restored_from_job_status_change");
            }

            // Online, the procedure has already done the work on the backend. Anything left in the
            // queue would be sent on top of it, so the queue must be empty and the local rows
            // marked as synced.
            if (online) {
                EXPECT_TRUE(queue().empty()) << queuedOps().join(", ").toStdString();
                EXPECT_EQ(entries.value(0, u"is_synced").toInteger(), 1);
                EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 1);
            } else {
                // The queue order is part of the contract: stock first, then the job row, the
                // status delta and the history entry. For job-12, ACTIVE to CANCEL, that is
                // STOCK_ADD_DELTA inventory/item-12, UPDATE jobs/job-12, JOB_STATUS_CHANGE_DELTA
                // jobs/job-12 and the INSERT of its history row.
                QStringList expected;
                for (const QString& op : m.stockOps) expected << op + " inventory/" + itemId;
                expected << "UPDATE jobs/" + jobId << "JOB_STATUS_CHANGE_DELTA jobs/" + jobId
                         << "INSERT job_history/" + entries.value(0, u"id").toText();
                EXPECT_EQ(queuedOps(), expected);
                const Json delta = queuedPayload("JOB_STATUS_CHANGE_DELTA", jobId);
                // The whole payload is compared, so the status delta names the new status and
                // carries no stock amounts.
                EXPECT_EQ(delta, Json({{"new_status", m.to}}));
                EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 0);
                // Before the queue is sent the backend still has the seeded stock, 2 for a started
                // job and 5 for any other.
                EXPECT_EQ(serverStock(itemId),
                          m.from == QLatin1String("ACTIVE") || m.from == QLatin1String("DONE") ? 2 : 5);
                // Sent on reconnect: the backend ends where the online move left it.
                state = ConnectivityState::online;
                drain();
                EXPECT_TRUE(queue().empty()) << queuedOps().join(", ").toStdString();
            }
            // This is checked after both paths. The offline queue holds a stock delta and a status
            // delta for the same move, and the stock may change only once: ACTIVE to CANCEL must
            // end at 2 + 3 = 5, where a double restore would give 8.
            EXPECT_EQ(serverStock(itemId), m.stockAfter);
            const Json serverJob = *serverRow("jobs", jobId);
            EXPECT_EQ(serverJob["status"], m.to);
            EXPECT_EQ(serverRow("job_history", entries.value(0, u"id").toText()).has_value(), true);
        }
    }
    // A key still active here would mean that some move left its lock held.
    EXPECT_EQ(KeyedLock::instance().activeKeys(), 0);
}

TEST_F(JobStatusStockTest, RefusalsWriteNothing) {
    item("a", 2);
    job("pending", Json{{"used_items", usedItems({{"a", 3}})}});
    job("refunded", Json{{"status", "DONE"}, {"refunded_at", "2026-01-20T10:00:00.000000Z"}});
    job("done-paid", Json{{"status", "DONE"}});
    job("pending-paid");
    job("active-paid", Json{{"status", "ACTIVE"}});
    // Both payment states are covered: pending-paid gets a confirmed payment, the other two a
    // pending one. A payment that is only pending therefore blocks reopening a DONE job as well.
    for (const char* paid : {"done-paid", "pending-paid", "active-paid"})
        exec("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status) "
             "VALUES (?, ?, ?, 10, 'EUR', 'CASH', ?)",
             {QStringLiteral("pay-") + paid, userId, paid,
              QString::fromLatin1(paid) == "pending-paid" ? "confirmed" : "pending"});
    struct Case {
        const char* job;
        const char* target;
        const char* error;
    };
    // The rows also fix which refusal comes first. For the refunded job, DONE to DONE is reported
    // as an invalid transition, so the table is consulted before the refund. DONE to PENDING is a
    // valid move, so there the refund is what stops it. In "Item a (3 > 2)" the job needs 3 and 2
    // are in stock.
    const Case cases[] = {
        {"pending", "PENDING", "Invalid status transition: PENDING → PENDING"},
        {"pending", "DONE", "Invalid status transition: PENDING → DONE"},
        {"refunded", "PENDING", "refunded job cannot change status — undo the refund first"},
        {"refunded", "DONE", "Invalid status transition: DONE → DONE"},
        {"done-paid", "ACTIVE", "JobHasPaymentException: job has a recorded payment"},
        {"pending-paid", "CANCEL", "JobHasPaymentException: job has a recorded payment"},
        {"pending", "ACTIVE", "Item a (3 > 2)"},
        {"nobody", "ACTIVE", "Job not found"},
    };
    // A refused call changes nothing, so the second pass can run against the same seeded rows and
    // must give the same texts offline.
    for (const bool online : {true, false}) {
        state = online ? ConnectivityState::online : ConnectivityState::offline;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.job) + " -> " + c.target);
            EXPECT_EQ(failureOf(repo->changeStatus(c.job, c.target)), c.error);
        }
    }
    // These checks come after all sixteen refused calls, so one write by any of them, on either
    // side, shows up here.
    EXPECT_EQ(stock("a"), 2);
    EXPECT_EQ(serverStock("a"), 2);
    EXPECT_EQ(query("SELECT count(*) AS n FROM job_history").value(0, u"n").toInteger(), 0);
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(jobRow("refunded").value(0, u"status").toText(), "DONE");

    // A payment on a job that stays started does not block finishing it.
    state = ConnectivityState::offline;
    await(repo->changeStatus("active-paid", "DONE"));
    EXPECT_EQ(jobRow("active-paid").value(0, u"status").toText(), "DONE");
}

TEST_F(JobStatusStockTest, ShortItemsAreListedTogether) {
    item("a", 2);
    item("b", 0);
    item("c", 9);
    // Item c needs 9 and has 9, which is enough because only a need above the stock counts as
    // short. The id "gone" has no inventory row and is left out of the message instead of being
    // reported as short.
    job("j", Json{{"used_items", usedItems({{"a", 3}, {"b", 1}, {"c", 9}, {"gone", 4}})}});
    EXPECT_EQ(failureOf(repo->changeStatus("j", "ACTIVE")), "Item a (3 > 2), Item b (1 > 0)");

    // The same texts one by one, in item order; no id or no quantity asks for nothing.
    job("k", Json{{"used_items", usedItems({{"b", 1}, {"", 5}, {"a", 0}, {"a", 3}})}});
    EXPECT_EQ(await(repo->stockShortages(await(repo->getJob("k"))->usedItems)),
              (QStringList{"Item b (1 > 0)", "Item a (3 > 2)"}));
    EXPECT_TRUE(await(repo->stockShortages({})).isEmpty());
}

TEST_F(JobStatusStockTest, LowStockNoticeWhenTheDeductionCrossesTheThreshold) {
    struct Case {
        qint64 stock;
        qint64 used;
        qint64 noticeAt;  // -1: no notice
    };
    // A notice needs the stock to be above the threshold of 5 before and at or below it after. 7 -
    // 2 = 5 gives one, 7 - 1 = 6 has not reached the threshold, 5 - 1 = 4 started on it, and 6 - 6
    // = 0 drops straight past it.
    const Case cases[] = {
        {7, 2, 5},
        {7, 1, -1},
        {5, 1, -1},  // already at the threshold before
        {6, 6, 0},
    };
    int n = 0;
    for (const bool online : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 - %2 online %3").arg(c.stock).arg(c.used).arg(online).toStdString());
            const QString id = QStringLiteral("i%1").arg(++n);
            // Notices pile up in the fixture, so those of the previous row are dropped before the
            // next comparison.
            notices.clear();
            state = ConnectivityState::online;
            item(id, c.stock, 5);
            job(id, Json{{"used_items", Json::array({Json{{"id", id.toStdString()}, {"quantity", c.used}}})}});
            state = online ? ConnectivityState::online : ConnectivityState::offline;
            await(repo->changeStatus(id, "ACTIVE"));
            const QStringList expected =
                c.noticeAt < 0 ? QStringList() : QStringList{QStringLiteral("Item %1=%2").arg(id).arg(c.noticeAt)};
            EXPECT_EQ(notices, expected);
        }
    }
}

// New used items of a started job, offline: no stock check, the deduction takes
// what is there and warns once for an item that is gone.
TEST_F(JobStatusStockTest, DeductionTakesWhatIsThereAndWarnsForMissingItems) {
    state = ConnectivityState::offline;
    item("a", 2);
    // The job is already started with nothing used, so adding used items deducts at once without
    // passing through a status change.
    job("j", Json{{"status", "ACTIVE"}, {"used_items", Json::array()}});
    Json changes = Json{{"used_items", usedItems({{"a", 3}, {"gone", 1}})}};
    await(repo->updateJob("j", changes));
    EXPECT_EQ(stock("a"), 0);
    // Only 2 of the wanted 3 were there. The record says 2, so that a later restore gives back 2
    // and not the 3 listed among the used items.
    EXPECT_EQ(deductedText("j"), R"([{"id":"a","qty":2}])");
    const SqlResult entries = history("j");
    ASSERT_EQ(entries.rowCount(), 1);
    EXPECT_EQ(entries.value(0, u"type").toText(), "warning");
    EXPECT_EQ(entries.value(0, u"note").toText(), "jobs.stock_item_not_found");
    EXPECT_EQ(Json::parse(entries.value(0, u"details").toText().toStdString()),
              Json({{"stockId", "gone"}, {"requestedQty", 1}}));
    // The removal and the warning are queued while the items are worked through, ahead of the job
    // row and the inventory adjustment that close the edit. The missing item gets no stock
    // operation.
    EXPECT_EQ(queuedOps(),
              (QStringList{"STOCK_REMOVE_DELTA inventory/a", "INSERT job_history/" + entries.value(0, u"id").toText(),
                           "UPDATE jobs/j", "JOB_INVENTORY_ADJUST jobs/j"}));
}

// Restoring gives back what was recorded as taken, and nothing when nothing was.
TEST_F(JobStatusStockTest, OnlyWhatWasTakenComesBack) {
    struct Case {
        const char* name;
        const char* status;
        Json deducted;  // null: none recorded
        const char* target;
        qint64 stockAfter;
        bool listed = true;  // the item is still among the used items
    };
    // The stock is set to 5 in every row and not lowered for the job, so the end value shows
    // exactly what came back: 5 + 0 = 5 or 5 + 2 = 7. A result of 8 would mean that the used
    // quantity of 3 was returned in place of the recorded amount.
    const Case cases[] = {
        {"created DONE, back to PENDING", "DONE", nullptr, "PENDING", 5},
        {"created DONE, reopened and cancelled", "DONE", nullptr, "ACTIVE", 5},
        {"recorded 0 of 3", "ACTIVE", Json::array({Json{{"id", "%1"}, {"qty", 0}}}), "PENDING", 5},
        {"recorded 2 of 3", "ACTIVE", Json::array({Json{{"id", "%1"}, {"qty", 2}}}), "CANCEL", 7},
        {"recorded, no longer listed", "ACTIVE", Json::array({Json{{"id", "%1"}, {"qty", 2}}}), "PENDING", 7, false},
    };
    int n = 0;
    for (const bool online : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (online ? " online" : " offline"));
            const QString jobId = QStringLiteral("j%1").arg(++n);
            const QString itemId = QStringLiteral("i%1").arg(n);
            state = ConnectivityState::online;
            item(itemId, 5);
            Json fields =
                Json{{"status", c.status},
                     {"used_items",
                      c.listed ? Json::array({Json{{"id", itemId.toStdString()}, {"quantity", 3}}}) : Json::array()}};
            // A null leaves the field out altogether, which keeps "nothing recorded" apart from a
            // recorded quantity of 0.
            if (!c.deducted.is_null()) {
                // The row is copied before its id is filled in, because the table is const and is
                // read again in the second pass.
                Json d = c.deducted;
                d[0]["id"] = itemId.toStdString();
                fields["deducted_amounts"] = d;
            }
            job(jobId, fields);
            state = online ? ConnectivityState::online : ConnectivityState::offline;
            await(repo->changeStatus(jobId, c.target));
            // The status table has no move from DONE to CANCEL, so that row goes through ACTIVE.
            // Reopening must not deduct the 3 used items, or the stock would not stay at 5.
            if (QLatin1String(c.target) == QLatin1String("ACTIVE")) await(repo->changeStatus(jobId, "CANCEL"));
            EXPECT_EQ(stock(itemId), c.stockAfter);
            // Both passes go online and drain here, so the offline runs deliver their queue and
            // the backend is held to the same number as the device.
            state = ConnectivityState::online;
            drain();
            EXPECT_EQ(serverStock(itemId), c.stockAfter);
        }
    }
}

TEST_F(JobStatusStockTest, WithoutAnAnswerTheCascadeRunsUnderTheCallsOperationId) {
    item("a", 5);
    job("j", Json{{"used_items", usedItems({{"a", 3}})}});
    QString calledWith;
    // The replacement procedure notes the operation id it was called with and then fails, so the
    // backend moves no stock.
    server->registerRpc(QStringLiteral("change_job_status"),
                        [&calledWith](dev::RpcContext&, const Json& params) -> Json {
                            calledWith = QString::fromStdString(params.value("p_op_id", std::string()));
                            throw dev::RestFailure(500, QStringLiteral("XX000"), QStringLiteral("procedure crashed"));
                        });
    synctest::LogCapture log;
    await(repo->changeStatus("j", "ACTIVE"));
    EXPECT_EQ(log.count("[JobRepo] change_job_status RPC failed, falling back to local cascade + queue: "), 1);
    ASSERT_FALSE(calledWith.isEmpty());
    const std::optional<SyncQueueTableData> delta = queued("JOB_STATUS_CHANGE_DELTA", "j");
    ASSERT_TRUE(delta.has_value());
    // The queued delta must reuse the id of the failed call. The device cannot tell a crash from a
    // lost answer, and the shared id ties the queued change to the call it repeats.
    EXPECT_EQ(delta->opId, calledWith);
    EXPECT_EQ(stock("a"), 2);
    // The device has already gone from 5 to 2 through its own cascade. The backend stays at 5
    // because nothing has been drained yet.
    EXPECT_EQ(serverStock("a"), 5);
}

// The procedure moved the stock; a failure while applying its answer on the
// device must not make the device move it again.
TEST_F(JobStatusStockTest, AnAnsweredProcedureIsNeverFollowedByASecondDeduction) {
    item("a", 5);
    job("j", Json{{"used_items", usedItems({{"a", 3}})}});
    // The trigger aborts each update of the local inventory table. The backend's move still
    // succeeds, and the failure comes only when the device applies the answer.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON inventory BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    synctest::LogCapture log;
    await(repo->changeStatus("j", "ACTIVE"));
    // The trigger goes before the drain, so that it cannot interfere with later inventory writes.
    exec("DROP TRIGGER refuse");
    EXPECT_EQ(log.count("falling back to local cascade"), 0);
    EXPECT_EQ(log.count("[JobRepo] change_job_status answer not applied: "), 1);
    EXPECT_EQ(serverStock("a"), 2);
    EXPECT_EQ(history("j").rowCount(), 1);
    // Other entries may be waiting in the queue, but either of these two would ask for the 3 parts
    // again after the backend has already gone from 5 to 2.
    for (const SyncQueueTableData& op : queue()) {
        EXPECT_NE(op.operation, "STOCK_REMOVE_DELTA");
        EXPECT_NE(op.operation, "JOB_STATUS_CHANGE_DELTA");
    }
    drain();
    EXPECT_EQ(serverStock("a"), 2);
}

// The backend applied the procedure but its answer was lost: the device runs its cascade and
// queues it, and the queue, sent later (also to a restarted stand-in), moves nothing again.
TEST_F(JobStatusStockTest, AProcedureWhoseAnswerIsLostMovesTheStockOnce) {
    struct Case {
        const char* name;
        const char* from;
        qint64 before;  // of item A, on both sides; the job uses 3 of it
        qint64 after;
    };
    // The ACTIVE rows begin at 2 because 3 of 5 are already taken. Raising the used quantity from
    // 3 to 4 takes only the difference, so 2 becomes 1.
    const Case cases[] = {
        {"start", "PENDING", 5, 2},
        {"cancel", "ACTIVE", 2, 5},
        {"used items 3 -> 4", "ACTIVE", 2, 1},
    };
    setClock(Clock::nowUtc());  // frozen beside the stand-in's own clock; only moved on by the test
    int n = 0;
    for (const bool restart : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (restart ? ", stand-in restarted" : ""));
            const QString jobId = QStringLiteral("lost-%1").arg(++n);
            const QString itemId = QStringLiteral("lost-item-%1").arg(n);
            state = ConnectivityState::online;
            exec("DELETE FROM sync_queue");
            item(itemId, c.before);
            Json fields{{"status", c.from}, {"used_items", usedItems({{"a", 3}})}};
            // usedItems is called with "a" only to get the shape of an entry; its id is then
            // replaced by the item made for this run.
            fields["used_items"][0]["id"] = itemId.toStdString();
            // A started job needs its deduction on record. Without it the cancel row would give
            // nothing back, and the edit row would have no 3 to work out the difference from.
            if (QLatin1String(c.from) == QLatin1String("ACTIVE"))
                fields["deducted_amounts"] = Json::array({Json{{"id", itemId.toStdString()}, {"qty", 3}}});
            job(jobId, fields);

            loseProcedureAnswers();
            // The name of the row chooses the call, and any other name falls through to the edit.
            // A renamed or added row needs this chain kept in step.
            if (QLatin1String(c.name) == QLatin1String("start")) {
                await(repo->changeStatus(jobId, "ACTIVE"));
            } else if (QLatin1String(c.name) == QLatin1String("cancel")) {
                await(repo->changeStatus(jobId, "CANCEL"));
            } else {
                Json changes = Json::object();
                changes["used_items"] = usedItems({{"a", 4}});
                changes["used_items"][0]["id"] = itemId.toStdString();
                await(repo->updateJob(jobId, changes));
            }
            // Both sides have moved before anything is sent: the backend through the procedure,
            // the device through its cascade after the lost answer.
            EXPECT_EQ(serverStock(itemId), c.after);
            EXPECT_EQ(stock(itemId), c.after);
            if (restart) restartStandIn();
            server->clearFaults();
            // The clock is frozen, so time passes only by this step; an hour goes by before the
            // queue is sent.
            advance(std::chrono::seconds(3600));
            drain();
            EXPECT_TRUE(queue().empty()) << queuedOps().join(", ").toStdString();
            // For the start row the backend already stands at 5 - 3 = 2. Applying the queued
            // change a second time would take another 3.
            EXPECT_EQ(serverStock(itemId), c.after);
            EXPECT_EQ(stock(itemId), c.after);
        }
    }
}

TEST_F(JobStatusStockTest, TheProceduresAnswerWritesStockHistoryWithItsNotes) {
    state = ConnectivityState::offline;  // only the answer below writes
    item("a", 0);
    item("b", 0);
    item("c", 0);
    item("d", 0);
    // Three of the six entries must leave no history: c, whose quantity did not change, the one
    // with an empty id, and e, whose quantity is a string. Entry d has no kind, yet its rise from
    // 2 to 6 is recorded like a restore.
    const Json answer = Json::parse(R"({"inventory": [
        {"id": "a", "quantity": 2, "previous": 5, "kind": "deduct"},
        {"id": "b", "quantity": 4, "previous": 1, "kind": "restore"},
        {"id": "c", "quantity": 3, "previous": 3, "kind": "deduct"},
        {"id": "d", "quantity": 6, "previous": 2},
        {"id": "", "quantity": 1, "previous": 2},
        {"id": "e", "quantity": "1", "previous": 2}]})");
    struct Case {
        std::optional<QString> restoreNote;
        QMap<QString, QString> notes;  // item -> note of its one entry
    };
    // With a restore note, the entries that went up carry it and the deduction keeps the main
    // note. Without one, all three fall back to the main note.
    const Case cases[] = {
        {QStringLiteral("jobs.restored_from_job_edit"),
         {{"a", "jobs.used_in_job_started"},
          {"b", "jobs.restored_from_job_edit"},
          {"d", "jobs.restored_from_job_edit"}}},
        {std::nullopt,
         {{"a", "jobs.used_in_job_started"}, {"b", "jobs.used_in_job_started"}, {"d", "jobs.used_in_job_started"}}},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM inventory_history");
        await(repo->recordInventoryResult(answer, "j", "Door", "jobs.used_in_job_started", c.restoreNote));
        const SqlResult rows = query("SELECT item_id, type, change, new_quantity, note, linked_job_id, job_title "
                                     "FROM inventory_history ORDER BY rowid");
        ASSERT_EQ(rows.rowCount(), 3);
        QMap<QString, QString> notes;
        for (int i = 0; i < rows.rowCount(); ++i) {
            notes[rows.value(i, u"item_id").toText()] = rows.value(i, u"note").toText();
            EXPECT_EQ(rows.value(i, u"linked_job_id").toText(), "j");
            EXPECT_EQ(rows.value(i, u"job_title").toText(), "Door");
        }
        EXPECT_EQ(notes, c.notes);
        // Rows come back in insertion order, which follows the answer. Row 0 is a, with 2 - 5 = -3
        // as a "remove", and row 1 is b, with 4 - 1 = 3 as an "add".
        EXPECT_EQ(rows.value(0, u"type").toText(), "remove");
        EXPECT_EQ(rows.value(0, u"change").toInteger(), -3);
        EXPECT_EQ(rows.value(0, u"new_quantity").toInteger(), 2);
        EXPECT_EQ(rows.value(1, u"type").toText(), "add");
        EXPECT_EQ(rows.value(1, u"change").toInteger(), 3);
    }
}

}  // namespace
}  // namespace qw::jobtest

namespace qw::jobtest {
namespace {

// Counter sales and starting jobs on one item, all at once: every taking waits
// for the item's turn, so each history row says what was really taken, the
// queued removals add up to the stock that went, and the backend ends where
// the device does.
TEST_F(JobStatusStockTest, JobsAndCounterSalesTakeTurnsOnOneItem) {
    state = ConnectivityState::offline;
    // Five jobs and five sales each want 2, so 20 are asked of a stock of 6 and they cannot all be
    // served in full.
    item("a", 6);
    for (int i = 0; i < 5; ++i) job(QStringLiteral("j%1").arg(i), Json{{"used_items", usedItems({{"a", 2}})}});
    FeatureRepo::Deps d;
    d.client = client.get();
    d.database = db.get();
    // The counter is a second repository on the same database and client, so it shares no state of
    // the job repository's own. Giving it the same sync engine puts both kinds of removal in one
    // queue.
    InventoryRepo counter(d);
    counter.setSyncEngine(&engine());

    // A QCoro task starts running when it is called, so all ten are under way before the first one
    // is waited for.
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < 5; ++i) {
        running.push_back(repo->changeStatus(QStringLiteral("j%1").arg(i), "ACTIVE"));
        // The counter believes the whole stock is there.
        running.push_back(counter.deductStock(6, "a", 2, QStringLiteral("sale %1").arg(i)));
    }
    for (auto& task : running) {
        const QString error = failureOf(std::move(task));
        // Only insufficient_stock is accepted as an error. A start refused with a shortage text
        // such as "Item a (2 > 0)" would fail this check.
        EXPECT_TRUE(error.isEmpty() || error.contains("insufficient_stock")) << error.toStdString();
    }
    EXPECT_EQ(KeyedLock::instance().activeKeys(), 0);

    const qint64 left = stock("a");
    EXPECT_GE(left, 0);
    const SqlResult rows = stockHistory("a");
    qint64 changed = 0;
    // Each row's new_quantity must equal 6 plus the changes up to and including that row. If two
    // takings both read 6 and both wrote 4, the second row would say 4 where 2 is expected.
    qint64 expected = 6;
    for (int r = 0; r < rows.rowCount(); ++r) {
        changed += rows.value(r, u"change").toInteger();
        expected += rows.value(r, u"change").toInteger();
        EXPECT_EQ(rows.value(r, u"new_quantity").toInteger(), expected) << "row " << r;
    }
    EXPECT_EQ(6 + changed, left);
    qint64 queuedOut = 0;
    for (const SyncQueueTableData& op : queue())
        if (op.operation == "STOCK_REMOVE_DELTA") queuedOut += payloadOf(op)["delta_qty"].get<qint64>();
    // The queued removals are positive amounts, so their sum must equal what left the stock. A
    // sale that was refused may not leave a removal behind.
    EXPECT_EQ(queuedOut, 6 - left);
    // What each started job recorded is what its rows took.
    for (int i = 0; i < 5; ++i) {
        const QString id = QStringLiteral("j%1").arg(i);
        qint64 recorded = 0;
        // A job without a deduction record counts as 0 here, which must then match having no stock
        // taken in its name.
        if (const QString text = deductedText(id); text != "<null>")
            for (const Json& e : Json::parse(text.toStdString())) recorded += e["qty"].get<qint64>();
        // A removal has a negative change, so subtracting it turns -2 into 2 taken, comparable
        // with the recorded quantity.
        qint64 taken = 0;
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.value(r, u"linked_job_id").toText() == id) taken -= rows.value(r, u"change").toInteger();
        EXPECT_EQ(recorded, taken) << id.toStdString();
    }

    state = ConnectivityState::online;
    // Sending the queue must bring the backend to the device's figure, with the jobs' and the
    // sales' removals each counted once.
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(serverStock("a"), left);
}

}  // namespace
}  // namespace qw::jobtest
