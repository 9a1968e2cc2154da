#pragma once
// Statements of the push side over the sync bookkeeping tables that the
// shared access object does not offer: every read is scoped to one user, so
// one account's changes never go out under another account's session.
#include "data/app_database.h"
#include "data/sync_tables.h"

#include <QCoroTask>
#include <optional>
#include <vector>

namespace qw {

class SyncQueueStore {
public:
    static constexpr int kDeadLetterRetries = 10;
    static constexpr int kBatchSize = 100;
    static constexpr int kFileBatchSize = 20;

    explicit SyncQueueStore(AppDatabase& db) : db_(db) {}

    // The user's live operations (dead letters left out) after the position
    // (priority, id), in priority then id order; at most `limit`.
    QCoro::Task<std::vector<SyncQueueTableData>> nextBatch(QString userId, qint64 afterPriority, qint64 afterId,
                                                           int limit = kBatchSize);
    // Its statement; parameters: user, dead-letter count, priority, priority, id, limit.
    static const QString& nextBatchSql();
    QCoro::Task<std::optional<SyncQueueTableData>> findOperation(qint64 id);
    QCoro::Task<int> recordFailure(qint64 id, QString errorText);
    QCoro::Task<int> parkAsDeadLetter(qint64 id);
    QCoro::Task<bool> hasPendingInsert(QString table, QString recordId);
    // Whether stock moves of the item wait in the queue to be sent (those in flight, being
    // sent or accepted, left out). Until they are sent the backend's quantity and cost lack
    // them: a remote value must not replace the local one. `besides`: the operation whose
    // answer is being applied.
    QCoro::Task<bool> hasStockMovesToSend(QString itemId, std::optional<qint64> besides = std::nullopt);
    QCoro::Task<int> countPending(QString userId);
    QCoro::Task<int> countDeadLetters(QString userId);
    QCoro::Task<int> deleteOperationsOfUser(QString userId);
    // Puts the user's dead letters back in line (retry count, error and attempt time
    // cleared); operations still being tried keep their back-off. Gives how many.
    QCoro::Task<int> resetDeadLetters(QString userId);
    // Every operation and failed or pending upload of the user is due at once.
    QCoro::Task<void> resetAllRetries(QString userId);

    // Attachment uploads of the user, pending or failed: those still to try oldest
    // first, then the dead letters.
    QCoro::Task<std::vector<FileUploadQueueTableData>> pendingFileUploads(QString userId, int limit = kFileBatchSize);
    QCoro::Task<int> setFileUploadStatus(qint64 id, QString status);
    QCoro::Task<int> deleteFileUpload(qint64 id);
    QCoro::Task<int> incrementFileRetries(qint64 id);
    QCoro::Task<int> countPendingFileUploads(QString userId);

private:
    AppDatabase& db_;
};

}  // namespace qw
