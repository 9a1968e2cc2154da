// The writes of the vehicle repository: create, update with the label carried
// into the vehicle's jobs, the guarded delete, history entries and the queue
// operations they leave behind.
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/vehicles_dao.h"
#include "features/records/record_writes.h"
#include "features/records/remote_insert.h"
#include "features/sync/apply_conflict_changes.h"
#include "features/vehicles/vehicle_repo.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <stdexcept>

namespace qw {

namespace {

const QString kVehicleTag = QStringLiteral("[VehicleRepo] ");

// The text under `key` when it is there and not null.
std::optional<QString> vehicleChangeText(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return std::nullopt;
    return textFormOf(map[key]);
}

// The change's text when the key is there (null: empty), else the stored value.
QString changedOrStored(const Json& changes, const char* key, const QString& stored) {
    if (!changes.contains(key)) return stored;
    return vehicleChangeText(changes, key).value_or(QString());
}

// The label the jobs show after the change; none when neither make nor model
// is named (with a value) in it.
std::optional<QString> jobsLabelAfter(const Json& changes, const VehiclesTableData& row) {
    if (!vehicleChangeText(changes, "make") && !vehicleChangeText(changes, "model")) return std::nullopt;
    const QString make = vehicleChangeText(changes, "make").value_or(row.make);
    const QString model = vehicleChangeText(changes, "model").value_or(row.model);
    const QString plate = changedOrStored(changes, "license_plate", row.licensePlate.value_or(QString()));
    const QString year = changedOrStored(changes, "year", row.year ? QString::number(*row.year) : QString());
    return vehicleLabel(make, model, plate, year);
}

// Make, model, year and plate of a deleted vehicle, the empty ones left out.
QString plainVehicleLabel(const Vehicle& v) {
    QStringList parts{v.make, v.model, v.year ? QString::number(*v.year) : QString(), v.licensePlate};
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

Json jobsInfoPayload(const QString& label, const QString& stamp) {
    Json payload = Json::object();
    payload["vehicle_info"] = label.toStdString();
    payload["updated_at"] = stamp.toStdString();
    return payload;
}

}  // namespace

void VehicleRepo::registerConflictUpdate(VehicleRepo repo) {
    setConflictUpdateOf(
        QStringLiteral("vehicles"), std::move(repo),
        [](const VehicleRepo& r, const QString& id, Json& changes) { return r.updateVehicle(id, changes); });
}

QCoro::Task<void> VehicleRepo::enqueue(QString operation, QString id, Json payload, bool wake) const {
    const QString user = currentUserId().value_or(QString());
    QCoro::Task<void> queued =
        offlineQueue().enqueue(operation, std::move(payload), id, QStringLiteral("vehicles"), user, wake);
    co_await std::move(queued);
}

QCoro::Task<void> VehicleRepo::enqueueJobsInfo(QString vehicleId, Json payload) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    try {
        QCoro::Task<std::vector<JobsTableData>> read = database().dao<JobsDao>().forVehicle(*user, vehicleId);
        const std::vector<JobsTableData> jobs = co_await std::move(read);
        for (const JobsTableData& job : jobs) {
            QCoro::Task<void> queued =
                offlineQueue().enqueue(QStringLiteral("UPDATE"), payload, job.id, QStringLiteral("jobs"), *user, true);
            co_await std::move(queued);
        }
    } catch (...) {
        debugLog(kVehicleTag + QStringLiteral("jobs-cascade enqueue failed: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<QString> VehicleRepo::insertVehicle(Json map) const {
    QCoro::Task<QString> insert = insertNewRecord<VehiclesTableCompanion>(
        client(), *this, database().dao<VehiclesDao>(), QStringLiteral("vehicles"), currentUserId(), map,
        kVehicleTag + QStringLiteral("Remote insert failed, enqueuing: "));
    co_return co_await std::move(insert);
}

QCoro::Task<std::vector<QString>> VehicleRepo::insertVehicles(std::vector<Json> maps) const {
    QCoro::Task<std::vector<QString>> insert = insertNewRecords<VehiclesTableCompanion, VehiclesDao>(
        client(), syncEngine(), database(), QStringLiteral("vehicles"), currentUserId(), std::move(maps));
    co_return co_await std::move(insert);
}

QCoro::Task<void> VehicleRepo::addHistory(QString type, QString vehicleId, std::optional<QString> note,
                                          Json details) const {
    // A map or a text; anything else is not kept.
    const Json kept = details.is_object() || details.is_string() ? details : Json();
    QCoro::Task<void> added = addHistoryEntry<VehicleHistoryTableCompanion>(
        client(), *this, database().dao<VehicleHistoryDao>(), QStringLiteral("vehicle_history"), "vehicle_id",
        vehicleId, currentUserId(), type, note, kept,
        kVehicleTag + QStringLiteral("Remote history insert failed, enqueuing: "));
    co_await std::move(added);
}

QCoro::Task<void> VehicleRepo::updateVehicle(QString id, Json changes, std::optional<Json> formRow,
                                             QStringList droppedFiles) const {
    // Only the signed-in user's row is read, so nobody signed in finds none.
    const std::optional<QString> signedIn = currentUserId();
    if (!signedIn) co_return;
    const QString userId = *signedIn;
    if (!changes.is_object()) changes = Json::object();
    const QString stamp = nowUtcIso();
    changes["updated_at"] = stamp.toStdString();

    AppDatabase& db = database();
    QCoro::Task<std::optional<VehiclesTableData>> read = db.dao<VehiclesDao>().getById(userId, id);
    const std::optional<VehiclesTableData> stored = co_await std::move(read);
    if (!stored) co_return;

    const Json current = Vehicle::fromRow(*stored).toJson();
    const std::optional<Json> base =
        prepareConflictUpdate(QStringLiteral("vehicles"), formRow, current, stored->updatedAt, changes);

    QCoro::Task<void> local =
        db.dao<VehiclesDao>().upsert(VehiclesTableCompanion::fromRowWithChanges(*stored, changes, false));
    co_await std::move(local);

    const std::optional<QString> label = jobsLabelAfter(changes, *stored);
    if (label) {
        try {
            QCoro::Task<int> stamped = db.dao<JobsDao>().setVehicleInfo(userId, id, *label, stamp);
            co_await std::move(stamped);
        } catch (...) {
            debugLog(kVehicleTag + QStringLiteral("Local jobs propagation warning: ") +
                     errorText(std::current_exception()));
        }
    }

    bool vehicleAccepted = false;
    if (isOnline()) {
        try {
            QCoro::Task<Json> remote = supabaseCall<Json>(
                backendcall::update(client(), QStringLiteral("vehicles"), changes, QStringLiteral("id"), id));
            const Json answer = co_await std::move(remote);
            // No row back: the backend does not have the vehicle yet (its
            // insert still waits in the queue), so the change must wait too.
            if (!answer.is_array() || answer.empty())
                throw std::runtime_error("the backend has no row of this vehicle");
            vehicleAccepted = true;
            Json adopted = changes;
            if (const std::optional<QString> serverStamp = vehicleChangeText(answer[0], "updated_at"))
                adopted["updated_at"] = serverStamp->toStdString();
            QCoro::Task<void> synced =
                db.dao<VehiclesDao>().upsert(VehiclesTableCompanion::fromRowWithChanges(*stored, adopted, true));
            co_await std::move(synced);
            for (const QString& url : droppedFiles) {
                QCoro::Task<void> removed = deleteStorageFile(url);
                co_await std::move(removed);
            }
            if (label) {
                QCoro::Task<Json> jobs = supabaseCall<Json>(backendcall::update(client(), QStringLiteral("jobs"),
                                                                                jobsInfoPayload(*label, stamp),
                                                                                QStringLiteral("vehicle_id"), id));
                const Json rows = co_await std::move(jobs);
                // The backend stamps the jobs itself; the device takes those
                // stamps, or the next edit of a job would be refused as stale.
                for (const Json& r : rows.is_array() ? rows : Json::array()) {
                    const std::optional<QString> jobId = vehicleChangeText(r, "id");
                    const std::optional<QString> jobStamp = vehicleChangeText(r, "updated_at");
                    if (!jobId || !jobStamp) continue;
                    QCoro::Task<int> adopt =
                        db.dao<JobsDao>().adoptVehicleInfoStamp(userId, *jobId, *label, *jobStamp, stamp);
                    co_await std::move(adopt);
                }
            }
            co_return;
        } catch (...) {
            debugLog(kVehicleTag + QStringLiteral("Remote update failed, enqueuing: ") +
                     errorText(std::current_exception()));
        }
    }

    // Only what the backend did not take is queued: with the vehicle's change
    // accepted its row stays synced; the jobs' label, not confirmed, goes up
    // after it either way.
    if (!vehicleAccepted) {
        QCoro::Task<void> queued = enqueue(QStringLiteral("UPDATE"), id,
                                           withDroppedFiles(attachConflictBaseline(changes, base), droppedFiles));
        co_await std::move(queued);
    }
    if (label) {
        QCoro::Task<void> cascade = enqueueJobsInfo(id, jobsInfoPayload(*label, stamp));
        co_await std::move(cascade);
    }
}

QCoro::Task<void> VehicleRepo::deleteVehicle(QString id) const {
    const std::optional<QString> signedIn = currentUserId();
    if (!signedIn) throw std::runtime_error("Not authenticated");
    const QString userId = *signedIn;
    AppDatabase& db = database();

    QCoro::Task<std::vector<JobsTableData>> readJobs = db.dao<JobsDao>().forVehicle(userId, id);
    const std::vector<JobsTableData> jobs = co_await std::move(readJobs);
    if (const int blocking = activeOrPendingJobCount(jobs); blocking > 0) throw VehicleHasJobsException(blocking);

    QCoro::Task<std::optional<Vehicle>> readVehicle = getVehicle(id);
    const std::optional<Vehicle> vehicle = co_await std::move(readVehicle);
    Json urls = Json::array();
    if (vehicle) {
        const QString label = plainVehicleLabel(*vehicle);
        if (!label.isEmpty()) {
            // The remaining jobs keep the vehicle's name, on every device: the
            // stamp goes up like an update's, so the backend's time and the
            // device's stay the same and the jobs' next edit is not stale.
            const QString stamp = nowUtcIso();
            QCoro::Task<int> stamped = db.dao<JobsDao>().setVehicleInfo(userId, id, label, stamp);
            co_await std::move(stamped);
            QCoro::Task<void> cascade = enqueueJobsInfo(id, jobsInfoPayload(label, stamp));
            co_await std::move(cascade);
        }
        if (vehicle->imageUrl && !vehicle->imageUrl->isEmpty()) urls.push_back(vehicle->imageUrl->toStdString());
        for (const QString& u : vehicle->images) urls.push_back(u.toStdString());
        for (const QString& u : vehicle->pdfs) urls.push_back(u.toStdString());
    }
    const Json payload = deletePayload(urls, "vehicle_history", "vehicle_id");

    QCoro::Task<void> deleted =
        deleteRecordAndPush<VehiclesDao>(*this, db, &VehiclesDao::markDeleted, QStringLiteral("vehicles"), id, userId,
                                         payload, QStringLiteral("VehicleRepo"));
    co_await std::move(deleted);
}

}  // namespace qw
