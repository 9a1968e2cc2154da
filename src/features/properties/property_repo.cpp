#include "features/properties/property_repo.h"

#include "data/queries/properties_dao.h"
#include "data/tables/jobs_table.h"
#include "features/jobs/job_row.h"
#include "features/user_row_streams.h"
#include "settings/settings_service.h"

#include <memory>

namespace qw {

namespace {
std::unique_ptr<PropertyRepo>& propertyRepoSlot() {
    static std::unique_ptr<PropertyRepo> repo;
    return repo;
}
}  // namespace

QStringList propertyTypesFrom(const SettingsService& settings) {
    if (!settings.rawSetting(QStringLiteral("property_types"))) return defaultPropertyTypes();
    return settings.listSetting(QStringLiteral("property_types"));
}

PropertyRepo& PropertyRepo::instance() {
    if (!propertyRepoSlot()) propertyRepoSlot() = std::make_unique<PropertyRepo>();
    return *propertyRepoSlot();
}

void PropertyRepo::resetInstance() { propertyRepoSlot().reset(); }

QMap<QString, QStringList> PropertyRepo::matchingPropertyTypeKeys(const std::optional<QString>& searchText) const {
    return qw::matchingPropertyTypeKeys(searchText, propertyTypesFrom(settings()), translator());
}

ListStream<Property> PropertyRepo::watchProperties(qint64 limit, std::optional<QString> searchText, PropertySort sort,
                                                   std::optional<QString> propertyType) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<Property>::just({});
    PropertyListQuery q;
    q.userId = *userId;
    q.limit = limit;
    const SortOrder<PropertySortColumn> order = propertySortOrder(sort);
    q.sortColumn = order.column;
    q.descending = order.descending;
    q.propertyType = std::move(propertyType);
    q.typeKeyMatches = matchingPropertyTypeKeys(searchText);
    q.searchText = std::move(searchText);
    q.settings = searchSettings();
    return database().dao<PropertiesDao>().watchForList(q).map(&Property::fromRow);
}

QCoro::Task<std::optional<Property>> PropertyRepo::getProperty(QString id) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::nullopt;
    QCoro::Task<std::optional<PropertiesTableData>> task =
        database().dao<PropertiesDao>().findById(*userId, std::move(id));
    const std::optional<PropertiesTableData> row = co_await std::move(task);
    if (!row || row->userId != *userId) co_return std::nullopt;
    co_return Property::fromRow(*row);
}

QCoro::Task<std::vector<Property>> findPropertiesByText(const PropertyRepo& repo, std::optional<QString> searchText) {
    QCoro::Task<std::vector<Property>> task =
        firstList(repo.watchProperties(kAllRowsLimit, std::move(searchText), PropertySort::recent));
    co_return co_await std::move(task);
}

ListStream<Property> PropertyRepo::watchProperty(QString id) const {
    return watchRecordById<PropertiesTable>(std::move(id), &Property::fromRow);
}

ListStream<Job> PropertyRepo::watchPropertyJobs(QString propertyId) const {
    return watchUserRowsBy<JobsTable>(*this, "property_id", std::move(propertyId)).map(&jobFromRowLight);
}

}  // namespace qw
