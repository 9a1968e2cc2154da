#pragma once
#include "data/database_accessor.h"
#include "data/sync_tables.h"

#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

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

    // The next operations to push: at most 100, by priority then id, dead
    // letters left out (they would otherwise fill every batch for good).
    QCoro::Task<std::vector<SyncQueueTableData>> nextBatch();
    // Operations with retry_count >= 10, oldest first.
    QCoro::Task<std::vector<SyncQueueTableData>> deadLetterOperations();
    QCoro::Task<int> deleteOperation(qint64 id);
    // Number of queued operations below the dead-letter count.
    QCoro::Task<int> countPendingSyncOps();

    // Pull watermarks.
    QCoro::Task<std::optional<SyncMetaTableData>> findMeta(QString tableName, QString userId);
    QCoro::Task<qint64> saveMeta(QString tableName, QString userId, QString lastSyncAt);
    QCoro::Task<int> deleteMeta(QString tableName, QString userId);

    // Queue rows being applied right now (UI thread only).
    QSet<qint64>& inFlightOpIds() { return *inFlight_; }
    const QSet<qint64>& inFlightOpIds() const { return *inFlight_; }
    void markInFlight(qint64 id) { inFlight_->insert(id); }
    void releaseInFlight(qint64 id) { inFlight_->remove(id); }

    // Stores a queued change, merging it into a waiting row where the queue's
    // rules allow; returns the id of the row that now holds the operation.
    QCoro::Task<qint64> insertCoalesced(SyncQueueTableCompanion entry);
    // Merges a later UPDATE payload into a waiting one (JSON texts).
    static QString mergeUpdatePayloads(const QString& pending, const QString& incoming,
                                       const std::optional<QString>& tableName = std::nullopt);
    // Re-links queued UPDATEs of a record whose expected_updated_at is the
    // pushed stamp to the stamp the backend gave; returns rows changed.
    QCoro::Task<int> carryExpectedUpdatedAt(QString pushedUpdatedAt, QString recordId, QString serverUpdatedAt,
                                            QString tableName);
    // Folds an update into the record's queued INSERT; false when none is queued.
    QCoro::Task<bool> foldUpdateIntoPendingInsert(QString tableName, QString recordId, QString updatePayload);

    // Tracked fields of a table for the base-copy merge (the conflict field
    // tables of the sync layer, linked fields included); nullopt: the table has
    // none, and every payload counts as touching tracked fields.
    using TrackedFieldsLookup = std::function<std::optional<QSet<QString>>(const QString& tableName)>;
    static void setTrackedFieldsLookup(TrackedFieldsLookup lookup);

private:
    std::shared_ptr<QSet<qint64>> inFlight_;
};

}  // namespace qw
