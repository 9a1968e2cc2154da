#pragma once
// The page on which a form picks one of a client's vehicles: the user's vehicles narrowed to
// the client, in one of four orders, found by a search that also matches related records;
// a tap, or a vehicle created on the spot, closes it with {"id", "info"}.
#include "data/queries/list_stream.h"
#include "features/clients/client_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "search/relevance.h"
#include "ui/display/app_scaffold.h"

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
class ListSortMenu;
class SearchInput;
class SeciciArama;
class TimerSource;

// What a search ranks a vehicle by: make, model and year (else the plate); the plate and the
// owner; the last change.
RelevanceDescriptor vehicleSearchRecord(const Vehicle& vehicle);
// The orders of the page: "recent", "az", "za", "year" (any other value sorts as "recent").
std::vector<Vehicle> sortVehiclesForSelection(std::vector<Vehicle> vehicles, const QString& sort);
// {"id", "info"}: the vehicle and its one-line label.
QVariantMap vehicleSelectionResult(const Vehicle& vehicle);
// Vehicle ids whose fields match the query (no row limit); empty when nobody is signed in.
QCoro::Task<QSet<QString>> searchVehicleIds(VehicleRepo repo, QString query);

class VehicleSelectionSheet : public AppScaffold {
    Q_OBJECT
public:
    struct Deps {
        VehicleRepo repo = VehicleRepo::instance();
        AppRouter* router = nullptr;
        // Creates a vehicle for the preset owner and gives its result map ({"id", ...}), or none;
        // the quick new-vehicle sheet (and from there the full form on the router) when unset.
        std::function<QCoro::Task<std::optional<QVariantMap>>(std::optional<QString> clientId)> create;
        TimerSource* timers = nullptr;
    };

    VehicleSelectionSheet(std::optional<QString> clientId, Deps deps, QWidget* parent = nullptr);
    ~VehicleSelectionSheet() override;

    bool loading() const { return loading_; }
    const QString& sort() const { return sort_; }
    void setSort(const QString& sort);
    // The vehicles shown now, in their order.
    const std::vector<Vehicle>& shown() const { return shown_; }
    QList<QWidget*> rows() const { return rows_; }
    SearchInput* searchField() const { return search_; }
    void setQuery(const QString& text);

    void pickVehicle(const Vehicle& vehicle);
    QCoro::Task<void> createVehicle();

    // Pushes the page; completes with {"id", "info"}, or none when it is left.
    static QCoro::Task<std::optional<QVariantMap>> open(AppRouter& router, std::optional<QString> clientId);

private:
    void rebuild();
    void closeWith(const QVariantMap& result);

    std::optional<QString> clientId_;
    Deps deps_;
    ListStream<Vehicle> stream_;
    std::vector<Vehicle> vehicles_;
    std::vector<Vehicle> shown_;
    bool loading_ = true;
    bool closed_ = false;
    QString sort_ = QStringLiteral("recent");
    std::unique_ptr<SeciciArama> searchController_;
    SearchInput* search_;
    ListSortMenu* sortMenu_;
    QVBoxLayout* list_;
    QPointer<QWidget> content_;
    QList<QWidget*> rows_;
};

}  // namespace qw
