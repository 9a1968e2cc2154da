// The job repository's writes of a job's own row and of its history: create
// (with the stock of a job created ACTIVE), update with the conflict base,
// history entries, the queue operations, and the row builders.
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "data/queries/job_history_dao.h"
#include "data/queries/jobs_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/jobs/job_repo_parts.h"
#include "features/records/job_row.h"
#include "features/records/record_writes.h"
#include "features/records/remote_insert.h"
#include "features/sync/apply_conflict_changes.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/file_upload_service.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"
#include "sync/sync_values.h"

#include <QUuid>
#include <stdexcept>

namespace qw {

namespace jobparts {

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A missing key, a JSON null and a map that is not an object all give nullopt. An empty text is
// still a value, so callers that need a non-empty one check for it themselves.
std::optional<QString> textAt(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return std::nullopt;
    return textFormOf(map[key]);
}

// Keeps the given order and does not merge repeated ids: (a, 2), (b, 1) becomes
// [{"id":"a","qty":2},{"id":"b","qty":1}].
Json deductedList(const QList<QPair<QString, qint64>>& entries) {
    Json list = Json::array();
    for (const auto& [id, qty] : entries) {
        Json e = Json::object();
        e["id"] = id.toStdString();
        e["qty"] = qty;
        list.push_back(std::move(e));
    }
    return list;
}

Json deductedList(const QMap<QString, qint64>& amounts) {
    QList<QPair<QString, qint64>> entries;
    // QMap iterates in key order, so equal amounts give the same list each time.
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) entries.append({it.key(), it.value()});
    return deductedList(entries);
}

}  // namespace jobparts

namespace {

using jobparts::kTag;

// The change map as the backend takes it: no local-only columns.
Json backendPayload(const Json& changes) {
    // Works on a copy, so the caller's map keeps its local columns for the local row. The map must
    // be a JSON object, as erasing by key throws on other kinds; erasing an absent key does
    // nothing.
    Json payload = changes;
    for (const char* local : {"is_synced", "local_updated_at"}) payload.erase(local);
    return payload;
}

// The history table's access object as the shared remote-insert step expects it.
struct HistoryRows {
    // Only a reference: the dao has to outlive this object and the tasks started from it.
    JobHistoryDao& dao;
    QCoro::Task<void> upsert(JobHistoryTableCompanion row) {
        // The number the dao returns is dropped, as this step only needs to know that the write
        // finished.
        QCoro::Task<qint64> write = dao.upsert(std::move(row));
        co_await std::move(write);
    }
};

}  // namespace

void JobRepo::registerConflictUpdate(JobRepo repo) {
    // Conflict changes for jobs take the ordinary updateJob road with its default options, so they
    // get the same stamp, used-items handling and queueing as an edit. changes is passed by
    // reference and comes back with the new updated_at.
    setConflictUpdateOf(QStringLiteral("jobs"), std::move(repo),
                        [](const JobRepo& r, const QString& id, Json& changes) { return r.updateJob(id, changes); });
}

JobsTableCompanion JobRepo::rowFromMap(const Json& map, bool synced) {
    return JobsTableCompanion::fromMap(map, synced);
}

JobsTableCompanion JobRepo::rowWithChanges(const JobsTableData& row, const Json& changes, bool synced) {
    return JobsTableCompanion::fromRowWithChanges(row, changes, synced);
}

JobHistoryTableCompanion JobRepo::historyRowFromMap(const Json& entry, bool synced) {
    return JobHistoryTableCompanion::fromMap(entry, synced);
}

HistoryEntry JobRepo::historyEntryFromRow(const JobHistoryTableData& row) {
    return HistoryEntry::fromColumns(row.type, row.note, row.details, row.userName, row.userEmail, row.createdAt);
}

// The id is made on the device, so the local row, the remote insert and a queued insert all carry
// the same one. Options that are not set are written as JSON null, so the map has the same keys
// for each entry.
Json JobRepo::newHistoryMap(const QString& jobId, const QString& type, const JobHistoryOptions& o) const {
    auto textOrNull = [](const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(nullptr); };
    Json m = Json::object();
    m["id"] = jobparts::newUuid().toStdString();
    m["job_id"] = jobId.toStdString();
    m["user_id"] = userIdOrEmpty().toStdString();
    m["type"] = type.toStdString();
    m["note"] = textOrNull(o.note);
    m["old_status"] = textOrNull(o.oldStatus);
    m["new_status"] = textOrNull(o.newStatus);
    m["details"] = o.details ? *o.details : Json(nullptr);
    m["user_name"] = historyUserName(client()).toStdString();
    m["user_email"] = currentUserEmailOf(client()).value_or(QString()).toStdString();
    m["created_at"] = nowUtcIso().toStdString();
    return m;
}

// Queues an operation on the jobs table under the current user, or under an empty user id when
// nobody is signed in. Callers pass a payload that has already been through backendPayload.
QCoro::Task<void> JobRepo::enqueue(QString operation, QString recordId, Json payload, bool wake,
                                   std::optional<QString> opId) const {
    QCoro::Task<void> queued = offlineQueue().enqueue(operation, std::move(payload), recordId, QStringLiteral("jobs"),
                                                      userIdOrEmpty(), wake, std::move(opId));
    co_await std::move(queued);
}

// The queue record is keyed by the history entry's id, not by the job's.
QCoro::Task<void> JobRepo::enqueueHistoryInsert(QString entryId, Json entry, bool wake) const {
    QCoro::Task<void> queued = offlineQueue().enqueue(QStringLiteral("INSERT"), std::move(entry), entryId,
                                                      QStringLiteral("job_history"), userIdOrEmpty(), wake);
    co_await std::move(queued);
}

// Writes locally first, then tries the backend, and queues the insert if that did not work. Being
// offline or refused is therefore no error to the caller, while a missing user or a failed local
// write throws. The map is changed in place and comes back with its id, user and both times. Like
// the other member coroutines it holds only a pointer to the repo, which must live until the task
// ends.
QCoro::Task<QString> JobRepo::insertJob(Json& map) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    if (!map.is_object()) map = Json::object();
    const QString given = jobparts::textAt(map, "id").value_or(QString());
    // An id already in the map is kept; a missing, null or empty one is replaced by a new one.
    const QString id = given.isEmpty() ? jobparts::newUuid() : given;
    // Read once, so that created_at and updated_at are equal on a new job.
    const QString now = nowUtcIso();
    map["id"] = id.toStdString();
    map["user_id"] = user->toStdString();
    map["created_at"] = now.toStdString();
    map["updated_at"] = now.toStdString();
    // The caller's values as given: the status is filled in on the local row only.
    Json payload = backendPayload(map);
    // Used only to choose the branch below and never written back. "active" counts as ACTIVE, and
    // a job without a status counts as PENDING and takes no stock.
    const QString status = jobparts::textAt(map, "status").value_or(QStringLiteral("PENDING")).toUpper();

    AppDatabase& db = database();
    // Shared with the transaction body, which hands it to the stock deduction; announce reads it
    // at the end. It stays empty for a job that is not created ACTIVE.
    const auto moves = std::make_shared<StockMoves>();
    if (status == QLatin1String("ACTIVE")) {
        // The items are read through the row builder, so their ids come from the same text form
        // that is stored in the row.
        const QList<JobUsedItem> items = usedItemsFromText(rowFromMap(map, false).usedItems.value());
        const JobRepo* self = this;
        const Json row = map;
        QCoro::Task<void> stored =
            jobparts::stockTransaction(db, jobparts::stockItemIds(items), [self, row, moves](Transaction& tx) {
                return self->insertStartedIn(tx, row, moves);
            });
        co_await std::move(stored);
        // The amounts taken are known only after the transaction, on the stored row. They are read
        // back so that the payload carries them whether it is sent now or queued.
        QCoro::Task<std::optional<JobsTableData>> reread = db.dao<JobsDao>().findById(*user, id);
        const std::optional<JobsTableData> after = co_await std::move(reread);
        if (after)
            payload["deducted_amounts"] = jobparts::deductedList(deductedAmountsFromText(after->deductedAmounts));
    } else {
        QCoro::Task<void> stored = db.dao<JobsDao>().upsert(rowFromMap(map, false));
        co_await std::move(stored);
    }

    // Stays false when offline and when the attempt throws; both cases end in the queue.
    bool sent = false;
    if (isOnline()) {
        try {
            QCoro::Task<Json> remote =
                supabaseCall<Json>(backendcall::insert(client(), QStringLiteral("jobs"), payload, true));
            const Json answer = co_await std::move(remote);
            // The row is read again after the answer, so the synced copy starts from what is
            // stored now and not from the map built before the request.
            QCoro::Task<std::optional<JobsTableData>> reread = db.dao<JobsDao>().findById(*user, id);
            const std::optional<JobsTableData> row = co_await std::move(reread);
            if (row) {
                Json adopted = Json::object();
                // Without a stamp in the answer adopted stays empty, and the row keeps the
                // updated_at set on this device.
                if (const std::optional<QString> stamp = firstRowUpdatedAt(answer))
                    adopted["updated_at"] = stamp->toStdString();
                // This row hides the outer flag of the same name inside the block; the flag itself
                // is set after the block ends.
                JobsTableCompanion sent = rowWithChanges(*row, adopted, true);
                // The backend numbers the job; this device shows the number the others do.
                if (const std::optional<qint64> no = firstRowRecordNo(QStringLiteral("jobs"), answer))
                    sent = JobsTableCompanion::withRecordNo(sent, *no);
                QCoro::Task<void> synced = db.dao<JobsDao>().upsert(std::move(sent));
                co_await std::move(synced);
            }
            // Set even if the local row is gone by now: the backend has the job, so a second
            // insert must not be queued.
            sent = true;
        } catch (...) {
            debugLog(kTag + QStringLiteral("Remote insert failed, enqueuing: ") + errorText(std::current_exception()));
        }
    }
    if (!sent) {
        // Queues payload and not map, so the local-only columns stay out and the deducted amounts
        // go along.
        QCoro::Task<void> queued = enqueue(QStringLiteral("INSERT"), id, payload);
        co_await std::move(queued);
    } else {
        // What the deduction queued (stock deltas, the recorded amounts) goes out now.
        detach(syncEngine().pushPending(), nullptr, QStringLiteral("JobRepo"));
    }
    // Runs on both roads, because the stock was already changed locally whether or not the job has
    // been sent.
    QCoro::Task<void> notices = announce(moves);
    co_await std::move(notices);
    co_return id;
}

// Runs inside the caller's stock transaction: store the row, read it back, check the stock, then
// deduct it. An exception from one step keeps the later ones from running, so nothing is deducted
// after a failed check.
QCoro::Task<void> JobRepo::insertStartedIn(Transaction& tx, Json map, std::shared_ptr<StockMoves> moves) const {
    // Bound to the transaction, so the read below sees the row just written.
    JobsDao jobs(tx.database(), &tx);
    QCoro::Task<void> write = jobs.upsert(rowFromMap(map, false));
    co_await std::move(write);
    const QString id = jobparts::textAt(map, "id").value_or(QString());
    QCoro::Task<std::optional<JobsTableData>> read = jobs.findById(userIdOrEmpty(), id);
    const std::optional<JobsTableData> row = co_await std::move(read);
    // The lookup is by user and id, so a row stored under another user also ends here.
    if (!row) throw std::runtime_error("job row not written");
    const Job job = jobFromRow(*row);
    // The check returns no value, so it can refuse only by throwing. It must come before the
    // deduction.
    QCoro::Task<void> checked = checkStockIn(tx, job.usedItems);
    co_await std::move(checked);
    QCoro::Task<void> deducted = deductStock(tx, job, moves);
    co_await std::move(deducted);
}

// Does nothing for a signed-out user or an unknown job, and reports neither. The caller's map is
// stamped in place before those tests, so it has a new updated_at even when nothing was written.
QCoro::Task<void> JobRepo::updateJob(QString id, Json& changes, JobUpdateOptions options) const {
    if (!changes.is_object()) changes = Json::object();
    changes["updated_at"] = nowUtcIso().toStdString();
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    QCoro::Task<std::optional<JobsTableData>> read = database().dao<JobsDao>().findById(*user, id);
    const std::optional<JobsTableData> stored = co_await std::move(read);
    if (!stored) co_return;

    // The job as it stood before this change. This and the stored updatedAt have to be taken
    // before the writes below replace them.
    const Json current = jobFromRow(*stored).toMap();
    const std::optional<Json> base = prepareConflictUpdate(QStringLiteral("jobs"), options.formBase, current,
                                                           stored->updatedAt, changes, !options.skipStamp);

    // A started job may already have taken stock, so a change of its used items needs the road
    // that handles them. The stored status decides, not one in changes: an edit that sets the
    // status and the items together on a job not yet started takes the plain road.
    if (changes.contains("used_items") && isStartedStatus(stored->status)) {
        QCoro::Task<void> road = updateUsedItems(*stored, changes, base, options.wake);
        co_await std::move(road);
        co_return;
    }
    QCoro::Task<void> plain = updateRemotely(*stored, changes, base, options.wake);
    co_await std::move(plain);
}

// Takes its arguments by value, so they stay valid in the coroutine while it waits for the
// database and the backend.
QCoro::Task<void> JobRepo::updateRemotely(JobsTableData stored, Json changes, std::optional<Json> base,
                                          bool wake) const {
    JobsDao& dao = database().dao<JobsDao>();
    // Unsynced until the backend has answered: a call that never ends must
    // not leave an edit marked sent that the next pull would overwrite.
    QCoro::Task<void> local = dao.upsert(rowWithChanges(stored, changes, false));
    co_await std::move(local);
    // The direct call sends the bare changes; the conflict base is attached only to the queued
    // form.
    const Json payload = backendPayload(changes);
    bool accepted = false;
    if (isOnline()) {
        try {
            QCoro::Task<Json> remote = supabaseCall<Json>(
                backendcall::update(client(), QStringLiteral("jobs"), payload, QStringLiteral("id"), stored.id));
            const Json answer = co_await std::move(remote);
            // No row back: the backend does not hold the job yet (its insert
            // still waits in the queue), so the change waits there too.
            if (const std::optional<QString> stamp = firstRowUpdatedAt(answer)) {
                // The backend's time replaces the device's. If the device stamped 10:00:00 and the
                // backend answers 10:00:02, the synced row holds 10:00:02, and changes itself
                // keeps the first value.
                Json adopted = changes;
                adopted["updated_at"] = stamp->toStdString();
                QCoro::Task<void> synced = dao.upsert(rowWithChanges(stored, adopted, true));
                co_await std::move(synced);
                // Set only once the row is marked synced. An answer without a stamp, an exception
                // or being offline leaves it false, and the change is queued below.
                accepted = true;
            }
        } catch (...) {
            debugLog(kTag + QStringLiteral("Remote update failed, enqueuing: ") + errorText(std::current_exception()));
        }
    }
    if (accepted) co_return;
    QCoro::Task<void> queued =
        enqueue(QStringLiteral("UPDATE"), stored.id, attachConflictBaseline(payload, base), wake);
    co_await std::move(queued);
}

// Stores the entry locally as unsynced, tries to send it, and queues it under the same id if that
// failed. Without a signed-in user no entry is made at all.
QCoro::Task<void> JobRepo::addHistory(QString jobId, QString type, JobHistoryOptions options) const {
    if (!currentUserId()) co_return;
    const Json entry = newHistoryMap(jobId, type, options);
    const QString entryId = jobparts::textAt(entry, "id").value_or(QString());
    JobHistoryDao& dao = database().dao<JobHistoryDao>();
    QCoro::Task<qint64> local = dao.upsert(historyRowFromMap(entry, false));
    co_await std::move(local);
    // Lives in this coroutine's frame until the send has been awaited, which keeps the reference
    // passed to it valid.
    HistoryRows rows{dao};
    QCoro::Task<bool> sent = insertRemotelyAndMarkSent<JobHistoryTableCompanion>(
        isOnline(), client(), rows, QStringLiteral("job_history"), entry,
        kTag + QStringLiteral("Remote history insert failed, enqueuing: "));
    const bool sentNow = co_await std::move(sent);
    // True means the backend has the entry, so queueing it as well would insert it twice.
    if (sentNow) co_return;
    QCoro::Task<void> queued = enqueueHistoryInsert(entryId, entry, options.wake);
    co_await std::move(queued);
}

// The form of addHistory for use inside a transaction. It makes no network call: the local row and
// its queue record are written through the same tx, so one is not kept without the other. The
// entry must already have its id, as newHistoryMap gives it.
QCoro::Task<void> JobRepo::historyIn(Transaction& tx, Json entry) const {
    const QString entryId = jobparts::textAt(entry, "id").value_or(QString());
    QCoro::Task<qint64> local = JobHistoryDao(tx.database(), &tx).upsert(historyRowFromMap(entry, false));
    co_await std::move(local);
    QCoro::Task<void> queued = OfflineQueue::enqueueIn(tx, QStringLiteral("INSERT"), entry, entryId,
                                                       QStringLiteral("job_history"), userIdOrEmpty());
    co_await std::move(queued);
}

// Applies a change to a job inside a transaction and queues it there, again without calling the
// backend. An unknown job is skipped quietly, with nothing written or queued.
QCoro::Task<void> JobRepo::writeChangeIn(Transaction& tx, QString id, Json changes, std::optional<Json> base) const {
    JobsDao jobs(tx.database(), &tx);
    QCoro::Task<std::optional<JobsTableData>> read = jobs.findById(userIdOrEmpty(), id);
    const std::optional<JobsTableData> stored = co_await std::move(read);
    if (!stored) co_return;
    // A stamp the caller has already set is kept, so the row, the queued change and the caller's
    // map agree on one time.
    if (!changes.contains("updated_at")) changes["updated_at"] = nowUtcIso().toStdString();
    // Built from the row as read above, before the upsert; afterwards the old values would be
    // gone. A base handed in by the caller wins.
    if (!base) base = buildConflictBaseline(QStringLiteral("jobs"), jobFromRow(*stored).toMap(), changes);
    QCoro::Task<void> local = jobs.upsert(rowWithChanges(*stored, changes, false));
    co_await std::move(local);
    // The local columns are removed first and the base attached after, so the cleaning touches
    // only the change itself.
    QCoro::Task<void> queued =
        OfflineQueue::enqueueIn(tx, QStringLiteral("UPDATE"), attachConflictBaseline(backendPayload(changes), base), id,
                                QStringLiteral("jobs"), userIdOrEmpty());
    co_await std::move(queued);
}

// Throws without a signed-in user, because the user id is part of the storage path. The result is
// whatever the upload service returns for the stored file.
QCoro::Task<QString> JobRepo::uploadFile(QString fileName, QByteArray bytes, QString contentType, QString parentColumn,
                                         std::optional<QString> parentId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    // The path is the user id, a slash and the file name: user u1 with plan.pdf gives u1/plan.pdf.
    // A missing parent id is passed as an empty text; fixUploadQueueParentId can link a queued
    // upload to its job later.
    QCoro::Task<QString> stored = FileUploadService::instance().upload(
        QStringLiteral("job-files"), bytes, contentType, parentColumn, parentId.value_or(QString()),
        QStringLiteral("jobs"), *user + QLatin1Char('/') + fileName);
    co_return co_await std::move(stored);
}

QCoro::Task<void> JobRepo::deleteStoredFile(QString url) const {
    // The ownership test is left to the shared helper, which gets one log text for a refused
    // object and one for an error during the delete.
    QCoro::Task<void> removed =
        removeOwnedStorageObject(QStringLiteral("job-files"), std::move(url),
                                 kTag + QStringLiteral("storage delete refused, not an object of this user: "),
                                 QStringLiteral("JobRepo storage delete error: "));
    co_await std::move(removed);
}

// Finds the queued upload by its local path, so localPath has to be the same text the upload was
// queued with.
QCoro::Task<void> JobRepo::fixUploadQueueParentId(QString localPath, QString jobId) const {
    QCoro::Task<void> link =
        linkQueuedUpload(localPath, jobId, kTag + QStringLiteral("fixUploadQueueParentId error: "));
    co_await std::move(link);
}

}  // namespace qw
