// Stock that follows a job: the status change with the backend's procedure or
// the local cascade, new used items of a started job, the deduction and the
// restore through the one stock rule, the check before a job starts, the
// stock history of a procedure's answer and the quantities pending jobs hold.
//
// A cascade takes the locks of the stock items it touches first and then runs
// in one transaction: stock rows, their history and deltas, the job row and
// the queued job operations are kept or undone together. Nothing in the
// transaction calls the backend or waits for a lock.
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "data/queries/inventory_dao.h"
#include "data/queries/job_payments_dao.h"
#include "data/queries/jobs_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/jobs/job_repo_parts.h"
#include "features/records/job_row.h"
#include "features/records/job_status.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"
#include "sync/sync_values.h"

#include <algorithm>
#include <stdexcept>

namespace qw {

namespace {

using jobparts::kTag;

const QString kJobPending = QStringLiteral("PENDING");
const QString kJobActive = QStringLiteral("ACTIVE");
const QString kJobDone = QStringLiteral("DONE");
const QString kJobCancel = QStringLiteral("CANCEL");
const QString kUsedInJobStarted = QStringLiteral("jobs.used_in_job_started");

// The extra history fields of a stock change made for a job.
Json jobStockFields(const QString& note, const QString& jobId, const QString& title) {
    Json extra = Json::object();
    extra["note"] = note.toStdString();
    extra["linked_job_id"] = jobId.toStdString();
    extra["job_title"] = title.toStdString();
    return extra;
}

// "name (needed > available)" for each used item the stock cannot cover.
QCoro::Task<QStringList> shortItems(InventoryDao items, QString userId, QList<JobUsedItem> used) {
    QStringList shortList;
    for (const JobUsedItem& u : used) {
        // An entry without an item or with a quantity below 1 asks for nothing; the deduction
        // skips the same entries.
        if (u.id.isEmpty() || u.quantity < 1) continue;
        QCoro::Task<std::optional<InventoryTableData>> read = items.findById(userId, u.id);
        const std::optional<InventoryTableData> item = co_await std::move(read);
        // An item that is not found is not reported as short; the deduction later skips it with a
        // warning in the job's history. Needing 5 with 3 in stock gives "name (5 > 3)".
        if (!item || item->quantity - u.quantity >= 0) continue;
        shortList << item->name + QStringLiteral(" (") + QString::number(u.quantity) + QStringLiteral(" > ") +
                         QString::number(item->quantity) + QLatin1Char(')');
    }
    co_return shortList;
}

// Called once the transaction is through, so it reports only what was kept. The two numbers differ
// when a recorded item no longer exists or its recorded amount is below 1.
void logRestore(const JobRepo::StockMoves& moves) {
    if (!moves.restoreRan) return;
    debugLog(kTag + QStringLiteral("✅ Restored %1/%2 items to inventory").arg(moves.restored).arg(moves.recorded));
}

}  // namespace

namespace jobparts {

// Collects the ids for the locks from both sides of a change: the items to take and those recorded
// as taken. Repeats are left in.
QStringList stockItemIds(const QList<JobUsedItem>& items, const QMap<QString, qint64>& deducted) {
    QStringList ids;
    for (const JobUsedItem& i : items) ids << i.id;
    for (auto it = deducted.cbegin(); it != deducted.cend(); ++it) ids << it.key();
    return ids;
}

// Runs the body in a transaction that opens only once the locks of the items are held. The body
// must therefore touch no stock beyond itemIds. The database is kept by pointer and has to outlive
// the task. With no ids the transaction runs all the same.
QCoro::Task<void> stockTransaction(AppDatabase& db, QStringList itemIds,
                                   std::function<QCoro::Task<void>(Transaction&)> body) {
    AppDatabase* database = &db;
    QCoro::Task<void> run =
        withStockLocks(std::move(itemIds), [database, body]() { return database->transaction(body); });
    co_await std::move(run);
}

}  // namespace jobparts

// Sends the low-stock notices a deduction has collected. Callers run it after the transaction, so
// a deduction that was undone tells nobody.
QCoro::Task<void> JobRepo::announce(std::shared_ptr<StockMoves> moves) const {
    const InventoryRepo stock = inventory();
    for (const StockMoves::LowStock& low : moves->lowStock) {
        QCoro::Task<void> notice = stock.notifyLowStock(low.name, low.quantity);
        co_await std::move(notice);
    }
}

// ---- check, deduction, restore ----

QCoro::Task<QStringList> JobRepo::stockShortages(QList<JobUsedItem> items) const {
    QCoro::Task<QStringList> read = shortItems(InventoryDao(database()), userIdOrEmpty(), std::move(items));
    co_return co_await std::move(read);
}

// Reads outside any transaction, so the stock can still change before it is taken; deductIn
// therefore limits each amount again.
QCoro::Task<void> JobRepo::checkStock(QList<JobUsedItem> items) const {
    QCoro::Task<QStringList> read = stockShortages(std::move(items));
    const QStringList missing = co_await std::move(read);
    if (!missing.isEmpty()) throw InsufficientStockException(missing.join(QStringLiteral(", ")));
}

// The same check through the transaction's own connection: it sees stock changes made earlier in
// that transaction.
QCoro::Task<void> JobRepo::checkStockIn(Transaction& tx, QList<JobUsedItem> items) const {
    QCoro::Task<QStringList> read = shortItems(InventoryDao(tx.database(), &tx), userIdOrEmpty(), std::move(items));
    const QStringList missing = co_await std::move(read);
    if (!missing.isEmpty()) throw InsufficientStockException(missing.join(QStringLiteral(", ")));
}

// Takes the job's used items from stock and leaves the amounts really taken in moves->deducted. It
// does not write them to the job row; the caller does that in the same transaction. Stock that
// falls short is no error here: with 5 needed and 3 in stock, 3 are taken and recorded, so a later
// restore gives back 3.
QCoro::Task<void> JobRepo::deductIn(Transaction& tx, Job job, std::shared_ptr<StockMoves> moves) const {
    if (job.usedItems.isEmpty()) co_return;
    const QString userId = userIdOrEmpty();
    InventoryDao items(tx.database(), &tx);
    const InventoryRepo stock = inventory();
    // Per item, in first-use order: an item listed twice is taken once in total.
    QList<QPair<QString, qint64>> taken;
    for (const JobUsedItem& used : job.usedItems) {
        if (used.id.isEmpty() || used.quantity < 1) continue;
        QCoro::Task<std::optional<InventoryTableData>> read = items.findById(userId, used.id);
        const std::optional<InventoryTableData> item = co_await std::move(read);
        if (!item) {
            debugLog(kTag + QStringLiteral("⚠️ Stock item ") + used.id +
                     QStringLiteral(" not found, skipping deduction"));
            // Written through the transaction, so the warning disappears with it if the change is
            // undone.
            JobHistoryOptions warning;
            warning.note = QStringLiteral("jobs.stock_item_not_found");
            warning.details = Json{{"stockId", used.id.toStdString()}, {"requestedQty", used.quantity}};
            QCoro::Task<void> entry = historyIn(tx, newHistoryMap(job.id, QStringLiteral("warning"), warning));
            co_await std::move(entry);
            continue;
        }
        const qint64 before = item->quantity;
        // Stock already below zero gives 0 and not a negative amount: with -2 in stock and 5
        // needed, min gives -2 and max lifts it to 0.
        const qint64 take = std::max<qint64>(0, std::min(used.quantity, before));
        if (take > 0) {
            // Passing the transaction keeps the stock row, its history and its delta with the
            // job's change. The last flag tells taking from giving back, which restoreStock marks
            // with false.
            QCoro::Task<StockChange> change = stock.applyStockChange(
                used.id, -take, QStringLiteral("remove"), jobStockFields(kUsedInJobStarted, job.id, job.title), false,
                std::nullopt, std::nullopt, &tx, moves->nextOpId(used.id, true));
            const StockChange done = co_await std::move(change);
            // Only noted here, because a notice sent now could not be taken back if the
            // transaction failed.
            if (done.fellToLowStock()) moves->lowStock.append({done.name, done.after});
        }
        // Entries of 2 and 3 for one item end as one record of 5. An item with nothing left in
        // stock is recorded too, with 0.
        const auto at = std::find_if(taken.begin(), taken.end(), [&](const auto& e) { return e.first == used.id; });
        if (at == taken.end())
            taken.append({used.id, take});
        else
            at->second += take;
    }
    // moves->deducted has three states: unset leaves the amounts on the job row alone, JSON null
    // clears them, and a list replaces them. It stays unset here when no used item was found in
    // stock.
    if (!taken.isEmpty()) moves->deducted = jobparts::deductedList(taken);
}

// Deducts and writes the record to the job row in one transaction, for callers that have no other
// change of the row to join it to.
QCoro::Task<void> JobRepo::deductStock(Transaction& tx, Job job, std::shared_ptr<StockMoves> moves) const {
    // Copied first, as the job is moved away in the next statement.
    const QString id = job.id;
    QCoro::Task<void> deduct = deductIn(tx, std::move(job), moves);
    co_await std::move(deduct);
    if (!moves->deducted) co_return;
    Json changes = Json::object();
    changes["deducted_amounts"] = *moves->deducted;
    QCoro::Task<void> write = writeChangeIn(tx, id, changes, std::nullopt);
    co_await std::move(write);
}

// Gives back what the job's record says was taken, not what its used items list: a job that needed
// 5 and got 3 returns 3. The stored row is preferred to the job passed in, which may be older, and
// the job serves only when no row is found. The caller writes the cleared record.
QCoro::Task<void> JobRepo::restoreStock(Transaction& tx, Job job, QString reason,
                                        std::shared_ptr<StockMoves> moves) const {
    const QString userId = userIdOrEmpty();
    QCoro::Task<std::optional<JobsTableData>> read = JobsDao(tx.database(), &tx).findById(userId, job.id);
    const std::optional<JobsTableData> stored = co_await std::move(read);
    // Only what was recorded as taken comes back: a job that never took stock
    // (created DONE or CANCEL, or whose record was cleared) gives back nothing.
    const QMap<QString, qint64> recorded =
        stored ? deductedAmountsFromText(stored->deductedAmounts) : job.deductedAmounts;
    // An empty record still counts as a record and is cleared, though it gives nothing back.
    const bool hadRecord = stored ? stored->deductedAmounts.has_value() : !job.deductedAmounts.isEmpty();
    const QString title = stored ? stored->title : job.title;
    moves->restoreRan = true;
    InventoryDao items(tx.database(), &tx);
    const InventoryRepo stock = inventory();
    for (auto it = recorded.cbegin(); it != recorded.cend(); ++it) {
        // Counted before the checks, so the log can say 2/3 when one item was deleted.
        ++moves->recorded;
        if (it.key().isEmpty() || it.value() < 1) continue;
        QCoro::Task<std::optional<InventoryTableData>> readItem = items.findById(userId, it.key());
        const std::optional<InventoryTableData> item = co_await std::move(readItem);
        if (!item) {
            debugLog(kTag + QStringLiteral("⚠️ Stock item ") + it.key() +
                     QStringLiteral(" not found (deleted?), cannot restore"));
            // A deleted item does not stop the others from coming back.
            continue;
        }
        QCoro::Task<StockChange> change =
            stock.applyStockChange(it.key(), it.value(), QStringLiteral("add"),
                                   jobStockFields(QStringLiteral("jobs.") + reason, job.id, title), false, std::nullopt,
                                   std::nullopt, &tx, moves->nextOpId(it.key(), false));
        co_await std::move(change);
        ++moves->restored;
    }
    // JSON null, unlike unset, makes the caller clear the record, so a second restore finds
    // nothing to give back.
    if (hadRecord) moves->deducted = Json(nullptr);
}

// ---- the answer of a stock procedure ----

QCoro::Task<void> JobRepo::recordInventoryResult(Json answer, QString jobId, QString jobTitle, QString deductNote,
                                                 std::optional<QString> restoreNote) const {
    // Writes only history entries, from the quantities the backend reports; the stock rows
    // themselves are handled by applyJobInventoryResult. An answer without an inventory list
    // writes nothing.
    if (!answer.is_object() || !answer.contains("inventory") || !answer["inventory"].is_array()) co_return;
    const InventoryRepo stock = inventory();
    for (const Json& entry : answer["inventory"]) {
        if (!entry.is_object()) continue;
        const std::optional<QString> id = textOf(entry, "id");
        const std::optional<qint64> quantity = intOf(entry, "quantity");
        const std::optional<qint64> previous = intOf(entry, "previous");
        // An entry lacking its id or either quantity is skipped, and so is one that moved nothing.
        if (!id || !quantity || !previous || *quantity == *previous) continue;
        const QString kind = textOf(entry, "kind").value_or(QString());
        const bool down = *quantity < *previous;
        // The kind decides the note if it is given; otherwise the direction does. Going from 7 to
        // 10 without a kind takes the restore note, from 10 to 7 the deduction note. A caller that
        // passes no restore note gets its one note on each entry.
        QString note;
        if (kind == QLatin1String("restore"))
            note = restoreNote.value_or(deductNote);
        else
            note = (kind == QLatin1String("deduct") || down || !restoreNote) ? deductNote : *restoreNote;
        Json fields = Json::object();
        // Type and change follow the numbers, not the kind: from 10 to 7 gives "remove" and -3.
        fields["type"] = down ? "remove" : "add";
        fields["change"] = *quantity - *previous;
        fields["new_quantity"] = *quantity;
        fields["note"] = note.toStdString();
        fields["linked_inbound_order_id"] = nullptr;
        fields["order_number"] = nullptr;
        fields["linked_job_id"] = jobId.toStdString();
        fields["job_title"] = jobTitle.toStdString();
        QCoro::Task<void> written = stock.addHistory(*id, fields);
        co_await std::move(written);
    }
}

// Reads what pending jobs hold for the signed-in user, leaving out excludeJobId so that a job
// being edited need not count its own hold. Without a user the map is empty.
QCoro::Task<QMap<QString, qint64>> JobRepo::reservedQuantities(std::optional<QString> excludeJobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return QMap<QString, qint64>{};
    QCoro::Task<QMap<QString, qint64>> read =
        database().dao<JobsDao>().pendingReservations(*userId, excludeJobId.value_or(QString()));
    co_return co_await std::move(read);
}

// ---- status ----

QCoro::Task<void> JobRepo::changeStatus(QString id, QString newStatus) const {
    // The refusals come before any write: unknown job, refund lock, forbidden transition, open
    // payment, short stock. After them the backend is asked first, and the local cascade runs only
    // if no answer came.
    QCoro::Task<std::optional<Job>> read = getJob(id);
    const std::optional<Job> found = co_await std::move(read);
    if (!found) throw std::runtime_error("Job not found");
    const Job job = *found;
    const QString current = job.status.toUpper();
    const QString target = checkRefundLock(job, newStatus);
    if (!isAllowedTransition(current, target)) throw StatusTransitionException::invalid(current, target);
    const std::optional<QString> user = currentUserId();
    // An open payment blocks leaving DONE and any move to CANCEL. Other moves, such as ACTIVE to
    // PENDING, are not held up by it.
    if (user && ((current == kJobDone && target != kJobDone) || target == kJobCancel)) {
        QCoro::Task<bool> open = database().dao<JobPaymentsDao>().hasOpenPayment(*user, id);
        const bool hasPayment = co_await std::move(open);
        if (hasPayment) throw JobHasPaymentException();
    }
    // Only this move takes stock, so only this move checks it.
    const bool starting = current == kJobPending && target == kJobActive;
    if (starting) {
        QCoro::Task<void> check = checkStock(job.usedItems);
        co_await std::move(check);
    }
    // Built once, before the attempt, so that the local cascade and its queued operation carry the
    // opId of the same call.
    const JobProcedureCall call = changeJobStatusCall(id, target);

    // Stays empty when offline as well as after a failed call, and both lead to the local cascade.
    std::optional<Json> answer;
    if (isOnline()) {
        try {
            QCoro::Task<Json> rpc =
                supabaseCall<Json>(backendcall::rpc(client(), QStringLiteral("change_job_status"), call.params));
            answer = co_await std::move(rpc);
        } catch (...) {
            debugLog(kTag + QStringLiteral("change_job_status RPC failed, falling back to local cascade + queue: ") +
                     errorText(std::current_exception()));
        }
    }
    if (!answer) {
        QCoro::Task<void> local = changeStatusLocally(job, target, call.opId);
        co_await std::move(local);
        co_return;
    }

    // The backend has moved the stock: whatever fails from here on is logged,
    // and the local rows follow the answer or the next pull. Running the local
    // cascade now would take the stock a second time.
    try {
        QCoro::Task<void> applied = syncEngine().applyJobInventoryResult(id, *answer);
        co_await std::move(applied);
    } catch (...) {
        debugLog(kTag + QStringLiteral("change_job_status answer not applied: ") + errorText(std::current_exception()));
    }
    // Each follow-up has its own try, so one that fails does not keep the next from running.
    try {
        const QString note = starting ? kUsedInJobStarted : QStringLiteral("jobs.restored_from_job_status_change");
        // One note for all entries is enough here, since a status change either takes stock or
        // gives it back.
        QCoro::Task<void> recorded = recordInventoryResult(*answer, id, job.title, note);
        co_await std::move(recorded);
    } catch (...) {
        debugLog(kTag + QStringLiteral("change_job_status stock history not written: ") +
                 errorText(std::current_exception()));
    }
    JobHistoryOptions entry;
    entry.oldStatus = current;
    entry.newStatus = target;
    entry.details = Json{{"title", job.title.toStdString()}};
    try {
        QCoro::Task<void> history = addHistory(id, QStringLiteral("status_change"), entry);
        co_await std::move(history);
    } catch (...) {
        debugLog(kTag + QStringLiteral("change_job_status history not written: ") +
                 errorText(std::current_exception()));
    }
}

// Works out the row's changes and the direction of the stock before the transaction, because the
// locks must be known first. The transaction then does the writing, and the push, the notices and
// the history follow only when it has succeeded.
QCoro::Task<void> JobRepo::changeStatusLocally(Job job, QString target, QString opId) const {
    const QString current = job.status.toUpper();
    Json changes = Json::object();
    changes["status"] = target.toStdString();
    // Moving to DONE stamps the completion, and leaving DONE or CANCEL removes it. PENDING to
    // ACTIVE leaves the date untouched.
    if (target == kJobDone)
        changes["completed_date"] = nowUtcIso().toStdString();
    else if (current == kJobDone || current == kJobCancel)
        changes["completed_date"] = nullptr;
    // A cancelled job that is reopened starts without a record of taken stock, so a later restore
    // cannot give back amounts from its earlier run.
    if (current == kJobCancel && target == kJobPending) changes["deducted_amounts"] = nullptr;
    // At most one of the two flags is set. DONE back to ACTIVE sets neither: the stock stays
    // taken.
    const bool deduct = current == kJobPending && target == kJobActive;
    const bool restore = isStartedStatus(current) && (target == kJobPending || target == kJobCancel);

    // Shared with the body, which fills it inside the transaction; the log and the notices below
    // read it afterwards.
    const auto moves = std::make_shared<StockMoves>();
    moves->callOpId = opId;
    AppDatabase& db = database();
    const JobRepo* self = this;
    // A deduction locks the items to be used, a restore those recorded as taken, and a change that
    // moves no stock locks nothing.
    const QStringList itemIds = deduct    ? jobparts::stockItemIds(job.usedItems)
                                : restore ? jobparts::stockItemIds({}, job.deductedAmounts)
                                          : QStringList();
    // The lambda is no coroutine itself: it returns the task of changeStatusIn, whose parameters
    // are copies held in its own frame. The running work therefore does not depend on the lambda's
    // captures staying alive.
    auto body = [self, job, target, opId, changes, deduct, restore, moves](Transaction& tx) -> QCoro::Task<void> {
        return self->changeStatusIn(tx, job, target, opId, changes, deduct, restore, moves);
    };
    QCoro::Task<void> run = jobparts::stockTransaction(db, itemIds, body);
    co_await std::move(run);
    logRestore(*moves);
    // Started only now that the queued operations are committed, and not awaited, so the change
    // does not wait for the network.
    detach(syncEngine().pushPending(), nullptr, QStringLiteral("JobRepo"));
    QCoro::Task<void> notices = announce(moves);
    co_await std::move(notices);

    JobHistoryOptions entry;
    entry.oldStatus = current;
    entry.newStatus = target;
    entry.details = Json{{"title", job.title.toStdString()}};
    QCoro::Task<void> history = addHistory(job.id, QStringLiteral("status_change"), entry);
    co_await std::move(history);
}

// Moves the stock, writes the row and queues the operation, in that order, since the row needs the
// amounts the stock step produced. An error in any step leaves through the transaction and undoes
// them all.
QCoro::Task<void> JobRepo::changeStatusIn(Transaction& tx, Job job, QString target, QString opId, Json changes,
                                          bool deduct, bool restore, std::shared_ptr<StockMoves> moves) const {
    const QString current = job.status.toUpper();
    try {
        if (deduct) {
            QCoro::Task<void> step = deductIn(tx, job, moves);
            co_await std::move(step);
        } else if (restore) {
            QCoro::Task<void> step = restoreStock(tx, job, QString::fromLatin1(kRestoredFromJobStatusChange), moves);
            co_await std::move(step);
        }
    } catch (...) {
        debugLog(kTag + QStringLiteral("❌ CRITICAL: Inventory update FAILED during ") + current +
                 QStringLiteral(" → ") + target + QStringLiteral(": ") + errorText(std::current_exception()));
        // Thrown on after the log, because swallowing it would commit the new status without its
        // stock change.
        throw;
    }
    // A list after a deduction, null after a restore; when no stock was recorded or given back,
    // the key keeps what the caller put there.
    if (moves->deducted) changes["deducted_amounts"] = *moves->deducted;
    QCoro::Task<void> write = writeChangeIn(tx, job.id, changes, std::nullopt);
    co_await std::move(write);
    // After the UPDATE that carries the status: replayed, the procedure finds
    // the job already moved and moves no stock of its own.
    Json delta = Json::object();
    delta["new_status"] = target.toStdString();
    QCoro::Task<void> queued = OfflineQueue::enqueueIn(tx, QStringLiteral("JOB_STATUS_CHANGE_DELTA"), delta, job.id,
                                                       QStringLiteral("jobs"), userIdOrEmpty(), opId);
    co_await std::move(queued);
}

// ---- new used items of a started job ----

QCoro::Task<void> JobRepo::updateUsedItems(JobsTableData stored, Json changes, std::optional<Json> base,
                                           bool wake) const {
    // An edit of used items is sent in two parts: the items go through the stock procedure, and
    // the remaining changed fields follow as an ordinary update of the row. changes must hold
    // used_items.
    const Json newItems = changes["used_items"];
    const JobProcedureCall call = adjustJobInventoryCall(stored.id, newItems);
    JobsDao& dao = database().dao<JobsDao>();
    std::optional<Json> answer;
    if (isOnline()) {
        try {
            // The edit is in the local row before the call, so a failed call leaves a row that
            // already has the new items but still the old amounts; adjustUsedItemsIn is built for
            // that.
            QCoro::Task<void> local = dao.upsert(rowWithChanges(stored, changes, true));
            co_await std::move(local);
            QCoro::Task<Json> rpc =
                supabaseCall<Json>(backendcall::rpc(client(), QStringLiteral("adjust_job_inventory"), call.params));
            answer = co_await std::move(rpc);
        } catch (...) {
            debugLog(kTag + QStringLiteral("adjust_job_inventory RPC failed, falling back to local cascade + queue: ") +
                     errorText(std::current_exception()));
        }
    }
    if (!answer) {
        QCoro::Task<void> local = adjustUsedItemsLocally(stored, changes, base, call.opId, wake);
        co_await std::move(local);
        co_return;
    }

    // Answered: the backend has moved the stock; failures from here on are
    // logged and queued, never a second deduction.
    try {
        QCoro::Task<void> applied = syncEngine().applyJobInventoryResult(stored.id, *answer);
        co_await std::move(applied);
    } catch (...) {
        debugLog(kTag + QStringLiteral("adjust_job_inventory answer not applied: ") +
                 errorText(std::current_exception()));
    }
    try {
        // An edit can go both ways, so both notes are passed: raising one item from 2 to 5 takes
        // stock while dropping another gives it back.
        QCoro::Task<void> recorded = recordInventoryResult(*answer, stored.id, stored.title, kUsedInJobStarted,
                                                           QStringLiteral("jobs.restored_from_job_edit"));
        co_await std::move(recorded);
    } catch (...) {
        debugLog(kTag + QStringLiteral("adjust_job_inventory stock history not written: ") +
                 errorText(std::current_exception()));
    }

    Json rest = changes;
    // The procedure has dealt with the items and amounts, and the last two are local bookkeeping;
    // none of them belongs in the second update.
    for (const char* k : {"used_items", "deducted_amounts", "is_synced", "local_updated_at"}) rest.erase(k);
    // Time stamps alone are no reason for an update. An edit of only the items ends here, while
    // one that also changes the title goes on.
    bool other = false;
    for (auto it = rest.begin(); it != rest.end(); ++it)
        if (it.key() != "updated_at" && it.key() != "expected_updated_at") other = true;
    if (!other) co_return;
    try {
        QCoro::Task<std::optional<JobsTableData>> reread = dao.findById(stored.userId, stored.id);
        const std::optional<JobsTableData> now = co_await std::move(reread);
        // The expected stamp is taken from the row as reread after the procedure's answer, not
        // from the one the edit began with.
        if (now) rest["expected_updated_at"] = now->updatedAt ? Json(now->updatedAt->toStdString()) : Json(nullptr);
        QCoro::Task<Json> remote = supabaseCall<Json>(
            backendcall::update(client(), QStringLiteral("jobs"), rest, QStringLiteral("id"), stored.id));
        const Json returned = co_await std::move(remote);
        const std::optional<QString> stamp = firstRowUpdatedAt(returned);
        // An update that returns no row counts as failed, so the throw sends the rest to the queue
        // below.
        if (!stamp) throw std::runtime_error("no job row came back");
        if (now) {
            Json adopted = rest;
            // The local row takes the stamp the backend returned, so the next edit compares
            // against the backend's own value.
            adopted["updated_at"] = stamp->toStdString();
            QCoro::Task<void> synced = dao.upsert(rowWithChanges(*now, adopted, true));
            co_await std::move(synced);
        }
        co_return;
    } catch (...) {
        debugLog(kTag + QStringLiteral("residual jobs update failed, enqueuing: ") +
                 errorText(std::current_exception()));
    }
    // Over the row as the answer left it: the stored row from before the edit
    // would bring back the deducted amounts the procedure replaced.
    QCoro::Task<std::optional<JobsTableData>> reread = dao.findById(stored.userId, stored.id);
    const std::optional<JobsTableData> now = co_await std::move(reread);
    if (now) {
        QCoro::Task<void> unsynced = dao.upsert(rowWithChanges(*now, rest, false));
        co_await std::move(unsynced);
    }
    // Queued even when the local row is gone. wake is handed through from the caller.
    QCoro::Task<void> queued = enqueue(QStringLiteral("UPDATE"), stored.id, attachConflictBaseline(rest, base), wake);
    co_await std::move(queued);
}

// Makes the same edit without the backend: the old deduction is given back, the new one taken, and
// both operations are queued in one transaction.
QCoro::Task<void> JobRepo::adjustUsedItemsLocally(JobsTableData stored, Json changes, std::optional<Json> base,
                                                  QString opId, bool wake) const {
    // Read back from the merged row, so the items are parsed just as they will be from storage.
    // value() throws if that row has no used items.
    const QList<JobUsedItem> newItems = usedItemsFromText(rowWithChanges(stored, changes, false).usedItems.value());
    const QMap<QString, qint64> recorded = deductedAmountsFromText(stored.deductedAmounts);
    const auto moves = std::make_shared<StockMoves>();
    moves->callOpId = opId;
    AppDatabase& db = database();
    const JobRepo* self = this;
    auto body = [self, stored, changes, base, opId, moves](Transaction& tx) -> QCoro::Task<void> {
        return self->adjustUsedItemsIn(tx, stored, changes, base, opId, moves);
    };
    // Both the new items and those recorded earlier are locked, because the edit gives back the
    // one set and takes the other.
    QCoro::Task<void> run = jobparts::stockTransaction(db, jobparts::stockItemIds(newItems, recorded), body);
    co_await std::move(run);
    logRestore(*moves);
    // With wake false the operations stay queued and are not pushed from here.
    if (wake) detach(syncEngine().pushPending(), nullptr, QStringLiteral("JobRepo"));
    QCoro::Task<void> notices = announce(moves);
    co_await std::move(notices);
}

// Undoes the whole old deduction and takes the new one in full instead of working out a
// difference. With 4 in stock, 3 recorded and 5 now needed, the stock goes to 7 and then to 2, and
// 5 is recorded.
QCoro::Task<void> JobRepo::adjustUsedItemsIn(Transaction& tx, JobsTableData stored, Json changes,
                                             std::optional<Json> base, QString opId,
                                             std::shared_ptr<StockMoves> moves) const {
    JobsDao jobs(tx.database(), &tx);
    const QString userId = userIdOrEmpty();
    // The row as it is now: an online attempt may have written the edit
    // already; the recorded amounts are still those from before it.
    QCoro::Task<std::optional<JobsTableData>> read = jobs.findById(userId, stored.id);
    const std::optional<JobsTableData> now = co_await std::move(read);
    // If the row has gone, no stock is moved and nothing is queued.
    if (!now) co_return;
    const Job before = jobFromRow(*now);
    if (!before.deductedAmounts.isEmpty()) {
        QCoro::Task<void> restore = restoreStock(tx, before, QString::fromLatin1(kRestoredFromJobEdit), moves);
        co_await std::move(restore);
    }
    Json edited = changes;
    // Set by the restore to say that the old record is used up; the row must lose it together with
    // the stock coming back.
    if (moves->deducted) edited["deducted_amounts"] = nullptr;
    QCoro::Task<void> write = jobs.upsert(rowWithChanges(*now, edited, false));
    co_await std::move(write);
    // Reread so that the deduction works from the used items as stored.
    QCoro::Task<std::optional<JobsTableData>> reread = jobs.findById(userId, stored.id);
    const std::optional<JobsTableData> after = co_await std::move(reread);
    if (!after) co_return;
    const Job job = jobFromRow(*after);
    // Otherwise the null left by the restore could be taken for the result of the new deduction.
    moves->deducted.reset();
    if (!job.usedItems.isEmpty()) {
        QCoro::Task<void> deduct = deductIn(tx, job, moves);
        co_await std::move(deduct);
    }
    Json payload = changes;
    // These two fields are local bookkeeping and do not go into the queued update.
    for (const char* k : {"is_synced", "local_updated_at"}) payload.erase(k);
    // What is recorded now: the new deduction, or nothing once the old one came back.
    if (moves->deducted)
        payload["deducted_amounts"] = *moves->deducted;
    else if (!before.deductedAmounts.isEmpty())
        payload["deducted_amounts"] = nullptr;
    // A second write of the row is needed, as the first came before the amounts were known.
    if (moves->deducted) {
        Json recorded = Json::object();
        recorded["deducted_amounts"] = *moves->deducted;
        QCoro::Task<void> store = jobs.upsert(rowWithChanges(*after, recorded, false));
        co_await std::move(store);
    }
    // The UPDATE with the recorded amounts goes first: replayed, the
    // procedure then finds the stock already moved for these items.
    QCoro::Task<void> update = OfflineQueue::enqueueIn(
        tx, QStringLiteral("UPDATE"), attachConflictBaseline(payload, base), stored.id, QStringLiteral("jobs"), userId);
    co_await std::move(update);
    Json adjust = Json::object();
    // The unparsed items of the edit, the same value the direct call was built from, queued under
    // that call's opId.
    adjust["new_used_items"] = changes["used_items"];
    QCoro::Task<void> queued = OfflineQueue::enqueueIn(tx, QStringLiteral("JOB_INVENTORY_ADJUST"), adjust, stored.id,
                                                       QStringLiteral("jobs"), userId, opId);
    co_await std::move(queued);
}

}  // namespace qw
