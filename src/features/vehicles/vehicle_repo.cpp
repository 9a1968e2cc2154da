#include "features/vehicles/vehicle_repo.h"

#include "data/queries/vehicles_dao.h"

#include <memory>

namespace qw {

namespace {
std::unique_ptr<VehicleRepo>& vehicleRepoSlot() {
    static std::unique_ptr<VehicleRepo> repo;
    return repo;
}
}  // namespace

VehicleRepo& VehicleRepo::instance() {
    if (!vehicleRepoSlot()) vehicleRepoSlot() = std::make_unique<VehicleRepo>();
    return *vehicleRepoSlot();
}

void VehicleRepo::resetInstance() { vehicleRepoSlot().reset(); }

ListStream<Vehicle> VehicleRepo::watchVehicles(qint64 limit, std::optional<QString> searchText, VehicleSort sort,
                                               std::optional<QString> make) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<Vehicle>::just({});
    VehicleListQuery q;
    q.userId = *userId;
    q.limit = limit;
    const SortOrder<VehicleSortColumn> order = vehicleSortOrder(sort);
    q.sortColumn = order.column;
    q.descending = order.descending;
    q.make = std::move(make);
    q.searchText = std::move(searchText);
    q.settings = searchSettings();
    return database().dao<VehiclesDao>().watchForList(q).map(&Vehicle::fromRow);
}

QCoro::Task<std::vector<Vehicle>> searchVehicles(const VehicleRepo& repo, std::optional<QString> searchText) {
    QCoro::Task<std::vector<Vehicle>> task =
        firstList(repo.watchVehicles(kAllRowsLimit, std::move(searchText), VehicleSort::recent));
    co_return co_await std::move(task);
}

ListStream<Vehicle> VehicleRepo::watchVehicle(QString id) const {
    return watchRecordById<VehiclesTable>(std::move(id), &Vehicle::fromRow);
}

}  // namespace qw
