/*
 * Lists vehicles for a form to pick from and answers with the id and label of the chosen one. The
 * constructor hands the base page its setup and starts following the vehicles; fillList then
 * narrows the records to the client, sorts them, applies the page's search and builds one tile per
 * vehicle. A tapped tile and a newly created vehicle end in the same result map, built by
 * vehicleSelectionResult, so the caller need not tell them apart.
 */
#include "features/vehicles/vehicle_selection_page.h"

#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/clients/client_repo.h"
#include "features/vehicle_keys/vehicle_cards.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/quick_vehicle_form.h"
#include "search/secici_arama.h"
#include "ui/app_router.h"

#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

QString sortKeyOf(const Vehicle& v) { return (v.make + QLatin1Char(' ') + v.model).toLower(); }

// A vehicle that was never updated counts as changed when it was created.
qint64 changedOf(const Vehicle& v) { return (v.updatedAt ? *v.updatedAt : v.createdAt).microsSinceEpoch(); }

}  // namespace

std::vector<Vehicle> sortVehiclesForSelection(std::vector<Vehicle> vehicles, const QString& sort) {
    if (sort == QLatin1String("az") || sort == QLatin1String("za")) {
        const bool up = sort == QLatin1String("az");
        // Descending order swaps the operands instead of negating the result: a negated comparison
        // would call equal keys smaller than each other, which std::stable_sort does not allow.
        // Vehicles with equal keys keep their incoming order.
        std::stable_sort(vehicles.begin(), vehicles.end(), [up](const Vehicle& a, const Vehicle& b) {
            return up ? sortKeyOf(a) < sortKeyOf(b) : sortKeyOf(b) < sortKeyOf(a);
        });
    } else if (sort == QLatin1String("year")) {
        // Newest first; a vehicle without a year counts as 0 and so lands after those with one.
        std::stable_sort(vehicles.begin(), vehicles.end(),
                         [](const Vehicle& a, const Vehicle& b) { return a.year.value_or(0) > b.year.value_or(0); });
    } else {
        std::stable_sort(vehicles.begin(), vehicles.end(),
                         [](const Vehicle& a, const Vehicle& b) { return changedOf(a) > changedOf(b); });
    }
    return vehicles;
}

QVariantMap vehicleSelectionResult(const Vehicle& v) {
    QVariantMap m;
    m[QStringLiteral("id")] = v.id;
    m[QStringLiteral("info")] =
        vehicleLabel(v.make, v.model, v.licensePlate, v.year ? QString::number(*v.year) : QString());
    return m;
}

namespace {

// The sheet's map speaks in columns; the page answers with the vehicle's label.
QVariantMap vehicleSelectionResultOf(const QVariantMap& made) {
    Vehicle v;
    v.id = made.value(QStringLiteral("id")).toString();
    v.make = made.value(QStringLiteral("make")).toString();
    v.model = made.value(QStringLiteral("model")).toString();
    v.licensePlate = made.value(QStringLiteral("license_plate")).toString();
    const QVariant year = made.value(QStringLiteral("year"));
    // Converting a missing year would give 0, and the label would then be built with "0" instead
    // of no year.
    if (year.isValid() && !year.isNull()) v.year = year.toLongLong();
    return vehicleSelectionResult(v);
}

}  // namespace

QCoro::Task<QSet<QString>> searchVehicleIds(VehicleRepo repo, QString query) {
    QCoro::Task<QSet<QString>> ids = idsOfFound(searchVehicles(repo, query));
    co_return co_await std::move(ids);
}

namespace {

RecordSelectionPage::Setup setupFor(const VehicleSelectionSheet::Deps& deps) {
    RecordSelectionPage::Setup s;
    s.title = tx("selection.select_vehicle");
    s.objectName = QStringLiteral("vehicleSelectionSheet");
    s.sorts = {{QStringLiteral("recent"), QStringLiteral("common.sort_recent")},
               {QStringLiteral("az"), QStringLiteral("common.sort_name_az")},
               {QStringLiteral("za"), QStringLiteral("common.sort_name_za")},
               {QStringLiteral("year"), QStringLiteral("selection.sort_year")}};
    s.sort = QStringLiteral("recent");
    s.fabTag = QStringLiteral("fab_vehicle_selection_quick_add");
    s.tag = QStringLiteral("VehicleSelection");
    s.clientReadFailedLog = QStringLiteral("[VehicleSelection] Quick vehicle: müşteri okunamadı: ");
    s.readClient = [](QString id) { return ClientRepo::instance().getClient(std::move(id)); };
    s.takeDeps(deps, QStringLiteral("vehicles"), &searchVehicleIds);
    s.searchBand = true;
    return s;
}

}  // namespace

// deps goes to setupFor and to the base as an lvalue, so neither argument can find it moved from,
// whatever order they are evaluated in.
VehicleSelectionSheet::VehicleSelectionSheet(std::optional<QString> clientId, Deps deps, QWidget* parent)
    : RecordSelectionPageOf(std::move(clientId), setupFor(deps), deps, parent) {
    followAll(&VehicleRepo::watchAllVehicles, QStringLiteral("vehicles"));
}

// Gives false only when there are no records at all, after adding the note for that. A client
// without vehicles still passes an empty list through shownOf and gives true. shown_ is cleared
// first so that the early return leaves no rows of an earlier fill in it.
bool VehicleSelectionSheet::fillList(QVBoxLayout* column, QWidget* content) {
    shown_.clear();
    if (records_.empty()) {
        addNote(column, content, QStringLiteral("directions_car"), tx("selection.no_vehicles"));
        return false;
    }
    std::vector<Vehicle> kept;
    // Without a client id every vehicle is kept.
    for (const Vehicle& ve : records_)
        if (!clientId_ || ve.clientId == clientId_) kept.push_back(ve);
    kept = sortVehiclesForSelection(std::move(kept), sort());
    shown_ = shownOf(kept, &vehicleSearchRecord, column, content);
    for (const Vehicle& ve : shown_) {
        // The tile's callback holds its own copy of the vehicle, so a tap does not depend on
        // shown_, which the next fill clears.
        addRow(column, new VehiclePickTile(
                           ve, [this, ve] { pickVehicle(ve); }, content));
    }
    return true;
}

void VehicleSelectionSheet::pickVehicle(const Vehicle& vehicle) { closeAfterPick(vehicleSelectionResult(vehicle)); }

// The owner passed on to the quick form may be none. The map that form returns uses column names,
// hence the conversion by vehicleSelectionResultOf before the page closes.
QCoro::Task<void> VehicleSelectionSheet::createVehicle() {
    return createAndClose<ClientRef>(
        deps_.create,
        [this](std::optional<ClientRef> owner) { return openQuickVehicleSheet(this, owner, deps_.router, deps_.repo); },
        &vehicleSelectionResultOf);
}

QCoro::Task<std::optional<QVariantMap>> VehicleSelectionSheet::open(AppRouter& router,
                                                                    std::optional<QString> clientId) {
    return pushFor<VehicleSelectionSheet>(router, std::move(clientId));
}

}  // namespace qw
