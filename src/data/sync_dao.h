#pragma once
#include "core/errors.h"
#include "data/database_accessor.h"
#include "data/sync_tables.h"

#include <QSet>
#include <QStringList>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace qw {

// A queued UPDATE's list of stored file URLs the edit dropped. Never sent as a column: the push
// removes them from storage once the backend has returned the updated row, and keeps them
// while the update is refused or fails, because the backend's row still names them then.
inline constexpr const char* kDroppedFilesKey = "__dropped_files";

// Where a walk of the change queue stands: after this priority and id.
struct SyncQueuePosition {
    qint64 priority = std::numeric_limits<qint64>::min();
    qint64 id = 0;
};

// Access to the sync bookkeeping: the change queue, the pull watermarks and the
// attachment upload queue.
class SyncDao : public DatabaseAccessor {
public:
    // An operation with this many failed attempts is a dead letter: set aside,
    // no longer pushed, until its count is reset.
    static constexpr int kDeadLetterRetries = 10;
    static constexpr int kBatchSize = 100;
    // The priority every queued change gets (the column's default).
    static constexpr int kDefaultPriority = 5;

    explicit SyncDao(AppDatabase& db);
    // A copy bound to a transaction; shares the in-flight set of db's own SyncDao.
    SyncDao(AppDatabase& db, SqlExecutor& executor);

    SyncQueueTable& syncQueue() const { return table<SyncQueueTable>(); }
    SyncMetaTable& syncMeta() const { return table<SyncMetaTable>(); }
    FileUploadQueueTable& fileUploadQueue() const { return table<FileUploadQueueTable>(); }

    using QueuePosition = SyncQueuePosition;
    // The next operations of the user to push: at most 100 after the position, by priority
    // then id. Dead letters are left out (they would otherwise fill every batch for good), and
    // so are other accounts' rows: they cannot be sent under this user's session.
    QCoro::Task<std::vector<SyncQueueTableData>> nextBatch(QString userId, QueuePosition after = {},
                                                           int limit = kBatchSize);
    // Its statement; parameters: user, dead-letter count, priority, priority, id, limit.
    static const QString& nextBatchSql();
    QCoro::Task<std::optional<SyncQueueTableData>> findOperation(qint64 id);
    // Operations with retry_count >= 10 (of one user when given), oldest first.
    QCoro::Task<std::vector<SyncQueueTableData>> deadLetterOperations(std::optional<QString> userId = std::nullopt);
    QCoro::Task<int> deleteOperation(qint64 id);
    // Number of queued operations below the dead-letter count (of one user when given).
    QCoro::Task<int> countPendingSyncOps(std::optional<QString> userId = std::nullopt);
    // One more failed attempt: count, error text and the time of it.
    QCoro::Task<int> recordFailure(qint64 id, QString errorText);
    // Sets the operation aside as a dead letter at once.
    QCoro::Task<int> parkAsDeadLetter(qint64 id);
    QCoro::Task<bool> hasPendingInsert(QString tableName, QString recordId);
    // Whether stock moves of the item wait in the queue to be sent (those in flight, being
    // sent or accepted, left out). Until they are sent the backend's quantity and cost lack
    // them: a remote value must not replace the local one. `besides`: the operation whose
    // answer is being applied.
    QCoro::Task<bool> hasStockMovesToSend(QString itemId, std::optional<qint64> besides = std::nullopt);
    QCoro::Task<int> deleteOperationsOfUser(QString userId);
    // Puts the user's dead letters back in line (retry count, error and attempt time
    // cleared); operations still being tried keep their back-off. Gives how many.
    QCoro::Task<int> resetDeadLetters(QString userId);
    // Every operation and failed or pending upload of the user is due at once.
    QCoro::Task<void> resetAllRetries(QString userId);

    // Operations of one record, whatever their retry count, oldest first.
    QCoro::Task<std::vector<SyncQueueTableData>> pendingOpsForRecord(QString tableName, QString recordId);
    // Whether an operation below the dead-letter count is queued for the record.
    QCoro::Task<bool> hasPendingOperation(QString tableName, QString recordId);
    // Every queued operation of the invoice is due again; gives how many.
    QCoro::Task<int> resetInvoiceRetries(QString invoiceId);
    // Sets invoice_no to the new number in the invoice's queued INSERT and UPDATE
    // payloads and in their "__taban" base copies; gives the rewritten count.
    QCoro::Task<int> rewriteQueuedInvoiceNo(QString invoiceId, QString newNumber);
    QCoro::Task<int> deleteOpsOf(QString tableName, QString recordId);
    // Only the record's operations of the given kinds go.
    QCoro::Task<int> deleteOpsOfKinds(QString tableName, QString recordId, QStringList operations);

    // The user's stuck records: operations at the dead-letter count first (one per
    // record, oldest first), then records with uploads at it ("FILE"). A record with
    // both is listed once, as its operation.
    QCoro::Task<std::vector<TakiliKayit>> stuckRecords(QString userId);

    // Attachment uploads of the user, pending or failed: those still to try oldest
    // first, then the dead letters.
    static constexpr int kFileBatchSize = 20;
    QCoro::Task<std::vector<FileUploadQueueTableData>> pendingFileUploads(QString userId, int limit = kFileBatchSize);
    // Queues an upload; gives its id.
    QCoro::Task<qint64> insertFileUpload(FileUploadQueueTableCompanion row);
    QCoro::Task<int> setFileUploadStatus(qint64 id, QString status);
    QCoro::Task<int> deleteFileUpload(qint64 id);
    QCoro::Task<int> incrementFileRetries(qint64 id);
    QCoro::Task<int> countPendingFileUploads(QString userId);
    // Uploads of one parent record (any account's) at the dead-letter count, oldest first.
    QCoro::Task<std::vector<FileUploadQueueTableData>> stuckFileUploads(QString parentTable, QString parentId);
    // Deletes the parent's uploads with at least `minRetries` failures (0: all of them).
    QCoro::Task<int> deleteFileUploads(QString parentTable, QString parentId, int minRetries = kDeadLetterRetries);
    // The parent's uploads are pending again with no failures.
    QCoro::Task<int> resetFileUploads(QString parentTable, QString parentId);
    // The parent's uploads still queued become dead letters again; gives how many.
    QCoro::Task<int> markFileUploadsDead(QString parentTable, QString parentId);

    // Pull watermarks.
    QCoro::Task<std::optional<SyncMetaTableData>> findMeta(QString tableName, QString userId);
    QCoro::Task<qint64> saveMeta(QString tableName, QString userId, QString lastSyncAt);
    QCoro::Task<int> deleteMeta(QString tableName, QString userId);
    // Whether any watermark of the user is stored (none: nothing was pulled on this device yet).
    QCoro::Task<bool> hasAnyMeta(QString userId);
    // Forgets every watermark of the user: the next pull reads all of the user's rows.
    QCoro::Task<int> clearMetaForUser(QString userId);

    // Queue rows being applied right now (UI thread only).
    QSet<qint64>& inFlightIds() { return *inFlight_; }
    const QSet<qint64>& inFlightIds() const { return *inFlight_; }
    void markInFlight(qint64 id) { inFlight_->insert(id); }
    void releaseInFlight(qint64 id) { inFlight_->remove(id); }

    // Stores a queued change, merging it into a waiting row where the queue's
    // rules allow; returns the id of the row that now holds the operation.
    QCoro::Task<qint64> insertCoalesced(SyncQueueTableCompanion entry);
    // The same for many changes in one job and one commit, in their order: all are stored or none.
    QCoro::Task<void> insertCoalescedAll(std::vector<SyncQueueTableCompanion> entries);
    struct QueueStore;
    // insertCoalesced, one change at a time, on the connection of a job the caller already runs
    // (inside its transaction); `inFlight` is inFlightIds() as read on the UI thread before the
    // job. What it reads of the queue it keeps for the job's later changes.
    class JobQueueWriter {
    public:
        JobQueueWriter(SqlConnection& c, const QSet<qint64>& inFlight);
        ~JobQueueWriter();
        JobQueueWriter(const JobQueueWriter&) = delete;
        JobQueueWriter& operator=(const JobQueueWriter&) = delete;
        // Returns the id of the row that now holds the operation.
        qint64 store(const SyncQueueTableCompanion& entry);

    private:
        std::unique_ptr<QueueStore> store_;
    };
    // Merges a later UPDATE payload into a waiting one (JSON texts); their dropped files are joined.
    static QString mergeUpdatePayloads(const QString& pending, const QString& incoming,
                                       const std::optional<QString>& tableName = std::nullopt);
    // Re-links queued UPDATEs of a record whose expected_updated_at is the
    // pushed stamp to the stamp the backend gave; returns rows changed.
    QCoro::Task<int> carryExpectedUpdatedAt(QString pushedUpdatedAt, QString recordId, QString serverUpdatedAt,
                                            QString tableName);
    // Folds an update into the record's queued INSERT; false when none is queued.
    QCoro::Task<bool> foldUpdateIntoPendingInsert(QString tableName, QString recordId, QString updatePayload);

    // Whether an update payload touches a field a base copy protects, for the base-copy merge
    // (the conflict field tables of the sync layer). Without it every payload counts as touching.
    using TrackedFieldsCheck = std::function<bool(const QString& tableName, const Json& payload)>;
    static void setTrackedFieldsCheck(TrackedFieldsCheck check);

private:
    std::shared_ptr<QSet<qint64>> inFlight_;
};

}  // namespace qw
