/*
 * Writes a conflict's kept values into the local database and queues them for upload, as an update
 * of the existing row or as a new record. applyConflictChanges hands the changes to the operation
 * registered for the table, or to updateLocalRecordAndQueue when there is none. Both generic
 * writers resolve a WriteSite, reduce the input to the table's own columns, write locally and then
 * queue. If queueing fails, they take the local write back and pass the failure on, so the local
 * step has to come first and its undo data must be known by then.
 */
#include "features/sync/apply_conflict_changes.h"

#include "core/json.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/database_accessor.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/conflicts/conflict_field_table.h"
#include "sync/conflicts/sync_conflict.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"
#include "sync/synced_tables.h"

#include <QHash>
#include <QUuid>

namespace qw {

namespace {

// A function-local static is built on first use, so an operation may be registered from another
// file's static initialiser.
QHash<QString, ConflictUpdateOperation>& registeredOperations() {
    static QHash<QString, ConflictUpdateOperation> ops;
    return ops;
}

// Columns the update path stamps itself or never changes.
bool isManagedColumn(const QString& c) {
    // Both generic writers copy input through ownColumnsOf, which skips these, so an "id" or
    // "record_no" among the caller's values never reaches the row.
    static const QSet<QString> managed{
        "id",        "user_id",    "created_at", "updated_at",          "local_updated_at",
        "is_synced", "deleted_at", "record_no",  "expected_updated_at", QString::fromLatin1(kConflictBaseKey)};
    return managed.contains(c);
}

// The kinds whose column text toJsonRow decodes into an array; a list kind left out here would be
// handed on as plain text.
bool isListKind(CakismaAlanTuru k) {
    return k == CakismaAlanTuru::kalemler || k == CakismaAlanTuru::metinListesi ||
           k == CakismaAlanTuru::telefonListesi || k == CakismaAlanTuru::dosyaListesi;
}

// The order of the tests matters: is_number() also holds for integers, so without the earlier
// integer test 5 would be bound as 5.0. Arrays and objects have no SQL type here and are bound as
// their JSON text, e.g. ["a","b"] as that same string.
SqlValue toSql(const Json& v) {
    if (v.is_null()) return SqlValue();
    if (v.is_boolean()) return SqlValue(v.get<bool>());
    if (v.is_number_integer()) return SqlValue(v.get<qint64>());
    if (v.is_number()) return SqlValue(v.get<double>());
    if (v.is_string()) return SqlValue(QString::fromStdString(v.get<std::string>()));
    return SqlValue(QString::fromStdString(v.dump()));
}

// The stored row as the backend would send it: list columns decoded.
Json toJsonRow(const QString& table, const SqlResult& r) {
    // Reads row 0 without a check, so the caller must rule out an empty result first. A table
    // without a spec still converts, only with no column decoded as a list.
    const ConflictEntitySpec* spec = conflictEntitySpec(table);
    Json row = Json::object();
    for (int i = 0; i < r.columnCount(); ++i) {
        const QString name = r.columns().at(i);
        const SqlValue& v = r.at(0, i);
        // Stays null unless the SQL value is an integer, a real or text.
        Json value;
        if (v.isInteger())
            value = v.integer();
        else if (v.isReal())
            value = v.real();
        else if (v.isText()) {
            value = v.text().toStdString();
            const ConflictFieldSpec* f = spec ? spec->field(name) : nullptr;
            if (f && isListKind(f->kind)) {
                const Json decoded = normalizeJsonArrayValue(value);
                // Text that does not decode to an array is kept as it is, so an unreadable list is
                // not lost.
                if (decoded.is_array()) value = decoded;
            }
        }
        row[name.toStdString()] = value;
    }
    return row;
}

// Where one write of the generic path goes: the database, the signed-in user and the table.
struct WriteSite {
    AppDatabase* db = nullptr;
    QString user;
    TableBase* local = nullptr;
};

// Resolves all three parts before anything is written, so a refusal leaves no trace. A user id
// given in the target is taken even when it is empty, and is then refused; only an absent one
// falls back to the sync engine.
WriteSite writeSiteOf(const QString& table, const ConflictWriteTarget& target) {
    if (!hasConflictSpec(table) || !isSyncedTable(table))
        throw UnknownConflictTableError(("bilinmeyen tablo: " + table).toStdString());
    AppDatabase& db = target.database ? *target.database : SyncEngine::instance().database();
    const std::optional<QString> user = target.userId ? target.userId : SyncEngine::instance().currentUserId();
    if (!user || user->isEmpty()) throw std::runtime_error("nobody is signed in");
    TableBase* local = db.tableBySqlName(table);
    if (!local) throw UnknownConflictTableError(("bilinmeyen tablo: " + table).toStdString());
    return WriteSite{&db, *user, local};
}

// Secrets are stored in this device's encrypted form; the queue takes them as typed
// and seals them itself.
Json encryptedVaultValues(const Json& values) {
    const Json encrypted = vaultSecretsTransformed(values, true);
    // A non-null secret that is gone from the transformed values could not be encrypted. Stopping
    // here keeps the write from silently dropping it. A null secret passes, so clearing one is not
    // refused.
    for (const char* k : {"password", "pin"})
        if (values.contains(k) && !values[k].is_null() && !encrypted.contains(k))
            throw std::runtime_error("the vault key is not available");
    return encrypted;
}

QCoro::Task<void> enqueueFor(const ConflictWriteTarget& target, QString operation, Json payload, QString recordId,
                             QString table, QString user) {
    if (target.enqueue) {
        QCoro::Task<void> queued = target.enqueue(operation, payload, recordId, table, user);
        co_await std::move(queued);
    } else {
        QCoro::Task<void> queued = OfflineQueue::instance().enqueue(operation, payload, recordId, table, user);
        co_await std::move(queued);
    }
}

// What queueing a write left: its failure, if any (a task cannot carry an exception_ptr itself).
struct QueueFailure {
    std::exception_ptr error;
};

// Queues the write and gives back its failure, if any, so that the caller can first take its own
// local write back.
QCoro::Task<QueueFailure> tryEnqueue(const ConflictWriteTarget& target, QString operation, Json payload,
                                     QString recordId, QString table, QString user) {
    try {
        QCoro::Task<void> queued = enqueueFor(target, operation, payload, recordId, table, user);
        co_await std::move(queued);
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the failure is returned as a value and
        // the caller can await its undo in ordinary code.
        co_return QueueFailure{std::current_exception()};
    }
    co_return QueueFailure{};
}

// The values of a write that are the table's own columns: only these reach SQL and the backend.
struct OwnColumns {
    Json values = Json::object();
    ColumnMap cols;
};

// Walks the table's columns rather than the input's keys, so unknown keys fall away: of {"title":
// "A", "id": "7", "foo": 1} only title is left if the table has no foo. A key holding null counts
// as present and sets the column to NULL.
OwnColumns ownColumnsOf(TableBase* local, const Json& values) {
    OwnColumns out;
    for (const TableColumn& c : local->columns()) {
        if (isManagedColumn(c.name())) continue;
        const std::string k = c.name().toStdString();
        if (!values.contains(k)) continue;
        out.values[k] = values[k];
        out.cols.insert(c.name(), toSql(values[k]));
    }
    return out;
}

// The local row keeps a vault entry's secrets encrypted; the queue takes them as typed.
void putTypedSecrets(Json& payload, const Json& typed) {
    // Replaces only secrets that survived the column filter; it never adds one to the payload.
    for (const char* k : {"password", "pin"})
        if (payload.contains(k)) payload[k] = typed[k];
}

}  // namespace

// An empty operation is removed rather than stored, because applyConflictChanges goes by the
// entry's presence and would otherwise call an empty function.
void setConflictUpdateOperation(const QString& table, ConflictUpdateOperation operation) {
    if (operation)
        registeredOperations().insert(table, std::move(operation));
    else
        registeredOperations().remove(table);
}

QCoro::Task<void> applyConflictChanges(QString table, QString recordId, Json changes, ConflictWriteTarget target) {
    // Checked before the empty-changes exit, so an unknown table is reported even when there is
    // nothing to write.
    if (!hasConflictSpec(table) || !isSyncedTable(table))
        throw UnknownConflictTableError(("bilinmeyen tablo: " + table).toStdString());
    if (!changes.is_object() || changes.empty()) co_return;
    const auto it = registeredOperations().constFind(table);
    if (it != registeredOperations().constEnd()) {
        // A copy held in this coroutine's frame keeps the callable and its captures alive while
        // the update is suspended, even if the table's entry is replaced meanwhile. The operation
        // receives only the id and the changes; the target's database, user and queue apply to the
        // generic path alone.
        const ConflictUpdateOperation op = *it;
        QCoro::Task<void> update = op(recordId, changes);
        co_await std::move(update);
        co_return;
    }
    QCoro::Task<void> update = updateLocalRecordAndQueue(table, recordId, changes, target);
    co_await std::move(update);
}

QCoro::Task<void> updateLocalRecordAndQueue(QString table, QString recordId, Json changes, ConflictWriteTarget target) {
    const WriteSite site = writeSiteOf(table, target);
    AppDatabase& db = *site.db;
    const std::optional<QString> user = site.user;
    TableBase* local = site.local;

    const bool vault = table == u"vault";
    // Kept before encryption, since the row needs the encrypted secrets and the queue the typed
    // ones.
    const Json typed = changes;
    if (vault) changes = encryptedVaultValues(changes);

    OwnColumns own = ownColumnsOf(local, changes);
    const Json update = own.values;
    ColumnMap cols = own.cols;
    // Nothing but managed or unknown columns was given: the row keeps its stamp and nothing is
    // queued.
    if (update.empty()) co_return;

    // Limiting by user as well as id makes another user's row count as missing.
    const QString where = QStringLiteral("id = ? AND user_id = ?");
    QCoro::Task<SqlResult> read =
        db.select(QStringLiteral("SELECT * FROM ") + local->sqlName() + QStringLiteral(" WHERE ") + where,
                  SqlParams{recordId, *user});
    // The row as it was before the write. It feeds the baseline, the expected stamp and the undo,
    // so it has to be read before the update runs.
    const SqlResult current = co_await std::move(read);
    if (current.isEmpty()) throw std::runtime_error(("no local record " + table + "/" + recordId).toStdString());
    const Json stored = toJsonRow(table, current);
    const Json currentRow = vault ? vaultSecretsTransformed(stored, false) : stored;

    const std::optional<Json> baseline = buildConflictBaseline(table, currentRow, update);
    // One stamp serves the row, the payload and the undo condition; taking the time again for any
    // of them would break their match.
    const QString now = nowUtcIso();
    cols.insert(QStringLiteral("updated_at"), now);
    if (local->columnByName(u"local_updated_at")) cols.insert(QStringLiteral("local_updated_at"), now);
    cols.insert(QStringLiteral("is_synced"), false);
    // Placeholders are positional: the SET values come first, then the two of the WHERE clause, in
    // that order.
    SqlParams params = sqlgen::valuesOf(cols);
    params.push_back(recordId);
    params.push_back(*user);
    QCoro::Task<int> write = db.execute(sqlgen::updateSql(local->sqlName(), cols, where), std::move(params));
    const int written = co_await std::move(write);
    // The row can disappear between the read and this write; without the check an update would be
    // queued for a record that no longer exists locally.
    if (written == 0) throw std::runtime_error(("no local record " + table + "/" + recordId).toStdString());

    Json payload = update;
    if (vault) putTypedSecrets(payload, typed);
    payload["updated_at"] = now.toStdString();
    const Json stamp = mapValue(currentRow, QStringLiteral("updated_at"));
    // The stamp comes from the row before the write. If it held T1 and this write is stamped T2,
    // the payload carries updated_at T2 and expected_updated_at T1. A missing or empty stamp is
    // left out.
    if (stamp.is_string() && !stamp.get<std::string>().empty()) payload["expected_updated_at"] = stamp;
    payload = attachConflictBaseline(payload, baseline);
    QCoro::Task<QueueFailure> queued = tryEnqueue(target, QStringLiteral("UPDATE"), payload, recordId, table, *user);
    const std::exception_ptr failure = (co_await std::move(queued)).error;
    if (!failure) co_return;
    // Nothing was queued: put the row back as it was, or it would hold values
    // that are never uploaded and a stamp the backend does not know. A write
    // made since (another stamp) is left alone.
    ColumnMap previous;
    // Takes exactly the columns that were written, the stamps and is_synced included, with their
    // values from the earlier read. Other columns are not touched.
    for (const auto& [column, value] : cols) {
        Q_UNUSED(value);
        previous.insert(column, current.value(0, column));
    }
    SqlParams undoParams = sqlgen::valuesOf(previous);
    undoParams.push_back(recordId);
    undoParams.push_back(*user);
    // Fills the additional updated_at condition, so it must follow the id and the user.
    undoParams.push_back(now);
    const QString undoSql =
        sqlgen::updateSql(local->sqlName(), previous, where + QStringLiteral(" AND updated_at = ?"));
    try {
        QCoro::Task<int> undo = db.execute(undoSql, std::move(undoParams));
        co_await std::move(undo);
    } catch (...) {
        // A failed undo is only logged, so that the caller still gets the queueing failure, which
        // is the cause.
        debugLog(QStringLiteral("[Cakisma] row not restored ") + table + QLatin1Char('/') + recordId +
                 QStringLiteral(": ") + errorText(std::current_exception()));
    }
    std::rethrow_exception(failure);
}

QCoro::Task<QString> createLocalRecordAndQueue(QString table, Json values, ConflictWriteTarget target) {
    const WriteSite site = writeSiteOf(table, target);
    AppDatabase& db = *site.db;
    const std::optional<QString> user = site.user;
    TableBase* local = site.local;
    const bool vault = table == u"vault";
    const Json typed = values;
    if (vault) values = encryptedVaultValues(values);
    // The id is made here rather than by the database, because the row, the queued insert and the
    // undo all need the same one.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = nowUtcIso();
    // The record's own values; the new record gets its own id, owner, times and number.
    OwnColumns own = ownColumnsOf(local, values);
    Json payload = own.values;
    ColumnMap cols = own.cols;
    if (vault) putTypedSecrets(payload, typed);
    // Set after the column filter, which has removed any id, owner or times of the old record.
    // local_updated_at and is_synced go into the row only and are not part of the payload.
    payload["id"] = id.toStdString();
    payload["user_id"] = user->toStdString();
    payload["created_at"] = now.toStdString();
    payload["updated_at"] = now.toStdString();
    cols.insert(QStringLiteral("id"), id);
    cols.insert(QStringLiteral("user_id"), *user);
    if (local->columnByName(u"created_at")) cols.insert(QStringLiteral("created_at"), now);
    cols.insert(QStringLiteral("updated_at"), now);
    if (local->columnByName(u"local_updated_at")) cols.insert(QStringLiteral("local_updated_at"), now);
    cols.insert(QStringLiteral("is_synced"), false);
    QCoro::Task<qint64> write = db.insert(sqlgen::insertSql(local->sqlName(), cols), sqlgen::valuesOf(cols));
    co_await std::move(write);
    QCoro::Task<QueueFailure> queued = tryEnqueue(target, QStringLiteral("INSERT"), payload, id, table, *user);
    const std::exception_ptr failure = (co_await std::move(queued)).error;
    // The id is handed out only once the insert is both stored and queued.
    if (!failure) co_return id;
    // Nothing queued: a record that would never reach the backend does not stay.
    try {
        // The id was created in this call, so the delete can hit no other record.
        QCoro::Task<int> undo =
            db.execute(QStringLiteral("DELETE FROM ") + local->sqlName() + QStringLiteral(" WHERE id = ?"), {id});
        co_await std::move(undo);
    } catch (...) {
        debugLog(QStringLiteral("[Cakisma] new record not removed ") + table + QLatin1Char('/') + id +
                 QStringLiteral(": ") + errorText(std::current_exception()));
    }
    std::rethrow_exception(failure);
}

}  // namespace qw
