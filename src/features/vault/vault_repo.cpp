#include "features/vault/vault_repo.h"

#include "data/queries/vault_dao.h"
#include "settings/settings_service.h"

#include <memory>

namespace qw {

namespace {
std::unique_ptr<VaultRepo>& vaultRepoSlot() {
    static std::unique_ptr<VaultRepo> repo;
    return repo;
}
}  // namespace

QStringList vaultCategoriesFrom(const SettingsService& settings) {
    // The built-in list stands in when the setting is missing.
    return settings.listSetting(QStringLiteral("vault_categories"));
}

VaultRepo& VaultRepo::instance() {
    if (!vaultRepoSlot()) vaultRepoSlot() = std::make_unique<VaultRepo>();
    return *vaultRepoSlot();
}

void VaultRepo::resetInstance() { vaultRepoSlot().reset(); }

QMap<QString, QStringList> VaultRepo::matchingVaultCategoryKeys(const std::optional<QString>& searchText) const {
    return qw::matchingVaultCategoryKeys(searchText, vaultCategoriesFrom(settings()), translator());
}

ListStream<VaultEntry> VaultRepo::watchEntries(qint64 limit, std::optional<QString> searchText, bool favoritesOnly,
                                               std::optional<QString> category, VaultSort sort) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<VaultEntry>::just({});
    VaultListQuery q;
    q.userId = *userId;
    q.limit = limit;
    const SortOrder<VaultSortColumn> order = vaultSortOrder(sort);
    q.sortColumn = order.column;
    q.descending = order.descending;
    q.category = std::move(category);
    q.favoritesOnly = favoritesOnly;
    q.categoryMatches = matchingVaultCategoryKeys(searchText);
    q.searchText = std::move(searchText);
    q.settings = searchSettings();
    return database().dao<VaultDao>().watchForList(q).map(
        [](const VaultTableData& r) { return VaultEntry::fromRow(r); });
}

ListStream<VaultEntry> VaultRepo::watchEntry(QString id) const {
    return watchRecordById<VaultTable>(std::move(id),
                                       [](const VaultTableData& row) { return VaultEntry::fromRow(row); });
}

}  // namespace qw
