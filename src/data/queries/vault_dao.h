#pragma once
// Vault entries: the live list with its favourites and category filters, and
// the search that also finds an entry by the translated name of its category.
// The secrets (password, PIN) never take part in a search.
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/vault_history_table.h"
#include "data/tables/vault_table.h"
#include "search/search_index.h"

#include <QMap>

namespace qw {

SortOrder<VaultSortColumn> vaultSortOrder(VaultSort sort);

struct VaultRowsQuery {
    QString userId;
    qint64 limit = 30;
    bool descending = true;
    VaultSortColumn sortColumn = VaultSortColumn::updatedAt;
    // Exact, case-sensitive comparison with the stored entry.
    std::optional<QString> category;
    bool favoritesOnly = false;
    std::optional<QString> searchText;
    // Search word -> category entries whose label holds it (matchingVaultCategoryKeys).
    QMap<QString, QStringList> categoryMatches;
    SearchSettings settings;
};

// An entry starting with "vault." is shown through the translation; any other as typed.
QString vaultCategoryLabel(const QString& entry, const std::function<QString(const QString&)>& translate = {});
// Search word -> the categories whose label contains it, in list order.
QMap<QString, QStringList> matchingVaultCategoryKeys(const std::optional<QString>& text, const QStringList& categories,
                                                     const std::function<QString(const QString&)>& translate = {});

class VaultDao : public TableDao<VaultTable> {
public:
    using TableDao::TableDao;

    static SelectStatement listStatement(const VaultRowsQuery& query);
    ListStream<VaultTableData> watchForList(const VaultRowsQuery& query);
    // `indexed`: narrowed through the search index first (its caller refreshes the
    // index in the same database job; see watchForList).
    static std::optional<SearchFilter> searchFilter(const std::optional<QString>& text,
                                                    const QMap<QString, QStringList>& categoryMatches,
                                                    const SearchSettings& settings = {}, bool indexed = false);
    // The folded text of the searched columns (search_index.h).
    static const SearchIndexSpec& searchIndex();

    // The user's entry with this id unless it is deleted: rows another account
    // left on the device stay out of reach.
    QCoro::Task<std::optional<VaultTableData>> getById(QString userId, QString id);
    // Full-row write (INSERT OR REPLACE).
    QCoro::Task<void> upsert(VaultTableCompanion row);
    // Marks the user's entry deleted at `time`, not synced; no other column changes.
    QCoro::Task<int> softDelete(QString id, QString userId, QString time);
};

class VaultHistoryDao : public TableDao<VaultHistoryTable> {
public:
    using TableDao::TableDao;
    // INSERT OR REPLACE of one entry.
    QCoro::Task<void> upsert(VaultHistoryTableCompanion row);
    // The entry's history rows written under the user, newest first, live.
    ListStream<VaultHistoryTableData> watchForEntry(const QString& userId, const QString& entryId);
};

}  // namespace qw
