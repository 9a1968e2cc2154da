#include "sync/offline_queue.h"

#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "sync/sync_engine.h"

#include <QUuid>
#include <stdexcept>

namespace qw {

OfflineQueue& OfflineQueue::instance() {
    static OfflineQueue queue;
    return queue;
}

namespace {

QCoro::Task<void> wakePush() {
    try {
        co_await SyncEngine::instance().pushPending();
    } catch (...) {
        // Failures of single operations are recorded by the drain itself.
    }
}

}  // namespace

QCoro::Task<void> OfflineQueue::enqueue(QString operation, Json payload, QString recordId, QString tableName,
                                        QString userId, bool pushNow, std::optional<QString> opId) {
    if (!payload.is_object()) throw std::invalid_argument("queued payload must be a JSON object");
    const QString id = opId ? *opId : QUuid::createUuid().toString(QUuid::WithoutBraces);
    SyncQueueTableCompanion entry{
        .userId = userId,
        .tableName_ = tableName,
        .recordId = recordId,
        .operation = operation,
        .payload = QString::fromStdString(payload.dump()),
        .operationCustomType = std::nullopt,
        .opId = id,
        .priority = qint64(kPriority),
        .createdAt = nowUtcIso(),
    };
    AppDatabase& db = db_ ? *db_ : SyncEngine::instance().database();
    co_await db.dao<SyncDao>().insertCoalesced(std::move(entry));
    debugLog(QStringLiteral("[OfflineQueue] enqueued ") + operation + QStringLiteral(" on ") + tableName +
             QLatin1Char('/') + recordId + QStringLiteral(" (op_id=") + id + QStringLiteral(")"));
    if (pushNow) wakePush();
}

}  // namespace qw
