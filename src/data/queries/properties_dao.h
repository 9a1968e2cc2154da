#pragma once
// Properties: the live properties list with its type filter, search (also by
// the translated label of the type) and sort, and the look-up of one property.
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/properties_table.h"
#include "data/tables/property_history_table.h"
#include "search/search_index.h"

#include <QMap>

namespace qw {

SortOrder<PropertySortColumn> propertySortOrder(PropertySort sort);

struct PropertyListQuery {
    QString userId;
    qint64 limit = 30;
    bool descending = true;
    PropertySortColumn sortColumn = PropertySortColumn::updatedAt;
    // Exact, case-sensitive comparison with the stored entry.
    std::optional<QString> propertyType;
    std::optional<QString> searchText;
    // Search word -> property-type entries whose label holds it (matchingPropertyTypeKeys).
    QMap<QString, QStringList> typeKeyMatches;
    SearchSettings settings;
};

// An entry starting with "properties." is shown through the translation; any other as typed.
QString propertyTypeLabel(const QString& entry, const std::function<QString(const QString&)>& translate = {});
// Search word -> the types whose label contains it, in list order.
QMap<QString, QStringList> matchingPropertyTypeKeys(const std::optional<QString>& text, const QStringList& types,
                                                    const std::function<QString(const QString&)>& translate = {});

class PropertiesDao : public TableDao<PropertiesTable> {
public:
    using TableDao::TableDao;

    static QString recordPrefixKey() { return QStringLiteral("common.record_prefix_property"); }

    static SelectStatement listStatement(const PropertyListQuery& query);
    ListStream<PropertiesTableData> watchForList(const PropertyListQuery& query);
    // How many rows the list of this query holds (its limit aside), live.
    ListStream<qint64> watchCount(const PropertyListQuery& query);
    // `indexed`: narrowed through the search index first (its caller refreshes the
    // index in the same database job; see watchForList).
    static std::optional<SearchFilter> searchFilter(const std::optional<QString>& text,
                                                    const QMap<QString, QStringList>& typeKeyMatches,
                                                    const SearchSettings& settings = {}, bool indexed = false);
    // The folded text of the searched columns (search_index.h).
    static const SearchIndexSpec& searchIndex();

    // Only the given user's record: what one account left on the device stays out of
    // the next account's reach.
    QCoro::Task<std::optional<PropertiesTableData>> findById(QString userId, QString id);

    // As the vehicles' (VehiclesDao): the live rows of a client newest first,
    // the carried name, the adopted backend stamp, the newest row.
    QCoro::Task<std::vector<PropertiesTableData>> forClient(QString userId, QString clientId);
    ListStream<PropertiesTableData> watchForClient(QString userId, QString clientId);
    // The same of several clients in one read, in database order.
    QCoro::Task<std::vector<PropertiesTableData>> forClients(QString userId, QStringList clientIds);
    QCoro::Task<int> setClientName(QString userId, QString clientId, QString name);
    QCoro::Task<int> adoptServerStamp(QString id, QString name, QString newUpdatedAt, QString oldUpdatedAt);
    QCoro::Task<std::optional<PropertiesTableData>> latestPropertyRow(QString userId);
    // Insert-or-replace of the whole row, keeping its record number.
    QCoro::Task<void> upsert(PropertiesTableCompanion row);
    // deleted_at and local_updated_at = time, unsynced; updated_at stays.
    QCoro::Task<int> softDelete(QString id, QString userId, QString time);
};

class PropertyHistoryDao : public TableDao<PropertyHistoryTable> {
public:
    using TableDao::TableDao;
    // INSERT OR REPLACE of one entry.
    QCoro::Task<void> upsert(PropertyHistoryTableCompanion row);
};

}  // namespace qw
