#pragma once
// The vault repository: the vault list with its filters, limited to the
// signed-in user's entries.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "features/feature_repo.h"
#include "features/vault/vault_entry.h"

#include <QMap>
#include <optional>

namespace qw {

// The user's vault categories: the setting, or the built-in list when it is missing.
QStringList vaultCategoriesFrom(const SettingsService& settings);

class VaultRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    static VaultRepo& instance();
    static void resetInstance();

    // Search word -> the user's categories whose label holds it.
    QMap<QString, QStringList> matchingVaultCategoryKeys(const std::optional<QString>& searchText) const;

    // The signed-in user's entries that are not deleted, live; category
    // compares exactly. Nobody signed in: one empty list, no query.
    ListStream<VaultEntry> watchEntries(qint64 limit, std::optional<QString> searchText = {},
                                        bool favoritesOnly = false, std::optional<QString> category = {},
                                        VaultSort sort = VaultSort::recent) const;

    // The entry with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<VaultEntry> watchEntry(QString id) const;
};

}  // namespace qw
