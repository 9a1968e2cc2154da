#pragma once
// The one writer of new operations into the change queue: stamps the row,
// lets the access object merge it into a waiting one where that is safe,
// logs the enqueue and wakes the push side.
#include "core/json.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qw {

// An UPDATE payload that also lists stored files the edit dropped (kDroppedFilesKey): the push
// removes them once the backend holds the update. Empty entries are left out; with none, the
// payload as it is.
Json withDroppedFiles(Json payload, const QStringList& urls);

class AppDatabase;
class Transaction;
struct SyncQueueTableCompanion;

// One change for OfflineQueue::enqueueAll.
struct QueuedChange {
    QString operation;
    Json payload;
    QString recordId;
    QString tableName;
};

class OfflineQueue {
public:
    static constexpr int kPriority = 5;

    static OfflineQueue& instance();

    // Tests and tools point the queue at another database (nullptr: the engine's).
    void setDatabase(AppDatabase* db) { db_ = db; }

    // Stores one pending change. `payload` must be a JSON object. The "password"
    // and "pin" of a "vault" payload are stored in this device's cipher form
    // (sealQueuedVaultSecrets; it throws without a key), so a payload read back
    // from the queue is never enqueued again as it is. Pass an empty user id when
    // nobody is signed in, `pushNow` false inside a local transaction, and the id
    // of an earlier direct attempt as `opId`.
    QCoro::Task<void> enqueue(QString operation, Json payload, QString recordId, QString tableName, QString userId,
                              bool pushNow = true, std::optional<QString> opId = std::nullopt);
    // Many changes of one user as one write: all are stored or none, each merged as if queued
    // alone in this order, then one wake of the push.
    QCoro::Task<void> enqueueAll(std::vector<QueuedChange> changes, QString userId, bool pushNow = true);
    // The same inside a caller's transaction: the operation is kept or undone
    // with the caller's writes. Never wakes the push (the caller starts it
    // after the commit).
    static QCoro::Task<void> enqueueIn(Transaction& tx, QString operation, Json payload, QString recordId,
                                       QString tableName, QString userId, std::optional<QString> opId = std::nullopt);

    // enqueueAll inside a caller's transaction: kept or undone with the caller's writes, the
    // push woken after the commit.
    static QCoro::Task<void> enqueueAllIn(Transaction& tx, std::vector<QueuedChange> changes, QString userId);
    // For a job of the caller that stores its queued changes itself on the worker, inside
    // `tx`, next to rows of other tables: the row to store (SyncDao::insertCoalescedOn),
    // stamped as enqueueIn stamps it; once stored, enqueuedIn logs it and wakes the push after
    // the commit, as enqueueIn does.
    static SyncQueueTableCompanion entryFor(const QString& operation, const Json& payload, const QString& recordId,
                                            const QString& tableName, const QString& userId, const QString& opId);
    static void enqueuedIn(Transaction& tx, const QString& operation, const QString& tableName, const QString& recordId,
                           const QString& opId);

    // Operations still to be sent, of every user: queued rows below the dead-letter count.
    QCoro::Task<int> pendingSyncCount();

private:
    AppDatabase* db_ = nullptr;
};

}  // namespace qw
