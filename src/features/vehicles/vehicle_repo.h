#pragma once
// The vehicle repository: the vehicles list and the search for every matching
// vehicle, limited to the signed-in user's records; every write of a vehicle
// (create, update with its label carried into the jobs that use it, the
// guarded delete, history entries), its photos and files in storage, and the
// live feeds of one vehicle's history and jobs.
#include "core/enums.h"
#include "core/job.h"
#include "data/queries/list_stream.h"
#include "data/tables/vehicle_history_table.h"
#include "features/records/feature_repo.h"
#include "features/records/vehicle.h"
#include "features/records/write_road.h"
#include "ui/history/history_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QSet>
#include <optional>
#include <vector>

namespace qw {

class OfflineQueue;
class SyncEngine;

class VehicleRepo : public FeatureRepo, public WriteRoad {
public:
    using FeatureRepo::FeatureRepo;

    static VehicleRepo& instance();
    static void resetInstance();

    // Makes this repository's update the conflict answers' road for "vehicles".
    static void registerConflictUpdate(VehicleRepo repo);

    // ---- writes (vehicle_repo_writes.cpp) ----

    // Stores a new vehicle (locally first, then the backend, else the queue)
    // and gives its id. The map's id, user_id, user_email, created_at and
    // updated_at are replaced. A refused remote insert is queued, never
    // thrown. Nobody signed in: "Not authenticated".
    QCoro::Task<QString> insertVehicle(Json map) const;
    // New vehicles stamped as insertVehicle stamps them, stored with their queued INSERTs in one
    // transaction (all or none), then one push; gives the ids in order. Nobody signed in: "Not
    // authenticated".
    QCoro::Task<std::vector<QString>> insertVehicles(std::vector<Json> maps) const;
    // Appends a history entry (locally, then the backend, else the queue);
    // nothing when nobody is signed in.
    QCoro::Task<void> addHistory(QString type, QString vehicleId, std::optional<QString> note = std::nullopt,
                                 Json details = Json()) const;
    // Applies `changes` to the user's vehicle, based on `formRow` (the
    // vehicle's map as the edit form loaded it) when given. A change that
    // names the make or model stamps the new label into the vehicle's jobs,
    // locally and on the backend (else queued with the vehicle's update). A
    // vehicle that is not stored, deleted or not the user's: nothing happens.
    // `droppedFiles` (stored files the edit removed) go from storage once the
    // backend holds the change: at once when it took it now, else with the
    // queued update when the backend takes that.
    QCoro::Task<void> updateVehicle(QString id, Json changes, std::optional<Json> formRow = std::nullopt,
                                    QStringList droppedFiles = {}) const;
    // Soft-deletes the vehicle and queues its DELETE (with its stored files
    // and history) in one transaction, then starts the push; its label goes
    // into the remaining jobs, queued for the backend too. An active or
    // pending job refuses with VehicleHasJobsException. Nobody signed in:
    // "Not authenticated".
    QCoro::Task<void> deleteVehicle(QString id) const;

    // Queues an operation on "vehicles" for the signed-in user ("" when none).
    QCoro::Task<void> enqueue(QString operation, QString id, Json payload, bool wake = true) const;
    // One jobs UPDATE with `payload` per live job of the vehicle; nothing when
    // nobody is signed in. A failure is logged and ends the loop.
    QCoro::Task<void> enqueueJobsInfo(QString vehicleId, Json payload) const;

    // ---- photos and files (vehicle_storage.cpp) ----

    // Stores the main photo under the user's folder of "vehicle-files": the
    // public URL, or the local path when it waits for upload; none on any
    // failure (logged). Nobody signed in: "Not authenticated".
    QCoro::Task<std::optional<QString>> uploadVehicleImage(QString fileName, QByteArray bytes,
                                                           std::optional<QString> vehicleId = std::nullopt) const;
    // Stores a further photo (`column` "images") or a file ("pdfs"); errors reach the caller.
    QCoro::Task<QString> uploadFile(QString fileName, QByteArray bytes, QString contentType,
                                    QString column = QStringLiteral("images"),
                                    std::optional<QString> vehicleId = std::nullopt) const;
    // Removes a stored object of the signed-in user's folder; a local path, a
    // foreign URL or an object path outside that folder is left alone (logged).
    // Never throws.
    QCoro::Task<void> deleteStorageFile(QString url) const;
    // A file queued for a vehicle that had no id yet takes the new id. Only
    // local paths; no change notification. Never throws.
    QCoro::Task<void> fixUploadQueueParentId(QString localPath, QString vehicleId) const;

    // ---- reads ----

    // The user's vehicle unless deleted; none when nobody is signed in.
    QCoro::Task<std::optional<Vehicle>> getVehicle(QString id) const;
    // The signed-in user's live vehicles of the client, newest first; empty when nobody is.
    QCoro::Task<std::vector<Vehicle>> vehiclesOfClient(QString clientId) const;
    // Whether the client has the vehicle already: by plate when one is given (letter case and
    // blanks around it ignored), else by make, model and year together. Logs what it compared.
    QCoro::Task<bool> checkDuplicate(QString clientId, QString plate, QString make, QString model,
                                     std::optional<qint64> year) const;
    // The "[ImportDup] veh.checkDuplicate" line: the client's vehicles a check compares with.
    static void logDuplicateCheck(const QString& clientId, const std::vector<Vehicle>& vehicles);
    // The same rule over vehicles already read (those of one client).
    static bool repeatsVehicle(const std::vector<Vehicle>& vehicles, const QString& plate, const QString& make,
                               const QString& model, std::optional<qint64> year);
    // The signed-in user's live vehicles of any of the clients, in one read; empty when nobody is.
    QCoro::Task<std::vector<Vehicle>> vehiclesOfClients(QStringList clientIds) const;
    // The signed-in user's vehicles that are not deleted, live; make compares
    // without regard to ASCII case. Nobody signed in: one empty list, no query.
    ListStream<Vehicle> watchVehicles(qint64 limit, std::optional<QString> searchText = {},
                                      VehicleSort sort = VehicleSort::recent, std::optional<QString> make = {}) const;
    // How many of them the list with this search and make shows, live; a blank search counts
    // as none. Nobody signed in: one 0.
    ListStream<qint64> countVehicles(std::optional<QString> searchText = {}, std::optional<QString> make = {}) const;
    // Every live vehicle of the signed-in user, in table order, live. Nobody
    // signed in: one empty list.
    ListStream<Vehicle> watchAllVehicles() const;
    // The vehicle with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Vehicle> watchVehicle(QString id) const;
    // The vehicle's history entries written under the signed-in user, newest
    // first, live. Nobody signed in: one empty list.
    ListStream<HistoryEntry> watchHistory(QString vehicleId) const;
    // The signed-in user's live jobs of the vehicle, in table order, live.
    // Nobody signed in: one empty list.
    ListStream<Job> watchVehicleJobs(QString vehicleId) const;

    // A history row as the timeline shows it: details only when they decode
    // to a JSON object, the time now when created_at is missing or unreadable.
    // Never throws.
    static HistoryEntry historyEntryFromRow(const VehicleHistoryTableData& row);

private:
};

// Every vehicle of the signed-in user that matches the text, most recently
// changed first; an empty list when nobody is signed in.
QCoro::Task<std::vector<Vehicle>> searchVehicles(const VehicleRepo& repo, std::optional<QString> searchText);
// The client pickers' branch through vehicles: the owners of the vehicles the text matches.
QCoro::Task<QSet<QString>> vehicleOwnerIds(const VehicleRepo& repo, QString query);

}  // namespace qw
