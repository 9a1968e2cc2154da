// The writes of the property repository that other features need now: create, history
// entries and the guarded delete.
#include "core/async.h"
#include "core/errors.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/properties_dao.h"
#include "features/properties/property_repo.h"
#include "features/record_writes.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

namespace qw {

namespace {

// The one-line text jobs keep of their property: name and address joined by " - ".
QString propertyInfoText(const Property& p) {
    const QString name = p.name.trimmed();
    const QString address = p.address.trimmed();
    if (!name.isEmpty() && !address.isEmpty()) return name + QStringLiteral(" - ") + address;
    return name.isEmpty() ? address : name;
}

QCoro::Task<void> deleteAndQueue(Transaction& tx, QString id, QString userId, QString time, Json payload, QString info,
                                 std::vector<QString> jobIds) {
    QCoro::Task<int> mark = PropertiesDao(tx.database(), &tx).softDelete(id, userId, time);
    co_await std::move(mark);
    QCoro::Task<void> queued =
        OfflineQueue::enqueueIn(tx, QStringLiteral("DELETE"), payload, id, QStringLiteral("properties"), userId);
    co_await std::move(queued);
    for (const QString& jobId : jobIds) {
        Json change = Json::object();
        change["property_info"] = info.toStdString();
        change["updated_at"] = time.toStdString();
        QCoro::Task<void> job =
            OfflineQueue::enqueueIn(tx, QStringLiteral("UPDATE"), change, jobId, QStringLiteral("jobs"), userId);
        co_await std::move(job);
    }
}

}  // namespace

QCoro::Task<QString> PropertyRepo::insertProperty(Json& map) const {
    return insertNewRecord<PropertiesTableCompanion>(
        client(), *this, database().dao<PropertiesDao>(), QStringLiteral("properties"), currentUserId(), map,
        QStringLiteral("[PropertyRepo] Remote insert failed, enqueuing: "));
}

QCoro::Task<void> PropertyRepo::addHistory(QString propertyId, QString type, std::optional<QString> note,
                                           Json details) const {
    return addHistoryEntry<PropertyHistoryTableCompanion>(
        client(), *this, database().dao<PropertyHistoryDao>(), QStringLiteral("property_history"), "property_id",
        std::move(propertyId), currentUserId(), std::move(type), std::move(note), std::move(details),
        QStringLiteral("[PropertyRepo] Remote history insert failed, enqueuing: "));
}

QCoro::Task<void> PropertyRepo::deleteProperty(QString id) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    const QString userId = *user;
    const QString propertyId = id;  // captured below: lambdas must not capture coroutine parameters
    AppDatabase& db = database();
    QCoro::Task<std::vector<JobsTableData>> readJobs = db.dao<JobsDao>().forProperty(userId, id);
    const std::vector<JobsTableData> jobs = co_await std::move(readJobs);
    if (const int busy = activeOrPendingJobCount(jobs); busy > 0) throw PropertyHasJobsException(busy);

    QCoro::Task<std::optional<Property>> readProperty = getProperty(id);
    const std::optional<Property> property = co_await std::move(readProperty);
    const QString info = property ? propertyInfoText(*property) : QString();
    if (!info.isEmpty()) {
        // The remaining jobs keep naming the property once it is gone.
        QCoro::Task<int> stamp = db.dao<JobsDao>().stampPropertyInfo(userId, id, info, nowUtcIso());
        co_await std::move(stamp);
    }
    Json urls = Json::array();
    if (property) {
        for (const QString& u : property->images) urls.push_back(u.toStdString());
        for (const QString& u : property->pdfs) urls.push_back(u.toStdString());
    }
    Json payload = Json::object();
    payload["storage_urls"] = urls;
    payload["history_cleanup"] = Json{{"table", "property_history"}, {"column", "property_id"}};
    std::vector<QString> jobIds;
    if (!info.isEmpty())
        for (const JobsTableData& j : jobs) jobIds.push_back(j.id);
    const QString time = nowUtcIso();
    QCoro::Task<void> tx = db.transaction([propertyId, userId, time, payload, info, jobIds](Transaction& t) {
        return deleteAndQueue(t, propertyId, userId, time, payload, info, jobIds);
    });
    co_await std::move(tx);
    detach(syncEngine().pushPending(), nullptr, QStringLiteral("PropertyRepo"));
}

QCoro::Task<void> PropertyRepo::enqueue(QString operation, QString id, Json payload, bool wake) const {
    QCoro::Task<void> queued =
        offlineQueue().enqueue(std::move(operation), std::move(payload), std::move(id), QStringLiteral("properties"),
                               currentUserId().value_or(QString()), wake);
    co_await std::move(queued);
}

}  // namespace qw
