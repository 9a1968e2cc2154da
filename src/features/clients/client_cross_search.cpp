#include "features/clients/client_cross_search.h"

#include "core/errors.h"
#include "core/log.h"
#include "data/queries/select_statement.h"
#include "features/clients/client_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/properties/property_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "search/search_filter_builder.h"
#include "settings/app_modules.h"

#include <vector>

namespace qw {

namespace {

template <class T> QSet<QString> idsOf(const std::vector<T>& items) {
    QSet<QString> ids;
    for (const T& item : items) ids.insert(item.id);
    return ids;
}

template <class T> QSet<QString> clientIdsOf(const std::vector<T>& items) {
    QSet<QString> ids;
    for (const T& item : items)
        if (item.clientId && !item.clientId->isEmpty()) ids.insert(*item.clientId);
    return ids;
}

// A branch whose failure costs only its own matches.
QCoro::Task<QSet<QString>> guarded(QCoro::Task<QSet<QString>> branch) {
    try {
        co_return co_await std::move(branch);
    } catch (...) {
        debugLog(QStringLiteral("[SeciciArama] çapraz arama başarısız: ") + errorText(std::current_exception()));
        co_return QSet<QString>{};
    }
}

QCoro::Task<QSet<QString>> ownFields(const ClientRepo* repo, QString query) {
    QCoro::Task<std::vector<Client>> task =
        firstList(repo->watchClients(kAllRowsLimit, std::move(query), ClientSort::recent));
    co_return idsOf(co_await std::move(task));
}

QCoro::Task<QSet<QString>> byPhone(const ClientRepo* repo, QString digits) {
    QCoro::Task<std::vector<Client>> task = findClientsByPhone(*repo, std::move(digits));
    co_return idsOf(co_await std::move(task));
}

QCoro::Task<QSet<QString>> vehicleOwners(const VehicleRepo* repo, QString query) {
    QCoro::Task<std::vector<Vehicle>> task = searchVehicles(*repo, std::move(query));
    co_return clientIdsOf(co_await std::move(task));
}

QCoro::Task<QSet<QString>> propertyOwners(const PropertyRepo* repo, QString query) {
    QCoro::Task<std::vector<Property>> task = findPropertiesByText(*repo, std::move(query));
    co_return clientIdsOf(co_await std::move(task));
}

}  // namespace

PickerSearchScope PickerSearchScope::shared() {
    PickerSearchScope s;
    s.clients = &ClientRepo::instance();
    s.vehicles = &VehicleRepo::instance();
    s.properties = &PropertyRepo::instance();
    s.jobs = &JobRepo::instance();
    s.invoices = &InvoiceRepo::instance();
    return s;
}

bool PickerSearchScope::isEnabled(const QString& moduleId) const {
    return moduleEnabled ? moduleEnabled(moduleId) : AppModules::instance().isEnabled(moduleId);
}

QCoro::Task<QSet<QString>> searchClientIdsAcross(PickerSearchScope scope, QString query, bool throughAssets) {
    // Every branch is started before any is awaited, so they run together.
    std::vector<QCoro::Task<QSet<QString>>> branches;
    branches.push_back(ownFields(scope.clients, query));
    if (const std::optional<QString> digits = phoneDigitsOfQuery(query))
        branches.push_back(guarded(byPhone(scope.clients, *digits)));
    if (throughAssets && scope.vehicles && scope.isEnabled(QStringLiteral("vehicles")))
        branches.push_back(guarded(vehicleOwners(scope.vehicles, query)));
    if (throughAssets && scope.properties && scope.isEnabled(QStringLiteral("properties")))
        branches.push_back(guarded(propertyOwners(scope.properties, query)));
    QSet<QString> ids;
    for (QCoro::Task<QSet<QString>>& branch : branches) ids.unite(co_await std::move(branch));
    co_return ids;
}

QCoro::Task<QSet<QString>> searchJobIds(PickerSearchScope scope, QString query) {
    JobListFilters filters;
    QCoro::Task<std::vector<Job>> task = firstList(scope.jobs->watchJobs(kAllRowsLimit, std::move(query), filters));
    co_return idsOf(co_await std::move(task));
}

QCoro::Task<QSet<QString>> searchDocumentIds(PickerSearchScope scope, QString query) {
    InvoiceListFilters filters;
    filters.searchText = std::move(query);
    filters.sort = InvoiceSort::recent;
    QCoro::Task<std::vector<Invoice>> task = firstList(scope.invoices->watchList(kAllRowsLimit, filters));
    co_return idsOf(co_await std::move(task));
}

QCoro::Task<QSet<QString>> searchJobAndClientIds(PickerSearchScope scope, QString query) {
    QCoro::Task<QSet<QString>> jobIds = searchJobIds(scope, query);
    QCoro::Task<QSet<QString>> clientIds = searchClientIdsAcross(scope, query, false);
    QSet<QString> ids = co_await std::move(jobIds);
    ids.unite(co_await std::move(clientIds));
    co_return ids;
}

QMap<QString, QString> clientSelectionResult(const Client& c) {
    return {
        {QStringLiteral("id"), c.id},           {QStringLiteral("name"), c.name},
        {QStringLiteral("phone"), c.phone},     {QStringLiteral("email"), c.email},
        {QStringLiteral("company"), c.company}, {QStringLiteral("tax_number"), c.taxNumber},
        {QStringLiteral("address"), c.address},
    };
}

}  // namespace qw
