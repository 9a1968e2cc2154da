/*
 * Reads properties, their jobs and their history, either as live streams or as coroutines that
 * answer once. The reads that look up the current user themselves give an empty result, not an
 * error, when there is none. Table rows are turned into records before they leave the repository.
 * The text search and owner lookup take the first list of the same stream that feeds the list, so
 * they match by the same rules. The duplicate check works on the one-time read of a client's
 * properties.
 */
#include "features/properties/property_repo.h"

#include "core/log.h"
#include "data/queries/properties_dao.h"
#include "data/tables/jobs_table.h"
#include "features/clients/client_cross_search.h"
#include "features/records/job_row.h"
#include "features/records/user_row_streams.h"
#include "settings/settings_service.h"

#include <memory>

namespace qw {

namespace {
std::unique_ptr<PropertyRepo>& propertyRepoSlot() {
    static std::unique_ptr<PropertyRepo> repo;
    return repo;
}
}  // namespace

QStringList propertyTypesFrom(const SettingsService& settings) { return settings.choiceLists().propertyTypes; }

PropertyRepo& PropertyRepo::instance() {
    if (!propertyRepoSlot()) propertyRepoSlot() = std::make_unique<PropertyRepo>();
    return *propertyRepoSlot();
}

// Destroys the shared object, so a reference kept from instance() dangles afterwards; the next
// instance() call builds a new one.
void PropertyRepo::resetInstance() { propertyRepoSlot().reset(); }

QMap<QString, QStringList> PropertyRepo::matchingPropertyTypeKeys(const std::optional<QString>& searchText) const {
    // The qw:: is needed: without it the name finds this one-argument method and the call doesn't
    // compile. The type choices are read from the settings on each call, so a changed list counts
    // from the next search.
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
    // Must come before the next line, which moves searchText away; in the other order the type
    // keys would be matched against a moved-from string.
    q.typeKeyMatches = matchingPropertyTypeKeys(searchText);
    q.searchText = std::move(searchText);
    q.settings = searchSettings();
    return database().dao<PropertiesDao>().watchForList(q).map(&Property::fromRow);
}

ListStream<qint64> PropertyRepo::watchPropertyCount(std::optional<QString> propertyType,
                                                    std::optional<QString> searchText) const {
    const std::optional<QString> userId = currentUserId();
    // The count travels as a list holding one number, so no user gives {0}; an empty list would
    // carry no count at all.
    if (!userId) return ListStream<qint64>::just({0});
    PropertyListQuery q;
    q.userId = *userId;
    // Blank text such as "  " counts as no search, so the count then covers everything the type
    // filter lets through. Other text is passed on untrimmed. Again the keys are worked out before
    // the text is moved.
    if (searchText && !searchText->trimmed().isEmpty()) {
        q.typeKeyMatches = matchingPropertyTypeKeys(searchText);
        q.searchText = std::move(searchText);
    }
    q.propertyType = std::move(propertyType);
    q.settings = searchSettings();
    return database().dao<PropertiesDao>().watchCount(q);
}

QCoro::Task<std::optional<Property>> PropertyRepo::getProperty(QString id) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::nullopt;
    QCoro::Task<std::optional<PropertiesTableData>> task =
        database().dao<PropertiesDao>().findById(*userId, std::move(id));
    const std::optional<PropertiesTableData> row = co_await std::move(task);
    // A row of another user is answered just like a missing one. The check uses the user id taken
    // before the wait, so a change of user meanwhile doesn't alter the comparison.
    if (!row || row->userId != *userId) co_return std::nullopt;
    co_return Property::fromRow(*row);
}

QCoro::Task<std::vector<Property>> PropertyRepo::propertiesOfClient(QString clientId) const {
    std::vector<Property> out;
    const std::optional<QString> user = currentUserId();
    if (!user) co_return out;
    QCoro::Task<std::vector<PropertiesTableData>> read = database().dao<PropertiesDao>().forClient(*user, clientId);
    for (const PropertiesTableData& row : co_await std::move(read)) out.push_back(Property::fromRow(row));
    co_return out;
}

// Reads the client's properties anew on each call, so one saved since the last check is seen.
// Without a user that read is empty and the answer is false.
QCoro::Task<bool> PropertyRepo::checkDuplicate(QString address, QString clientId, QString name) const {
    QCoro::Task<std::vector<Property>> read = propertiesOfClient(clientId);
    const std::vector<Property> properties = co_await std::move(read);
    logDuplicateCheck(clientId, properties);
    co_return repeatsProperty(properties, address, name);
}

void PropertyRepo::logDuplicateCheck(const QString& clientId, const std::vector<Property>& properties) {
    QStringList names;
    for (const Property& p : properties) names << p.name;
    debugLog(QStringLiteral("[ImportDup] prop.checkDuplicate clientId=%1 existing=%2 names=[%3]")
                 .arg(clientId)
                 .arg(properties.size())
                 .arg(names.join(QStringLiteral(", "))));
}

bool PropertyRepo::repeatsProperty(const std::vector<Property>& properties, const QString& address,
                                   const QString& name) {
    // Case and outer spaces don't count, but name and address must both match: "Shop " at "1 Elm
    // St" repeats "shop" at "1 elm st", while "Shop" at "2 Elm St" doesn't. Two blank names are
    // equal, so the address alone then decides.
    const auto same = [](const QString& a, const QString& b) { return a.trimmed().toLower() == b.trimmed().toLower(); };
    for (const Property& p : properties)
        if (same(p.name, name) && same(p.address, address)) return true;
    return false;
}

QCoro::Task<std::vector<Property>> PropertyRepo::propertiesOfClients(QStringList clientIds) const {
    std::vector<Property> out;
    const std::optional<QString> user = currentUserId();
    // An empty id list returns before any query is made, with the same empty result as having no
    // user.
    if (!user || clientIds.isEmpty()) co_return out;
    QCoro::Task<std::vector<PropertiesTableData>> read =
        database().dao<PropertiesDao>().forClients(*user, std::move(clientIds));
    for (const PropertiesTableData& row : co_await std::move(read)) out.push_back(Property::fromRow(row));
    co_return out;
}

QCoro::Task<std::vector<Property>> findPropertiesByText(const PropertyRepo& repo, std::optional<QString> searchText) {
    // Takes one list from the live stream, with kAllRowsLimit in place of a page size so that
    // matches aren't cut off at a page.
    QCoro::Task<std::vector<Property>> task =
        firstList(repo.watchProperties(kAllRowsLimit, std::move(searchText), PropertySort::recent));
    co_return co_await std::move(task);
}

QCoro::Task<QSet<QString>> propertyOwnerIds(const PropertyRepo& repo, QString query) {
    QCoro::Task<std::vector<Property>> task = findPropertiesByText(repo, std::move(query));
    // The result is a set, so a client who owns several matching properties appears in it once.
    co_return ownerIdsOf(co_await std::move(task));
}

ListStream<Property> PropertyRepo::watchProperty(QString id) const {
    return watchRecordById<PropertiesTable>(std::move(id), &Property::fromRow);
}

ListStream<HistoryEntry> PropertyRepo::watchHistory(QString propertyId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<HistoryEntry>::just({});
    // The reader holds its own copies of both ids because the stream runs it after this method has
    // returned, when references to the parameters would dangle.
    std::function<std::vector<PropertyHistoryTableData>(SqlConnection&)> reader =
        [user = *user, propertyId = std::move(propertyId)](SqlConnection& c) {
            // The values are bound by position, so propertyId must stay before user. Entries come
            // newest first, and the id settles the order of entries with equal created_at, which
            // could otherwise vary between reads.
            return PropertyHistoryTable::query(c,
                                               QStringLiteral("SELECT * FROM property_history WHERE property_id = ? "
                                                              "AND user_id = ? ORDER BY created_at DESC, id DESC"),
                                               {propertyId, user});
        };
    // The table named here has to be the one the SQL reads, since it tells the stream which
    // changes matter.
    return liveList<PropertyHistoryTableData>(database(), {QStringLiteral("property_history")}, std::move(reader),
                                              std::chrono::milliseconds(0))
        .map([](const PropertyHistoryTableData& r) {
            return HistoryEntry::fromColumns(r.type, r.note, r.details, r.userName, r.userEmail, r.createdAt);
        });
}

// Takes no limit, search text or sort, unlike watchProperties.
ListStream<Property> PropertyRepo::watchAllProperties() const {
    return watchUserRows<PropertiesTable>(*this).map(&Property::fromRow);
}

ListStream<Job> PropertyRepo::watchJobs(QString propertyId) const {
    return watchUserRowsBy<JobsTable>(*this, "property_id", std::move(propertyId)).map(&jobFromRowLight);
}

}  // namespace qw
