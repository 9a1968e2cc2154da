/*
 * Turns a stuck queue entry into a reason, a title, a route and a repair to offer, and carries out
 * that repair or a retry on the sync engine. The free functions work only from the entry's fields,
 * so they can be called without a database. The engine methods take a table and a record id and
 * refuse tables that are not synced. Those that answer with an optional text return none for
 * success and the failure text otherwise. Queue entries that hold a user's edit or a failed
 * upload's details go only after the step that depends on them.
 */
#include "sync/stuck_records.h"

#include "core/json.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "sync/file_upload_service.h"
#include "sync/offline_queue.h"
#include "sync/sql_call.h"
#include "sync/sync_engine.h"
#include "sync/sync_values.h"
#include "sync/synced_tables.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace qw {

namespace {

// JSON text writes each backslash of a Windows path twice, so a stored C:\\a.jpg can stand for
// C:\a.jpg; removeFileReference compares with both forms.
QString doubledBackslashes(QString path) {
    path.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return path;
}

}  // namespace

// The first matching test wins, and everything unmatched ends as the unknown reason with the raw
// text as detail. Only an empty or absent error gives no detail.
StuckReason stuckReasonFor(const std::optional<QString>& error, const QString& operation) {
    const QString text = error.value_or(QString());
    if (text.isEmpty()) return {QStringLiteral(QW_TR_KEY("sync.reason_unknown")), std::nullopt};
    // These words are the start of the message applyOp throws for a payload it can neither read
    // nor rebuild; the two texts must change together.
    if (text.contains(QLatin1String("unreadable payload")))
        return {QStringLiteral(QW_TR_KEY("sync.reason_unreadable_change")), text};
    // Picks the first code out of the error text: "code: 23505" gives 23505. A text without one
    // leaves the code empty and falls through to the last return.
    static const QRegularExpression codeRe(QStringLiteral("code:\\s*([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = codeRe.match(text);
    const QString code = m.hasMatch() ? m.captured(1) : QString();
    // 42501 is PostgreSQL's insufficient_privilege, which row level security also raises.
    if (code == QLatin1String("42501")) {
        // An insert the server refuses is not "someone else's record".
        if (operation != QLatin1String("INSERT")) return {QStringLiteral(QW_TR_KEY("sync.reason_not_yours")), text};
        return {QStringLiteral(QW_TR_KEY("sync.reason_unknown")), text};
    }
    // 23505 is a unique violation. The code does not tell which value clashed, so the column name
    // is looked for in the text; other clashes stay unknown.
    if (code == QLatin1String("23505")) {
        if (text.contains(QLatin1String("invoice_no")))
            return {QStringLiteral(QW_TR_KEY("sync.reason_invoice_no_taken")), text};
        if (text.contains(QLatin1String("our_ref")))
            return {QStringLiteral(QW_TR_KEY("sync.reason_payment_ref_taken")), text};
        return {QStringLiteral(QW_TR_KEY("sync.reason_unknown")), text};
    }
    // 23503 is a foreign key violation: the row points to a parent the server does not hold.
    if (code == QLatin1String("23503")) return {QStringLiteral(QW_TR_KEY("sync.reason_missing_parent")), text};
    return {QStringLiteral(QW_TR_KEY("sync.reason_unknown")), text};
}

// An upload's own error text is not passed on as detail; the other entries are judged by their
// last error and their operation.
StuckReason stuckReasonOf(const TakiliKayit& stuck) {
    if (stuck.islem == QLatin1String("FILE"))
        return {QStringLiteral(QW_TR_KEY("sync.reason_file_failed")), std::nullopt};
    return stuckReasonFor(stuck.hata, stuck.islem);
}

// Every operation other than the three named here, an INSERT included, gets the insert title.
QString stuckTitleKey(const TakiliKayit& stuck) {
    if (stuck.islem == QLatin1String("FILE")) return QStringLiteral(QW_TR_KEY("sync.stuck_file_title"));
    if (stuck.islem == QLatin1String("UPDATE")) return QStringLiteral(QW_TR_KEY("sync.stuck_update_title"));
    if (stuck.islem == QLatin1String("DELETE")) return QStringLiteral(QW_TR_KEY("sync.stuck_delete_title"));
    return QStringLiteral(QW_TR_KEY("sync.stuck_insert_title"));
}

// A failed attachment of an invoice is listed under the same table, so FILE entries are ruled out
// before the error is looked at.
bool isInvoiceNumberConflict(const TakiliKayit& stuck) {
    if (stuck.tablo != QLatin1String("invoices") || stuck.islem == QLatin1String("FILE")) return false;
    return isDuplicateInvoiceNumberError(stuck.hata);
}

// The pos flag is tested before the table, so such a record opens the POS history even when its
// table has a list of its own.
std::optional<QString> stuckRecordRoute(const TakiliKayit& stuck) {
    if (stuck.pos) return QStringLiteral("/pos/history");
    static const QHash<QString, QString> routes = {
        {QStringLiteral("clients"), QStringLiteral("/clients")},
        {QStringLiteral("vehicles"), QStringLiteral("/vehicles")},
        {QStringLiteral("properties"), QStringLiteral("/properties")},
        {QStringLiteral("jobs"), QStringLiteral("/jobs")},
        {QStringLiteral("invoices"), QStringLiteral("/invoices")},
        {QStringLiteral("expenses"), QStringLiteral("/expenses")},
        {QStringLiteral("inventory"), QStringLiteral("/inventory")},
        {QStringLiteral("inbound_orders"), QStringLiteral("/inbound")},
        {QStringLiteral("todos"), QStringLiteral("/todo")},
        {QStringLiteral("vault"), QStringLiteral("/vault")},
    };
    const auto it = routes.constFind(stuck.tablo);
    if (it == routes.constEnd()) return std::nullopt;
    return *it;
}

// Follows the same split as stuckTitleKey. Only the last case asks for confirmation: it deletes
// the local record, and a record whose insert never landed may exist nowhere else.
StuckRecordAction stuckRecordAction(const TakiliKayit& stuck) {
    if (stuck.islem == QLatin1String("FILE"))
        return {StuckRepair::discardFiles, QStringLiteral("delete_outline"),
                QStringLiteral(QW_TR_KEY("sync.action_delete_local")), false};
    if (stuck.islem == QLatin1String("UPDATE"))
        return {StuckRepair::revertToServer, QStringLiteral("undo"),
                QStringLiteral(QW_TR_KEY("sync.action_revert_server")), false};
    if (stuck.islem == QLatin1String("DELETE"))
        return {StuckRepair::cancelDelete, QStringLiteral("undo"),
                QStringLiteral(QW_TR_KEY("sync.action_cancel_delete")), false};
    return {StuckRepair::discardLocal, QStringLiteral("delete_outline"),
            QStringLiteral(QW_TR_KEY("sync.action_delete_local")), true};
}

// With the path a.jpg, ["a.jpg","b.jpg"] becomes ["b.jpg"] and ["a.jpg"] becomes none. A value
// that does not name the path comes back unchanged.
std::optional<QString> removeFileReference(const std::optional<QString>& value, const QString& localPath) {
    // An empty path would equal an empty column value and turn it into none.
    if (localPath.isEmpty()) return value;
    const QString text = value.value_or(QString());
    const QString escaped = doubledBackslashes(localPath);
    // Text that starts with a bracket but is no JSON array falls through to the comparison as a
    // single path.
    if (text.trimmed().startsWith(QLatin1Char('['))) {
        Json list;
        bool decoded = false;
        try {
            list = Json::parse(text.toStdString());
            decoded = list.is_array();
        } catch (const std::exception&) {}
        if (decoded) {
            Json kept = Json::array();
            bool dropped = false;
            for (const Json& entry : list) {
                // Entries that are not strings are compared by their JSON text, since reading them
                // as strings would throw.
                const QString s = entry.is_string() ? QString::fromStdString(entry.get<std::string>())
                                                    : QString::fromStdString(entry.dump());
                if (s == localPath || s == escaped) {
                    dropped = true;
                    continue;
                }
                kept.push_back(entry);
            }
            // The original text is returned, not a new dump: a dump can differ in spacing alone,
            // and dropFileReference would take that for an edit.
            if (!dropped) return value;
            if (kept.empty()) return std::nullopt;
            return QString::fromStdString(kept.dump());
        }
    }
    if (value && (text == localPath || text == escaped)) return std::nullopt;
    return value;
}

// ---------------------------------------------------------------------------
// Repairs of the engine

namespace {

const QString kEngineTag = QStringLiteral("[SyncEngine] ");
const QString kStuckTag = QStringLiteral("[StuckRecords] ");

// Looks at the columns declared for the table in the app database; an unknown table has none.
bool tableHasColumn(AppDatabase& db, const QString& table, const QString& column) {
    TableBase* t = db.tableBySqlName(table);
    if (!t) return false;
    for (const TableColumn& c : t->columns())
        if (c.name() == column) return true;
    return false;
}

// An unknown table or column counts as nullable, so a none value is then written as NULL.
bool columnNullable(AppDatabase& db, const QString& table, const QString& column) {
    if (TableBase* t = db.tableBySqlName(table))
        for (const TableColumn& c : t->columns())
            if (c.name() == column) return c.nullable();
    return true;
}

// Takes a failed upload's local path out of its parent row and queues that change.
QCoro::Task<void> dropFileReference(SyncEngine& engine, FileUploadQueueTableData file) {
    const QString table = file.parentTable;
    const QString column = file.parentColumn;
    // Table and column names cannot be bound as parameters and are joined into the SQL below, so
    // all three checks come before it.
    if (!isSafeIdentifier(table) || !isSafeIdentifier(column) || !isSyncedTable(table)) co_return;
    AppDatabase& db = engine.database();
    try {
        const SqlResult r =
            co_await sqlcall::select(db,
                                     QStringLiteral("SELECT ") + column + QStringLiteral(", updated_at FROM ") + table +
                                         QStringLiteral(" WHERE id = ?"),
                                     file.parentId);
        if (r.isEmpty()) co_return;
        const QString oldText = r.at(0, 0).toText();
        // Read before the UPDATE replaces it; it goes out as the stamp this edit started from.
        const SqlValue previousUpdatedAt = r.at(0, 1);
        std::optional<QString> next = removeFileReference(oldText, file.filePathLocal);
        // Nothing was taken out, so no edit is written or queued. None and an empty text count as
        // the same here.
        if (next.value_or(QString()) == oldText) co_return;
        // A column that may not be NULL (every file list is one) keeps an
        // empty value instead: NULL would fail here and on the server.
        if (!next && !columnNullable(db, table, column))
            next = oldText.trimmed().startsWith(QLatin1Char('[')) ? QStringLiteral("[]") : QString();
        const QString now = nowUtcIso();
        // The row and the payload get the same stamp, because later edits are chained to this one
        // by it (see carryExpectedUpdatedAt in applyUpdate).
        co_await sqlcall::execute(db,
                                  QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + column +
                                      QStringLiteral(" = ?, updated_at = ?, is_synced = 0 WHERE id = ?"),
                                  next, now, file.parentId);
        // A list goes out as a JSON array and not as a text holding JSON, a single path as text,
        // and none as null.
        Json value = nullptr;
        if (next) {
            value = next->toStdString();
            if (next->startsWith(QLatin1Char('['))) {
                try {
                    value = Json::parse(next->toStdString());
                } catch (const std::exception& e) {
                    debugLog(kStuckTag + QStringLiteral("payload decode failed: ") + QString::fromUtf8(e.what()));
                    value = next->toStdString();
                }
            }
        }
        Json payload = Json::object();
        payload[column.toStdString()] = value;
        payload["updated_at"] = now.toStdString();
        // Lets the server refuse the edit as stale when its row has changed since; a row without a
        // stamp sends no expectation.
        if (!previousUpdatedAt.isNull()) payload["expected_updated_at"] = previousUpdatedAt.toText().toStdString();
        const QString user = engine.currentUserId().value_or(QString());
        const QString op = QStringLiteral("UPDATE");
        co_await OfflineQueue::instance().enqueue(op, payload, file.parentId, table, user, false);
    } catch (...) {
        // Errors end here, so one file that cannot be cleared does not stop discardStuckFiles from
        // handling the rest.
        debugLog(kStuckTag + QStringLiteral("alan temizleme hatası: ") + errorText(std::current_exception()));
    }
}

// Started without being awaited, so it must catch everything itself: no caller is there to receive
// an exception.
QCoro::Task<void> wakePush(SyncEngine* engine) {
    try {
        co_await engine->pushPending();
    } catch (...) {
        debugLog(kEngineTag + QStringLiteral("push after repair failed: ") + errorText(std::current_exception()));
    }
}

}  // namespace

// The queued operations go before the row. Left behind, a readable INSERT would still be sent and
// create the discarded record on the server.
QCoro::Task<void> SyncEngine::discardLocalRecord(QString table, QString recordId) {
    const SyncEngineTaskGuard guard(*this);
    if (!isSyncedTable(table)) co_return;
    SyncDao& dao = database().dao<SyncDao>();
    QCoro::Task<int> ops = dao.deleteOpsOf(table, recordId);
    co_await std::move(ops);
    QCoro::Task<int> files = dao.deleteFileUploads(table, recordId, 0);
    co_await std::move(files);
    co_await hardDeleteLocal(table, recordId);
    debugLog(kEngineTag + QStringLiteral("local record discarded: ") + table + QLatin1Char('/') + recordId);
    co_await refreshCounts();
}

QCoro::Task<void> SyncEngine::cancelLocalDelete(QString table, QString recordId) {
    const SyncEngineTaskGuard guard(*this);
    if (!isSyncedTable(table) || !isSafeIdentifier(table)) co_return;
    // The row comes back first: if that fails, the queued delete stays as it was.
    if (tableHasColumn(database(), table, QStringLiteral("deleted_at")))
        co_await sqlcall::execute(database(),
                                  QStringLiteral("UPDATE ") + table +
                                      QStringLiteral(" SET deleted_at = NULL, is_synced = 1 WHERE id = ? AND "
                                                     "deleted_at IS NOT NULL"),
                                  recordId);
    // Only the queued DELETE goes; edits of the record stay queued. In a table without deleted_at
    // this is the whole repair, and a row whose deleted_at is already NULL keeps its is_synced
    // flag.
    QCoro::Task<int> deleting =
        database().dao<SyncDao>().deleteOpsOfKinds(table, recordId, QStringList{QStringLiteral("DELETE")});
    co_await std::move(deleting);
    debugLog(kEngineTag + QStringLiteral("local delete cancelled: ") + table + QLatin1Char('/') + recordId);
    co_await refreshCounts();
}

QCoro::Task<std::optional<QString>> SyncEngine::revertToServer(QString table, QString recordId) {
    const SyncEngineTaskGuard guard(*this);
    if (!isSyncedTable(table)) co_return QStringLiteral("unknown table: ") + table;
    const QString key = table + QLatin1Char('/') + recordId;
    if (!isOnline()) {
        debugLog(kEngineTag + QStringLiteral("revertToServer skipped while offline: ") + key);
        co_return QStringLiteral("offline");
    }
    // The queued edits are the only copy of the user's changes: they go only
    // once the server's row is safely in place.
    std::optional<QString> failure;
    try {
        // Throws when the fetch fails, which leaves the queue as it was. If the server no longer
        // has the record, the local row is deleted and the revert still counts as done.
        co_await pullOverwriteLocal(table, recordId);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (failure) {
        debugLog(kEngineTag + QStringLiteral("revertToServer failed for ") + key + QStringLiteral(": ") + *failure);
        co_return failure;
    }
    // Operations of other kinds, such as stock moves, are not part of the revert and stay queued.
    QCoro::Task<int> deleting =
        database().dao<SyncDao>().deleteOpsOfKinds(table, recordId, QStringList{QStringLiteral("UPDATE")});
    co_await std::move(deleting);
    debugLog(kEngineTag + QStringLiteral("reverted to server version: ") + key);
    co_await refreshCounts();
    co_return std::nullopt;
}

QCoro::Task<void> SyncEngine::discardStuckFiles(QString table, QString recordId) {
    const SyncEngineTaskGuard guard(*this);
    if (!isSyncedTable(table)) co_return;
    SyncDao& dao = database().dao<SyncDao>();
    // The list is read before the queue rows are deleted, since they hold the local path and the
    // parent column needed below.
    QCoro::Task<std::vector<FileUploadQueueTableData>> reading = dao.stuckFileUploads(table, recordId);
    const std::vector<FileUploadQueueTableData> files = co_await std::move(reading);
    for (const FileUploadQueueTableData& file : files) {
        co_await dropFileReference(*this, file);
        // The file goes after the reference to it, so the row is handled while the file still
        // exists. A file already gone is no error.
        if (!file.filePathLocal.isEmpty() && QFile::exists(file.filePathLocal)) QFile::remove(file.filePathLocal);
    }
    QCoro::Task<int> deleting = dao.deleteFileUploads(table, recordId);
    co_await std::move(deleting);
    debugLog(kEngineTag + QStringLiteral("stuck files discarded: ") + table + QLatin1Char('/') + recordId);
    co_await refreshCounts();
    // Not awaited: the repair returns while the queued reference changes are being sent.
    wakePush(this);
}

// Gives the uploads a fresh start, drains the queue once and marks what is left as dead again. If
// 3 uploads are reset and 2 go through, the mark counts 1 and the answer is "upload failed".
QCoro::Task<std::optional<QString>> SyncEngine::retryStuckFiles(QString table, QString recordId) {
    const SyncEngineTaskGuard guard(*this);
    if (!isSyncedTable(table)) co_return QStringLiteral("unknown table: ") + table;
    if (!isOnline()) co_return QStringLiteral("offline");
    SyncDao& dao = database().dao<SyncDao>();
    QCoro::Task<int> resetting = dao.resetFileUploads(table, recordId);
    co_await std::move(resetting);
    co_await FileUploadService::instance().drainQueue();
    QCoro::Task<int> marking = dao.markFileUploadsDead(table, recordId);
    const int stillQueued = co_await std::move(marking);
    co_await refreshCounts();
    if (stillQueued > 0) co_return QStringLiteral("upload failed");
    co_return std::nullopt;
}

// Sends the record's waiting operations one by one in the order the DAO lists them and stops at
// the first failure. A record with nothing waiting counts as success, and a missing session is
// reported as "offline" too.
QCoro::Task<std::optional<QString>> SyncEngine::pushRecordNow(QString table, QString recordId) {
    const SyncEngineTaskGuard guard(*this);
    if (!isSyncedTable(table)) co_return QStringLiteral("unknown table: ") + table;
    if (!isOnline()) co_return QStringLiteral("offline");
    const std::optional<QString> user = currentUserId();
    if (!user) co_return QStringLiteral("offline");
    SyncDao& dao = database().dao<SyncDao>();
    QCoro::Task<std::vector<SyncQueueTableData>> reading = dao.pendingOpsForRecord(table, recordId);
    std::vector<SyncQueueTableData> ops = co_await std::move(reading);
    // Another account's rows cannot be sent under this session.
    std::erase_if(ops, [&user](const SyncQueueTableData& op) { return op.userId != *user; });
    for (const SyncQueueTableData& listed : ops) {
        // The regular drain is sending this one right now; it reports its own outcome, and what
        // follows it must not overtake it.
        if (dao.inFlightIds().contains(listed.id)) co_return QStringLiteral("operation in progress");
        // No suspension lies between the check above and this mark, so nothing else on this thread
        // can claim the operation in between.
        dao.markInFlight(listed.id);
        // The listed copy gives the failure path an id and an operation name even when the second
        // read throws.
        SyncQueueTableData op = listed;
        std::optional<QString> failure;
        try {
            // Read again now that it is marked: an edit merged in while an earlier one was out is in it.
            const std::optional<SyncQueueTableData> current = co_await dao.findOperation(listed.id);
            // An operation that has left the queue meanwhile needs no sending and is only
            // released.
            if (current) {
                op = *current;
                co_await applyOp(op);
                // The entry goes only after applyOp has returned; when it throws, the change is
                // still queued.
                co_await dao.deleteOperation(op.id);
            }
        } catch (...) {
            // C++ allows no co_await inside a catch handler, so the error is carried out of it and
            // dealt with below.
            failure = errorText(std::current_exception());
        }
        if (failure) {
            debugLog(kEngineTag + QStringLiteral("sending the record failed: ") + op.operation + QLatin1Char(' ') +
                     table + QLatin1Char('/') + recordId + QStringLiteral(" — ") + *failure);
            // An error while noting the failure is only logged, so the release below still runs
            // and the caller gets the original failure.
            try {
                co_await dao.recordFailure(op.id, *failure);
                co_await parkDuplicateInvoiceNumber(op, *failure);
            } catch (...) {
                debugLog(kEngineTag + QStringLiteral("queue not updated: ") + errorText(std::current_exception()));
            }
            // Both paths must release the mark. An id left in flight would make each later retry
            // answer "operation in progress".
            dao.releaseInFlight(op.id);
            co_await refreshCounts();
            // Later operations of the record build on this one, so they are not tried.
            co_return failure;
        }
        dao.releaseInFlight(op.id);
    }
    if (!ops.empty()) co_await refreshCounts();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SyncEngine::retryStuckRecord(TakiliKayit stuck) {
    if (stuck.islem == QLatin1String("FILE")) co_return co_await retryStuckFiles(stuck.tablo, stuck.kayit);
    co_return co_await pushRecordNow(stuck.tablo, stuck.kayit);
}

}  // namespace qw
