#pragma once
// The property repository: the properties list and the look-up of one
// property, limited to the signed-in user's records.
#include "core/enums.h"
#include "core/job.h"
#include "core/json.h"
#include "data/queries/list_stream.h"
#include "features/feature_repo.h"
#include "features/properties/property.h"
#include "features/record_writes.h"

#include <QCoroTask>
#include <optional>

namespace qw {

// The user's property types: the setting, or the built-in list when it is missing.
QStringList propertyTypesFrom(const SettingsService& settings);

class PropertyRepo : public FeatureRepo, public WriteRoad {
public:
    using FeatureRepo::FeatureRepo;

    static PropertyRepo& instance();
    static void resetInstance();

    // ---- writes (property_repo_writes.cpp) ----

    // Stores a new property (locally first, then the backend, else the queue) and gives its
    // id; `map` gains id, user_id, user_email, created_at and updated_at. No history: the
    // caller writes it. Nobody signed in: "Not authenticated".
    QCoro::Task<QString> insertProperty(Json& map) const;
    // Appends a history entry; nothing when nobody is signed in.
    QCoro::Task<void> addHistory(QString propertyId, QString type, std::optional<QString> note = std::nullopt,
                                 Json details = Json()) const;
    // Soft-deletes the property and queues its DELETE (files and history with it) in one
    // transaction, keeping its name in the jobs that used it; then starts the push. Active or
    // pending jobs refuse with PropertyHasJobsException. Nobody signed in: "Not authenticated".
    QCoro::Task<void> deleteProperty(QString id) const;
    QCoro::Task<void> enqueue(QString operation, QString id, Json payload, bool wake = true) const;

    // Search word -> the user's property types whose label holds it.
    QMap<QString, QStringList> matchingPropertyTypeKeys(const std::optional<QString>& searchText) const;

    // The signed-in user's properties that are not deleted, live; propertyType
    // compares exactly. Nobody signed in: one empty list, no query.
    ListStream<Property> watchProperties(qint64 limit, std::optional<QString> searchText = {},
                                         PropertySort sort = PropertySort::recent,
                                         std::optional<QString> propertyType = {}) const;

    // The signed-in user's property with this id unless it is deleted; none
    // for another user's id or when nobody is signed in.
    QCoro::Task<std::optional<Property>> getProperty(QString id) const;

    // The property with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Property> watchProperty(QString id) const;
    // The signed-in user's jobs of the property that are not deleted, as light
    // jobs, live. Nobody signed in: one empty list.
    ListStream<Job> watchPropertyJobs(QString propertyId) const;
};

}  // namespace qw

namespace qw {

// Every property of the signed-in user that matches the text, most recently
// changed first; an empty list when nobody is signed in.
QCoro::Task<std::vector<Property>> findPropertiesByText(const PropertyRepo& repo, std::optional<QString> searchText);

}  // namespace qw
