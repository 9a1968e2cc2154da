/*
 * Turns the state of the vehicles list into a query, a search ranking and a paged source, and
 * supplies the list's layout, empty views and delete. The state passes through vehicleListFilter,
 * and the filter then drives both the fetch in vehiclesListController and the choice of empty
 * view. Deletes go through deleteConfirmed, which hands over vehicleDeleteRefusal so that a
 * vehicle still in use gives a message of its own.
 */
#include "features/vehicles/vehicle_list_query.h"

#include "core/errors.h"
#include "features/vehicles/vehicle_repo.h"
#include "ui/style/list_metrics.h"

namespace qw {

namespace LM = ListMetrics;

lists::VehicleListFilter vehicleListFilter(const VehiclesListValues& s) {
    // An empty make has to be cleared here: vehiclesEmptyView takes any make that is set for an
    // active filter and would show "no results" on an empty list.
    std::optional<QString> make = s.make;
    if (make && make->isEmpty()) make.reset();
    return {s.searchText, make, s.sort};
}

RelevanceDescriptor vehicleSearchRecord(const Vehicle& v) {
    QStringList parts;
    // Blank parts are dropped before joining, so "Audi", " A4 " and 2019 give "Audi A4 2019", and
    // without a model "Audi 2019" with a single space.
    for (const QString& p : {v.make, v.model, v.year ? QString::number(*v.year) : QString()})
        if (!p.trimmed().isEmpty()) parts << p.trimmed();
    const QString title = parts.isEmpty() ? v.licensePlate : parts.join(u' ');
    return {title, joinLabels({v.licensePlate, v.clientName.value_or(QString())}),
            lastChangeOf(v.createdAt, v.updatedAt)};
}

// The fetch copies its repository: a controller may outlive the caller's reference.
std::unique_ptr<PagedListController<Vehicle>> vehiclesListController(const lists::VehicleListFilter& q,
                                                                     const VehicleRepo& repo) {
    // Only the limit varies from one fetch to the next; text, sort and make stay as they were when
    // the controller was made.
    return listControllerOf<Vehicle>(q.searchText, &vehicleSearchRecord, [q, repo](qint64 limit) {
        return repo.watchVehicles(limit, searchTextOf(q.searchText), q.sort, q.make);
    });
}

ListProvider<lists::VehicleListFilter, Vehicle>& vehiclesListProvider() {
    return processListProvider(&vehiclesListController);
}

const ListBodyConfig& vehiclesListBodyConfig() {
    static const ListBodyConfig config{
        "vehicles", 320, 3, {LM::listHeaderPadH, LM::listGridPadTop, LM::listHeaderPadH, LM::listGridPadBottom}};
    return config;
}

DeleteConfirmation vehicleDeleteConfirmation(const Vehicle& v) {
    return {QStringLiteral("vehicles.delete_title"), QStringLiteral("vehicles.delete_confirm"),
            (v.make + QLatin1Char(' ') + v.model).trimmed()};
}

ListEmptySpec vehiclesEmptyView(const lists::VehicleListFilter& q) {
    // The sort is not looked at, since an order cannot empty a list.
    if (listSearching(q.searchText) || q.make)
        return ListEmptySpec::noResults(QStringLiteral("common.no_results"), ListEmptySpec::TitleStyle::titleLarge);
    return listEmptyCircle("directions_car", "vehicles.empty_title", "vehicles.empty_subtitle");
}

std::optional<ListToast> vehicleDeleteRefusal(const std::exception_ptr& error) {
    // The exception carries the number of blocking jobs, which becomes the message's argument: two
    // such jobs give "2".
    return listRefusalOf<VehicleHasJobsException>(error, [](const VehicleHasJobsException& e) {
        return ListToast{QStringLiteral("vehicles.cannot_delete_has_jobs"), {QString::number(e.count())}};
    });
}

QCoro::Task<void> VehiclesList::deleteConfirmed(QPointer<QWidget> list, RecordOperation deleteVehicle,
                                                QString vehicleId) {
    QCoro::Task<void> run = deleteFromList(list, std::move(deleteVehicle), std::move(vehicleId),
                                           "vehicles.delete_success", &vehicleDeleteRefusal);
    co_await std::move(run);
}

QCoro::Task<void> VehiclesList::deleteConfirmed(QPointer<QWidget> list, VehicleRepo repo, QString vehicleId) {
    // deleteVehicle is a coroutine that runs on the captured repository, so the operation must
    // stay alive until the delete has ended.
    RecordOperation op = [repo](QString id) { return repo.deleteVehicle(std::move(id)); };
    QCoro::Task<void> run = deleteConfirmed(list, std::move(op), std::move(vehicleId));
    co_await std::move(run);
}

}  // namespace qw
