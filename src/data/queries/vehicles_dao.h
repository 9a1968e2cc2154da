#pragma once
// Vehicles: the live vehicles list with its make filter, search and sort, the
// one-shot search for every matching vehicle, the writes of one vehicle and
// its history entries.
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/vehicle_history_table.h"
#include "data/tables/vehicles_table.h"
#include "search/search_index.h"

namespace qw {

SortOrder<VehicleSortColumn> vehicleSortOrder(VehicleSort sort);

struct VehicleListQuery {
    QString userId;
    qint64 limit = 30;
    bool descending = true;
    VehicleSortColumn sortColumn = VehicleSortColumn::updatedAt;
    // Compared with the stored make without regard to ASCII letter case.
    std::optional<QString> make;
    std::optional<QString> searchText;
    SearchSettings settings;
};

class VehiclesDao : public TableDao<VehiclesTable> {
public:
    using TableDao::TableDao;

    static QString recordPrefixKey() { return QStringLiteral("common.record_prefix_vehicle"); }

    static SelectStatement listStatement(const VehicleListQuery& query);
    ListStream<VehiclesTableData> watchForList(const VehicleListQuery& query);
    // How many rows the list query matches (its conditions, no order or limit), live.
    ListStream<qint64> countVehicles(const VehicleListQuery& query);
    // `indexed`: narrowed through the search index first (see JobsDao::searchFilter).
    static std::optional<SearchFilter> searchFilter(const std::optional<QString>& text,
                                                    const SearchSettings& settings = {}, bool indexed = false);
    // The folded text of the searched columns (search_index.h).
    static const SearchIndexSpec& searchIndex();

    // The user's live vehicles of a client, newest first.
    QCoro::Task<std::vector<VehiclesTableData>> forClient(QString userId, QString clientId);
    // The same, live.
    ListStream<VehiclesTableData> watchForClient(QString userId, QString clientId);
    // The same of several clients in one read, in database order.
    QCoro::Task<std::vector<VehiclesTableData>> forClients(QString userId, QStringList clientIds);
    // The client's name on those of them that show another (or none); the
    // stamp is left to the backend, whose carry-over stamps its own rows.
    QCoro::Task<int> setClientName(QString userId, QString clientId, QString name);
    // The backend's stamp on a synced row that still shows `name` and
    // `oldUpdatedAt`, so the next pull does not see it as changed.
    QCoro::Task<int> adoptServerStamp(QString id, QString name, QString newUpdatedAt, QString oldUpdatedAt);
    // The user's newest live vehicle (latestLiveRow, user_rows.h), or none.
    QCoro::Task<std::optional<VehiclesTableData>> latestVehicleRow(QString userId);

    // The user's vehicle with this id unless it is deleted: rows another
    // account left on the device stay out of reach.
    QCoro::Task<std::optional<VehiclesTableData>> getById(QString userId, QString id);
    // Full-row write (INSERT OR REPLACE) that keeps the stored record number.
    QCoro::Task<void> upsert(VehiclesTableCompanion row);
    // Marks the user's vehicle deleted at `time`, not synced; updated_at stays.
    QCoro::Task<int> markDeleted(QString id, QString userId, QString time);
};

class VehicleHistoryDao : public TableDao<VehicleHistoryTable> {
public:
    using TableDao::TableDao;
    // INSERT OR REPLACE of one entry.
    QCoro::Task<void> upsert(VehicleHistoryTableCompanion row);
    // The vehicle's entries written under the user, newest first, live.
    ListStream<VehicleHistoryTableData> watchForVehicle(QString userId, QString vehicleId);
};

}  // namespace qw
