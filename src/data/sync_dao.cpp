/*
 * Keeps the queue of record changes, the queue of file uploads and the per-table sync times in SQL
 * tables, and offers the queries a sync run needs to read, retry, park and clear them. A row's
 * retry_count decides its state: below kDeadLetterRetries it is still to be tried, at or above it
 * is a dead letter that stays stored until it is reset or deleted. New changes pass through
 * QueueStore, which merges an UPDATE into one already waiting for the same record and lets a
 * DELETE clear a queued INSERT. That look-up and its write run in one database job under a
 * savepoint, so both take effect or neither does. The set of operations in flight is shared
 * between the DAO objects of a database and copied before each job that consults it, because the
 * job must not read the live set.
 */
#include "data/sync_dao.h"

#include "core/json.h"
#include "core/timestamps.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace qw {

namespace {

// The check lives in a function-local static, so one check serves the whole process and it is
// built on first use, whatever the order of static initialisation. Until one is set it is an empty
// function, which touchesTrackedFields tests for before calling.
SyncDao::TrackedFieldsCheck& trackedFieldsCheck() {
    static SyncDao::TrackedFieldsCheck check;
    return check;
}

// Broken JSON and valid JSON that is not an object, such as an array or a number, both give
// nullopt, so callers need a single test before they use members.
std::optional<Json> decodeObject(const QString& text) {
    try {
        Json j = Json::parse(text.toStdString());
        if (j.is_object()) return j;
    } catch (...) {}
    return std::nullopt;
}

QString encode(const Json& j) { return QString::fromStdString(j.dump()); }

// Without a table name or an installed check the answer is true. That is the cautious side:
// mergeUpdatePayloads then drops a base it cannot vouch for instead of keeping one that may not
// match.
bool touchesTrackedFields(const Json& payload, const std::optional<QString>& tableName) {
    if (!tableName || !trackedFieldsCheck()) return true;
    return trackedFieldsCheck()(*tableName, payload);
}

// The texts of both lists, each once, in order; anything else in them is left out.
Json joinedTexts(const Json& first, const Json& second) {
    // For example ["a", "b"] and ["b", 3, ""] give ["a", "b"]: the second "b" is a duplicate, 3 is
    // no text and "" is empty.
    Json out = Json::array();
    for (const Json* list : {&first, &second}) {
        // A null from memberOr, standing for a missing member, is passed over here, so callers may
        // hand in either list without checking that it exists.
        if (!list->is_array()) continue;
        for (const Json& v : *list)
            if (v.is_string() && !v.get<std::string>().empty() && std::find(out.begin(), out.end(), v) == out.end())
                out.push_back(v);
    }
    return out;
}

// Looks the key up with find because operator[] on a const Json requires the key to be there. The
// result is a copy, so it stays valid when the object is changed afterwards.
Json memberOr(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? Json() : *it;
}

// The table name goes into the text itself, since SQL cannot bind identifiers. Callers pass
// literals; values belong in the bound parameters.
QString selectAllFrom(const char* table) { return QString::fromLatin1("SELECT * FROM %1").arg(QLatin1String(table)); }

// Parameters: user, dead-letter count, user, dead-letter count.
const QString kStuckListingSql = QStringLiteral(
    "SELECT 0 AS oncelik, table_name AS tablo, record_id AS kayit, operation AS islem, error_message AS hata, "
    "0 AS dosya_sayisi, NULL AS dosya_turu, MIN(id) AS sira, "
    "MAX(CASE WHEN table_name = 'invoices' AND EXISTS("
    "  SELECT 1 FROM invoices i WHERE i.id = sync_queue.record_id"
    "    AND (i.document_type = 'receipt' OR i.internal_notes = '__pos__')) THEN 1 ELSE 0 END) AS pos "
    "FROM sync_queue WHERE user_id = ? AND retry_count >= ? GROUP BY table_name, record_id "
    "UNION ALL "
    "SELECT 1 AS oncelik, parent_table, parent_id, 'FILE', NULL, COUNT(*), MIN(content_type), MIN(id), "
    "MAX(CASE WHEN parent_table = 'invoices' AND EXISTS("
    "  SELECT 1 FROM invoices i WHERE i.id = file_upload_queue.parent_id"
    "    AND (i.document_type = 'receipt' OR i.internal_notes = '__pos__')) THEN 1 ELSE 0 END) "
    "FROM file_upload_queue WHERE user_id = ? AND retry_count >= ? GROUP BY parent_table, parent_id "
    "ORDER BY oncelik, sira");

}  // namespace

// Starts a new, empty in-flight set. This is the instance whose set the other constructor picks
// up.
SyncDao::SyncDao(AppDatabase& db) : DatabaseAccessor(db), inFlight_(std::make_shared<QSet<qint64>>()) {}

// Runs its statements on the given executor but shares the set of the database's own SyncDao. An
// operation marked in flight through one of them is therefore seen by the other, and is not merged
// into.
SyncDao::SyncDao(AppDatabase& db, SqlExecutor& executor)
    : DatabaseAccessor(db, &executor), inFlight_(db.dao<SyncDao>().inFlight_) {}

// Replaces the check for every SyncDao at once. An empty function brings back the default, under
// which any payload counts as touching tracked fields.
void SyncDao::setTrackedFieldsCheck(TrackedFieldsCheck check) { trackedFieldsCheck() = std::move(check); }

// Pages by position and not by OFFSET, so rows deleted between two batches do not shift the next
// one. After priority 1, id 40 come the rows of priority 1 with id 41 and up, then those of
// priority 2 from their lowest id. The ORDER BY has to match the comparison, or rows would be
// skipped or repeated.
const QString& SyncDao::nextBatchSql() {
    static const QString sql =
        QStringLiteral("SELECT * FROM sync_queue WHERE user_id = ? AND retry_count < ? AND "
                       "(priority > ? OR (priority = ? AND id > ?)) ORDER BY priority ASC, id ASC LIMIT ?");
    return sql;
}

QCoro::Task<std::vector<SyncQueueTableData>> SyncDao::nextBatch(QString userId, QueuePosition after, int limit) {
    // The order follows the question marks in nextBatchSql. The priority is bound twice, once for
    // "greater" and once for "equal with a higher id".
    SqlParams params{userId, kDeadLetterRetries, after.priority, after.priority, after.id, limit};
    auto task = selectRecords<SyncQueueTable>(nextBatchSql(), std::move(params));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<SyncQueueTableData>> SyncDao::findOperation(qint64 id) {
    SqlParams params{id};
    auto task = selectFirstOrNull<SyncQueueTable>(selectAllFrom("sync_queue") + QString::fromLatin1(" WHERE id = ?"),
                                                  std::move(params));
    co_return co_await std::move(task);
}

// Without a user the dead letters of all users are returned. The placeholder and its value are
// added in the same branch, which keeps the text and the parameter list in step.
QCoro::Task<std::vector<SyncQueueTableData>> SyncDao::deadLetterOperations(std::optional<QString> userId) {
    SqlParams params{kDeadLetterRetries};
    QString sql = selectAllFrom("sync_queue") + QString::fromLatin1(" WHERE retry_count >= ?");
    if (userId) {
        sql += QString::fromLatin1(" AND user_id = ?");
        params.push_back(*userId);
    }
    sql += QString::fromLatin1(" ORDER BY id ASC");
    auto task = selectRecords<SyncQueueTable>(std::move(sql), std::move(params));
    co_return co_await std::move(task);
}

QCoro::Task<int> SyncDao::deleteOperation(qint64 id) {
    SqlParams params{id};
    auto task = executor().execute(QString::fromLatin1("DELETE FROM sync_queue WHERE id = ?"), std::move(params));
    co_return co_await std::move(task);
}

// Dead letters are not counted, so the number can be 0 while deadLetterOperations still finds
// rows. Without a user it counts across all of them.
QCoro::Task<int> SyncDao::countPendingSyncOps(std::optional<QString> userId) {
    SqlParams params{kDeadLetterRetries};
    QString sql = QString::fromLatin1("SELECT COUNT(*) AS c FROM sync_queue WHERE retry_count < ?");
    if (userId) {
        sql += QString::fromLatin1(" AND user_id = ?");
        params.push_back(*userId);
    }
    auto task = executor().select(std::move(sql), std::move(params));
    const SqlResult r = co_await std::move(task);
    // COUNT(*) without GROUP BY yields exactly one row even for an empty queue, so row 0 can be
    // read without a check.
    co_return int(r.value(0, u"c").toInteger());
}

// The increment is done in SQL, so no earlier read can go stale. The failure that brings the count
// up to kDeadLetterRetries turns the row into a dead letter with no further step: nextBatch stops
// returning it and deadLetterOperations starts to.
QCoro::Task<int> SyncDao::recordFailure(qint64 id, QString errorText) {
    SqlParams params{errorText, nowUtcIso(), id};
    auto task = executor().execute(QString::fromLatin1("UPDATE sync_queue SET retry_count = retry_count + 1, "
                                                       "error_message = ?, last_attempted_at = ? WHERE id = ?"),
                                   std::move(params));
    co_return co_await std::move(task);
}

// Takes an operation out of the batches at once, without waiting for its retries to run out. MAX
// with two arguments is SQLite's scalar form, so a count already above the limit is kept. The
// error text is not touched; recordFailure is what stores it.
QCoro::Task<int> SyncDao::parkAsDeadLetter(qint64 id) {
    SqlParams params{kDeadLetterRetries, id};
    auto task = executor().execute(
        QString::fromLatin1("UPDATE sync_queue SET retry_count = MAX(retry_count, ?) WHERE id = ?"), std::move(params));
    co_return co_await std::move(task);
}

// There is no test on retry_count, so an INSERT that has become a dead letter counts as well: the
// queue still holds the creation of that record.
QCoro::Task<bool> SyncDao::hasPendingInsert(QString tableName, QString recordId) {
    SqlParams params{tableName, recordId, QString::fromLatin1("INSERT")};
    auto task = executor().select(
        QString::fromLatin1(
            "SELECT 1 FROM sync_queue WHERE table_name = ? AND record_id = ? AND operation = ? LIMIT 1"),
        std::move(params));
    const SqlResult r = co_await std::move(task);
    co_return !r.isEmpty();
}

// Tells whether stock changes of the item still wait apart from those in flight and the one given
// in besides. Dead letters count too, as the query does not look at retry_count.
QCoro::Task<bool> SyncDao::hasStockMovesToSend(QString itemId, std::optional<qint64> besides) {
    SqlParams params{itemId};
    auto task = executor().select(
        QString::fromLatin1("SELECT id FROM sync_queue WHERE table_name = 'inventory' AND record_id = ? AND operation "
                            "IN ('STOCK_ADD_DELTA', 'STOCK_REMOVE_DELTA')"),
        std::move(params));
    const SqlResult r = co_await std::move(task);
    // Read after the wait: the set is the one of now.
    for (int i = 0; i < r.rowCount(); ++i) {
        const qint64 id = r.at(i, 0).toInteger();
        // An empty besides compares unequal to every id, so without it only the in-flight set
        // excludes rows.
        if (!inFlight_->contains(id) && id != besides) co_return true;
    }
    co_return false;
}

QCoro::Task<int> SyncDao::deleteOperationsOfUser(QString userId) {
    SqlParams params{userId};
    auto task = executor().execute(QString::fromLatin1("DELETE FROM sync_queue WHERE user_id = ?"), std::move(params));
    co_return co_await std::move(task);
}

// Only rows at or above the limit are reset. One that has failed fewer times keeps its count and
// error text, unlike in resetAllRetries.
QCoro::Task<int> SyncDao::resetDeadLetters(QString userId) {
    SqlParams params{userId, kDeadLetterRetries};
    auto task =
        executor().execute(QString::fromLatin1("UPDATE sync_queue SET retry_count = 0, error_message = NULL, "
                                               "last_attempted_at = NULL WHERE user_id = ? AND retry_count >= ?"),
                           std::move(params));
    co_return co_await std::move(task);
}

// Covers both queues, and rows below the dead-letter limit too. Operations lose their last error
// and attempt time as well; files go back to 'pending', but only from 'pending' or 'failed', so a
// file in another status keeps both status and count.
QCoro::Task<void> SyncDao::resetAllRetries(QString userId) {
    SqlParams opParams{userId};
    auto ops = executor().execute(QString::fromLatin1("UPDATE sync_queue SET retry_count = 0, error_message = NULL, "
                                                      "last_attempted_at = NULL WHERE user_id = ?"),
                                  std::move(opParams));
    co_await std::move(ops);
    SqlParams fileParams{userId};
    auto files =
        executor().execute(QString::fromLatin1("UPDATE file_upload_queue SET retry_count = 0, status = "
                                               "'pending' WHERE user_id = ? AND status IN ('pending','failed')"),
                           std::move(fileParams));
    co_await std::move(files);
}

// Despite the name, dead letters are included, because nothing filters on retry_count.
// hasPendingOperation does filter and can answer false for a record that has rows here.
QCoro::Task<std::vector<SyncQueueTableData>> SyncDao::pendingOpsForRecord(QString tableName, QString recordId) {
    SqlParams params{tableName, recordId};
    auto task = selectRecords<SyncQueueTable>(
        selectAllFrom("sync_queue") + QString::fromLatin1(" WHERE table_name = ? AND record_id = ? ORDER BY id ASC"),
        std::move(params));
    co_return co_await std::move(task);
}

// Dead letters do not count as pending here: a record whose operations have all reached the limit
// gives false.
QCoro::Task<bool> SyncDao::hasPendingOperation(QString tableName, QString recordId) {
    SqlParams params{tableName, recordId, kDeadLetterRetries};
    auto task = executor().select(QString::fromLatin1("SELECT 1 AS x FROM sync_queue WHERE table_name = ? AND "
                                                      "record_id = ? AND retry_count < ? LIMIT 1"),
                                  std::move(params));
    const SqlResult r = co_await std::move(task);
    co_return !r.isEmpty();
}

// Resets the queued operations of one invoice but leaves error_message and last_attempted_at in
// place, so the last failure stays readable until the next one overwrites it.
QCoro::Task<int> SyncDao::resetInvoiceRetries(QString invoiceId) {
    auto task = executor().run([invoiceId](SqlConnection& c) {
        const int n = c.execute(
            QString::fromLatin1("UPDATE sync_queue SET retry_count = 0 WHERE table_name = ? AND record_id = ?"),
            SqlParams{QString::fromLatin1("invoices"), invoiceId});
        // Reports sync_queue as changed by hand from inside the job, even when no row matched.
        c.noteChanged(QString::fromLatin1("sync_queue"));
        return n;
    });
    co_return co_await std::move(task);
}

// Puts a new number into the invoice's queued INSERT and UPDATE payloads, dead letters included. A
// payload that is no JSON object or does not mention invoice_no stays as it is, since adding the
// key would turn an unrelated edit into a change of the number. Returns how many rows were
// rewritten, not how many were looked at.
QCoro::Task<int> SyncDao::rewriteQueuedInvoiceNo(QString invoiceId, QString newNumber) {
    auto reading = pendingOpsForRecord(QString::fromLatin1("invoices"), invoiceId);
    const std::vector<SyncQueueTableData> ops = co_await std::move(reading);
    int rewritten = 0;
    const std::string number = newNumber.toStdString();
    for (const SyncQueueTableData& op : ops) {
        if (op.operation != u"INSERT" && op.operation != u"UPDATE") continue;
        std::optional<Json> payload = decodeObject(op.payload);
        if (!payload) continue;
        bool changed = false;
        if (payload->contains("invoice_no")) {
            (*payload)["invoice_no"] = number;
            changed = true;
        }
        // The base gets the same number as the payload, so the two do not differ in invoice_no.
        // The is_object test comes before the look-up inside, because a base may be present with
        // another type.
        if (payload->contains("__taban") && (*payload)["__taban"].is_object() &&
            (*payload)["__taban"].contains("invoice_no")) {
            (*payload)["__taban"]["invoice_no"] = number;
            changed = true;
        }
        if (!changed) continue;
        SqlParams params{encode(*payload), op.id};
        auto writing = executor().execute(QString::fromLatin1("UPDATE sync_queue SET payload = ? WHERE id = ?"),
                                          std::move(params));
        co_await std::move(writing);
        ++rewritten;
    }
    co_return rewritten;
}

QCoro::Task<int> SyncDao::deleteOpsOf(QString tableName, QString recordId) {
    SqlParams params{tableName, recordId};
    auto task = executor().execute(QString::fromLatin1("DELETE FROM sync_queue WHERE table_name = ? AND record_id = ?"),
                                   std::move(params));
    co_return co_await std::move(task);
}

QCoro::Task<int> SyncDao::deleteOpsOfKinds(QString tableName, QString recordId, QStringList operations) {
    // An empty list would build "IN ()" with nothing to match, so it ends here with 0 and no
    // database call.
    if (operations.isEmpty()) co_return 0;
    SqlParams params{tableName, recordId};
    QStringList marks;
    for (const QString& op : operations) {
        params.push_back(op);
        // One mark for each value keeps the list and the parameters the same length: three
        // operations give "?, ?, ?". The values themselves are bound and never become part of the
        // SQL text.
        marks << QString::fromLatin1("?");
    }
    auto task = executor().execute(
        QString::fromLatin1("DELETE FROM sync_queue WHERE table_name = ? AND record_id = ? AND operation IN (%1)")
            .arg(marks.join(QString::fromLatin1(", "))),
        std::move(params));
    co_return co_await std::move(task);
}

// Lists what is stuck for a user, one entry per record key, from both queues. The listing is
// sorted with operations first and, within each queue, by lowest id, so the oldest trouble leads.
QCoro::Task<std::vector<TakiliKayit>> SyncDao::stuckRecords(QString userId) {
    SqlParams params{userId, kDeadLetterRetries, userId, kDeadLetterRetries};
    auto task = executor().select(kStuckListingSql, std::move(params));
    const SqlResult r = co_await std::move(task);
    std::vector<TakiliKayit> out;
    QSet<QString> seen;
    for (int i = 0; i < r.rowCount(); ++i) {
        TakiliKayit k;
        // Columns are read by position, so this has to follow the SELECT list of kStuckListingSql:
        // 1 table, 2 record, 3 operation, 4 error, 5 file count, 8 the pos flag. Columns 0 and 7
        // serve only the sorting, and 6 is not used here.
        k.tablo = r.at(i, 1).toText();
        k.kayit = r.at(i, 2).toText();
        k.islem = r.at(i, 3).toText();
        // File rows carry NULL as their error, so hata is left unset for them.
        if (!r.at(i, 4).isNull()) k.hata = r.at(i, 4).toText();
        k.dosyaSayisi = int(r.at(i, 5).toInteger());
        k.pos = r.at(i, 8).toInteger() == 1;
        // Operations come first, so a record with both is listed as its operation.
        if (seen.contains(k.key())) continue;
        seen.insert(k.key());
        out.push_back(std::move(k));
    }
    co_return out;
}

QCoro::Task<std::vector<FileUploadQueueTableData>> SyncDao::pendingFileUploads(QString userId, int limit) {
    // The limit is bound into the ORDER BY, where the comparison gives 0 or 1. Rows below the
    // limit yield 0 and so sort ahead of the dead letters, each group by id.
    SqlParams params{userId, kDeadLetterRetries, limit};
    // Dead letters come along (the drain logs them) behind the rows still to be tried, so a
    // batch full of them never holds back a live upload.
    auto task = selectRecords<FileUploadQueueTable>(
        selectAllFrom("file_upload_queue") +
            QString::fromLatin1(" WHERE user_id = ? AND status IN ('pending','failed') ORDER BY retry_count >= ? ASC, "
                                "id ASC LIMIT ?"),
        std::move(params));
    co_return co_await std::move(task);
}

QCoro::Task<qint64> SyncDao::insertFileUpload(FileUploadQueueTableCompanion row) {
    auto task = insertRow<FileUploadQueueTable>(row);
    co_return co_await std::move(task);
}

QCoro::Task<int> SyncDao::setFileUploadStatus(qint64 id, QString status) {
    SqlParams params{status, id};
    auto task = executor().execute(QString::fromLatin1("UPDATE file_upload_queue SET status = ? WHERE id = ?"),
                                   std::move(params));
    co_return co_await std::move(task);
}

QCoro::Task<int> SyncDao::deleteFileUpload(qint64 id) {
    SqlParams params{id};
    auto task =
        executor().execute(QString::fromLatin1("DELETE FROM file_upload_queue WHERE id = ?"), std::move(params));
    co_return co_await std::move(task);
}

// Raises only the count. The status is set separately through setFileUploadStatus.
QCoro::Task<int> SyncDao::incrementFileRetries(qint64 id) {
    SqlParams params{id};
    auto task = executor().execute(
        QString::fromLatin1("UPDATE file_upload_queue SET retry_count = retry_count + 1 WHERE id = ?"),
        std::move(params));
    co_return co_await std::move(task);
}

// Leaves dead letters out, whereas pendingFileUploads returns them. The count can therefore be 0
// while that list is not empty.
QCoro::Task<int> SyncDao::countPendingFileUploads(QString userId) {
    SqlParams params{userId, kDeadLetterRetries};
    auto task = executor().select(QString::fromLatin1("SELECT COUNT(*) AS c FROM file_upload_queue WHERE user_id = ? "
                                                      "AND status IN ('pending','failed') AND retry_count < ?"),
                                  std::move(params));
    const SqlResult r = co_await std::move(task);
    co_return int(r.value(0, u"c").toInteger());
}

QCoro::Task<std::vector<FileUploadQueueTableData>> SyncDao::stuckFileUploads(QString parentTable, QString parentId) {
    SqlParams params{parentTable, parentId, kDeadLetterRetries};
    auto task = selectRecords<FileUploadQueueTable>(
        selectAllFrom("file_upload_queue") +
            QString::fromLatin1(" WHERE parent_table = ? AND parent_id = ? AND retry_count >= ? ORDER BY id ASC"),
        std::move(params));
    co_return co_await std::move(task);
}

// minRetries sets how much goes: 0 removes the parent's uploads whatever their state,
// kDeadLetterRetries removes just those stuckFileUploads would list.
QCoro::Task<int> SyncDao::deleteFileUploads(QString parentTable, QString parentId, int minRetries) {
    SqlParams params{parentTable, parentId, minRetries};
    auto task = executor().execute(QString::fromLatin1("DELETE FROM file_upload_queue WHERE parent_table = ? AND "
                                                       "parent_id = ? AND retry_count >= ?"),
                                   std::move(params));
    co_return co_await std::move(task);
}

// Makes every upload of the parent eligible again whatever its status, while resetAllRetries
// touches only 'pending' and 'failed' rows.
QCoro::Task<int> SyncDao::resetFileUploads(QString parentTable, QString parentId) {
    SqlParams params{QString::fromLatin1("pending"), parentTable, parentId};
    auto task = executor().execute(QString::fromLatin1("UPDATE file_upload_queue SET retry_count = 0, status = ? "
                                                       "WHERE parent_table = ? AND parent_id = ?"),
                                   std::move(params));
    co_return co_await std::move(task);
}

// The test on retry_count keeps higher counts from being lowered and limits the returned number to
// uploads that were still alive. The status is left alone, so rows in 'pending' or 'failed' still
// come along in pendingFileUploads, behind the live ones.
QCoro::Task<int> SyncDao::markFileUploadsDead(QString parentTable, QString parentId) {
    SqlParams params{kDeadLetterRetries, parentTable, parentId, kDeadLetterRetries};
    auto task = executor().execute(QString::fromLatin1("UPDATE file_upload_queue SET retry_count = ? WHERE "
                                                       "parent_table = ? AND parent_id = ? AND retry_count < ?"),
                                   std::move(params));
    co_return co_await std::move(task);
}

// Expects at most one row for a table and user. Two or more mean the data is inconsistent, and it
// throws instead of picking one; no row means nothing has been saved for that pair.
QCoro::Task<std::optional<SyncMetaTableData>> SyncDao::findMeta(QString tableName, QString userId) {
    SqlParams params{tableName, userId};
    QString sql = selectAllFrom("sync_meta") + QString::fromLatin1(" WHERE table_name = ? AND user_id = ?");
    auto task = selectRecords<SyncMetaTable>(std::move(sql), std::move(params));
    const auto rows = co_await std::move(task);
    if (rows.size() > 1) throw std::logic_error("Too many elements");
    if (rows.empty()) co_return std::nullopt;
    co_return rows.front();
}

QCoro::Task<qint64> SyncDao::saveMeta(QString tableName, QString userId, QString lastSyncAt) {
    SyncMetaTableCompanion row{.tableName_ = tableName, .lastSyncAt = lastSyncAt, .userId = userId};
    // Replacing makes a repeated save overwrite the row that conflicts on the table's unique key,
    // so no separate look-up for an existing row is needed.
    auto task = insertRow<SyncMetaTable>(row, InsertMode::InsertOrReplace);
    co_return co_await std::move(task);
}

QCoro::Task<bool> SyncDao::hasAnyMeta(QString userId) {
    SqlParams params{userId};
    auto task = executor().select(QString::fromLatin1("SELECT 1 AS x FROM sync_meta WHERE user_id = ? LIMIT 1"),
                                  std::move(params));
    const SqlResult r = co_await std::move(task);
    co_return !r.isEmpty();
}

QCoro::Task<int> SyncDao::deleteMeta(QString tableName, QString userId) {
    SqlParams params{tableName, userId};
    auto task = executor().execute(QString::fromLatin1("DELETE FROM sync_meta WHERE table_name = ? AND user_id = ?"),
                                   std::move(params));
    co_return co_await std::move(task);
}

QCoro::Task<int> SyncDao::clearMetaForUser(QString userId) {
    SqlParams params{userId};
    auto task = executor().execute(QString::fromLatin1("DELETE FROM sync_meta WHERE user_id = ?"), std::move(params));
    co_return co_await std::move(task);
}

// Merges two queued edits of a record into one payload that can be sent in place of both. If
// either text is not a JSON object, or anything throws on the way, the incoming payload is
// returned unchanged.
QString SyncDao::mergeUpdatePayloads(const QString& pending, const QString& incoming,
                                     const std::optional<QString>& tableName) {
    try {
        const std::optional<Json> oldP = decodeObject(pending);
        const std::optional<Json> newP = decodeObject(incoming);
        if (!oldP || !newP) return incoming;
        const Json& o = *oldP;
        const Json& n = *newP;

        Json merged = o;
        // The overlay works on top-level keys: the newer value wins, nested objects are replaced
        // whole, and an explicit null counts as a value. {a: 1, b: 2} with {b: null} gives {a: 1,
        // b: null}.
        for (auto it = n.begin(); it != n.end(); ++it) merged[it.key()] = it.value();
        // The overlay would leave only the newer list and forget the files dropped by the first
        // edit, so both lists are joined instead.
        if (o.contains(kDroppedFilesKey) || n.contains(kDroppedFilesKey))
            merged[kDroppedFilesKey] = joinedTexts(memberOr(o, kDroppedFilesKey), memberOr(n, kDroppedFilesKey));

        static const std::string kBase = "__taban";
        // Only an object counts as a base. A value of another type is treated as absent and ends
        // up erased or replaced in the branches below.
        const bool oldBase = o.contains(kBase) && o[kBase].is_object();
        const bool newBase = n.contains(kBase) && n[kBase].is_object();
        if (oldBase && newBase) {
            // The older base values win: they are what the first edit started from.
            Json base = n[kBase];
            // With {name: "A"} in the older base and {name: "B", phone: "1"} in the newer, the
            // result is {name: "A", phone: "1"}: "B" was merely the state between the two edits,
            // while phone was first seen by the second.
            for (auto it = o[kBase].begin(); it != o[kBase].end(); ++it) base[it.key()] = it.value();
            merged[kBase] = base;
        } else if (oldBase) {
            // The newer edit brought no base. The older one still describes the start if that edit
            // changed no tracked field; otherwise it would lack the starting value of such a
            // field, so it is dropped.
            if (!touchesTrackedFields(n, tableName))
                merged[kBase] = o[kBase];
            else
                merged.erase(kBase);
        } else if (newBase) {
            // Here the first edit had no base. If it changed tracked fields, the newer base
            // already contains its changes and is not the state before both edits, so it cannot be
            // kept.
            if (touchesTrackedFields(o, tableName))
                merged.erase(kBase);
            else
                merged[kBase] = n[kBase];
        } else {
            // Neither side has a usable base, but the copy and overlay may have carried over a
            // value of the wrong type under this key.
            merged.erase(kBase);
        }

        static const std::string kExpected = "expected_updated_at";
        // Without an expectation in the newer edit the merged one must not have one either, so the
        // value copied from the older payload is removed.
        if (!n.contains(kExpected)) {
            // Suppose the queued edit expects "T0" and sets updated_at "T1", and the next expects
            // "T1". The backend has not seen "T1" yet, so the merged edit must expect "T0" again,
            // or nothing if the first edit had no expectation. When the two do not match, the
            // newer expectation stands as the overlay left it.
            merged.erase(kExpected);
        } else if (o.contains("updated_at") && !o["updated_at"].is_null() && n[kExpected] == o["updated_at"]) {
            // The second edit was made on top of the queued first one.
            if (o.contains(kExpected))
                merged[kExpected] = o[kExpected];
            else
                merged.erase(kExpected);
        }
        return encode(merged);
    } catch (...) {
        return incoming;
    }
}

namespace {

const QString kUpdate = QStringLiteral("UPDATE");

// A record's waiting updates as the coalescing reads them: in the order of the record index (by id).
struct WaitingUpdate {
    qint64 id = 0;
    QString payload;
    SqlValue opId;
};

using RecordKey = std::pair<QString, QString>;  // table, record id

// The standard library has no hash for std::pair, so the unordered map needs this one. Multiplying
// by 31 makes the order of the two parts matter.
struct RecordKeyHash {
    size_t operator()(const RecordKey& k) const { return qHash(k.first) * 31 + qHash(k.second); }
};

}  // namespace

// What one job learns of the queue while it stores changes: the waiting updates of the records it
// touched, kept up to date by its own writes (nothing else writes the queue during the job), and
// the INSERT text of the last row shape.
struct SyncDao::QueueStore {
    SqlConnection& c;
    const QSet<qint64>& inFlight;
    // An entry means the record's rows have been read, even if its list is empty. A missing entry
    // means they have not, so the two must not be treated alike.
    std::unordered_map<RecordKey, std::vector<WaitingUpdate>, RecordKeyHash> waiting;
    QStringList insertNames;
    QString insertSql;

    // Reads the waiting updates of every record one of `rows` updates that is not read yet: one
    // statement per table, not one per change.
    void preload(const std::vector<ColumnMap>& rows) {
        std::map<QString, QStringList> wanted;
        for (const ColumnMap& cols : rows) {
            if (cols.value(u"operation").toText() != kUpdate) continue;
            RecordKey key{cols.value(u"table_name").toText(), cols.value(u"record_id").toText()};
            // Skips records already known, including those met earlier in this same call, so no id
            // is asked for twice.
            if (waiting.count(key)) continue;
            wanted[key.first] << key.second;
            // The empty list is entered before any reading, so a record without waiting updates
            // also counts as read and is not queried again. The key is moved here, hence after its
            // last use in the line above.
            waiting.emplace(std::move(key), std::vector<WaitingUpdate>());
        }
        for (const auto& [table, ids] : wanted) {
            if (ids.size() == 1) {
                // Only updates with retry_count 0 are read. One that has failed before is never
                // merged into; a further change gets its own row behind it.
                readWaiting(QString::fromLatin1("SELECT id, record_id, payload, op_id FROM sync_queue WHERE table_name "
                                                "= ? AND record_id = ? AND operation = ? AND retry_count = 0"),
                            {table, ids.front(), kUpdate}, table);
                continue;
            }
            // The ids travel as one JSON text that json_each unpacks, so the statement has a fixed
            // number of parameters however many records there are and cannot run into SQLite's
            // limit on them.
            Json list = Json::array();
            for (const QString& id : ids) list.push_back(id.toStdString());
            readWaiting(QString::fromLatin1("SELECT id, record_id, payload, op_id FROM sync_queue WHERE table_name = ? "
                                            "AND record_id IN (SELECT value FROM json_each(?)) AND operation = ? AND "
                                            "retry_count = 0"),
                        {table, encode(list), kUpdate}, table);
        }
    }

    void readWaiting(const QString& sql, const SqlParams& params, const QString& table) {
        c.forEachRow(sql, params, [&](const SqlCursor& row) {
            // In id order, as the look-up of one record reads them off its index entries.
            std::vector<WaitingUpdate>& rows = waiting[{table, row.at(0, 1).toText()}];
            const qint64 id = row.at(0, 0).toInteger();
            // Finds the first entry with a higher id and inserts before it, which keeps the list
            // ascending whatever order the rows arrive in. With 3 and 9 present, 5 goes between
            // them.
            const auto at = std::find_if(rows.begin(), rows.end(), [id](const WaitingUpdate& w) { return w.id > id; });
            rows.insert(at, WaitingUpdate{id, row.at(0, 2).toText(), row.at(0, 3)});
        });
    }

    qint64 insertRow(const ColumnMap& cols) {
        // The INSERT text is reused as long as the column names match in number and order, because
        // the values are bound in that order. On the first call the remembered names are empty, so
        // the text gets built.
        bool same = insertNames.size() == cols.size();
        for (qsizetype i = 0; same && i < insertNames.size(); ++i)
            same = insertNames[i] == cols.entries()[size_t(i)].first;
        if (!same) {
            insertNames = cols.keys();
            insertSql = sqlgen::insertSql(QString::fromLatin1("sync_queue"), cols);
        }
        return c.insert(insertSql, sqlgen::valuesOf(cols));
    }

    // Stores one queued change, merged into a waiting row where the queue's rules allow. The
    // caller holds the savepoint that keeps the look-up and the write together.
    qint64 store(ColumnMap cols) {
        const QString table = cols.value(u"table_name").toText();
        const QString recordId = cols.value(u"record_id").toText();
        const QString operation = cols.value(u"operation").toText();
        // If the record's INSERT is still queued, that INSERT and the record's UPDATEs are
        // removed. Rows of other operations stay. The DELETE itself is queued in either case, at
        // the end of this method.
        if (operation == QLatin1String("DELETE")) {
            const SqlResult inserts =
                c.select(QString::fromLatin1(
                             "SELECT id FROM sync_queue WHERE table_name = ? AND record_id = ? AND operation = ?"),
                         {table, recordId, QString::fromLatin1("INSERT")});
            if (!inserts.isEmpty()) {
                // The files the dropped edits would have removed go with the record.
                const SqlResult edits = c.select(
                    QString::fromLatin1("SELECT payload FROM sync_queue WHERE table_name = ? AND record_id = ? "
                                        "AND operation IN (?, ?) ORDER BY id"),
                    {table, recordId, QString::fromLatin1("INSERT"), kUpdate});
                // Collects the dropped files from the INSERT and UPDATE payloads before these rows
                // are deleted below; afterwards the lists would be gone. Payloads that cannot be
                // read are passed over.
                Json dropped = Json::array();
                for (int i = 0; i < edits.rowCount(); ++i)
                    if (const std::optional<Json> edit = decodeObject(edits.at(i, 0).toText()))
                        dropped = joinedTexts(dropped, memberOr(*edit, kDroppedFilesKey));
                std::optional<Json> removal = decodeObject(cols.value(u"payload").toText());
                if (removal && !dropped.empty()) {
                    (*removal)["storage_urls"] = joinedTexts(memberOr(*removal, "storage_urls"), dropped);
                    cols.insert(QStringLiteral("payload"), encode(*removal));
                }
                c.execute(QString::fromLatin1("DELETE FROM sync_queue WHERE table_name = ? AND record_id = ? AND "
                                              "operation IN (?, ?)"),
                          {table, recordId, QString::fromLatin1("INSERT"), kUpdate});
                // Clears the list but keeps the entry: the record stays known as having no waiting
                // updates. Otherwise a later UPDATE in the same job would be written to a row that
                // no longer exists and be lost.
                if (const auto known = waiting.find({table, recordId}); known != waiting.end()) known->second.clear();
            }
        } else if (operation == kUpdate) {
            auto known = waiting.find({table, recordId});
            // The single-change path arrives here without a preload, so the record is read now.
            // preload always creates the entry, which is why the second find can be used without a
            // check.
            if (known == waiting.end()) {
                preload({cols});
                known = waiting.find({table, recordId});
            }
            for (WaitingUpdate& pending : known->second) {
                // A row in flight is skipped, so a change made during its push is not merged into
                // a row already being sent. It goes into the next free row or a new one.
                if (inFlight.contains(pending.id)) continue;
                const QString merged =
                    SyncDao::mergeUpdatePayloads(pending.payload, cols.value(u"payload").toText(), table);
                const SqlValue* entryOpId = cols.find(u"op_id");
                // The newer op_id wins if the entry has one; a missing or null one leaves the
                // waiting row's in place.
                const SqlValue opId = (entryOpId && !entryOpId->isNull()) ? *entryOpId : pending.opId;
                // The row keeps its id and priority and with them its place in the queue; only
                // payload, created_at and op_id change.
                c.execute(
                    QString::fromLatin1("UPDATE sync_queue SET payload = ?, created_at = ?, op_id = ? WHERE id = ?"),
                    {merged, cols.value(u"created_at"), opId, pending.id});
                // The remembered copy has to follow the write. A third change in this job merges
                // against it, and with the old text the second change would be lost.
                pending.payload = merged;
                pending.opId = opId;
                return pending.id;
            }
            const qint64 id = insertRow(cols);
            const SqlValue* retries = cols.find(u"retry_count");
            // Remembers the new row only if preload would have read it too, which means a retry
            // count of 0. A missing or null count is taken as 0.
            if (!retries || retries->isNull() || retries->toInteger() == 0)
                known->second.push_back({id, cols.value(u"payload").toText(), cols.value(u"op_id")});
            return id;
        }
        return insertRow(cols);
    }
};

// The store keeps references to the connection and the in-flight set, so both have to outlive the
// writer.
SyncDao::JobQueueWriter::JobQueueWriter(SqlConnection& c, const QSet<qint64>& inFlight)
    : store_(std::make_unique<QueueStore>(QueueStore{c, inFlight, {}, {}, {}})) {}

// Defined here, where QueueStore is a complete type, because the unique_ptr needs that to delete
// it.
SyncDao::JobQueueWriter::~JobQueueWriter() = default;

qint64 SyncDao::JobQueueWriter::store(const SyncQueueTableCompanion& entry) {
    ColumnMap cols = entry.toColumns();
    // Validation comes before any write, so an invalid entry throws with the queue untouched.
    RowValidation v = validateColumns(SyncQueueTable::Schema::spec(), cols, true);
    if (!v.isEmpty()) throw InvalidRowException(entry.toString(), std::move(v));
    const QString operation = cols.value(u"operation").toText();
    // These two operations may take several statements, so they run in a savepoint that undoes
    // them together.
    if (operation == kUpdate || operation == QLatin1String("DELETE"))
        return store_->c.inSavepoint([&] { return store_->store(std::move(cols)); });
    // Nothing to look up or merge: one INSERT, which undoes itself when it fails.
    const QSet<QString> before = store_->c.changedTables();
    try {
        return store_->insertRow(cols);
    } catch (...) {
        // A failed INSERT changed nothing, so the list of changed tables goes back to what it was
        // before the call.
        store_->c.restoreChangedTables(before);
        throw;
    }
}

QCoro::Task<qint64> SyncDao::insertCoalesced(SyncQueueTableCompanion entry) {
    // Checked before the job is started, so an invalid entry fails without reaching the database.
    checkRow(syncQueue(), entry, true);
    const QSet<qint64> inFlight = *inFlight_;  // snapshot: the set lives on this thread
    // Look-up and write run as one job, so nothing slips in between them.
    auto task = executor().run([cols = entry.toColumns(), inFlight](SqlConnection& c) -> qint64 {
        return c.inSavepoint([&] {
            QueueStore store{c, inFlight, {}, {}, {}};
            return store.store(cols);
        });
    });
    co_return co_await std::move(task);
}

QCoro::Task<void> SyncDao::insertCoalescedAll(std::vector<SyncQueueTableCompanion> entries) {
    std::vector<ColumnMap> rows;
    rows.reserve(entries.size());
    for (const SyncQueueTableCompanion& entry : entries) {
        // All entries are checked before the first is written, so one invalid entry keeps the
        // whole batch out. A failure during the job rolls back the entries before it as well.
        checkRow(syncQueue(), entry, true);
        rows.push_back(entry.toColumns());
    }
    const QSet<qint64> inFlight = *inFlight_;
    // One job and one commit for all: a later entry merges into an earlier one as if queued alone.
    auto task = executor().run([rows = std::move(rows), inFlight](SqlConnection& c) {
        c.inSavepoint([&] {
            QueueStore store{c, inFlight, {}, {}, {}};
            store.preload(rows);
            // Three UPDATEs of a record with nothing waiting leave one row: the first is inserted
            // and remembered, the other two merge into it.
            for (const ColumnMap& cols : rows) store.store(cols);
        });
        return 0;
    });
    co_await std::move(task);
}

// After a push, moves the expectation of later queued updates from the time that was pushed to the
// one the server stored. The backend would otherwise be asked to match a value it never kept. All
// four parameters are QStrings, so a swapped order compiles without complaint.
QCoro::Task<int> SyncDao::carryExpectedUpdatedAt(QString pushedUpdatedAt, QString recordId, QString serverUpdatedAt,
                                                 QString tableName) {
    const QSet<qint64> inFlight = *inFlight_;
    auto task = executor().run([=](SqlConnection& c) -> int {
        const SqlResult rows =
            c.select(QString::fromLatin1("SELECT id, payload FROM sync_queue WHERE table_name = ? AND "
                                         "record_id = ? AND operation = ? ORDER BY id ASC"),
                     {tableName, recordId, QString::fromLatin1("UPDATE")});
        const Json pushed = pushedUpdatedAt.toStdString();
        int changed = 0;
        for (int i = 0; i < rows.rowCount(); ++i) {
            const qint64 id = rows.at(i, 0).toInteger();
            if (inFlight.contains(id)) continue;
            std::optional<Json> payload = decodeObject(rows.at(i, 1).toText());
            // The times are compared as text and must match exactly. With "T1" pushed, a row
            // expecting "T1" is moved on, while one expecting "T0" was based on another state and
            // stays.
            if (!payload || !payload->contains("expected_updated_at") || (*payload)["expected_updated_at"] != pushed)
                continue;
            (*payload)["expected_updated_at"] = serverUpdatedAt.toStdString();
            c.execute(QString::fromLatin1("UPDATE sync_queue SET payload = ? WHERE id = ?"), {encode(*payload), id});
            ++changed;
        }
        return changed;
    });
    co_return co_await std::move(task);
}

// Adds an edit to the record's oldest queued INSERT, so creation and edit are sent as one. False
// means no INSERT is queued and nothing was written; the caller still has the update to deal with.
QCoro::Task<bool> SyncDao::foldUpdateIntoPendingInsert(QString tableName, QString recordId, QString updatePayload) {
    auto task = executor().run([=](SqlConnection& c) -> bool {
        const SqlResult rows =
            c.select(QString::fromLatin1("SELECT id, payload FROM sync_queue WHERE table_name = ? AND "
                                         "record_id = ? AND operation = ? ORDER BY id ASC LIMIT 1"),
                     {tableName, recordId, QString::fromLatin1("INSERT")});
        if (rows.isEmpty()) return false;
        // No table name is passed, so a base present on one side only may be dropped by the merge.
        // That has no effect, as the base is erased below anyway.
        QString merged = mergeUpdatePayloads(rows.at(0, 1).toText(), updatePayload);
        try {
            if (std::optional<Json> obj = decodeObject(merged)) {
                // An insert expects nothing on the backend.
                obj->erase("expected_updated_at");
                obj->erase("__taban");
                merged = encode(*obj);
            }
        } catch (...) {}
        c.execute(QString::fromLatin1("UPDATE sync_queue SET payload = ? WHERE id = ?"), {merged, rows.at(0, 0)});
        return true;
    });
    co_return co_await std::move(task);
}

}  // namespace qw
