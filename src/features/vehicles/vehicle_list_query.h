#pragma once
// The vehicles list: its query and list state, its ranking, its paged controllers, its body's
// layout, its empty views, its delete confirmation and its delete.
#include "core/enums.h"
#include "features/lists/list_actions.h"
#include "features/lists/list_state.h"
#include "features/lists/module_lists.h"
#include "features/records/vehicle.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

namespace qw {

class VehicleRepo;

namespace lists {
struct VehicleListFilter {
    QString searchText;
    std::optional<QString> make;
    VehicleSort sort = VehicleSort::recent;
    bool operator==(const VehicleListFilter&) const = default;
};
}  // namespace lists

struct VehiclesListValues {
    QString searchText;
    std::optional<QString> make;
    VehicleSort sort = VehicleSort::recent;
    bool operator==(const VehiclesListValues&) const = default;
};
using VehiclesListState = ListState<VehiclesListValues>;
// An empty make is none.
lists::VehicleListFilter vehicleListFilter(const VehiclesListValues& state);

// Make, model and year (else the plate); the plate and the owner; the last change. The
// vehicles list and the vehicle selection page rank by it.
RelevanceDescriptor vehicleSearchRecord(const Vehicle& vehicle);

std::unique_ptr<PagedListController<Vehicle>> vehiclesListController(const lists::VehicleListFilter& q,
                                                                     const VehicleRepo& repo);
// Over the process-wide repository.
ListProvider<lists::VehicleListFilter, Vehicle>& vehiclesListProvider();

const ListBodyConfig& vehiclesListBodyConfig();

DeleteConfirmation vehicleDeleteConfirmation(const Vehicle& vehicle);
ListEmptySpec vehiclesEmptyView(const lists::VehicleListFilter& q);
std::optional<ListToast> vehicleDeleteRefusal(const std::exception_ptr& error);

namespace VehiclesList {
QCoro::Task<void> deleteConfirmed(QPointer<QWidget> list, RecordOperation deleteVehicle, QString vehicleId);
// Through the vehicle repository's guarded delete.
QCoro::Task<void> deleteConfirmed(QPointer<QWidget> list, VehicleRepo repo, QString vehicleId);
}  // namespace VehiclesList

}  // namespace qw
