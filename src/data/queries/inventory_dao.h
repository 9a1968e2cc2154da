#pragma once
// Stock items and their movements: the look-ups of one item, its writes and
// the history rows.
#include "core/enums.h"
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/inventory_history_table.h"
#include "data/tables/inventory_table.h"
#include "search/search_index.h"

#include <QMap>
#include <functional>

namespace qw {

// One query of the stock list: the user's live items, searched, of one
// category (exact key), only those at or below their threshold, sorted with
// `id` last so that pages never repeat or skip a row.
struct InventoryListQuery {
    QString userId;
    qint64 limit = 30;
    InventorySort sort = InventorySort::recent;
    std::optional<QString> category;
    bool lowStockOnly = false;
    std::optional<QString> searchText;
    // Search word -> category and subcategory keys whose label holds it (categoryLabelFilter).
    QMap<QString, QStringList> labelMatches;
    SearchSettings settings;
};

// The counts above the list: all matching items, those low (at or below the
// threshold but not 0) and those out of stock.
enum class InventoryCount { total, lowStock, outOfStock };

class InventoryDao : public TableDao<InventoryTable> {
public:
    using TableDao::TableDao;
    // The stock item with this id unless it is deleted.
    // Only the given user's record: what one account left on the device stays out of
    // the next account's reach.
    QCoro::Task<std::optional<InventoryTableData>> findById(QString userId, QString id);
    // Every live row of the user, in database order.
    QCoro::Task<std::vector<InventoryTableData>> fetchForUser(QString userId);
    // The user's oldest live item with this name key, other than `excludeId`.
    QCoro::Task<std::optional<InventoryTableData>> findBySearchName(QString userId, QString searchName,
                                                                    std::optional<QString> excludeId = std::nullopt);
    // The user's oldest live item whose SKU equals `sku` ignoring case, other than `excludeId`.
    QCoro::Task<std::optional<InventoryTableData>> findOne(QString userId, QString sku,
                                                           std::optional<QString> excludeId = std::nullopt);
    // The order of the single-item look-ups above, with their limit of one row.
    static QString firstRowOrder();
    // Inserts the row, or updates the present columns of the row with its id.
    QCoro::Task<void> upsert(InventoryTableCompanion row);
    // Soft delete of the user's row: deleted_at and local_updated_at = time, unsynced.
    QCoro::Task<int> markDeleted(QString id, QString userId, QString time);

    // The folded text of the searched columns (search_index.h).
    static const SearchIndexSpec& searchIndex();
    // Search word -> the candidate keys (categories, then subcategories, in tree order) whose
    // label contains it; words without a match are absent, a blank text matches nothing. A
    // built-in key ("inventory.") is labelled by its translation, a key the user typed by itself.
    static QMap<QString, QStringList> categoryLabelFilter(const std::optional<QString>& text,
                                                          const QStringList& candidates,
                                                          const std::function<QString(const QString&)>& translate);
    // Every word must match some searched column, its amount (price, cost or
    // tier price in [n, n + 1)), or a category or subcategory by label; none
    // for a blank text.
    static std::optional<SearchFilter> searchFilter(const std::optional<QString>& text,
                                                    const QMap<QString, QStringList>& labelMatches,
                                                    const SearchSettings& settings = {}, bool indexed = false);
    // The user, the search, the category and the low-stock filter of a query.
    static void applyListFilters(SelectStatement& s, const InventoryListQuery& q);
    static SelectStatement listStatement(const InventoryListQuery& q);
    static SelectStatement countStatement(const InventoryListQuery& q, InventoryCount count);
    // The list, read again after every change of the stock or its history.
    ListStream<InventoryTableData> listQuery(const InventoryListQuery& q);
    // The ids of the list's rows, read once: the list's filters and limit without its order
    // (a search needs the set, and the id column alone keeps a large catalogue quick).
    QCoro::Task<QStringList> listIds(InventoryListQuery q);
    // The counts above the list (sort and limit ignored), read again after every change of the
    // stock: every matching item, the low ones (at or below the threshold, above 0), those at 0.
    ListStream<qint64> countItems(const InventoryListQuery& q);
    ListStream<qint64> countLowStock(const InventoryListQuery& q);
    ListStream<qint64> countOutOfStock(const InventoryListQuery& q);

private:
    ListStream<qint64> watchCount(const InventoryListQuery& q, InventoryCount count);
};

class InventoryHistoryDao : public TableDao<InventoryHistoryTable> {
public:
    using TableDao::TableDao;
    // INSERT OR REPLACE of one entry.
    QCoro::Task<void> upsert(InventoryHistoryTableCompanion row);
    // The entries of one item, newest first, read again after every change of the history.
    ListStream<InventoryHistoryTableData> watchForItem(QString itemId);
    // Per item of the user: how many "remove" entries it has that no inbound order booked
    // (taking stock back from a supplier is no use of the item). Items without any are absent.
    QCoro::Task<QMap<QString, qint64>> removalCountsByItem(QString userId);
};

}  // namespace qw
