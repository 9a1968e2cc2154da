// The one stock rule of the program: the item row with its running average
// cost, the history entry and the queued stock-delta operation, written in
// one transaction; restock and removal under the item's lock; the low-stock
// notice; history entries that move no stock.
#include "core/async.h"
#include "core/errors.h"
#include "core/keyed_lock.h"
#include "core/log.h"
#include "core/money.h"
#include "core/timestamps.h"
#include "data/database_accessor.h"
#include "data/queries/inventory_dao.h"
#include "data/sync_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/records/record_writes.h"
#include "features/records/remote_insert.h"
#include "settings/settings_service.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QUuid>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace qw {

// Everything the rule needs, taken on this thread before the job starts.
struct StockWrite {
    QString userId;
    QString itemId;
    // Signed amount: above 0 adds stock, below 0 removes it, and 0 only reads the row without
    // writing anything.
    qint64 delta = 0;
    // Price per added unit. stockWrite fills it only when delta is above 0, so a removal never
    // carries one.
    std::optional<double> unitCost;
    // Cost price to put on the item with a removal; stockWrite fills it only when delta is below
    // 0.
    std::optional<double> newCost;
    int decimals = 2;
    // The history map of the queued payload: base fields with the caller's laid over.
    Json history;
    QString opId;  // of the queued operation
};

namespace {

const QString kTag = QStringLiteral("[InventoryRepo] ");

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The direction travels in the operation name because the payload's delta_qty is always positive.
// A delta of 0 never gets here: such a change returns before it is queued, and its result is not
// marked as written.
QString stockOperation(const StockWrite& w) {
    return w.delta > 0 ? QStringLiteral("STOCK_ADD_DELTA") : QStringLiteral("STOCK_REMOVE_DELTA");
}

// What the changes of one job share on the worker: the history INSERT of the last row shape
// and the queue writer, which keeps what it read of the queue for the later changes.
struct StockJob {
    SqlConnection& c;
    SyncDao::JobQueueWriter queue;
    QStringList historyNames;
    QString historySql;

    // Reuses the SQL text while the column names match the last entry's in number and order, and
    // rebuilds it as soon as one differs. The returned reference points into the job, so the next
    // call with another shape overwrites the text.
    const QString& historyInsert(const TableSpec& history, const ColumnMap& cols) {
        bool same = historyNames.size() == cols.size();
        for (qsizetype i = 0; same && i < historyNames.size(); ++i)
            same = historyNames[i] == cols.entries()[size_t(i)].first;
        if (!same) {
            historyNames = cols.keys();
            historySql = sqlgen::insertSql(history.sqlName, cols, InsertMode::InsertOrReplace);
        }
        return historySql;
    }
};

// The rule for one change on the worker: read, item row, history entry, queued operation.
// A later change of the same item in the same job reads the row this one wrote.
StockChange writeStockChangeOn(StockJob& job, const StockWrite& w) {
    SqlConnection& c = job.c;
    // A deleted item or one of another user gives no row, so both end as "Item not found", just
    // like an unknown id.
    const std::vector<InventoryTableData> rows = InventoryTable::query(
        c, QStringLiteral("SELECT * FROM inventory WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {w.itemId, w.userId});
    if (rows.empty()) throw std::runtime_error("Item not found");
    const InventoryTableData& row = rows.front();
    StockChange done;
    done.name = row.name;
    done.critical = row.criticalQuantity;
    done.before = row.quantity;
    done.after = row.quantity;
    // The caller still gets the name, the critical quantity and the current quantity, but
    // `written` is left alone, so nothing is queued or announced.
    if (w.delta == 0) return done;

    const bool addition = w.delta > 0;
    const qint64 n = addition ? w.delta : -w.delta;
    const qint64 before = row.quantity;
    // A removal stops at 0: with 3 in stock and 5 removed the row gets 0, while the history entry
    // and the queued payload still carry the full 5. removeUnderLock refuses such a removal
    // beforehand; direct callers of applyStockChange get the clamp.
    const qint64 after = addition ? before + n : std::max<qint64>(0, before - n);
    const QString stamp = nowUtcIso();
    // `average` is set only by an addition with a unit cost and also goes into the history entry;
    // `cost` is whatever the item row's cost price becomes, from either direction.
    std::optional<double> average;
    std::optional<double> cost;
    if (addition && w.unitCost) {
        const double u = *w.unitCost;
        // The average weighted by quantity: 10 units at 2.00 plus 5 at 3.50 give (20 + 17.5) / 15
        // = 2.50. When the new total is below 1, as with -5 in stock and 5 added, the unit cost is
        // taken as it is, which also keeps the divisor from being 0.
        const double mixed = before + n < 1 ? u : (double(before) * row.costPrice + double(n) * u) / double(before + n);
        average = roundTo(mixed, w.decimals);
        cost = average;
    } else if (!addition && w.newCost) {
        // A removal's cost is stored as the caller gave it, without averaging or rounding.
        cost = w.newCost;
    }
    // Only the columns the rule changes: a whole-row write would also rewrite every index of the
    // item (names, SKU, prices) for values that stay as they are.
    const QString local = nowUtcIso();
    // Without a new cost the statement leaves cost_price out, so the stored price survives. Both
    // forms clear is_synced, marking the row as having local changes.
    if (cost)
        c.executeAlone(QStringLiteral("UPDATE inventory SET quantity = ?, cost_price = ?, updated_at = ?, "
                                      "local_updated_at = ?, is_synced = 0 WHERE id = ?"),
                       {after, *cost, stamp, local, row.id});
    else
        c.executeAlone(QStringLiteral("UPDATE inventory SET quantity = ?, updated_at = ?, local_updated_at = ?, "
                                      "is_synced = 0 WHERE id = ?"),
                       {after, stamp, local, row.id});
    c.noteChanged(QStringLiteral("inventory"));

    // The local copy carries what the backend's answer settles later.
    Json entryMap = w.history;
    // entryMap is a copy, so the change, the new quantity and the average stay out of w.history,
    // which goes into the payload below. They are set last and therefore win over keys of the same
    // name from the caller's extra fields.
    entryMap["change"] = addition ? n : -n;
    entryMap["new_quantity"] = after;
    if (average) entryMap["avg_cost"] = *average;
    const InventoryHistoryTableCompanion entry = InventoryHistoryTableCompanion::fromMap(entryMap, false);
    const TableSpec& history = InventoryHistoryTable::Schema::spec();
    const ColumnMap cols = entry.toColumns();
    // The item row has already been updated here, so a bad entry must leave by exception for the
    // transaction to undo that update too; returning instead would keep a stock change with no
    // history.
    RowValidation invalid = validateColumns(history, cols, true);
    if (!invalid.isEmpty()) throw InvalidRowException(entry.toString(), std::move(invalid));
    // The values are bound by position, so they must come from the same `cols` the statement was
    // built from.
    c.insert(job.historyInsert(history, cols), sqlgen::valuesOf(cols));

    Json payload = Json::object();
    // The operation carries the amount moved and not the resulting quantity: a delta of -4 becomes
    // STOCK_REMOVE_DELTA with delta_qty 4.
    payload["delta_qty"] = n;
    payload["history"] = w.history;
    // The unit cost is queued as entered, not the rounded average computed for the local row.
    if (addition && w.unitCost) payload["unit_cost"] = *w.unitCost;
    if (!addition && w.newCost) payload["new_cost"] = *w.newCost;
    job.queue.store(
        OfflineQueue::entryFor(stockOperation(w), payload, w.itemId, QStringLiteral("inventory"), w.userId, w.opId));
    done.after = after;
    done.written = true;
    return done;
}

// Every change in one job on the worker, in their order: one round trip for a receipt of
// hundreds of lines instead of four per line.
QCoro::Task<std::vector<StockChange>> writeStockChanges(Transaction& tx,
                                                        std::shared_ptr<const std::vector<StockWrite>> writes) {
    const QSet<qint64> inFlight = tx.database().dao<SyncDao>().inFlightIds();  // snapshot: the set lives on this thread
    // The lambda holds its own share of `writes`, so the list stays alive while the worker reads
    // it. An exception from one change ends the loop, and the changes after it are not tried.
    QCoro::Task<std::vector<StockChange>> job = tx.run([writes, inFlight](SqlConnection& c) {
        std::vector<StockChange> done;
        done.reserve(writes->size());
        // One StockJob serves the whole loop. Its column names start empty, so the first history
        // entry builds the statement and later ones of the same shape reuse it.
        StockJob shared{c, SyncDao::JobQueueWriter(c, inFlight), {}, {}};
        for (const StockWrite& w : *writes) done.push_back(writeStockChangeOn(shared, w));
        return done;
    });
    std::vector<StockChange> done = co_await std::move(job);
    // Results sit at the index of their write, which is what lets the two lists be paired here.
    // Zero deltas queued nothing and are skipped.
    for (size_t i = 0; i < done.size(); ++i)
        if (done[i].written) {
            const StockWrite& w = (*writes)[i];
            // Must name the same operation and opId that the worker stored, hence the second call
            // of stockOperation on the same write.
            OfflineQueue::enqueuedIn(tx, stockOperation(w), QStringLiteral("inventory"), w.itemId, w.opId);
        }
    co_return done;
}

// Hands the result out through `done` because a transaction body returns no value. `writes` must
// hold at least one change, since the first result is taken unchecked.
QCoro::Task<void> writeOneStockChange(Transaction& tx, std::shared_ptr<const std::vector<StockWrite>> writes,
                                      std::shared_ptr<StockChange> done) {
    QCoro::Task<std::vector<StockChange>> job = writeStockChanges(tx, std::move(writes));
    *done = (co_await std::move(job)).front();
}

}  // namespace

// Restock, removal and withStockLocks all build their key here; code that used another key for an
// item would not wait for them.
QString inventoryLockKey(const QString& itemId) { return QStringLiteral("inventory:") + itemId; }

// The same job, item, direction and ordinal always give the same id, so repeating a job names the
// same operations again. The ordinal tells apart several moves of one item in one direction: 0
// hashes "<item>/remove", 2 hashes "<item>/remove/2".
QString stockMoveOpId(const QString& jobOpId, const QString& itemId, bool removal, int ordinal) {
    QString name = itemId + (removal ? QStringLiteral("/remove") : QStringLiteral("/add"));
    if (ordinal > 0) name += QLatin1Char('/') + QString::number(ordinal);
    return QUuid::createUuidV5(QUuid(jobOpId), name).toString(QUuid::WithoutBraces);
}

// Runs `body` with the locks of all named items held; empty ids are skipped. Inside it,
// applyStockChange and applyStockChanges fit, as they take no lock themselves.
QCoro::Task<void> withStockLocks(QStringList itemIds, std::function<QCoro::Task<void>()> body) {
    QStringList keys;
    for (const QString& id : itemIds)
        if (!id.isEmpty()) keys << inventoryLockKey(id);
    QCoro::Task<void> held = KeyedLock::instance().runAll(keys, std::move(body));
    co_await std::move(held);
}

// True only for the change that reaches or passes the critical quantity from above. With critical
// 5, going from 6 to 5 or from 10 to 0 counts, but 5 to 4 does not, so further removals don't
// repeat the notice. A critical quantity of 0 turns it off.
bool crossesLowStock(qint64 critical, qint64 before, qint64 after) {
    return critical > 0 && critical < before && critical >= after;
}

Json InventoryRepo::newHistoryMap(QString entryId, QString itemId, QString type, std::optional<double> unitCost) const {
    Json m = Json::object();
    m["id"] = entryId.toStdString();
    m["item_id"] = itemId.toStdString();
    m["user_id"] = currentUserId().value_or(QString()).toStdString();
    m["user_name"] = historyUserName(client()).toStdString();
    m["user_email"] = currentUserEmailOf(client()).value_or(QString()).toStdString();
    m["type"] = type.toStdString();
    m["created_at"] = nowUtcIso().toStdString();
    if (unitCost) m["unit_cost"] = *unitCost;
    return m;
}

// Reads the session and the settings, so it runs on the calling thread before the job; the worker
// then needs nothing but the StockWrite.
StockWrite InventoryRepo::stockWrite(const StockMove& move) const {
    StockWrite w;
    w.userId = currentUserId().value_or(QString());
    w.itemId = move.itemId;
    w.delta = move.delta;
    w.unitCost = move.delta > 0 ? move.unitCost : std::nullopt;
    w.newCost = move.delta < 0 ? move.newCost : std::nullopt;
    w.decimals = settings().decimalPlaces();
    // Passes the cost already filtered by direction, so a removal's history gets no unit_cost from
    // here.
    w.history = newHistoryMap(newUuid(), move.itemId, move.type, w.unitCost);
    if (move.extra && move.extra->is_object())
        for (auto it = move.extra->begin(); it != move.extra->end(); ++it) w.history[it.key()] = it.value();
    // A caller that needs a repeatable operation id passes its own, for example one from
    // stockMoveOpId.
    w.opId = move.opId ? *move.opId : newUuid();
    return w;
}

// Takes no lock: restock and deductStock call it with the item's lock held, and other callers have
// to see to that themselves.
QCoro::Task<StockChange> InventoryRepo::applyStockChange(QString itemId, qint64 delta, QString type,
                                                         std::optional<Json> extra, bool kick,
                                                         std::optional<double> unitCost, std::optional<double> newCost,
                                                         Transaction* tx, std::optional<QString> opId) const {
    const auto writes = std::make_shared<const std::vector<StockWrite>>(std::vector<StockWrite>{
        stockWrite(StockMove{itemId, delta, type, std::move(extra), unitCost, newCost, std::move(opId)})});
    const auto done = std::make_shared<StockChange>();
    // Given a transaction, the change joins it and stands or falls with the caller's other writes;
    // otherwise it gets one of its own, finished before the push below starts.
    if (tx) {
        QCoro::Task<void> joined = writeOneStockChange(*tx, writes, done);
        co_await std::move(joined);
    } else {
        QCoro::Task<void> own =
            database().transaction([writes, done](Transaction& t) { return writeOneStockChange(t, writes, done); });
        co_await std::move(own);
    }
    // With the caller's transaction the push waits for its commit: the
    // database serves nothing else meanwhile.
    if (done->written && kick) detach(syncEngine().pushPending(), nullptr, QStringLiteral("InventoryRepo"));
    const StockChange result = *done;
    co_return result;
}

// Results come back in the order of `moves`. No push is started here, because the caller's
// transaction is still open.
QCoro::Task<std::vector<StockChange>> InventoryRepo::applyStockChanges(Transaction& tx,
                                                                       std::vector<StockMove> moves) const {
    std::vector<StockWrite> writes;
    writes.reserve(moves.size());
    for (const StockMove& m : moves) writes.push_back(stockWrite(m));
    QCoro::Task<std::vector<StockChange>> job =
        writeStockChanges(tx, std::make_shared<const std::vector<StockWrite>>(std::move(writes)));
    co_return co_await std::move(job);
}

QCoro::Task<void> InventoryRepo::restock(QString itemId, qint64 quantity, std::optional<double> unitCost,
                                         std::optional<QString> note, bool kick) const {
    if (quantity < 1) throw std::invalid_argument("quantity must be positive");
    if (!currentUserId()) throw std::runtime_error("Not authenticated");
    std::optional<Json> extra;
    if (note) {
        extra = Json::object();
        (*extra)["note"] = note->toStdString();
    }
    const QString id = itemId;
    // The repository is captured as a bare pointer, so it must outlive the wait for the lock and
    // the write.
    const InventoryRepo* self = this;
    QCoro::Task<StockChange> locked =
        KeyedLock::instance().run<StockChange>(inventoryLockKey(id), [self, id, quantity, unitCost, extra, kick]() {
            return self->applyStockChange(id, quantity, QStringLiteral("add"), extra, kick, unitCost);
        });
    co_await std::move(locked);
}

QCoro::Task<void> InventoryRepo::deductStock(qint64 available, QString itemId, qint64 quantity,
                                             std::optional<QString> note, bool kick) const {
    if (quantity < 1) throw std::invalid_argument("quantity must be positive");
    // An early refusal from the quantity the caller last saw, before any lock is taken. The stored
    // quantity is checked again in removeUnderLock, since it may have changed in the meantime.
    if (available < quantity) throw InsufficientStockException();
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    std::optional<Json> extra;
    if (note) {
        extra = Json::object();
        (*extra)["note"] = note->toStdString();
    }
    const QString id = itemId;
    const QString userId = *user;
    const InventoryRepo* self = this;
    auto removeLocked = [self, id, userId, quantity, extra, kick]() -> QCoro::Task<StockChange> {
        return self->removeUnderLock(id, userId, quantity, extra, kick);
    };
    QCoro::Task<StockChange> locked = KeyedLock::instance().run<StockChange>(inventoryLockKey(id), removeLocked);
    const StockChange removal = co_await std::move(locked);
    // Runs after the lock is released, so a slow notice does not hold up other moves of the item.
    if (removal.fellToLowStock()) {
        QCoro::Task<void> notice = notifyLowStock(removal.name, removal.after);
        co_await std::move(notice);
    }
}

// The caller must hold the item's lock, which keeps other locked moves from changing the quantity
// between this check and the write. With 3 in stock, asking for 5 throws here instead of being cut
// to 0.
QCoro::Task<StockChange> InventoryRepo::removeUnderLock(QString itemId, QString userId, qint64 quantity,
                                                        std::optional<Json> extra, bool kick) const {
    QCoro::Task<std::optional<InventoryTableData>> read = database().dao<InventoryDao>().findById(userId, itemId);
    const std::optional<InventoryTableData> row = co_await std::move(read);
    if (!row) throw std::runtime_error("Item not found");
    if (row->quantity < quantity) throw InsufficientStockException();
    QCoro::Task<StockChange> change = applyStockChange(itemId, -quantity, QStringLiteral("remove"), extra, kick);
    co_return co_await std::move(change);
}

// A failing notice is only logged: the stock has already moved, and an exception would make the
// finished removal look failed to the caller.
QCoro::Task<void> InventoryRepo::notifyLowStock(QString name, qint64 quantity) const {
    const auto& notify = syncEngine().hooks().notifyLowStock;
    if (!notify) co_return;
    try {
        QCoro::Task<void> shown = notify(name, quantity);
        co_await std::move(shown);
    } catch (...) {
        debugLog(kTag + QStringLiteral("low-stock notice failed: ") + errorText(std::current_exception()));
    }
}

// Without a signed-in user it returns quietly, where restock and deductStock throw.
QCoro::Task<void> InventoryRepo::addHistory(QString itemId, Json fields) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    // Fields that are not an object count as none. The identity keys are set after this copy, so
    // here they override the caller's, the reverse of stockWrite, where the caller's extra fields
    // win.
    Json entry = fields.is_object() ? fields : Json::object();
    const QString entryId = newUuid();
    entry["id"] = entryId.toStdString();
    entry["item_id"] = itemId.toStdString();
    entry["user_id"] = user->toStdString();
    entry["user_name"] = historyUserName(client()).toStdString();
    entry["user_email"] = currentUserEmailOf(client()).value_or(QString()).toStdString();
    entry["created_at"] = nowUtcIso().toStdString();
    QCoro::Task<void> written = writeNewRow<InventoryHistoryTableCompanion>(
        client(), *this, database().dao<InventoryHistoryDao>(), QStringLiteral("inventory_history"), entry, entryId,
        *user, kTag + QStringLiteral("Remote history insert failed, enqueuing: "));
    co_await std::move(written);
}

QCoro::Task<void> InventoryRepo::enqueue(QString operation, QString recordId, Json payload, bool kick) const {
    const QString user = currentUserId().value_or(QString());
    QCoro::Task<void> queued =
        offlineQueue().enqueue(operation, std::move(payload), recordId, QStringLiteral("inventory"), user, kick);
    co_await std::move(queued);
}

}  // namespace qw
