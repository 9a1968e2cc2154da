/*
 * Builds the statement of the properties list and runs the reads and writes of properties, plus
 * the write of a history entry. A list query goes through listStatement, which asks searchFilter
 * for the search condition; watchForList and watchCount run that same statement, so rows and count
 * agree on what matches. The condition reads the search index, so both hand over searchIndex()
 * whenever a search text is set, to have it refreshed first. Reads for one client or several go to
 * shared helpers.
 */
#include "data/queries/properties_dao.h"

#include "data/queries/live_count.h"
#include "data/queries/searched_list.h"
#include "data/queries/user_rows.h"

#include "core/translations.h"
#include "search/relevance.h"
#include "search/search_normalizer.h"

namespace qw {

// The second value is the descending flag: nameAz gives name ascending, recent gives updatedAt
// descending, and any other sort gives name descending.
SortOrder<PropertySortColumn> propertySortOrder(PropertySort sort) {
    if (sort == PropertySort::recent) return {PropertySortColumn::updatedAt, true};
    return {PropertySortColumn::name, sort != PropertySort::nameAz};
}

// The prefix test is case-sensitive. The parameter hides the free function of the same name, hence
// the qw:: on the fallback used when no translation is passed.
QString propertyTypeLabel(const QString& entry, const std::function<QString(const QString&)>& translate) {
    if (!entry.startsWith(QLatin1String("properties."))) return entry;
    return translate ? translate(entry) : qw::translate(entry);
}

// Words are compared with the label the user reads, but the map holds the entries as stored, since
// searchFilter applies them to the property_type column.
QMap<QString, QStringList> matchingPropertyTypeKeys(const std::optional<QString>& text, const QStringList& types,
                                                    const std::function<QString(const QString&)>& translate) {
    return matchWordsToTitles(types, text, [&translate](const QString& e) { return propertyTypeLabel(e, translate); });
}

const SearchIndexSpec& PropertiesDao::searchIndex() {
    // Built once and kept for the life of the program: live reads hold a pointer to this object,
    // which a spec made per call would leave dangling.
    static const SearchIndexSpec spec = [] {
        SearchIndexSpec s;
        s.table = QStringLiteral("properties");
        // searchFilter searches this same list, so a column added here joins both the index and
        // the search.
        s.columns = {
            QStringLiteral("name"),          QStringLiteral("address"), QStringLiteral("city"),
            QStringLiteral("client_name"),   QStringLiteral("state"),   QStringLiteral("zip_code"),
            QStringLiteral("property_type"), QStringLiteral("notes"),   QStringLiteral("images"),
            QStringLiteral("pdfs"),
        };
        s.elementColumns = {QStringLiteral("units")};
        // Must follow both assignments above, as it joins the two lists by value.
        s.watchedColumns = s.columns + s.elementColumns;
        return s;
    }();
    return spec;
}

std::optional<SearchFilter> PropertiesDao::searchFilter(const std::optional<QString>& text,
                                                        const QMap<QString, QStringList>& typeKeyMatches,
                                                        const SearchSettings& settings, bool indexed) {
    SearchFilterOptions o = baseSearchOptions(settings);
    o.recordNumberColumn = QStringLiteral("record_no");
    o.recordPrefix = translatedRecordPrefix(recordPrefixKey(), settings.translate);
    o.jsonListColumns = {{QStringLiteral("properties.units"), {}}};
    o.extraPredicates = {titleInPredicate(QStringLiteral("property_type"), typeKeyMatches)};
    // Only a caller that refreshes the index before running the statement may ask for this;
    // otherwise recently changed rows could be matched by their old text.
    if (indexed) {
        o.indexTable = searchIndex().indexTable();
        o.indexedRowid = QStringLiteral("properties.rowid");
        o.listsIndexed = true;
    }
    return buildSearchFilter(searchIndex().columns, text, o);
}

// Conditions are added in a fixed order, user first, then search, then type, each together with
// its own values. The result relies on the index whenever there is a search.
SelectStatement PropertiesDao::listStatement(const PropertyListQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("properties");
    const std::optional<SearchFilter> search = searchFilter(q.searchText, q.typeKeyMatches, q.settings, true);
    s.addWhere(searchedListUserCondition(search, q.limit), {q.userId});
    if (search) s.addWhere(*search);
    if (q.propertyType) s.addWhere(QStringLiteral("property_type = ?"), {*q.propertyType});
    const QString dir = q.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    switch (q.sortColumn) {
    case PropertySortColumn::name: s.orderBy << foldedLowerColumn(QStringLiteral("name")) + dir; break;
    // A row without updated_at takes its place by created_at.
    case PropertySortColumn::updatedAt: s.orderBy << QStringLiteral("COALESCE(updated_at, created_at)") + dir; break;
    }
    // Ties are broken by id, ascending in both directions, so rows with equal names or times keep
    // a fixed order and a larger limit extends the list without reshuffling it.
    s.orderBy << QStringLiteral("id ASC");
    s.limit = q.limit;
    return s;
}

// Passing the index also lets liveRows try fewMatchesPage; without a search text the statement
// runs directly.
ListStream<PropertiesTableData> PropertiesDao::watchForList(const PropertyListQuery& query) {
    return liveRows<PropertiesTable>(attachedDatabase(), listStatement(query),
                                     query.searchText ? &searchIndex() : nullptr);
}

ListStream<qint64> PropertiesDao::watchCount(const PropertyListQuery& query) {
    return liveCount(attachedDatabase(), listStatement(query), query.searchText ? &searchIndex() : nullptr);
}

// A deleted property, or one of another user, gives none just like an unknown id. The values are
// bound id first, the reverse of the arguments.
QCoro::Task<std::optional<PropertiesTableData>> PropertiesDao::findById(QString userId, QString id) {
    return selectFirstOrNull<PropertiesTable>(
        QStringLiteral("SELECT * FROM properties WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

QCoro::Task<std::vector<PropertiesTableData>> PropertiesDao::forClient(QString userId, QString clientId) {
    return liveRowsOfClient<PropertiesTable>(executor(), std::move(userId), std::move(clientId),
                                             QStringLiteral("created_at DESC"));
}

ListStream<PropertiesTableData> PropertiesDao::watchForClient(QString userId, QString clientId) {
    return watchLiveRowsOfClient<PropertiesTable>(attachedDatabase(), std::move(userId), std::move(clientId));
}

QCoro::Task<std::vector<PropertiesTableData>> PropertiesDao::forClients(QString userId, QStringList clientIds) {
    return liveRowsOfClients<PropertiesTable>(executor(), std::move(userId), std::move(clientIds));
}

QCoro::Task<int> PropertiesDao::setClientName(QString userId, QString clientId, QString name) {
    return carryClientName<PropertiesTable>(executor(), std::move(userId), std::move(clientId), std::move(name));
}

QCoro::Task<int> PropertiesDao::adoptServerStamp(QString id, QString name, QString newUpdatedAt, QString oldUpdatedAt) {
    return adoptClientNameStamp<PropertiesTable>(executor(), std::move(id), std::move(name), std::move(newUpdatedAt),
                                                 std::move(oldUpdatedAt));
}

QCoro::Task<std::optional<PropertiesTableData>> PropertiesDao::latestPropertyRow(QString userId) {
    return latestLiveRow<PropertiesTable>(executor(), std::move(userId));
}

QCoro::Task<void> PropertiesDao::upsert(PropertiesTableCompanion row) { return replaceKeepingRecordNo(std::move(row)); }

// The time is bound twice, so it is copied rather than moved. Rows already deleted are not
// excluded: a second call replaces the earlier deleted_at and marks the row unsynced again.
QCoro::Task<int> PropertiesDao::softDelete(QString id, QString userId, QString time) {
    return executor().execute(
        QStringLiteral("UPDATE properties SET deleted_at = ?, local_updated_at = ?, is_synced = 0 WHERE id = ? AND "
                       "user_id = ?"),
        {time, time, std::move(id), std::move(userId)});
}

QCoro::Task<void> PropertyHistoryDao::upsert(PropertyHistoryTableCompanion row) {
    // The row is a by-value parameter and so lives in the coroutine until the insert has been
    // awaited; the insert's qint64 result is dropped.
    QCoro::Task<qint64> task = insertRow<PropertyHistoryTable>(row, InsertMode::InsertOrReplace);
    co_await std::move(task);
}

}  // namespace qw
