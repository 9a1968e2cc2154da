#pragma once
// The page on which a form picks one of a client's vehicles: the user's vehicles narrowed to
// the client, in one of four orders, found by a search that also matches related records;
// a tap, or a vehicle created on the spot, closes it with {"id", "info"}.
#include "features/lists/record_selection_page.h"
#include "features/vehicles/vehicle_list_query.h"
#include "features/vehicles/vehicle_repo.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qw {

class AppRouter;
class TimerSource;

// The orders of the page: "recent", "az", "za", "year" (any other value sorts as "recent").
std::vector<Vehicle> sortVehiclesForSelection(std::vector<Vehicle> vehicles, const QString& sort);
// {"id", "info"}: the vehicle and its one-line label.
QVariantMap vehicleSelectionResult(const Vehicle& vehicle);
// Vehicle ids whose fields match the query (no row limit); empty when nobody is signed in.
QCoro::Task<QSet<QString>> searchVehicleIds(VehicleRepo repo, QString query);

class VehicleSelectionSheet : public RecordSelectionPageOf<Vehicle, VehicleRepo> {
    Q_OBJECT
public:
    VehicleSelectionSheet(std::optional<QString> clientId, Deps deps, QWidget* parent = nullptr);

    void pickVehicle(const Vehicle& vehicle);
    QCoro::Task<void> createVehicle();

    // Pushes the page; completes with {"id", "info"}, or none when it is left.
    static QCoro::Task<std::optional<QVariantMap>> open(AppRouter& router, std::optional<QString> clientId);

private:
    bool fillList(QVBoxLayout* column, QWidget* content) override;
    QCoro::Task<void> createRecord() override { return createVehicle(); }
};

}  // namespace qw
