/*
 * Builds and runs the SQL for vehicle rows and their history. One select, made by listStatement,
 * feeds both the live list and the live count, so the two work from the same conditions. When
 * there is search text, that select relies on the search index, so watchForList refreshes the
 * index in the same job, just before the query. Reads and writes that go by client are handed to
 * shared templates with the table class as their parameter. The lookup by id and the delete mark
 * match the user id as well as the row id.
 */
#include "data/queries/vehicles_dao.h"
#include "data/queries/live_count.h"
#include "data/queries/searched_list.h"
#include "data/queries/user_rows.h"

#include "search/search_normalizer.h"

namespace qw {

namespace {

// SQLite's LOWER() folds ASCII letters only; the given make is folded the
// same way so that "Škoda" still finds "ŠKODA"'s row written as "Škoda".
QString asciiLower(const QString& s) {
    QString out = s;
    // "ŠKODA" becomes "Škoda": K, O, D and A move up by 32, while Š lies outside A to Z and stays,
    // just as LOWER() leaves it in the column.
    for (QChar& c : out)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

}  // namespace

SortOrder<VehicleSortColumn> vehicleSortOrder(VehicleSort sort) {
    // Every value other than recent sorts by make, and the flag is false for nameAz alone. A sort
    // added to the enum later would also land on make, with the flag true.
    if (sort == VehicleSort::recent) return {VehicleSortColumn::updatedAt, true};
    return {VehicleSortColumn::make, sort != VehicleSort::nameAz};
}

const SearchIndexSpec& VehiclesDao::searchIndex() {
    // Built once, on the first call, and kept for the life of the program, so references and
    // pointers to it stay valid; countVehicles passes its address on.
    static const SearchIndexSpec spec = [] {
        SearchIndexSpec s;
        s.table = QStringLiteral("vehicles");
        s.columns = {
            QStringLiteral("make"),          QStringLiteral("model"),
            QStringLiteral("client_name"),   QStringLiteral("vin"),
            QStringLiteral("license_plate"), QStringLiteral("color"),
            QStringLiteral("key_type"),      QStringLiteral("immobilizer_type"),
            QStringLiteral("notes"),         QStringLiteral("CAST(year AS TEXT)"),
            QStringLiteral("image_url"),     QStringLiteral("images"),
            QStringLiteral("pdfs"),
        };
        s.compactColumns = {QStringLiteral("license_plate"), QStringLiteral("vin"), QStringLiteral("make"),
                            QStringLiteral("model")};
        s.watchedColumns = s.columns;
        // The watched list needs the plain column name where the searched list holds an
        // expression. indexOf compares the whole text, so the CAST must be spelt the same in both
        // places: a miss gives -1, which is no valid position for replace.
        s.watchedColumns.replace(s.columns.indexOf(QStringLiteral("CAST(year AS TEXT)")), QStringLiteral("year"));
        return s;
    }();
    return spec;
}

std::optional<SearchFilter> VehiclesDao::searchFilter(const std::optional<QString>& text,
                                                      const SearchSettings& settings, bool indexed) {
    const QStringList& columns = searchIndex().columns;
    SearchFilterOptions o = baseSearchOptions(settings);
    o.recordNumberColumn = QStringLiteral("record_no");
    o.recordPrefix = translatedRecordPrefix(recordPrefixKey(), settings.translate);
    o.compactColumns = searchIndex().compactColumns;
    // With these two set, the condition reads the index table, so the index must be refreshed
    // before the statement runs.
    if (indexed) {
        o.indexTable = searchIndex().indexTable();
        o.indexedRowid = QStringLiteral("vehicles.rowid");
    }
    return buildSearchFilter(columns, text, o);
}

SelectStatement VehiclesDao::listStatement(const VehicleListQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("vehicles");
    // Made before the user condition, whose form depends on whether there is a search and on the
    // limit.
    const std::optional<SearchFilter> search = searchFilter(q.searchText, q.settings, true);
    s.addWhere(searchedListUserCondition(search, q.limit), {q.userId});
    if (search) s.addWhere(*search);
    // Both sides must be folded alike: a given "BMW" is bound as "bmw" and meets a stored "Bmw",
    // which LOWER() also turns into "bmw".
    if (q.make) s.addWhere(QStringLiteral("LOWER(make) = ?"), {asciiLower(*q.make)});
    const QString dir = q.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    switch (q.sortColumn) {
    case VehicleSortColumn::make:
        s.orderBy << foldedLowerColumn(QStringLiteral("make")) + dir
                  << foldedLowerColumn(QStringLiteral("model")) + dir;
        break;
    // A row with no updated_at takes its place by created_at instead of being sorted as NULL.
    case VehicleSortColumn::updatedAt: s.orderBy << QStringLiteral("COALESCE(updated_at, created_at)") + dir; break;
    }
    // Breaks ties, whatever the chosen direction. Without it, rows with equal sort values could
    // change places between runs, and the limit could cut off different ones.
    s.orderBy << QStringLiteral("id ASC");
    s.limit = q.limit;
    return s;
}

ListStream<VehiclesTableData> VehiclesDao::watchForList(const VehicleListQuery& query) {
    const SelectStatement s = listStatement(query);
    const bool searching = query.searchText.has_value();
    // The SQL and its values are captured by copy, because the job can run after the caller's
    // query object is gone.
    return liveList<VehiclesTableData>(attachedDatabase(), {QStringLiteral("vehicles")},
                                       [sql = s.sql(), params = s.params(), searching](SqlConnection& c) {
                                           if (searching) refreshSearchIndex(c.handle(), searchIndex());
                                           return VehiclesTable::query(c, sql, params);
                                       });
}

ListStream<qint64> VehiclesDao::countVehicles(const VehicleListQuery& query) {
    return liveCount(attachedDatabase(), listStatement(query), query.searchText ? &searchIndex() : nullptr);
}

QCoro::Task<std::vector<VehiclesTableData>> VehiclesDao::forClient(QString userId, QString clientId) {
    return liveRowsOfClient<VehiclesTable>(executor(), std::move(userId), std::move(clientId),
                                           QStringLiteral("created_at DESC"));
}

ListStream<VehiclesTableData> VehiclesDao::watchForClient(QString userId, QString clientId) {
    return watchLiveRowsOfClient<VehiclesTable>(attachedDatabase(), std::move(userId), std::move(clientId));
}

QCoro::Task<std::vector<VehiclesTableData>> VehiclesDao::forClients(QString userId, QStringList clientIds) {
    return liveRowsOfClients<VehiclesTable>(executor(), std::move(userId), std::move(clientIds));
}

QCoro::Task<int> VehiclesDao::setClientName(QString userId, QString clientId, QString name) {
    return carryClientName<VehiclesTable>(executor(), std::move(userId), std::move(clientId), std::move(name));
}

QCoro::Task<int> VehiclesDao::adoptServerStamp(QString id, QString name, QString newUpdatedAt, QString oldUpdatedAt) {
    return adoptClientNameStamp<VehiclesTable>(executor(), std::move(id), std::move(name), std::move(newUpdatedAt),
                                               std::move(oldUpdatedAt));
}

QCoro::Task<std::optional<VehiclesTableData>> VehiclesDao::latestVehicleRow(QString userId) {
    return latestLiveRow<VehiclesTable>(executor(), std::move(userId));
}

QCoro::Task<std::optional<VehiclesTableData>> VehiclesDao::getById(QString userId, QString id) {
    // The values follow the question marks, id first and then user, which is the reverse of the
    // parameter order.
    return selectFirstOrNull<VehiclesTable>(
        QStringLiteral("SELECT * FROM vehicles WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

// A plain INSERT OR REPLACE removes the old row first, so a record number missing from the
// companion would be lost; hence the detour through this helper.
QCoro::Task<void> VehiclesDao::upsert(VehiclesTableCompanion row) { return replaceKeepingRecordNo(std::move(row)); }

QCoro::Task<int> VehiclesDao::markDeleted(QString id, QString userId, QString time) {
    // One time fills both deleted_at and local_updated_at, so it is copied twice, while the ids
    // are moved. The condition does not look at deleted_at, so marking a row again overwrites the
    // earlier time.
    return executor().execute(
        QStringLiteral("UPDATE vehicles SET deleted_at = ?, local_updated_at = ?, is_synced = 0 WHERE id = ? AND "
                       "user_id = ?"),
        {time, time, std::move(id), std::move(userId)});
}

QCoro::Task<void> VehicleHistoryDao::upsert(VehicleHistoryTableCompanion row) {
    // The insert yields a qint64 that callers of upsert do not get, so it is awaited here and
    // dropped. The row is a coroutine parameter and lives until the insert has finished.
    QCoro::Task<qint64> task = insertRow<VehicleHistoryTable>(row, InsertMode::InsertOrReplace);
    co_await std::move(task);
}

ListStream<VehicleHistoryTableData> VehicleHistoryDao::watchForVehicle(QString userId, QString vehicleId) {
    return watchHistoryOfRecord<VehicleHistoryTable>(attachedDatabase(), "vehicle_id", std::move(userId),
                                                     std::move(vehicleId));
}

}  // namespace qw
