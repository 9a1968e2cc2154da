/*
 * Finds client ids by running several searches side by side and uniting their results. The search
 * on the clients' own fields is required, while the phone and asset branches are wrapped so that
 * their errors turn into empty sets. The asset branches come from a process-wide list, which must
 * be set before a shared scope is taken, because the scope copies it.
 */
#include "features/clients/client_cross_search.h"

#include "core/errors.h"
#include "core/log.h"
#include "data/queries/select_statement.h"
#include "features/clients/client_repo.h"
#include "search/search_filter_builder.h"
#include "settings/app_modules.h"

#include <vector>

namespace qw {

namespace {

// A branch whose failure costs only its own matches.
QCoro::Task<QSet<QString>> guarded(QCoro::Task<QSet<QString>> branch) {
    // The await has to sit inside the try: the branch's exception is rethrown at that point, not
    // when the task is created.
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
    co_return recordIdsOf(co_await std::move(task));
}

// The digits are taken by value because the caller's optional ends with its if statement, before
// this task is awaited.
QCoro::Task<QSet<QString>> byPhone(const ClientRepo* repo, QString digits) {
    QCoro::Task<std::vector<Client>> task = findClientsByPhone(*repo, std::move(digits));
    co_return recordIdsOf(co_await std::move(task));
}

std::vector<AssetOwnerSearch>& registeredAssetOwners() {
    // Created on first use, so callers don't depend on the initialization order of globals. The
    // reference lets setAssetOwnerSearches replace the list in place.
    static std::vector<AssetOwnerSearch> searches;
    return searches;
}

}  // namespace

PickerSearchScope PickerSearchScope::shared() {
    PickerSearchScope s;
    s.clients = &ClientRepo::instance();
    // A copy: scopes already handed out keep their branches when the list is replaced later.
    s.assetOwners = registeredAssetOwners();
    return s;
}

void setAssetOwnerSearches(std::vector<AssetOwnerSearch> searches) { registeredAssetOwners() = std::move(searches); }

bool PickerSearchScope::isEnabled(const QString& moduleId) const {
    return moduleEnabled ? moduleEnabled(moduleId) : AppModules::instance().isEnabled(moduleId);
}

QCoro::Task<QSet<QString>> searchClientIdsAcross(PickerSearchScope scope, QString query, bool throughAssets) {
    // Every branch is started before any is awaited, so they run together.
    std::vector<QCoro::Task<QSet<QString>>> branches;
    // Left unguarded and placed first, so its error leaves the function at the first await below,
    // before any result is united.
    branches.push_back(ownFields(scope.clients, query));
    if (const std::optional<QString> digits = phoneDigitsOfQuery(query))
        branches.push_back(guarded(byPhone(scope.clients, *digits)));
    if (throughAssets)
        for (const AssetOwnerSearch& assets : scope.assetOwners)
            if (assets.ownerIds && scope.isEnabled(assets.moduleId))
                branches.push_back(guarded(assets.ownerIds(query)));
    QSet<QString> ids;
    // Awaiting in order costs no parallelism, as the tasks are already under way. A client found
    // by both name and phone appears once, because the ids form a set.
    for (QCoro::Task<QSet<QString>>& branch : branches) ids.unite(co_await std::move(branch));
    co_return ids;
}

QMap<QString, QString> clientSelectionResult(const Client& c) {
    // Only the main phone is handed over; the client's extra numbers are not part of the result.
    return {
        {QStringLiteral("id"), c.id},           {QStringLiteral("name"), c.name},
        {QStringLiteral("phone"), c.phone},     {QStringLiteral("email"), c.email},
        {QStringLiteral("company"), c.company}, {QStringLiteral("tax_number"), c.taxNumber},
        {QStringLiteral("address"), c.address},
    };
}

}  // namespace qw
