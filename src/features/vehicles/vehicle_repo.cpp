/*
 * Reads vehicles, their history and their jobs for the signed-in user, and turns table rows into
 * the records the screens show. The watch methods give live streams, while the coroutine methods
 * read once. The free searches and the duplicate check add no queries of their own: searchVehicles
 * takes the first list of watchVehicles, vehicleOwnerIds reduces that to owners, and
 * checkDuplicate compares what vehiclesOfClient returns.
 */
#include "features/vehicles/vehicle_repo.h"

#include "core/log.h"
#include "data/queries/vehicles_dao.h"
#include "features/clients/client_cross_search.h"
#include "features/records/job_row.h"
#include "features/records/user_row_streams.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <memory>

namespace qw {

namespace {
// The shared instance lives in a function-local static, so it is set up at first use and does not
// depend on the initialisation order of other globals.
std::unique_ptr<VehicleRepo>& vehicleRepoSlot() {
    static std::unique_ptr<VehicleRepo> repo;
    return repo;
}
}  // namespace

VehicleRepo& VehicleRepo::instance() {
    // Also runs on the first call after resetInstance, which leaves the slot empty.
    if (!vehicleRepoSlot()) vehicleRepoSlot() = std::make_unique<VehicleRepo>();
    return *vehicleRepoSlot();
}

// A reference obtained from instance() earlier is dangling after this; fetch it again.
void VehicleRepo::resetInstance() { vehicleRepoSlot().reset(); }

ListStream<Vehicle> VehicleRepo::watchVehicles(qint64 limit, std::optional<QString> searchText, VehicleSort sort,
                                               std::optional<QString> make) const {
    const std::optional<QString> userId = currentUserId();
    // One empty list is sent rather than nothing, because searchVehicles takes the first list of
    // this stream and needs one to finish.
    if (!userId) return ListStream<Vehicle>::just({});
    VehicleListQuery q;
    q.userId = *userId;
    q.limit = limit;
    // One sort choice stands for a column and a direction together, so both must be taken from the
    // same order.
    const SortOrder<VehicleSortColumn> order = vehicleSortOrder(sort);
    q.sortColumn = order.column;
    q.descending = order.descending;
    q.make = std::move(make);
    q.searchText = std::move(searchText);
    q.settings = searchSettings();
    return database().dao<VehiclesDao>().watchForList(q).map(&Vehicle::fromRow);
}

ListStream<qint64> VehicleRepo::countVehicles(std::optional<QString> searchText, std::optional<QString> make) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<qint64>::just({0});
    VehicleListQuery q;
    q.userId = *userId;
    // Blank text is left out of the query, so "  " counts the same vehicles as no search. Limit
    // and sort are not set, as the count is of all matches.
    if (searchText && !searchText->trimmed().isEmpty()) q.searchText = std::move(searchText);
    q.make = std::move(make);
    q.settings = searchSettings();
    return database().dao<VehiclesDao>().countVehicles(q);
}

ListStream<Vehicle> VehicleRepo::watchAllVehicles() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<Vehicle>::just({});
    // The reader outlives this call, so it holds its own copy of the user id. Its stream stays
    // with that user even if another signs in later.
    std::function<std::vector<VehiclesTableData>(SqlConnection&)> reader = [userId = *userId](SqlConnection& c) {
        return VehiclesTable::query(
            c, QStringLiteral("SELECT * FROM vehicles WHERE user_id = ? AND deleted_at IS NULL"), {userId});
    };
    return liveList<VehiclesTableData>(database(), {QStringLiteral("vehicles")}, std::move(reader),
                                       std::chrono::milliseconds(0))
        .map(&Vehicle::fromRow);
}

// Asks for all rows instead of a page, so matches beyond the list's first page are found too.
QCoro::Task<std::vector<Vehicle>> searchVehicles(const VehicleRepo& repo, std::optional<QString> searchText) {
    QCoro::Task<std::vector<Vehicle>> task =
        firstList(repo.watchVehicles(kAllRowsLimit, std::move(searchText), VehicleSort::recent));
    co_return co_await std::move(task);
}

// The result is a set: three matching vehicles of one client give that client's id once.
QCoro::Task<QSet<QString>> vehicleOwnerIds(const VehicleRepo& repo, QString query) {
    QCoro::Task<std::vector<Vehicle>> task = searchVehicles(repo, std::move(query));
    co_return ownerIdsOf(co_await std::move(task));
}

ListStream<Vehicle> VehicleRepo::watchVehicle(QString id) const {
    return watchRecordById<VehiclesTable>(std::move(id), &Vehicle::fromRow);
}

// The id is taken by value so that it lives in the coroutine's frame while the read is suspended;
// a reference could outlive the caller's string.
QCoro::Task<std::optional<Vehicle>> VehicleRepo::getVehicle(QString id) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    QCoro::Task<std::optional<VehiclesTableData>> read = database().dao<VehiclesDao>().getById(*user, id);
    const std::optional<VehiclesTableData> row = co_await std::move(read);
    if (!row) co_return std::nullopt;
    co_return Vehicle::fromRow(*row);
}

QCoro::Task<std::vector<Vehicle>> VehicleRepo::vehiclesOfClient(QString clientId) const {
    std::vector<Vehicle> out;
    const std::optional<QString> user = currentUserId();
    if (!user) co_return out;
    QCoro::Task<std::vector<VehiclesTableData>> read = database().dao<VehiclesDao>().forClient(*user, clientId);
    for (const VehiclesTableData& row : co_await std::move(read)) out.push_back(Vehicle::fromRow(row));
    co_return out;
}

QCoro::Task<bool> VehicleRepo::checkDuplicate(QString clientId, QString plate, QString make, QString model,
                                              std::optional<qint64> year) const {
    QCoro::Task<std::vector<Vehicle>> read = vehiclesOfClient(clientId);
    const std::vector<Vehicle> vehicles = co_await std::move(read);
    // Logged before the comparison, so the line is written whether or not a duplicate is found.
    logDuplicateCheck(clientId, vehicles);
    co_return repeatsVehicle(vehicles, plate, make, model, year);
}

void VehicleRepo::logDuplicateCheck(const QString& clientId, const std::vector<Vehicle>& vehicles) {
    QStringList plates;
    for (const Vehicle& v : vehicles) plates << v.licensePlate;
    debugLog(QStringLiteral("[ImportDup] veh.checkDuplicate clientId=%1 existing=%2 plates=[%3]")
                 .arg(clientId)
                 .arg(vehicles.size())
                 .arg(plates.join(QStringLiteral(", "))));
}

bool VehicleRepo::repeatsVehicle(const std::vector<Vehicle>& vehicles, const QString& plate, const QString& make,
                                 const QString& model, std::optional<qint64> year) {
    // Only case and outer blanks are evened out: " ab-12 " equals "AB-12", but "AB12" does not.
    const auto same = [](const QString& a, const QString& b) { return a.trimmed().toLower() == b.trimmed().toLower(); };
    for (const Vehicle& v : vehicles) {
        // A given plate decides alone: with another plate, a vehicle of the same make, model and
        // year is no repeat. Without one all three must agree, and a missing year equals only a
        // missing year, so none against 2019 is no match.
        if (!plate.trimmed().isEmpty()) {
            if (same(v.licensePlate, plate)) return true;
        } else if (same(v.make, make) && same(v.model, model) && v.year == year) {
            return true;
        }
    }
    return false;
}

QCoro::Task<std::vector<Vehicle>> VehicleRepo::vehiclesOfClients(QStringList clientIds) const {
    std::vector<Vehicle> out;
    const std::optional<QString> user = currentUserId();
    // With no clients there is nothing to match, so the database is not asked.
    if (!user || clientIds.isEmpty()) co_return out;
    QCoro::Task<std::vector<VehiclesTableData>> read =
        database().dao<VehiclesDao>().forClients(*user, std::move(clientIds));
    for (const VehiclesTableData& row : co_await std::move(read)) out.push_back(Vehicle::fromRow(row));
    co_return out;
}

HistoryEntry VehicleRepo::historyEntryFromRow(const VehicleHistoryTableData& row) {
    return HistoryEntry::fromColumns(row.type, row.note, row.details, row.userName, row.userEmail, row.createdAt);
}

ListStream<HistoryEntry> VehicleRepo::watchHistory(QString vehicleId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<HistoryEntry>::just({});
    // Entries are selected by user as well as by vehicle, then mapped one row at a time by
    // historyEntryFromRow.
    return database()
        .dao<VehicleHistoryDao>()
        .watchForVehicle(*user, std::move(vehicleId))
        .map(&VehicleRepo::historyEntryFromRow);
}

ListStream<Job> VehicleRepo::watchVehicleJobs(QString vehicleId) const {
    // No user check stands here; the helper receives this repository and limits the rows to its
    // user.
    return watchUserRowsBy<JobsTable>(*this, "vehicle_id", std::move(vehicleId)).map(&jobFromRow);
}

}  // namespace qw
