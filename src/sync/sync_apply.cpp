// Applying one queued operation against the backend, and the local
// write-backs of the answers.
#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/database_accessor.h"
#include "data/sync_dao.h"
#include "data/tables/cache_daos.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/sync_conflict.h"
#include "sync/encrypt_service.h"
#include "sync/offline_queue.h"
#include "sync/remote_row_mapping.h"
#include "sync/sql_call.h"
#include "sync/sync_engine.h"
#include "sync/sync_values.h"
#include "sync/synced_tables.h"

#include <QUrl>
#include <algorithm>

namespace qw {

namespace {

const QString kApplyTag = QStringLiteral("[SyncEngine] ");
// A body not handed over by then (a connection still being made) does not hold the bookkeeping longer.
constexpr std::chrono::milliseconds kBodyHandOverWait{50};

// PGRST116 is PostgREST's code for a single-row request that did not get exactly one row. The
// message test also accepts answers without that code.
bool isNoRowAnswer(const RestError& e) {
    return e.code() == QLatin1String("PGRST116") || e.message().contains(QLatin1String("0 rows"));
}

// P0001 is the code of any PL/pgSQL RAISE EXCEPTION without a code of its own, so the message must
// name STALE_UPDATE as well.
bool isStaleAnswer(const RestError& e) {
    return e.code() == QLatin1String("P0001") && e.message().contains(QLatin1String("STALE_UPDATE"));
}

// P0002 is PL/pgSQL's no_data_found; either sign is enough. The callers still check whether the
// target's own creation is waiting before they give the operation up.
bool isMissingTarget(const RestError& e) {
    return e.code() == QLatin1String("P0002") || e.message().contains(QLatin1String("not found"));
}

// All three conditions are needed: a different unique clash on expenses is a real error and must
// stay one.
bool isDuplicateRecurringChild(const QString& table, const RestError& e) {
    return table == QLatin1String("expenses") && e.code() == QLatin1String("23505") &&
           e.message().contains(QLatin1String("uq_expenses_recurring_child"));
}

// A history row refused because its record is not on the backend.
bool isHistoryOfMissingRecord(const QString& table, const RestError& e) {
    // A foreign key violation counts only for tables known as history tables; on other tables
    // applyInsert throws it on.
    return e.code() == QLatin1String("23503") && historyLinkByHistoryTable(table).has_value();
}

// The key is looked up first because reading a missing one from a const object is undefined. Null
// stands for both "no object" and "no such key", so the result can be passed on unchecked.
Json jsonOr(const Json& obj, const char* key) {
    if (obj.is_object() && obj.contains(key)) return obj[key];
    return nullptr;
}

// An empty id counts as none and goes out as null, not as an empty text.
Json opIdOf(const SyncQueueTableData& row) {
    if (row.opId && !row.opId->isEmpty()) return row.opId->toStdString();
    return nullptr;
}

// Integers are tested before floats, so 5 stays an integer and 5.0 a real. Arrays and objects are
// stored as their JSON text, and null becomes SQL NULL.
SqlValue sqlOf(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) return v.get<double>();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// A fetched row as this device's payloads hold it: the backend keeps vault secrets
// encrypted, the payloads as typed.
Json asTyped(const QString& table, const Json& server) {
    return table == QLatin1String("vault") ? vaultSecretsAsTyped(server) : server;
}

// Every payload value already holds on the server row.
bool editAlreadyOnServer(const Json& payload, const Json& server) {
    // Tells a replayed edit from a real conflict. The payload {status: done, updated_at: T1}
    // matches a server row {status: done, updated_at: T2}, because the stamps are left out of the
    // comparison. A key the server row lacks makes it false.
    if (!server.is_object()) return false;
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        const std::string& k = it.key();
        if (k == "updated_at" || k == "expected_updated_at" || isNeverSentKey(k)) continue;
        if (!server.contains(k) || server[k] != it.value()) return false;
    }
    return true;
}

// Updates the row's columns in place, or inserts it when it is not there.
// Not a replace: that deletes the row first and takes rows that reference it
// along; and not an upsert, which checks NOT NULL columns a partial remote
// row may lack even when the row exists.
std::function<void(SqlConnection&)> writeRowJob(QString table, ColumnMap cols) {
    // The job owns its table name and columns, since it runs apart from the caller. The savepoint
    // keeps the update and a following insert together.
    return [table = std::move(table), cols = std::move(cols)](SqlConnection& c) {
        c.inSavepoint([&]() -> int {
            // The id only selects the row, so it is left out of the SET list and added as the last
            // parameter.
            ColumnMap changes;
            for (const auto& [name, value] : cols)
                if (name != QLatin1String("id")) changes.insert(name, value);
            int matched = 0;
            if (!changes.isEmpty()) {
                SqlParams params = sqlgen::valuesOf(changes);
                params.push_back(cols.value(u"id"));
                matched = c.execute(sqlgen::updateSql(table, changes, QStringLiteral("\"id\" = ?")), params);
            } else {
                // With nothing but an id there is no SET list to build, so a SELECT finds out
                // whether the row exists.
                matched = c.select(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE id = ?"),
                                   SqlParams{cols.value(u"id")})
                              .rowCount();
            }
            // No match means the id is not here; the insert then takes the full column map, id
            // included.
            if (matched == 0) c.insert(sqlgen::insertSql(table, cols), sqlgen::valuesOf(cols));
            return matched;
        });
    };
}

}  // namespace

// Starts sending the next operation as soon as the backend has accepted this one, before this
// one's local bookkeeping. The callers therefore place it after the answer and before their
// write-backs.
QCoro::Task<void> SyncEngine::backendTook(qint64 operation) {
    if (!afterBackendTook_ || afterBackendTook_->operation != operation) co_return;
    // The stored callback is cleared before it runs, so it is called at most once, and one that
    // sendNext sets for a later operation is not lost.
    const std::function<bool()> sendNext = std::exchange(afterBackendTook_, std::nullopt)->sendNext;
    const std::shared_ptr<BodyHandOver> before = backend().lastBodyHandOver();
    if (!sendNext()) co_return;
    // The next request is written out by this thread (later, when its connection is still
    // opening): the bookkeeping that follows waits until it is, or the request would wait
    // behind it.
    const std::shared_ptr<BodyHandOver> sent = backend().lastBodyHandOver();
    // Waits only when sendNext really produced a new body that is not yet written out: a pointer
    // equal to the earlier one belongs to an older request. The wait ends after kBodyHandOverWait
    // at the latest.
    if (sent && sent != before && !sent->done()) {
        auto handedOver = signalWithin(sent.get(), &BodyHandOver::handedOver, kBodyHandOverWait);
        co_await std::move(handedOver);
        co_return;
    }
    // With no hand-over to wait for, control is still given up once before the bookkeeping goes
    // on.
    const AfterPostedEvents nextStarts;
    co_await nextStarts;
}

// notification_preferences is accepted here for its own operation alone; combined with a different
// operation it must pass isSyncedTable like the rest.
bool SyncEngine::isKnownTarget(const QString& table, const QString& operation) {
    return isSyncedTable(table) ||
           (operation == QLatin1String("NOTIF_PREF_UPSERT") && table == QLatin1String("notification_preferences"));
}

// Returning normally means the operation is done and may leave the queue, even when nothing was
// sent; an exception keeps it queued. The steps are ordered: decode or rebuild the payload, open
// vault secrets, take off the local keys, then hand over to the method for the operation.
QCoro::Task<void> SyncEngine::applyOp(SyncQueueTableData row) {
    const SyncEngineTaskGuard guard(*this);
    const QString& table = row.tableName_;
    const QString& op = row.operation;
    const QString key = table + QLatin1Char('/') + row.recordId;
    reachedPushStep(PushStep::sending, row);
    // Returns without throwing, so the caller removes the entry; no retry could ever make the
    // table known.
    if (!isKnownTarget(table, op)) {
        debugLog(kApplyTag + QStringLiteral("unknown table \"") + table + QStringLiteral("\", removing from queue"));
        co_return;
    }
    std::optional<Json> decoded = decodeQueuedPayload(row.payload);
    if (!decoded) {
        // Never dropped: an insert or update of a row that is still here is
        // made again from that row; anything else stays as a stuck record.
        if (op == QLatin1String("INSERT") || op == QLatin1String("UPDATE")) {
            auto rebuilding = payloadFromLocalRow(table, row.recordId);
            decoded = co_await std::move(rebuilding);
        }
        // Only updates need an expected stamp. A row without a usable updated_at gets the current
        // time instead, which the server's version is not expected to carry, so such an edit is
        // refused as stale too.
        if (decoded && op == QLatin1String("UPDATE")) {
            // The stamp the edit started from went with the payload. The row's own stamp is this
            // device's edit, which the server does not hold unless it took the edit already: so
            // the server refuses it over any other version, and the edit is settled as a stale
            // one (kept for the user) instead of overwriting what changed there unseen.
            const auto stamp = decoded->find("updated_at");
            (*decoded)["expected_updated_at"] = stamp != decoded->end() && stamp->is_string() && !stamp->empty()
                                                    ? *stamp
                                                    : Json(nowUtcIso().toStdString());
        }
        if (!decoded) {
            debugLog(kApplyTag + QStringLiteral("unreadable payload for ") + op + QLatin1Char(' ') + key +
                     QStringLiteral(", kept as a stuck record"));
            // stuckReasonFor searches the stored error for "unreadable payload" to choose the
            // reason shown to the user.
            throw UnreadableQueuedChange("unreadable payload: the queued change could not be read and the record "
                                         "is not on this device to send it again");
        }
        debugLog(kApplyTag + QStringLiteral("unreadable payload for ") + op + QLatin1Char(' ') + key +
                 QStringLiteral(", rebuilt from the local row"));
    }
    Json payload = std::move(*decoded);
    if (table == QLatin1String("vault")) {
        // The queue keeps vault secrets sealed with its own mark; opened here, they go out in
        // the encrypted form of the backend call. One this device cannot open is sent neither
        // as cipher nor as a placeholder.
        std::optional<Json> opened = openQueuedVaultSecrets(payload);
        if (!opened) {
            debugLog(kApplyTag + QStringLiteral("a secret of ") + op + QLatin1Char(' ') + key +
                     QStringLiteral(" cannot be decrypted on this device, kept as a stuck record"));
            throw UnreadableQueuedChange("a vault secret of the queued change cannot be decrypted on this device");
        }
        payload = std::move(*opened);
    }
    // A DELETE needs only the record id, so it goes on without a payload. An empty payload of the
    // other kinds has nothing to send and is dropped.
    if (payload.empty() && op != QLatin1String("DELETE") && op != QLatin1String("DELETE_HISTORY")) {
        debugLog(kApplyTag + QStringLiteral("empty payload for ") + op + QLatin1Char(' ') + key +
                 QStringLiteral(", skipping"));
        co_return;
    }
    // The base is kept on this device and handed to the conflict and narrowing hooks. The key is
    // erased even when its value is no object, because it must not reach the backend.
    Json base = nullptr;
    if (payload.contains("__taban")) {
        if (payload["__taban"].is_object()) base = payload["__taban"];
        payload.erase("__taban");
    }
    // Read before the loop below erases the key. The files are deleted only after the backend has
    // accepted the change that stopped naming them.
    Json dropped = jsonOr(payload, kDroppedFilesKey);
    for (const char* k : {"is_synced", "local_updated_at", kDroppedFilesKey}) payload.erase(k);

    // The apply methods take row by reference into this coroutine's frame. That holds because each
    // one is awaited here; started without waiting, it would outlive the row.
    if (op == QLatin1String("INSERT"))
        co_await applyInsert(row, std::move(payload), std::move(dropped));
    else if (op == QLatin1String("UPDATE"))
        co_await applyUpdate(row, std::move(payload), std::move(base), std::move(dropped));
    else if (op == QLatin1String("DELETE"))
        co_await applyDelete(row, std::move(payload));
    else if (op == QLatin1String("DELETE_HISTORY"))
        co_await applyDeleteHistory(row, std::move(payload));
    else if (op == QLatin1String("STOCK_ADD_DELTA"))
        co_await applyStockDelta(row, std::move(payload), false);
    else if (op == QLatin1String("STOCK_REMOVE_DELTA"))
        co_await applyStockDelta(row, std::move(payload), true);
    else if (op == QLatin1String("JOB_STATUS_CHANGE_DELTA"))
        co_await applyJobRpc(row, std::move(payload), true);
    else if (op == QLatin1String("JOB_INVENTORY_ADJUST"))
        co_await applyJobRpc(row, std::move(payload), false);
    else if (op == QLatin1String("NOTIF_PREF_UPSERT"))
        co_await applyNotificationPreference(row, std::move(payload));
    else if (op == QLatin1String("RESTORE_INVENTORY_FOR_JOB"))
        co_await applyRestoreInventory(row, std::move(payload));
    else {
        // No method exists for the operation, so it is taken off the queue here and not retried.
        debugLog(kApplyTag + QStringLiteral("unknown operation \"") + op + QStringLiteral("\", removing from queue"));
        co_await removeOperation(row.id);
    }
}

// Gives the record as a payload would hold it, or none when the row is gone, the table name is
// unfit for SQL or the row cannot be mapped. Besides rebuilding payloads it takes the snapshot of
// an edit before the local row is overwritten or deleted.
QCoro::Task<std::optional<Json>> SyncEngine::payloadFromLocalRow(QString table, QString recordId) {
    if (!isSafeIdentifier(table)) co_return std::nullopt;
    const SqlResult r = co_await sqlcall::select(
        database(), QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), recordId);
    if (r.isEmpty()) co_return std::nullopt;
    QHash<QString, SqlValue> local;
    for (int c = 0; c < r.columns().size(); ++c) local.insert(r.columns().at(c), r.at(0, c));
    std::optional<Json> payload = remoteRowOfLocal(table, local);
    co_return payload;
}

// Four answers are told apart: a returned row was created now, an empty answer means the id was
// already there, and two kinds of refusal settle the operation locally. Any other error is thrown
// and leaves the insert queued.
QCoro::Task<void> SyncEngine::applyInsert(const SyncQueueTableData& row, Json payload, Json dropped) {
    Json rows;
    // Kept outside the try block, because the follow-up work awaits and a catch handler may not.
    std::optional<RestError> refused;
    try {
        // A row the backend holds already is left alone: merging this create over it would undo
        // what was changed there since this create first landed.
        rows = co_await supabaseCall<Json>(
            backendcall::insertMissing(&backend(), row.tableName_, payload, QStringLiteral("id")));
    } catch (const RestError& e) {
        if (!isDuplicateRecurringChild(row.tableName_, e) && !isHistoryOfMissingRecord(row.tableName_, e)) throw;
        refused = e;
    }
    reachedPushStep(PushStep::answered, row);
    // The refusal is thrown again when the history's record still waits to be created, so the row
    // is tried again later. Otherwise the history row has been dropped and the operation is done.
    if (refused && isHistoryOfMissingRecord(row.tableName_, *refused)) {
        const bool dropped = co_await dropHistoryOfMissingRecord(row, payload);
        if (!dropped) throw *refused;
        co_return;
    }
    // The backend already holds this recurring child, so the local row would be a second copy of
    // it.
    if (refused) {
        debugLog(kApplyTag +
                 QStringLiteral("tekrarlayan giderin bu ayki örneği sunucuda zaten var, yerel kopya siliniyor: ") +
                 row.recordId);
        co_await hardDeleteLocal(row.tableName_, row.recordId);
        co_return;
    }
    // insertMissing leaves an existing row untouched and returns none, so an empty answer points
    // to an earlier landing of this same create.
    if (!rows.is_array() || rows.empty()) {
        co_await applyReplayedInsert(row, std::move(payload), std::move(dropped));
        co_return;
    }
    // Reached only once the insert has landed. The next send starts after the file cleanup and
    // before the local write-backs.
    co_await removeStorageUrls(std::move(dropped));
    co_await backendTook(row.id);
    co_await finishInsert(row, payload, std::move(rows));
}

// Answers true when the history row was dropped and false when the refusal should stand for now.
QCoro::Task<bool> SyncEngine::dropHistoryOfMissingRecord(const SyncQueueTableData& row, const Json& payload) {
    // Dereferenced without a check: isHistoryOfMissingRecord has already found a link for this
    // table.
    const HistoryLink link = *historyLinkByHistoryTable(row.tableName_);
    const std::optional<QString> recordId = textOf(payload, link.column.toUtf8().constData());
    // The record's own creation still waits in the queue (its push failed): try again later.
    const std::optional<QString> parent = historyParentTable(row.tableName_);
    // Without a record id or a parent table there is no creation to wait for, and the row is
    // dropped.
    if (recordId && parent) {
        const bool waiting = co_await hasPendingInsert(*parent, *recordId);
        if (waiting) co_return false;
    }
    // Deleted on another device before this device learnt of it: the history goes as it would
    // have with the record.
    debugLog(kApplyTag + QStringLiteral("history of a record the backend no longer has, dropped: ") + row.tableName_ +
             QLatin1Char('/') + row.recordId + QStringLiteral(" (") + link.column + QLatin1Char('=') +
             recordId.value_or(QString()) + QLatin1Char(')'));
    co_await hardDeleteLocal(row.tableName_, row.recordId);
    co_return true;
}

// Shared by a create that was just accepted and by a replayed one found untouched on the backend.
QCoro::Task<void> SyncEngine::finishInsert(const SyncQueueTableData& row, const Json& payload, Json rows) {
    const std::optional<QString> serverUpdatedAt = firstRowUpdatedAt(rows);
    co_await markSynced(row.tableName_, row.recordId, serverUpdatedAt);
    co_await writeBackRecordNo(row.tableName_, row.recordId, rows);
    // Edits queued after an offline create expect the create's own stamp; the backend
    // gave the row its time, so they would be refused as stale without it.
    const std::optional<QString> pushed = textOf(payload, "updated_at");
    // If the create was stamped T1 and the backend stored T2, a queued edit that expects T1 is
    // changed to expect T2. With equal stamps there is nothing to carry.
    if (serverUpdatedAt && pushed && *pushed != *serverUpdatedAt) {
        try {
            co_await database().dao<SyncDao>().carryExpectedUpdatedAt(*pushed, row.recordId, *serverUpdatedAt,
                                                                      row.tableName_);
        } catch (...) {
            // The backend already has the record, so a failure here is only logged; thrown, it
            // would keep the finished create in the queue.
            debugLog(kApplyTag + QStringLiteral("zincir damgası taşınamadı: ") + errorText(std::current_exception()));
        }
    }
}

QCoro::Task<void> SyncEngine::applyReplayedInsert(const SyncQueueTableData& row, Json payload, Json dropped) {
    // The backend holds the record: this create was sent before and its answer, or its removal
    // from the queue, was lost. Its values are the oldest the record had.
    const QString& table = row.tableName_;
    // The record is read from the backend before anything is decided, since the empty answer to
    // the insert says only that the id exists.
    const QString& id = row.recordId;
    const Json found = co_await supabaseCall<Json>(
        backendcall::selectWhere(&backend(), table, QStringLiteral("*"), QStringLiteral("id"), id, 1));
    // Without a readable row it is unknown whether this create landed, so it stays queued.
    if (!found.is_array() || found.empty() || !found[0].is_object())
        throw std::runtime_error(
            ("INSERT of " + table + "/" + id + " not taken: the backend holds a row of that id that cannot be read")
                .toStdString());
    co_await backendTook(row.id);
    const Json& server = found[0];
    Json compared = payload;
    if (isNumberedTable(table)) compared.erase("record_no");  // the backend numbers the record itself
    // Secrets are compared as typed, because the backend's encrypted form would not equal the
    // payload's plain values.
    if (editAlreadyOnServer(compared, asTyped(table, server))) {
        // Untouched since it landed: done as if its answer had come.
        co_await removeStorageUrls(std::move(dropped));
        co_await finishInsert(row, payload, found);
        co_return;
    }
    // Changed on the backend since: those values are newer than this create and stay. The local
    // copy takes them, unless later changes of this device still wait (they meet the stale check
    // of their own edit); neither stamp is carried to them.
    debugLog(kApplyTag + QStringLiteral("replayed INSERT found the record changed on the server, keeping its row: ") +
             table + QLatin1Char('/') + id);
    // Only other entries of this record count; the replayed insert itself is still in the queue
    // and is left out by its id.
    const SqlResult later = co_await sqlcall::select(
        database(),
        QStringLiteral("SELECT 1 FROM sync_queue WHERE table_name = ? AND record_id = ? AND id <> ? LIMIT 1"), table,
        id, row.id);
    // With later changes waiting, the server row would overwrite them locally, so only the record
    // number is taken from it.
    if (later.isEmpty())
        co_await upsertRemoteRow(table, server);
    else
        co_await writeBackRecordNo(table, id, found);
}

// Besides success there are three outcomes: the record is gone, the edit is stale, or no row
// matched. The last may mean that the record's own insert is still queued. Other errors are thrown
// and keep the edit queued.
QCoro::Task<void> SyncEngine::applyUpdate(const SyncQueueTableData& row, Json payload, Json base, Json dropped) {
    const QString& table = row.tableName_;
    const QString& id = row.recordId;
    Json rows;
    // The catch block only notes which refusal it was, since the handling below has to await.
    enum class Refusal { none, noRow, stale } refusal = Refusal::none;
    try {
        rows = co_await supabaseCall<Json>(backendcall::update(&backend(), table, payload, QStringLiteral("id"), id));
    } catch (const RestError& e) {
        if (isNoRowAnswer(e))
            refusal = Refusal::noRow;
        else if (isStaleAnswer(e))
            refusal = Refusal::stale;
        else
            throw;
    }
    reachedPushStep(PushStep::answered, row);
    if (refusal == Refusal::noRow) {
        debugLog(kApplyTag + QStringLiteral("UPDATE target already deleted on server: ") + table + QLatin1Char('/') +
                 id);
        QCoro::Task<bool> settling = settleEditOfDeletedRecord(table, id);
        co_await std::move(settling);
        co_return;
    }
    if (refusal == Refusal::stale) {
        debugLog(kApplyTag + QStringLiteral("STALE_UPDATE rejected by server: ") + table + QLatin1Char('/') + id +
                 QStringLiteral(" — pulling remote"));
        // Write-backs of operations accepted earlier are committed first, so they cannot land
        // afterwards over the row fetched next.
        co_await commitAcceptedBeforeDirectWrite();
        co_await handleStaleUpdate(table, id, std::move(payload), std::move(base), std::move(dropped));
        co_return;
    }
    // An update that matched nothing is first offered to a pending insert of the same record. Only
    // when there is none does the record count as deleted on the server.
    if (!rows.is_array() || rows.empty()) {
        // Back into the queue: sealed again like every queued vault payload; its dropped files
        // go once the insert lands.
        Json waiting = payload;
        // applyOp took this key off the payload, so it is put back for the insert that will carry
        // the edit.
        if (dropped.is_array() && !dropped.empty()) waiting[kDroppedFilesKey] = dropped;
        // The payload was opened for sending; queued as it is, the vault secrets would lie in the
        // database in plain text.
        const Json kept = table == QLatin1String("vault") ? sealQueuedVaultSecrets(waiting) : waiting;
        const QString text = QString::fromStdString(kept.dump());
        co_await commitAcceptedBeforeDirectWrite();
        // True means the waiting insert now contains this edit, and the update is done without
        // being sent again.
        const bool folded = co_await database().dao<SyncDao>().foldUpdateIntoPendingInsert(table, id, text);
        if (!folded) {
            debugLog(kApplyTag + QStringLiteral("UPDATE target already deleted on server: ") + table +
                     QLatin1Char('/') + id);
            QCoro::Task<bool> settling = settleEditOfDeletedRecord(table, id);
            const bool settled = co_await std::move(settling);
            // Reached when no hook keeps such edits: the row stays, and its flag is cleared so
            // that it no longer counts as unsent.
            if (!settled) co_await markSynced(table, id, std::nullopt);
        }
        co_return;
    }
    // The backend's row no longer names the dropped files: now they may go.
    co_await removeStorageUrls(std::move(dropped));
    co_await backendTook(row.id);
    const std::optional<QString> serverUpdatedAt = firstRowUpdatedAt(rows);
    co_await markSynced(table, id, serverUpdatedAt);
    const std::optional<QString> pushed = textOf(payload, "updated_at");
    // The next queued edit of this record expects the stamp this one had locally. With T1 pushed
    // and T2 stored by the server, that expectation moves from T1 to T2; left at T1, the edit
    // would be refused as stale.
    if (serverUpdatedAt && pushed) {
        try {
            co_await database().dao<SyncDao>().carryExpectedUpdatedAt(*pushed, id, *serverUpdatedAt, table);
        } catch (...) {
            debugLog(kApplyTag + QStringLiteral("zincir damgası taşınamadı: ") + errorText(std::current_exception()));
        }
    }
    const std::optional<QString> user = currentUserId();
    // Runs only for an edit that carried a base, with a user signed in and the hook set. The
    // update is already accepted, so a failure in the hook is logged and not thrown.
    if (base.is_object() && !base.empty() && user && hooks_.narrowAfterUpdate) {
        co_await commitAcceptedBeforeDirectWrite();
        try {
            co_await hooks_.narrowAfterUpdate(table, id, base, *user);
        } catch (...) {
            debugLog(kApplyTag + QStringLiteral("saklı soru daraltılamadı: ") + errorText(std::current_exception()));
        }
    }
}

// False means that no hook is set and nothing was done; true means the edit needs no more
// handling, also when the local row was already gone.
QCoro::Task<bool> SyncEngine::settleEditOfDeletedRecord(QString table, QString recordId) {
    if (!hooks_.keepEditOfDeletedRecord) co_return false;
    // A later edit of the same record finds nothing here and tells nothing again.
    QCoro::Task<std::optional<Json>> reading = payloadFromLocalRow(table, recordId);
    const std::optional<Json> edited = co_await std::move(reading);
    if (!edited) co_return true;
    // The edit is kept before the row is deleted: if keeping it throws, the row is still here for
    // the next try.
    co_await keepEditOfDeletedRecord(table, recordId, *edited);
    co_await hardDeleteLocal(table, recordId);
    co_return true;
}

// The hook must be set. Both callers make sure of it: settleEditOfDeletedRecord returns early
// without it, and handleStaleUpdate takes its snapshot only when it exists.
QCoro::Task<void> SyncEngine::keepEditOfDeletedRecord(QString table, QString recordId, Json edited) {
    co_await commitAcceptedBeforeDirectWrite();
    QCoro::Task<void> keeping = hooks_.keepEditOfDeletedRecord(table, recordId, std::move(edited));
    co_await std::move(keeping);
}

// Replaces the local row with the server's and then decides what becomes of the refused edit: told
// as an edit of a deleted record, recognised as already taken, or recorded as a conflict. The
// snapshot must come before the fetch, which overwrites the row.
QCoro::Task<void> SyncEngine::handleStaleUpdate(QString table, QString recordId, Json payload, Json base,
                                                Json dropped) {
    // Read first: when the re-fetch finds the record gone, the edit is told as one of a deleted record.
    std::optional<Json> edited;
    if (hooks_.keepEditOfDeletedRecord) {
        QCoro::Task<std::optional<Json>> reading = payloadFromLocalRow(table, recordId);
        edited = co_await std::move(reading);
    }
    // A failed re-fetch leaves the edit queued: it is retried after the back-off.
    const std::optional<Json> server = co_await pullOverwriteLocal(table, recordId);
    // The server no longer has the record, and the fetch has already deleted the local row; the
    // snapshot is the only full copy left.
    if (!server && edited) {
        co_await keepEditOfDeletedRecord(table, recordId, *edited);
        co_return;
    }
    // A replay of an edit the server already took (its answer was lost) is done.
    // Conditional temporaries inside co_await expressions miscompile with GCC 12.
    Json serverRow;
    if (server) serverRow = asTyped(table, *server);
    // If the first send set the status to done and its answer was lost, the replay is refused as
    // stale while the server already shows done. That is no conflict, and the files dropped by the
    // edit may now go.
    if (server && editAlreadyOnServer(payload, serverRow)) {
        co_await removeStorageUrls(std::move(dropped));
        co_return;
    }
    // The starting value matters: without a hook nothing keeps the edit, and the method ends in
    // the throw below. On this path the dropped files stay in storage, as the server's row may
    // still name them.
    StaleConflictOutcome outcome = StaleConflictOutcome::noConflictSpec;
    if (hooks_.recordStaleConflict)
        outcome = co_await hooks_.recordStaleConflict(table, recordId, payload, serverRow, base);
    // The oldest event makes room first, so the list does not grow beyond kMaxStaleEvents.
    if (staleEvents_.size() >= size_t(kMaxStaleEvents)) staleEvents_.pop_front();
    staleEvents_.push_back(StaleEvent{table, recordId, nowUtcIso()});
    emit changed();
    // The local row already holds the server's values, so the queued payload is what is left of
    // the edit; throwing keeps it in the queue.
    if (outcome == StaleConflictOutcome::noConflictSpec)
        throw UnresolvedStaleUpdate("STALE_UPDATE: the server refused the edit of " + table + "/" + recordId +
                                    " and it could not be kept as a conflict");
}

// Works from the backend inwards: the record, its history, its files and last the local row. A
// step that throws leaves the delete queued, and a repeat accepts that the record is already gone.
QCoro::Task<void> SyncEngine::applyDelete(const SyncQueueTableData& row, Json payload) {
    const QString& table = row.tableName_;
    const QString& id = row.recordId;
    // The record as this device deleted it and as the backend holds it now: the delete
    // stands, and what another device changed meanwhile is told to the user.
    std::optional<Json> deletedHere;
    std::optional<Json> serverBefore;
    // The comparison costs an extra request, so it is made only when a hook wants it and the local
    // row still exists.
    if (hooks_.noteChangedBeforeDelete) {
        QCoro::Task<std::optional<Json>> local = payloadFromLocalRow(table, id);
        deletedHere = co_await std::move(local);
        if (deletedHere) {
            QCoro::Task<std::optional<Json>> remote = fetchRemoteRow(table, id);
            serverBefore = co_await std::move(remote);
        }
    }
    bool gone = false;
    try {
        co_await supabaseCall<Json>(backendcall::remove(&backend(), table, QStringLiteral("id"), id));
    } catch (const RestError& e) {
        if (!isNoRowAnswer(e)) throw;
        // A record that is already gone is what the delete wanted, so the cleanup goes on.
        gone = true;
    }
    reachedPushStep(PushStep::answered, row);
    if (gone)
        debugLog(kApplyTag + QStringLiteral("record already deleted on server: ") + table + QLatin1Char('/') + id);
    // Told only after the backend took the delete; a failed delete would otherwise be reported
    // again on each retry.
    if (deletedHere && serverBefore) {
        co_await commitAcceptedBeforeDirectWrite();
        QCoro::Task<void> noting = hooks_.noteChangedBeforeDelete(table, id, *deletedHere, *serverBefore);
        co_await std::move(noting);
    }

    // The payload may hold one entry, a list or nothing. A single {table, column} becomes a list
    // of one, and anything else that is no list becomes an empty list.
    Json cleanup = jsonOr(payload, "history_cleanup");
    if (!cleanup.is_null() && !cleanup.is_array()) cleanup = Json::array({cleanup});
    if (!cleanup.is_array()) cleanup = Json::array();
    // The record's own history goes with it whatever the payload lists (older queues list none).
    if (const std::optional<HistoryLink> own = historyLinkOf(table)) {
        const Json ownEntry{{"table", own->table.toStdString()}, {"column", own->column.toStdString()}};
        // The record's own history is added only when no equal entry is listed, which avoids a
        // second request for the same rows.
        if (std::find(cleanup.begin(), cleanup.end(), ownEntry) == cleanup.end()) cleanup.push_back(ownEntry);
    }
    for (const Json& entry : cleanup) {
        const std::optional<QString> hTable = textOf(entry, "table");
        const std::optional<QString> hColumn = textOf(entry, "column");
        // Table and column come from the stored payload, so only pairs on the allowed list are
        // used for a delete; the others are passed over.
        if (!hTable || !hColumn || !isAllowedHistoryDelete(*hTable, *hColumn)) continue;
        // Passing true leaves this device's history rows alone for now; they go with the local
        // record at the end.
        co_await deleteHistory(*hTable, *hColumn, id, true);
    }

    // Files go only once the backend took the delete: a delete that keeps
    // failing and is rolled back still has its attachments.
    co_await removeStorageUrls(jsonOr(payload, "storage_urls"));
    // These entries name bucket and path directly, unlike the URLs above. Both ways end in
    // removeStorageObject and its check.
    const Json paths = jsonOr(payload, "storage_paths");
    if (paths.is_array())
        for (const Json& p : paths) {
            const std::optional<QString> bucket = textOf(p, "bucket");
            const std::optional<QString> path = textOf(p, "path");
            if (bucket && path) co_await removeStorageObject(*bucket, *path);
        }

    co_await backendTook(row.id);
    // The local row goes with the operation's removal from the queue (in the drain, in one
    // commit); while it cannot go, the delete is not done.
    if (!isSyncedTable(table)) co_return;
    // The DELETE carries a SELECT that must then find nothing. If the row is still there, the
    // attempt is undone and counts as failed.
    WriteBack w;
    w.attempts.push_back({QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id = ?"),
                          {id},
                          kApplyTag + QStringLiteral("hardDeleteLocal failed for ") + table + QLatin1Char('/') + id +
                              QStringLiteral(": "),
                          QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE id = ? LIMIT 1")});
    // This text makes the write-back binding: when its attempts fail, the operation is not removed
    // from the queue.
    w.failsOperation = QStringLiteral("DELETE post-condition failed: row still present locally after hard-delete (") +
                       table + QLatin1Char('/') + id + QLatin1Char(')');
    co_await writeBack(table, id, std::move(w));
    // The history write-back sets no failsOperation, so a failure is logged and does not bring the
    // delete back.
    if (const auto history = historyOfGoneRecordsDelete(table, {id})) {
        WriteBack h;
        h.attempts.push_back({history->first, history->second,
                              kApplyTag + QStringLiteral("local history cleanup failed for ") + table +
                                  QLatin1Char('/') + id + QStringLiteral(": ")});
        co_await writeBack(table, id, std::move(h));
    }
}

// Deletes the rows of a history table that belong to one record. With composite false it removes
// this device's copies as well; rows already gone on the backend are no error.
QCoro::Task<void> SyncEngine::deleteHistory(QString table, QString column, QString recordId, bool composite) {
    bool gone = false;
    try {
        co_await supabaseCall<Json>(backendcall::remove(&backend(), table, column, recordId));
    } catch (const RestError& e) {
        if (!isNoRowAnswer(e)) throw;
        gone = true;
    }
    if (gone)
        debugLog(kApplyTag +
                 (composite ? QStringLiteral("composite history already deleted: ")
                            : QStringLiteral("history already deleted: ")) +
                 table + QLatin1Char('/') + recordId);
    // This device's copies go the same way (a record's delete removes them with the record).
    const std::optional<HistoryLink> link = historyLinkByHistoryTable(table);
    // Only the linked pair of table and column goes on to the SQL text below, where neither can be
    // bound as a parameter.
    if (composite || !link || link->column != column) co_return;
    co_await sqlcall::execute(
        database(),
        QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + column + QStringLiteral(" = ?"), recordId);
}

QCoro::Task<void> SyncEngine::applyDeleteHistory(const SyncQueueTableData& row, Json payload) {
    const std::optional<QString> hTable = textOf(payload, "table");
    const std::optional<QString> hColumn = textOf(payload, "column");
    // An incomplete or disallowed request returns normally and so leaves the queue.
    if (!hTable || !hColumn || !isAllowedHistoryDelete(*hTable, *hColumn)) co_return;
    co_await deleteHistory(*hTable, *hColumn, row.recordId, false);
}

// Sends the change in quantity and not a new total; the backend works out the result and returns
// it. The answer then updates the item, the history and, for a removal, the job that used the
// stock.
QCoro::Task<void> SyncEngine::applyStockDelta(const SyncQueueTableData& row, Json payload, bool removal) {
    const QString& id = row.recordId;
    Json params = Json::object();
    params["p_item_id"] = id.toStdString();
    params["p_delta_qty"] = jsonOr(payload, "delta_qty");
    // A removal sends new_cost and an addition unit_cost; a value missing from the payload goes
    // out as null.
    if (removal) {
        params["p_op_id"] = opIdOf(row);
        params["p_new_cost"] = jsonOr(payload, "new_cost");
    } else {
        params["p_unit_cost"] = jsonOr(payload, "unit_cost");
        params["p_op_id"] = opIdOf(row);
    }
    const QString procedure =
        removal ? QStringLiteral("remove_stock_from_inventory") : QStringLiteral("add_stock_to_inventory");
    Json answer;
    std::optional<RestError> missing;
    try {
        answer = co_await supabaseCall<Json>(backendcall::rpc(&backend(), procedure, params));
    } catch (const RestError& e) {
        if (!isMissingTarget(e)) throw;
        missing = e;
    }
    reachedPushStep(PushStep::answered, row);
    if (missing) {
        // The item's own creation still waits in the queue: try again later.
        if (co_await hasPendingInsert(QStringLiteral("inventory"), id)) throw *missing;
        debugLog(kApplyTag + (removal ? QStringLiteral("STOCK_REMOVE_DELTA") : QStringLiteral("STOCK_ADD_DELTA")) +
                 QStringLiteral(" target missing: inventory/") + id);
        // The item is gone and no creation of it is waiting, so the move has nothing to act on.
        // The flag is cleared and the operation ends.
        co_await markSynced(QStringLiteral("inventory"), id, std::nullopt);
        co_return;
    }
    // The answer lacks the moves still queued behind this one; the last of them brings the
    // settled quantity.
    QCoro::Task<bool> waiting = database().dao<SyncDao>().hasStockMovesToSend(id, row.id);
    // Suppose 10 in stock and two queued removals, 3 and 2, so the local row shows 5. The first
    // answer says 7 and is not written, or the display would jump back up; the second says 5 and
    // is.
    if (!co_await std::move(waiting)) co_await applyInventoryResult(id, answer);
    co_await recordStockHistory(id, payload, answer, removal);
    if (removal) {
        // The stock has already moved on the backend, so a failed correction of the job is logged;
        // thrown, it would queue the removal for another send.
        try {
            co_await correctJobDeduction(id, payload, answer);
        } catch (...) {
            debugLog(kApplyTag + QStringLiteral("işin düşüm kaydı eşitlenemedi: ") +
                     errorText(std::current_exception()));
        }
    }
}

// Serves both job procedures, which differ in name and in one parameter, and share the handling of
// a missing job and of the answer.
QCoro::Task<void> SyncEngine::applyJobRpc(const SyncQueueTableData& row, Json payload, bool statusChange) {
    const QString& id = row.recordId;
    Json params = Json::object();
    params["p_job_id"] = id.toStdString();
    QString name;
    QString label;
    if (statusChange) {
        const std::optional<QString> status = textOf(payload, "new_status");
        // Without a text status there is nothing to ask for; returning normally drops the
        // operation.
        if (!status || !payload["new_status"].is_string()) {
            debugLog(kApplyTag + QStringLiteral("JOB_STATUS_CHANGE_DELTA missing new_status — dropping"));
            co_return;
        }
        params["p_new_status"] = status->toStdString();
        name = QStringLiteral("change_job_status");
        label = QStringLiteral("JOB_STATUS_CHANGE_DELTA");
    } else {
        params["p_new_used_items"] = jsonOr(payload, "new_used_items");
        name = QStringLiteral("adjust_job_inventory");
        label = QStringLiteral("JOB_INVENTORY_ADJUST");
    }
    params["p_op_id"] = opIdOf(row);
    Json answer;
    std::optional<RestError> missing;
    try {
        answer = co_await supabaseCall<Json>(backendcall::rpc(&backend(), name, params));
    } catch (const RestError& e) {
        if (!isMissingTarget(e)) throw;
        missing = e;
    }
    reachedPushStep(PushStep::answered, row);
    if (missing) {
        // While the job's own insert is queued, the refusal is thrown and this operation waits for
        // it. Otherwise the job is gone, and the operation ends with only the flag cleared.
        if (co_await hasPendingInsert(QStringLiteral("jobs"), id)) throw *missing;
        debugLog(kApplyTag + label + QStringLiteral(" job missing: ") + id);
        co_await markSynced(QStringLiteral("jobs"), id, std::nullopt);
        co_return;
    }
    co_await applyJobInventoryResult(id, answer);
}

QCoro::Task<void> SyncEngine::applyNotificationPreference(const SyncQueueTableData& row, Json payload) {
    Q_UNUSED(row);
    bool noRow = false;
    try {
        co_await supabaseCall<Json>(
            backendcall::upsert(&backend(), QStringLiteral("notification_preferences"), payload, QString(), false));
    } catch (const RestError& e) {
        if (!isNoRowAnswer(e)) throw;
        noRow = true;
    }
    // The backend returned no row, so the local switch is not marked as sent, although the
    // operation ends.
    if (noRow) co_return;
    // A preference is marked by user and type, not by a record id, which is why the general
    // markSynced is not used.
    const std::optional<QString> user = textOf(payload, "user_id");
    const std::optional<QString> type = textOf(payload, "type");
    if (!user || !type) co_return;
    // Only the change this operation carried: a later one of the same switch stays unsent.
    QCoro::Task<int> mark = database().dao<NotificationPreferencesDao>().markSynced(
        *user, *type, textOf(payload, "updated_at").value_or(QString()));
    co_await std::move(mark);
}

// Asks the backend to put a job's items back into stock. A payload without an item list returns
// normally and so leaves the queue.
QCoro::Task<void> SyncEngine::applyRestoreInventory(const SyncQueueTableData& row, Json payload) {
    const QString& id = row.recordId;
    const Json items = jsonOr(payload, "items");
    if (!items.is_array()) co_return;
    Json params = Json::object();
    params["p_job_id"] = id.toStdString();
    params["p_items"] = items;
    std::optional<RestError> missing;
    try {
        co_await supabaseCall<Json>(backendcall::rpc(&backend(), QStringLiteral("restore_inventory_for_job"), params));
    } catch (const RestError& e) {
        if (!isMissingTarget(e)) throw;
        missing = e;
    }
    reachedPushStep(PushStep::answered, row);
    if (missing) {
        if (co_await hasPendingInsert(QStringLiteral("jobs"), id)) throw *missing;
        debugLog(kApplyTag + QStringLiteral("RESTORE_INVENTORY_FOR_JOB target missing: jobs/") + id);
        co_return;
    }
    // The answer is not read, so the local quantities stay as they are; only the sync flags of the
    // job and of the listed items are set.
    co_await markSynced(QStringLiteral("jobs"), id, std::nullopt);
    for (const Json& item : items) {
        const std::optional<QString> itemId = textOf(item, "id");
        if (itemId) co_await markSynced(QStringLiteral("inventory"), *itemId, std::nullopt);
    }
}

// ---------------------------------------------------------------------------
// Local write-backs

QCoro::Task<void> SyncEngine::markSynced(QString table, QString recordId, std::optional<QString> serverUpdatedAt) {
    if (!isSyncedTable(table)) {
        debugLog(kApplyTag + QStringLiteral("markSynced rejected invalid table: ") + table);
        co_return;
    }
    // The attempts are tried in order until one works: first the flag with the server's stamp,
    // then the flag alone. No failsOperation is set, so a row that cannot be marked is logged and
    // does not make the operation run again.
    WriteBack w;
    if (serverUpdatedAt)
        w.attempts.push_back(
            {QStringLiteral("UPDATE ") + table + QStringLiteral(" SET is_synced = 1, updated_at = ? WHERE id = ?"),
             {*serverUpdatedAt, recordId},
             kApplyTag + QStringLiteral("markSynced updated_at writeback skipped for ") + table + QLatin1Char('/') +
                 recordId + QStringLiteral(": ")});
    w.attempts.push_back({QStringLiteral("UPDATE ") + table + QStringLiteral(" SET is_synced = 1 WHERE id = ?"),
                          {recordId},
                          kApplyTag + QStringLiteral("markSynced skipped for ") + table + QLatin1Char('/') + recordId +
                              QStringLiteral(": ")});
    co_await writeBack(table, recordId, std::move(w));
}

// Either adds the write-back to the list held for the record or commits it at once. Callers cannot
// tell which happened, so they must not rely on the row being written when this returns.
QCoro::Task<void> SyncEngine::writeBack(QString table, QString recordId, WriteBack w) {
    // The key has the form table/id; adding at the end keeps the write-backs of a record in the
    // order they were made.
    const auto held = heldWriteBacks_.find(table + QLatin1Char('/') + recordId);
    if (held != heldWriteBacks_.end()) {
        held->push_back(std::move(w));
        co_return;
    }
    std::vector<WriteBack> now;
    now.push_back(std::move(w));
    auto committing = commitWriteBacks(std::move(now));
    co_await std::move(committing);
}

// Commits without removing any operation. A binding write-back that fails is therefore reported
// under id 0, and the first such failure is thrown to the caller.
QCoro::Task<void> SyncEngine::commitWriteBacks(std::vector<WriteBack> writeBacks) {
    if (writeBacks.empty()) co_return;
    QCoro::Task<AcceptedCommit> task = commitAccepted(std::move(writeBacks), {});
    AcceptedCommit committed = co_await std::move(task);
    if (!committed.failedRemovals.empty()) std::rethrow_exception(committed.failedRemovals.front().second);
}

// Applies the write-backs and then removes the finished operations from the queue, in one job on
// the database. An operation whose binding write-back failed is not removed and comes back in
// failedRemovals with its error.
QCoro::Task<SyncEngine::AcceptedCommit> SyncEngine::commitAccepted(std::vector<WriteBack> writeBacks,
                                                                   std::vector<qint64> doneOperations) {
    // Both lists are moved into the job, which does not run in this coroutine's frame.
    QCoro::Task<AcceptedCommit> task =
        database().run([writeBacks = std::move(writeBacks), done = std::move(doneOperations)](SqlConnection& c) {
            AcceptedCommit out;
            // Operations whose write-back they cannot do without failed: they stay queued.
            QHash<qint64, std::exception_ptr> failed;
            // One savepoint spans the whole batch, so it is committed together and not statement
            // by statement.
            c.executeScript(QStringLiteral("SAVEPOINT qw_write_backs"));
            for (const WriteBack& w : writeBacks) {
                bool written = false;
                for (const WriteBack::Attempt& a : w.attempts) {
                    try {
                        // A plain statement needs no check. One with findsNothing runs in a
                        // savepoint of its own, so the throw below undoes its effect without
                        // touching the rest of the batch.
                        if (a.findsNothing.isEmpty()) {
                            c.executeAlone(a.sql, a.params);
                        } else {
                            c.inSavepoint([&] {
                                c.execute(a.sql, a.params);
                                // The check is run with the parameters of the statement before it,
                                // so both must take the same placeholders.
                                if (!c.select(a.findsNothing, a.params).isEmpty())
                                    throw std::runtime_error(w.failsOperation.toStdString());
                            });
                        }
                        written = true;
                        // The first attempt that works ends the list; the later ones are only
                        // fallbacks.
                        break;
                    } catch (...) {
                        debugLog(a.failureLine + errorText(std::current_exception()));
                    }
                }
                // Without failsOperation a write-back is best effort: its failed attempts are in
                // the log and nothing more follows.
                if (written || w.failsOperation.isEmpty()) continue;
                const auto failure = std::make_exception_ptr(std::runtime_error(w.failsOperation.toStdString()));
                // With a known operation the failure blocks the removal of that operation below.
                // Without one it is reported under id 0, for commitWriteBacks to throw.
                if (w.operation)
                    failed.insert(*w.operation, failure);
                else
                    out.failedRemovals.emplace_back(0, failure);
            }
            // A removal may fail alone: what was written back stays, as it would had
            // each statement been its own transaction.
            for (const qint64 id : done) {
                // The operation stays in the queue because the local change it needs was not made.
                if (const auto f = failed.constFind(id); f != failed.cend()) {
                    out.failedRemovals.emplace_back(id, *f);
                    continue;
                }
                try {
                    c.executeAlone(QStringLiteral("DELETE FROM sync_queue WHERE id = ?"), {id});
                } catch (...) {
                    out.failedRemovals.emplace_back(id, std::current_exception());
                }
            }
            // Reached also after single failures, since they were caught above; what did succeed
            // is kept.
            c.executeScript(QStringLiteral("RELEASE qw_write_backs"));
            return out;
        });
    co_return co_await std::move(task);
}

// Tells whether the row is gone, not whether something was deleted: a missing row and a table that
// is not synced both give true. Database errors are logged and give false, so callers need no
// catch.
QCoro::Task<bool> SyncEngine::hardDeleteLocal(QString table, QString recordId) {
    if (!isSyncedTable(table)) co_return true;
    bool gone = false;
    try {
        // The delete and its check in one worker call.
        QCoro::Task<std::pair<bool, int>> deleting = database().run([table, recordId](SqlConnection& c) {
            c.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id = ?"), {recordId});
            // Runs after the record's delete, since it works on the history of records that are
            // gone. The returned count is used to announce a change of sync_queue.
            const int unqueued = deleteHistoryOfGoneRecords(c, table, {recordId});
            return std::make_pair(
                c.select(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE id = ? LIMIT 1"), {recordId})
                    .isEmpty(),
                unqueued);
        });
        int unqueued = 0;
        std::tie(gone, unqueued) = co_await std::move(deleting);
        // Sent only when queue rows went too, so whoever watches the queue's table reads it again.
        if (unqueued > 0) database().notifyTablesUpdated({QStringLiteral("sync_queue")});
    } catch (...) {
        debugLog(kApplyTag + QStringLiteral("hardDeleteLocal failed for ") + table + QLatin1Char('/') + recordId +
                 QStringLiteral(": ") + errorText(std::current_exception()));
    }
    co_return gone;
}

// Takes the number the backend gave the record. When the answer holds none, nothing is written,
// and a failed write is only logged.
QCoro::Task<void> SyncEngine::writeBackRecordNo(QString table, QString recordId, Json rows) {
    const std::optional<qint64> no = firstRowRecordNo(table, rows);
    if (!no) co_return;
    WriteBack w;
    w.attempts.push_back(
        {QStringLiteral("UPDATE ") + table + QStringLiteral(" SET record_no = ? WHERE id = ?"),
         {*no, recordId},
         kApplyTag + QStringLiteral("record_no writeback skipped for ") + table + QStringLiteral(": ")});
    co_await writeBack(table, recordId, std::move(w));
}

// Writes a backend row into the local table and marks it synced. Only the columns present in the
// row are written, so erasing a key beforehand is how a local value is protected. Unfit input
// throws before anything is written.
QCoro::Task<void> SyncEngine::upsertRemoteRow(QString table, Json row) {
    if (!isSyncedTable(table)) throw std::invalid_argument(("not a synced table: " + table).toStdString());
    if (!row.is_object()) throw std::invalid_argument("remote row is not an object");
    TableBase* local = database().tableBySqlName(table);
    if (!local) throw std::invalid_argument(("no local table: " + table).toStdString());
    if (table == QLatin1String("vault")) {
        // Secrets are stored in this device's cipher form; without a key the local ones stay.
        bool held = false;
        row = encryptVaultSecrets(row, &held);
        // Removing the keys keeps the stored password and pin untouched while the other columns
        // are still updated.
        if (held) {
            row.erase("password");
            row.erase("pin");
        }
    }
    if (table == QLatin1String("inventory")) {
        // An answer row or a fetched one lacks the stock moves still queued here.
        const QString id = textOf(row, "id").value_or(QString());
        QCoro::Task<bool> waiting = database().dao<SyncDao>().hasStockMovesToSend(id);
        if (co_await std::move(waiting)) {
            // The local quantity already includes the moves still to be sent. Without these two
            // keys the row keeps its own quantity and cost.
            row.erase("quantity");
            row.erase("cost_price");
        }
    }
    deriveSearchName(table, row);
    ColumnMap cols;
    bool hasSyncedFlag = false;
    // Goes by the local table's columns: keys it does not know are ignored, and columns the row
    // lacks are not set to NULL. From {id, name, extra} only id and name are written if the table
    // has no extra column.
    for (const TableColumn& c : local->columns()) {
        if (c.name() == QLatin1String("is_synced")) {
            hasSyncedFlag = true;
            continue;
        }
        const std::string k = c.name().toStdString();
        if (row.contains(k)) cols.insert(c.name(), sqlOf(row[k]));
    }
    // The values come from the backend, so there is nothing left to send; a table without the flag
    // gets none.
    if (hasSyncedFlag) cols.insert(QStringLiteral("is_synced"), true);
    co_await database().run(writeRowJob(table, std::move(cols)));
}

// Fetches the record and makes the local copy equal to it. A failed fetch throws before the local
// row is touched; none is returned when the backend has no such record.
QCoro::Task<std::optional<Json>> SyncEngine::pullOverwriteLocal(QString table, QString recordId) {
    if (!isSyncedTable(table)) throw std::invalid_argument(("not a synced table: " + table).toStdString());
    const Json rows = co_await supabaseCall<Json>(
        backendcall::selectWhere(&backend(), table, QStringLiteral("*"), QStringLiteral("id"), recordId, 1));
    // No readable row counts as deleted on the backend, and the local copy goes with it.
    if (!rows.is_array() || rows.empty() || !rows[0].is_object()) {
        co_await hardDeleteLocal(table, recordId);
        co_return std::nullopt;
    }
    co_await upsertRemoteRow(table, rows[0]);
    // The row is returned as fetched, with vault secrets still in the backend's form;
    // handleStaleUpdate converts it before comparing.
    co_return rows[0];
}

// ---------------------------------------------------------------------------
// Stock and job answers

QCoro::Task<void> SyncEngine::applyInventoryResult(QString itemId, Json answer) {
    // An answer without a quantity cannot update the stock, so only the flag is set.
    const std::optional<qint64> quantity = intOf(answer, "quantity");
    if (!answer.is_object() || !quantity) {
        co_await markSynced(QStringLiteral("inventory"), itemId, std::nullopt);
        co_return;
    }
    const QString at = textOf(answer, "updated_at").value_or(nowUtcIso());
    // The cost is written only when the answer holds one; otherwise the local cost stays.
    if (const std::optional<double> cost = realOf(answer, "cost_price"))
        co_await sqlcall::execute(
            database(),
            QStringLiteral(
                "UPDATE inventory SET quantity = ?, cost_price = ?, updated_at = ?, is_synced = 1 WHERE id = ?"),
            *quantity, *cost, at, itemId);
    else
        co_await sqlcall::execute(
            database(), QStringLiteral("UPDATE inventory SET quantity = ?, updated_at = ?, is_synced = 1 WHERE id = ?"),
            *quantity, at, itemId);
}

// Completes the history entry prepared in the payload with what the backend really did, sends it
// and stores it locally. Without a prepared entry nothing is recorded.
QCoro::Task<void> SyncEngine::recordStockHistory(QString itemId, Json payload, Json answer, bool removal) {
    if (!answer.is_object() || !payload.is_object() || !payload.contains("history") || !payload["history"].is_object())
        co_return;
    qint64 change = 0;
    // The sign gives the direction. If 5 were to be removed and the answer says 3 were, the change
    // is -3; without that figure the requested 5 is used, giving -5. An addition takes delta_qty
    // as it is.
    if (removal) {
        if (const auto removed = intOf(answer, "actual_removed"))
            change = -*removed;
        else if (const auto delta = intOf(payload, "delta_qty"))
            change = -*delta;
    } else {
        change = intOf(payload, "delta_qty").value_or(0);
    }
    Json row = payload["history"];
    row["item_id"] = itemId.toStdString();
    row["change"] = change;
    const std::optional<qint64> quantity = intOf(answer, "quantity");
    row["new_quantity"] = quantity ? Json(*quantity) : Json(nullptr);
    // Only an addition records the average cost, and only when the answer holds a number for it.
    if (!removal && answer.contains("cost_price") && answer["cost_price"].is_number())
        row["avg_cost"] = answer["cost_price"];
    // An upsert on id, so sending the same entry again updates its row and makes no second one.
    // The local copy follows once the backend has it.
    co_await supabaseCall<Json>(
        backendcall::upsert(&backend(), QStringLiteral("inventory_history"), row, QStringLiteral("id"), false));
    co_await upsertRemoteRow(QStringLiteral("inventory_history"), row);
}

// Lowers what a job has noted as deducted when the stock could not cover the request. If 5 were
// requested and 3 removed, the job's figure for the item goes down by 2.
QCoro::Task<void> SyncEngine::correctJobDeduction(QString itemId, Json payload, Json answer) {
    if (!answer.is_object() || !payload.is_object() || !payload.contains("history")) co_return;
    const std::optional<QString> jobId = textOf(payload["history"], "linked_job_id");
    if (!jobId) co_return;
    const qint64 requested = intOf(payload, "delta_qty").value_or(0);
    // An answer without actual_removed counts as a full removal, which leaves a shortfall of 0 and
    // changes nothing.
    const qint64 removed = intOf(answer, "actual_removed").value_or(requested);
    const qint64 shortfall = requested - removed;
    if (shortfall <= 0) co_return;
    const SqlResult job = co_await sqlcall::select(
        database(), QStringLiteral("SELECT user_id, deducted_amounts FROM jobs WHERE id = ? AND deleted_at IS NULL"),
        *jobId);
    if (job.isEmpty()) co_return;
    const SqlValue deducted = job.value(0, u"deducted_amounts");
    std::optional<QString> deductedText;
    if (!deducted.isNull()) deductedText = deducted.toText();
    const std::optional<Json> list = reduceDeductedAmount(deductedText, itemId, shortfall);
    // None means there is no changed list to store, so no edit of the job is queued.
    if (!list) co_return;
    // The job row is changed and marked unsent, and the same list is then queued as an ordinary
    // UPDATE of the job.
    co_await sqlcall::execute(database(),
                              QStringLiteral("UPDATE jobs SET deducted_amounts = ?, is_synced = 0 WHERE id = ?"),
                              QString::fromStdString(list->dump()), *jobId);
    Json change = Json::object();
    change["deducted_amounts"] = *list;
    change["updated_at"] = nowUtcIso().toStdString();
    // The change is queued under the owner stored in the job row, not under the session's user.
    const QString owner = job.value(0, u"user_id").toText();
    co_await OfflineQueue::instance().enqueue(QStringLiteral("UPDATE"), change, *jobId, QStringLiteral("jobs"), owner);
}

// Takes over the job row and the new stock figures from one answer. Either part may be missing; an
// answer that is no object only clears the job's flag.
QCoro::Task<void> SyncEngine::applyJobInventoryResult(QString jobId, Json answer) {
    if (!answer.is_object()) {
        co_await markSynced(QStringLiteral("jobs"), jobId, std::nullopt);
        co_return;
    }
    if (answer.contains("job") && answer["job"].is_object())
        co_await upsertRemoteRow(QStringLiteral("jobs"), answer["job"]);
    if (!answer.contains("inventory") || !answer["inventory"].is_array()) co_return;
    // One stamp serves all items of the answer; the current time stands in when the answer has
    // none.
    const QString at = textOf(answer, "inventory_updated_at").value_or(nowUtcIso());
    for (const Json& item : answer["inventory"]) {
        const std::optional<QString> id = textOf(item, "id");
        const std::optional<qint64> quantity = intOf(item, "quantity");
        // An entry without an id or a quantity is passed over and the remaining ones are still
        // applied.
        if (!item.is_object() || !id || !quantity) continue;
        // The same rule as in applyStockDelta: while moves of the item are queued, the answer's
        // quantity is not written.
        QCoro::Task<bool> waiting = database().dao<SyncDao>().hasStockMovesToSend(*id);
        if (!co_await std::move(waiting))
            co_await sqlcall::execute(
                database(),
                QStringLiteral("UPDATE inventory SET quantity = ?, updated_at = ?, is_synced = 1 WHERE id = ?"),
                *quantity, at, *id);
        const qint64 critical = intOf(item, "critical_quantity").value_or(0);
        const std::optional<qint64> previous = intOf(item, "previous");
        // Notifies on crossing the limit, not on each change below it. With a critical quantity of
        // 5, going from 6 to 4 notifies, and going from 5 to 4 does not. A missing critical
        // quantity counts as 0 and switches the notice off.
        if (critical >= 1 && previous && *previous > critical && *quantity <= critical && hooks_.notifyLowStock) {
            const QString name = textOf(item, "name").value_or(QString());
            co_await hooks_.notifyLowStock(name, *quantity);
        }
    }
}

// ---------------------------------------------------------------------------
// Storage cleanup

namespace {

// The buckets whose objects a delete takes along, in the order a URL is searched for them.
const QStringList& cleanupBuckets() {
    // The same list limits what storageDeleteRefusal lets through, so a bucket added here becomes
    // open to deletes as well.
    static const QStringList buckets = {QStringLiteral("expense-files"), QStringLiteral("inventory-images"),
                                        QStringLiteral("vehicle-files"), QStringLiteral("property-files"),
                                        QStringLiteral("vault-files"),   QStringLiteral("job-files"),
                                        QStringLiteral("company-logos")};
    return buckets;
}

}  // namespace

std::optional<QString> storageDeleteRefusal(const QString& bucket, const QString& path,
                                            const std::optional<QString>& userId) {
    if (!cleanupBuckets().contains(bucket)) return QStringLiteral("not a bucket of record files");
    if (!userId || userId->isEmpty()) return QStringLiteral("no signed-in user");
    if (path.isEmpty()) return QStringLiteral("empty path");
    const QStringList segments = path.split(QLatin1Char('/'));
    // An empty segment comes from a leading, trailing or doubled slash. Dot segments and
    // backslashes are refused because they could lead out of the folder checked below.
    for (const QString& segment : segments)
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..") ||
            segment.contains(QLatin1Char('\\')))
            return QStringLiteral("not a plain relative path");
    // Every file of a user lies in the folder named by the user's id.
    if (segments.size() < 2 || segments.first() != *userId) return QStringLiteral("outside the user's folder");
    return std::nullopt;
}

QCoro::Task<void> SyncEngine::removeStorageUrl(QString url) {
    const QStringList& buckets = cleanupBuckets();
    QString bucket;
    QString path;
    try {
        // Strict mode rejects a malformed URL, where the tolerant mode would correct it and might
        // name a different object.
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid()) throw std::invalid_argument(("invalid URL: " + parsed.errorString()).toStdString());
        QStringList segments;
        // Split first and decoded afterwards, so an encoded slash inside a name does not count as
        // a separator in the search for the bucket.
        for (const QString& raw : parsed.path(QUrl::FullyEncoded).split(QLatin1Char('/')))
            segments << QUrl::fromPercentEncoding(raw.toUtf8());
        for (const QString& b : buckets) {
            const int at = int(segments.indexOf(b));
            if (at < 0) continue;
            // The bucket is the last segment, so no object is named; the search stops and nothing
            // is deleted.
            if (at == segments.size() - 1) break;
            bucket = b;
            path = segments.mid(at + 1).join(QLatin1Char('/'));
            break;
        }
    } catch (const std::exception& e) {
        // A URL that cannot be parsed is logged and skipped, so it does not fail the operation
        // whose files are being cleared.
        debugLog(kApplyTag + QStringLiteral("Storage URL parse error: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (bucket.isEmpty()) co_return;
    co_await removeStorageObject(bucket, path);
}

// Accepts null and other values that are no list, so callers can pass on a key that may be absent.
// Entries that are not text or are empty are skipped.
QCoro::Task<void> SyncEngine::removeStorageUrls(Json urls) {
    if (!urls.is_array()) co_return;
    for (const Json& u : urls)
        if (u.is_string() && !u.get<std::string>().empty())
            co_await removeStorageUrl(QString::fromStdString(u.get<std::string>()));
}

QCoro::Task<void> SyncEngine::removeStorageObject(QString bucket, QString path) {
    // A queued or pulled payload names the object: only the user's own files may go.
    if (const std::optional<QString> refusal = storageDeleteRefusal(bucket, path, currentUserId())) {
        debugLog(kApplyTag + QStringLiteral("Storage cleanup refused (") + bucket + QLatin1Char('/') + path +
                 QStringLiteral("): ") + *refusal);
        co_return;
    }
    QStringList paths;
    paths << path;
    // Errors are logged and not thrown: the change on the backend is already accepted, and a
    // leftover file must not make the operation run again.
    try {
        co_await supabaseCall<Json>(backendcall::removeObjects(&backend(), bucket, paths));
    } catch (...) {
        debugLog(kApplyTag + QStringLiteral("Storage cleanup error (") + bucket + QLatin1Char('/') + path +
                 QStringLiteral("): ") + errorText(std::current_exception()));
    }
}

}  // namespace qw
