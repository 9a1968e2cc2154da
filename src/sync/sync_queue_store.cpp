/*
 * Runs the push side's SQL over two tables, sync_queue for record operations and file_upload_queue
 * for attachments, and awaits the results as coroutines. A row's retry_count, compared with
 * kDeadLetterRetries (10), decides whether it is still tried or is a dead letter. nextBatch hands
 * out live operations page by page, recordFailure and parkAsDeadLetter move them towards or over
 * that limit, and the reset methods bring them back to 0. Uploads follow the same limit but also
 * carry a status text.
 */
#include "sync/sync_queue_store.h"

#include "core/timestamps.h"
#include "data/sync_dao.h"
#include "sync/sql_call.h"

namespace qw {

// Pages by position instead of by offset, so rows deleted behind the position don't shift the next
// page. After (1, 40) it gives the rows of priority 1 from id 41 on, then those of priority 2 and
// higher with whatever id. The comparison and the ORDER BY must name the same columns in the same
// order, or pages would skip or repeat rows.
const QString& SyncQueueStore::nextBatchSql() {
    static const QString sql =
        QStringLiteral("SELECT * FROM sync_queue WHERE user_id = ? AND retry_count < ? AND "
                       "(priority > ? OR (priority = ? AND id > ?)) ORDER BY priority ASC, id ASC LIMIT ?");
    return sql;
}

// The priority is bound twice, once for each place the statement compares it. The lambda owns its
// copy of the parameters, so it needs nothing from this coroutine while it runs on the worker.
QCoro::Task<std::vector<SyncQueueTableData>> SyncQueueStore::nextBatch(QString userId, qint64 afterPriority,
                                                                       qint64 afterId, int limit) {
    // Read into records on the worker: the drain waits for this between two requests.
    QCoro::Task<std::vector<SyncQueueTableData>> listing =
        db_.run([params = SqlParams{userId, kDeadLetterRetries, afterPriority, afterPriority, afterId, limit}](
                    SqlConnection& c) { return SyncQueueTable::query(c, nextBatchSql(), params); });
    co_return co_await std::move(listing);
}

// Looks at neither the user nor the retry count, so a dead letter is found as well.
QCoro::Task<std::optional<SyncQueueTableData>> SyncQueueStore::findOperation(qint64 id) {
    QCoro::Task<std::vector<SyncQueueTableData>> reading = db_.run([id](SqlConnection& c) {
        return SyncQueueTable::query(c, QStringLiteral("SELECT * FROM sync_queue WHERE id = ?"), {id});
    });
    std::vector<SyncQueueTableData> rows = co_await std::move(reading);
    // No row means the operation has left the queue; callers get an empty optional for that, not
    // an error.
    if (rows.empty()) co_return std::nullopt;
    co_return std::move(rows.front());
}

// The count is raised inside the statement, so no earlier read can make it stale. A row at 9 goes
// to 10 here, and from then on nextBatch and countPending leave it out while countDeadLetters
// takes it in.
QCoro::Task<int> SyncQueueStore::recordFailure(qint64 id, QString errorText) {
    co_return co_await sqlcall::execute(db_,
                                        QStringLiteral("UPDATE sync_queue SET retry_count = retry_count + 1, "
                                                       "error_message = ?, last_attempted_at = ? WHERE id = ?"),
                                        errorText, nowUtcIso(), id);
}

// Lifts the count to the limit at once, without further attempts: 3 becomes 10, while 12 stays 12
// because MAX never lowers it. The error text and attempt time stay as recordFailure last wrote
// them.
QCoro::Task<int> SyncQueueStore::parkAsDeadLetter(qint64 id) {
    co_return co_await sqlcall::execute(
        db_, QStringLiteral("UPDATE sync_queue SET retry_count = MAX(retry_count, ?) WHERE id = ?"), kDeadLetterRetries,
        id);
}

// Doesn't filter on retry_count, so an INSERT parked as a dead letter still counts as pending
// here.
QCoro::Task<bool> SyncQueueStore::hasPendingInsert(QString table, QString recordId) {
    const SqlResult r = co_await sqlcall::select(
        db_,
        QStringLiteral("SELECT 1 FROM sync_queue WHERE table_name = ? AND record_id = ? AND operation = ? LIMIT 1"),
        table, recordId, QStringLiteral("INSERT"));
    co_return !r.isEmpty();
}

// With moves 7 and 8 queued, 7 in flight and `besides` 8, the answer is false; a further move 9
// makes it true. Retry counts are not looked at, so a dead-lettered move also counts as waiting.
QCoro::Task<bool> SyncQueueStore::hasStockMovesToSend(QString itemId, std::optional<qint64> besides) {
    const SqlResult r = co_await sqlcall::select(
        db_,
        QStringLiteral("SELECT id FROM sync_queue WHERE table_name = 'inventory' AND record_id = ? AND operation IN "
                       "('STOCK_ADD_DELTA', 'STOCK_REMOVE_DELTA')"),
        itemId);
    // The ids in flight come from the access object and not from the table, so they are filtered
    // here and not in SQL. The reference is taken after the last co_await, so this coroutine
    // doesn't suspend while using it.
    const QSet<qint64>& inFlight = db_.dao<SyncDao>().inFlightOpIds();
    for (int i = 0; i < r.rowCount(); ++i) {
        const qint64 id = r.at(i, 0).toInteger();
        // An empty `besides` compares unequal to every id, so it leaves out nothing.
        if (!inFlight.contains(id) && id != besides) co_return true;
    }
    co_return false;
}

// Uses the same limit as nextBatch, so it counts the operations a drain can still pick up. COUNT
// gives one row even for an empty queue, so row 0 can be read without a check.
QCoro::Task<int> SyncQueueStore::countPending(QString userId) {
    const SqlResult r = co_await sqlcall::select(
        db_, QStringLiteral("SELECT COUNT(*) AS c FROM sync_queue WHERE user_id = ? AND retry_count < ?"), userId,
        kDeadLetterRetries);
    co_return int(r.value(0, u"c").toInteger());
}

// The exact opposite comparison of countPending: a row at 10 is counted here and not there. Both
// must change together.
QCoro::Task<int> SyncQueueStore::countDeadLetters(QString userId) {
    const SqlResult r = co_await sqlcall::select(
        db_, QStringLiteral("SELECT COUNT(*) AS c FROM sync_queue WHERE user_id = ? AND retry_count >= ?"), userId,
        kDeadLetterRetries);
    co_return int(r.value(0, u"c").toInteger());
}

// Takes live operations and dead letters alike; attachment uploads are in the other table and
// stay.
QCoro::Task<int> SyncQueueStore::deleteOperationsOfUser(QString userId) {
    co_return co_await sqlcall::execute(db_, QStringLiteral("DELETE FROM sync_queue WHERE user_id = ?"), userId);
}

QCoro::Task<int> SyncQueueStore::resetDeadLetters(QString userId) {
    const int reset = co_await sqlcall::execute(db_,
                                                QStringLiteral("UPDATE sync_queue SET retry_count = 0, error_message = "
                                                               "NULL, last_attempted_at = NULL WHERE user_id = ? AND "
                                                               "retry_count >= ?"),
                                                userId, kDeadLetterRetries);
    // Watchers of the queue are told only when a row really changed, so a call without dead
    // letters causes no needless refresh.
    if (reset > 0) db_.notifyTablesUpdated({QStringLiteral("sync_queue")});
    co_return reset;
}

// Unlike resetDeadLetters this also clears the count of operations still being tried. The queue
// and the uploads are updated one after the other, each with its own notification, sent even if no
// row matched.
QCoro::Task<void> SyncQueueStore::resetAllRetries(QString userId) {
    co_await sqlcall::execute(db_,
                              QStringLiteral("UPDATE sync_queue SET retry_count = 0, error_message = NULL, "
                                             "last_attempted_at = NULL WHERE user_id = ?"),
                              userId);
    db_.notifyTablesUpdated({QStringLiteral("sync_queue")});
    // Failed uploads go back to 'pending' with their count at 0; rows with another status are left
    // alone.
    co_await sqlcall::execute(db_,
                              QStringLiteral("UPDATE file_upload_queue SET retry_count = 0, status = 'pending' WHERE "
                                             "user_id = ? AND status IN ('pending','failed')"),
                              userId);
    db_.notifyTablesUpdated({QStringLiteral("file_upload_queue")});
}

// The comparison in ORDER BY gives 0 or 1, so rows below the limit sort first. Uploads 1, 2 and 3
// with counts 10, 0 and 4 come out as 2, 3, 1.
QCoro::Task<std::vector<FileUploadQueueTableData>> SyncQueueStore::pendingFileUploads(QString userId, int limit) {
    const SqlResult r = co_await sqlcall::select(
        db_,
        // Dead letters come along (the drain logs them) behind the rows still to be tried, so a
        // batch full of them never holds back a live upload.
        QStringLiteral("SELECT * FROM file_upload_queue WHERE user_id = ? AND status IN ('pending','failed') "
                       "ORDER BY retry_count >= ? ASC, id ASC LIMIT ?"),
        userId, kDeadLetterRetries, limit);
    co_return FileUploadQueueTable::mapAll(r);
}

QCoro::Task<int> SyncQueueStore::setFileUploadStatus(qint64 id, QString status) {
    co_return co_await sqlcall::execute(db_, QStringLiteral("UPDATE file_upload_queue SET status = ? WHERE id = ?"),
                                        status, id);
}

QCoro::Task<int> SyncQueueStore::deleteFileUpload(qint64 id) {
    co_return co_await sqlcall::execute(db_, QStringLiteral("DELETE FROM file_upload_queue WHERE id = ?"), id);
}

// Changes the count alone; the status is set separately through setFileUploadStatus.
QCoro::Task<int> SyncQueueStore::incrementFileRetries(qint64 id) {
    co_return co_await sqlcall::execute(
        db_, QStringLiteral("UPDATE file_upload_queue SET retry_count = retry_count + 1 WHERE id = ?"), id);
}

// Leaves out the dead letters that pendingFileUploads returns, so this number can be smaller than
// the list.
QCoro::Task<int> SyncQueueStore::countPendingFileUploads(QString userId) {
    const SqlResult r = co_await sqlcall::select(
        db_,
        QStringLiteral("SELECT COUNT(*) AS c FROM file_upload_queue WHERE user_id = ? AND status IN "
                       "('pending','failed') AND retry_count < ?"),
        userId, kDeadLetterRetries);
    co_return int(r.value(0, u"c").toInteger());
}

}  // namespace qw
