#pragma once
// The property repository: the properties list and the look-up of one
// property, limited to the signed-in user's records.
#include "core/enums.h"
#include "core/job.h"
#include "core/json.h"
#include "data/queries/list_stream.h"
#include "features/records/feature_repo.h"
#include "features/records/property.h"
#include "features/records/record_writes.h"
#include "sync/offline_queue.h"
#include "ui/history/history_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <optional>

namespace qw {

// The user's property types: the setting, or the built-in list when it is missing.
QStringList propertyTypesFrom(const SettingsService& settings);

class PropertyRepo : public FeatureRepo, public WriteRoad {
public:
    using FeatureRepo::FeatureRepo;

    static PropertyRepo& instance();
    static void resetInstance();

    // Makes this repository's update the conflict answers' road for "properties".
    static void registerConflictUpdate(PropertyRepo repo);

    // ---- writes (property_repo_writes.cpp) ----

    // Stores a new property (locally first, then the backend, else the queue) and gives its
    // id; `map` gains id, user_id, user_email, created_at and updated_at. No history: the
    // caller writes it. Nobody signed in: "Not authenticated".
    QCoro::Task<QString> insertProperty(Json& map) const;
    // New properties stamped as insertProperty stamps them, stored with their queued INSERTs in
    // one transaction (all or none), then one push; gives the ids in order. Nobody signed in:
    // "Not authenticated".
    QCoro::Task<std::vector<QString>> insertProperties(std::vector<Json> maps) const;
    // Appends a history entry; nothing when nobody is signed in.
    QCoro::Task<void> addHistory(QString propertyId, QString type, std::optional<QString> note = std::nullopt,
                                 Json details = Json()) const;
    // Soft-deletes the property and queues its DELETE (files and history with it) in one
    // transaction, keeping its name in the jobs that used it; then starts the push. Active or
    // pending jobs refuse with PropertyHasJobsException. Nobody signed in: "Not authenticated".
    QCoro::Task<void> deleteProperty(QString id) const;
    // Applies `changes` to the user's property, based on `formRow` (the cloud row as the edit
    // form loaded it) when given; `changes` gains updated_at and expected_updated_at. A new name
    // or address goes into the jobs' property_info and a unit renamed in place into their unit:
    // locally at once, then on the backend, else through queued job updates. Jobs that had
    // nothing else to send take the backend's stamps back. Gives true when the backend took the
    // change now, false when it was queued (offline, refused, or the backend had no such row).
    // No stored row: nothing happens (false). `droppedFiles` (stored files the edit removed) go
    // from storage once the backend holds the change: at once when it took it now, else with
    // the queued update when the backend takes that.
    QCoro::Task<bool> updateProperty(QString id, Json& changes, std::optional<Json> formRow = std::nullopt,
                                     QStringList droppedFiles = {}) const;
    // One jobs UPDATE {property_info, updated_at} per live job of the property, to be queued;
    // none when nobody is signed in. A failed read is logged and gives none.
    QCoro::Task<std::vector<QueuedChange>> jobsCascade(QString propertyId, QString info, QString stamp) const;
    // One jobs UPDATE {unit, updated_at} per live job now naming each new unit name, to be queued.
    QCoro::Task<std::vector<QueuedChange>>
    unitCascade(QString propertyId, std::vector<std::pair<QString, QString>> renames, QString stamp) const;
    // Jobs the cascade found synced before take the backend's stamp while still at `stamp`.
    QCoro::Task<void> writeBackJobStamps(QMap<QString, QString> stamps, QSet<QString> syncedBefore,
                                         QString stamp) const;

    // ---- files (property_repo_writes.cpp) ----

    // Stores a photo (`column` "images") or a PDF ("pdfs") under the user's folder of
    // "property-files": the public URL, or the local path while its upload waits. Nobody
    // signed in: "Not authenticated".
    QCoro::Task<QString> uploadFile(QString fileName, QByteArray bytes, QString contentType,
                                    std::optional<QString> propertyId = std::nullopt,
                                    QString column = QStringLiteral("images")) const;
    // Removes a stored object of the user's folder; local paths and other URLs are left alone.
    // Never throws.
    QCoro::Task<void> deleteStorageFile(QString url) const;
    // Uploads queued before the property had an id take it. Never throws.
    QCoro::Task<void> fixUploadQueueParentId(QString localPath, QString propertyId) const;

    // Search word -> the user's property types whose label holds it.
    QMap<QString, QStringList> matchingPropertyTypeKeys(const std::optional<QString>& searchText) const;

    // The signed-in user's properties that are not deleted, live; propertyType
    // compares exactly. Nobody signed in: one empty list, no query.
    ListStream<Property> watchProperties(qint64 limit, std::optional<QString> searchText = {},
                                         PropertySort sort = PropertySort::recent,
                                         std::optional<QString> propertyType = {}) const;

    // How many of them the list with this search and type shows, live; a blank search counts
    // as none. Nobody signed in: one 0.
    ListStream<qint64> watchPropertyCount(std::optional<QString> propertyType = {},
                                          std::optional<QString> searchText = {}) const;

    // The signed-in user's property with this id unless it is deleted; none
    // for another user's id or when nobody is signed in.
    QCoro::Task<std::optional<Property>> getProperty(QString id) const;
    // The signed-in user's live properties of the client, newest first; empty when nobody is.
    QCoro::Task<std::vector<Property>> propertiesOfClient(QString clientId) const;
    // Whether the client has a property of that name at that address (letter case and blanks
    // around them ignored). Logs what it compared.
    QCoro::Task<bool> checkDuplicate(QString address, QString clientId, QString name) const;
    // The "[ImportDup] prop.checkDuplicate" line: the client's properties a check compares with.
    static void logDuplicateCheck(const QString& clientId, const std::vector<Property>& properties);
    // The same rule over properties already read (those of one client).
    static bool repeatsProperty(const std::vector<Property>& properties, const QString& address, const QString& name);
    // The signed-in user's live properties of any of the clients, in one read; empty when nobody is.
    QCoro::Task<std::vector<Property>> propertiesOfClients(QStringList clientIds) const;

    // The property with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Property> watchProperty(QString id) const;
    // The signed-in user's jobs of the property that are not deleted, as light
    // jobs, live. Nobody signed in: one empty list.
    ListStream<Job> watchJobs(QString propertyId) const;
    // The property's history entries written under the signed-in user, newest first, live.
    ListStream<HistoryEntry> watchHistory(QString propertyId) const;
    // Every live property of the signed-in user, live; nobody signed in: one empty list.
    ListStream<Property> watchAllProperties() const;
};

// Job id -> the backend's updated_at (as UTC ISO-8601 text) of the rows a cascade returned;
// rows without an id or a readable stamp are skipped, a later row for a job wins.
void jobStampsFromRows(const Json& rows, QMap<QString, QString>& stamps);

}  // namespace qw

namespace qw {

// Every property of the signed-in user that matches the text, most recently
// changed first; an empty list when nobody is signed in.
QCoro::Task<std::vector<Property>> findPropertiesByText(const PropertyRepo& repo, std::optional<QString> searchText);
// The client pickers' branch through properties: the owners of the properties the text matches.
QCoro::Task<QSet<QString>> propertyOwnerIds(const PropertyRepo& repo, QString query);

}  // namespace qw
