/*
 * Builds and runs the SQL for stock items and for the history of their movements. The list, its
 * id-only read and its three counts all take their conditions from applyListFilters, so a count
 * and the list it stands above agree on which items match. List and counts are streams that read
 * again when a watched table changes, while look-ups and writes are single tasks. A filtered
 * search is built against the folded index, so list and id read refresh that index before their
 * statement runs. Deleting an item only sets deleted_at, which is why item reads test it.
 */
#include "data/queries/inventory_dao.h"

#include "data/queries/live_count.h"
#include "data/queries/user_rows.h"
#include "search/relevance.h"
#include "search/search_normalizer.h"
#include "search/search_predicates.h"

namespace qw {

namespace {

// Live rows only, without `excludeId` when given.
QString liveExcluding(const std::optional<QString>& excludeId, SqlParams& params) {
    // The clause goes after the caller's own conditions and the id is pushed last, so its
    // placeholder has to be the last one in the statement: with an exclusion the parameters end up
    // as user, key, excluded id.
    if (!excludeId) return QStringLiteral(" AND deleted_at IS NULL");
    params.push_back(*excludeId);
    return QStringLiteral(" AND deleted_at IS NULL AND id <> ?");
}

}  // namespace

// The oldest first, so the same item answers every time.
QString InventoryDao::firstRowOrder() { return QStringLiteral(" ORDER BY created_at ASC, id ASC LIMIT 1"); }

// The values are bound in the order of the placeholders, id before user, which is the reverse of
// the argument order.
QCoro::Task<std::optional<InventoryTableData>> InventoryDao::findById(QString userId, QString id) {
    return selectFirstOrNull<InventoryTable>(
        QStringLiteral("SELECT * FROM inventory WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

QCoro::Task<std::vector<InventoryTableData>> InventoryDao::fetchForUser(QString userId) {
    return liveRowsOfUser<InventoryTable>(executor(), std::move(userId));
}

QCoro::Task<std::optional<InventoryTableData>> InventoryDao::findBySearchName(QString userId, QString searchName,
                                                                              std::optional<QString> excludeId) {
    SqlParams params{std::move(userId), std::move(searchName)};
    // This call may append to params, so it has to finish before params is moved into the query
    // below. Writing it as an argument there would leave the order open, since C++ does not fix
    // the order in which arguments are evaluated.
    const QString live = liveExcluding(excludeId, params);
    return selectFirstOrNull<InventoryTable>(
        QStringLiteral("SELECT * FROM inventory WHERE user_id = ? AND search_name = ?") + live + firstRowOrder(),
        std::move(params));
}

// Both sides pass through lower(), so "ab-1" finds "AB-1". SQLite's built-in lower() folds ASCII
// letters only: "é" and "É" stay different under it.
QCoro::Task<std::optional<InventoryTableData>> InventoryDao::findOne(QString userId, QString sku,
                                                                     std::optional<QString> excludeId) {
    SqlParams params{std::move(userId), std::move(sku)};
    const QString live = liveExcluding(excludeId, params);
    return selectFirstOrNull<InventoryTable>(
        QStringLiteral("SELECT * FROM inventory WHERE user_id = ? AND lower(sku) = lower(?)") + live + firstRowOrder(),
        std::move(params));
}

QCoro::Task<void> InventoryDao::upsert(InventoryTableCompanion row) { return upsertRows<InventoryTable>({row}); }

// The row is matched by id and user alone, so a repeated call on a deleted item stamps it again
// with the new time. InvoicesDao::softDelete differs here and leaves a deleted row as it is.
QCoro::Task<int> InventoryDao::markDeleted(QString id, QString userId, QString time) {
    return executor().execute(
        QStringLiteral("UPDATE inventory SET deleted_at = ?, local_updated_at = ?, is_synced = 0 WHERE id = ? AND "
                       "user_id = ?"),
        {time, time, std::move(id), std::move(userId)});
}

// Labels depend on the translation in use, which SQL cannot look up. The matching is therefore
// done ahead of the query, and the resulting map of keys travels in
// InventoryListQuery::labelMatches.
QMap<QString, QStringList> InventoryDao::categoryLabelFilter(const std::optional<QString>& text,
                                                             const QStringList& candidates,
                                                             const std::function<QString(const QString&)>& translate) {
    if (!text || text->trimmed().isEmpty()) return {};
    return matchWordsToTitles(candidates, text, [&translate](const QString& key) {
        return key.startsWith(QLatin1String("inventory.")) ? translate(key) : key;
    });
}

const SearchIndexSpec& InventoryDao::searchIndex() {
    // Built on first use and kept for the life of the program, so watchCount can hand out its
    // address without caring how long a stream lives.
    static const SearchIndexSpec spec = [] {
        SearchIndexSpec s;
        s.table = QStringLiteral("inventory");
        s.columns = {
            QStringLiteral("name"),          QStringLiteral("sku"),       QStringLiteral("location"),
            QStringLiteral("sale_location"), QStringLiteral("notes"),     QStringLiteral("category"),
            QStringLiteral("subcategory"),   QStringLiteral("image_url"),
        };
        s.compactColumns = {QStringLiteral("sku")};
        // Watching the same list that is indexed means a column added above is covered without a
        // second edit.
        s.watchedColumns = s.columns;
        return s;
    }();
    return spec;
}

std::optional<SearchFilter> InventoryDao::searchFilter(const std::optional<QString>& text,
                                                       const QMap<QString, QStringList>& labelMatches,
                                                       const SearchSettings& settings, bool indexed) {
    SearchFilterOptions o = baseSearchOptions(settings);
    // Taken from the index's own spec, so filter and index cannot disagree about which columns are
    // compact.
    o.compactColumns = searchIndex().compactColumns;
    // Category keys are typed by users too: bound, never spliced.
    o.extraPredicates = {
        amountWordPredicate({QStringLiteral("price"), QStringLiteral("cost_price"), QStringLiteral("price_2")}),
        titleInPredicate(QStringLiteral("category"), labelMatches),
        titleInPredicate(QStringLiteral("subcategory"), labelMatches),
    };
    // Code that passes true has to see to it that the index is refreshed before the statement
    // runs, as listQuery and listIds do for themselves.
    if (indexed) {
        o.indexTable = searchIndex().indexTable();
        o.indexedRowid = QStringLiteral("inventory.rowid");
    }
    return buildSearchFilter(searchIndex().columns, text, o);
}

void InventoryDao::applyListFilters(SelectStatement& s, const InventoryListQuery& q) {
    s.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {q.userId});
    if (auto f = searchFilter(q.searchText, q.labelMatches, q.settings, true)) s.addWhere(*f);
    if (q.category) s.addWhere(QStringLiteral("category = ?"), {*q.category});
    // An item with quantity 0 and threshold 5 passes this filter (0 <= 5), although the low-stock
    // count leaves it out. A NULL on either side makes the comparison NULL, and the item is
    // dropped.
    if (q.lowStockOnly) s.addWhere(QStringLiteral("quantity <= critical_quantity"));
}

// The usage subquery finds its item through the name inventory.id, so the outer table has to keep
// that name: an alias on it would break the mostUsed sort.
SelectStatement InventoryDao::listStatement(const InventoryListQuery& q) {
    // An item's uses: its removals that no inbound order made.
    static const QString usage = QStringLiteral(
        "(SELECT COUNT(*) FROM inventory_history h WHERE h.item_id = inventory.id AND h.type = 'remove' AND "
        "h.linked_inbound_order_id IS NULL)");
    const QString folded = foldedLowerColumn(QStringLiteral("name"));
    // An item without a price sorts as 0.0, level with one that costs nothing, and the id then
    // decides between the two.
    const QString price = QStringLiteral("COALESCE(price, 0.0)");
    SelectStatement s;
    s.table = QStringLiteral("inventory");
    applyListFilters(s, q);
    switch (q.sort) {
    case InventorySort::nameAz: s.orderBy << folded + QStringLiteral(" ASC"); break;
    case InventorySort::nameZa: s.orderBy << folded + QStringLiteral(" DESC"); break;
    case InventorySort::recent: s.orderBy << QStringLiteral("COALESCE(updated_at, created_at) DESC"); break;
    // The count is taken per item: one with 3 counted removals stands before one with 2, and items
    // with equal counts fall back to the name.
    case InventorySort::mostUsed:
        s.orderBy << usage + QStringLiteral(" DESC") << folded + QStringLiteral(" ASC");
        break;
    case InventorySort::priceLowHigh: s.orderBy << price + QStringLiteral(" ASC"); break;
    case InventorySort::priceHighLow: s.orderBy << price + QStringLiteral(" DESC"); break;
    }
    s.orderBy << QStringLiteral("id ASC");
    s.limit = q.limit;
    return s;
}

// Sort and limit are left out, so the whole match is counted and not one page. For items with
// quantities 0, 2 and 9 and a threshold of 5, total gives 3, lowStock 1 (the 2) and outOfStock 1.
// With lowStockOnly also set, total falls to 2 while the other two stay.
SelectStatement InventoryDao::countStatement(const InventoryListQuery& q, InventoryCount count) {
    SelectStatement s;
    s.table = QStringLiteral("inventory");
    s.columns = QStringLiteral("COUNT(*)");
    applyListFilters(s, q);
    if (count == InventoryCount::lowStock) s.addWhere(QStringLiteral("quantity <= critical_quantity AND quantity > 0"));
    if (count == InventoryCount::outOfStock) s.addWhere(QStringLiteral("quantity = 0"));
    return s;
}

ListStream<InventoryTableData> InventoryDao::listQuery(const InventoryListQuery& q) {
    const SelectStatement s = listStatement(q);
    const bool searching = q.searchText.has_value();
    QStringList tables{QStringLiteral("inventory")};
    // Only this sort reads the history, so only here can a new history entry change the order. The
    // other sorts are spared those extra reads.
    if (q.sort == InventorySort::mostUsed) tables << QStringLiteral("inventory_history");
    return liveList<InventoryTableData>(attachedDatabase(), tables,
                                        [s, sql = s.sql(), params = s.params(), searching](SqlConnection& c) {
                                            if (!searching) return InventoryTable::query(c, sql, params);
                                            // Has to come before the statement, which matches
                                            // against the index table and would otherwise miss
                                            // items changed since the last refresh.
                                            refreshSearchIndex(c.handle(), searchIndex());
                                            return inOneRead(c, [&] {
                                                // When fewMatchesPage offers a statement of its own,
                                                // that one answers; otherwise the ordinary list
                                                // statement runs. Both sit in the same inOneRead
                                                // call.
                                                if (const std::optional<BoundSql> page = fewMatchesPage(c, s))
                                                    return InventoryTable::query(c, page->sql, page->params);
                                                return InventoryTable::query(c, sql, params);
                                            });
                                        });
}

QCoro::Task<QStringList> InventoryDao::listIds(InventoryListQuery q) {
    // Starting from the list's statement keeps filters and limit identical. As the order is
    // cleared afterwards, the position of an id in the result carries no meaning.
    SelectStatement s = listStatement(q);
    s.columns = QStringLiteral("inventory.id");
    s.orderBy.clear();
    const bool searching = q.searchText.has_value();
    return executor().run([sql = s.sql(), params = s.params(), searching](SqlConnection& c) {
        if (searching) refreshSearchIndex(c.handle(), searchIndex());
        const SqlResult r = c.select(sql, params);
        QStringList ids;
        ids.reserve(r.rowCount());
        for (int i = 0; i < r.rowCount(); ++i) ids << r.at(i, 0).toText();
        return ids;
    });
}

ListStream<qint64> InventoryDao::watchCount(const InventoryListQuery& q, InventoryCount count) {
    return liveCount(attachedDatabase(), countStatement(q, count), q.searchText ? &searchIndex() : nullptr);
}

ListStream<qint64> InventoryDao::countItems(const InventoryListQuery& q) {
    return watchCount(q, InventoryCount::total);
}

ListStream<qint64> InventoryDao::countLowStock(const InventoryListQuery& q) {
    return watchCount(q, InventoryCount::lowStock);
}

ListStream<qint64> InventoryDao::countOutOfStock(const InventoryListQuery& q) {
    return watchCount(q, InventoryCount::outOfStock);
}

QCoro::Task<void> InventoryHistoryDao::upsert(InventoryHistoryTableCompanion row) {
    // The task is awaited here instead of being returned, which keeps `row` alive in this
    // coroutine's frame until the write has finished. The row id it yields is dropped.
    QCoro::Task<qint64> task = insertRow<InventoryHistoryTable>(row, InsertMode::InsertOrReplace);
    co_await std::move(task);
}

ListStream<InventoryHistoryTableData> InventoryHistoryDao::watchForItem(QString itemId) {
    return liveList<InventoryHistoryTableData>(
        attachedDatabase(), {QStringLiteral("inventory_history")},
        [itemId = std::move(itemId)](SqlConnection& c) {
            // The id is passed as a copy and not moved out, because this lambda runs again for
            // later changes. Sorting by id as well keeps entries with the same created_at in one
            // order from read to read.
            return InventoryHistoryTable::query(c,
                                                QStringLiteral("SELECT * FROM inventory_history WHERE item_id = ? "
                                                               "ORDER BY created_at DESC, id DESC"),
                                                {itemId});
        },
        std::chrono::milliseconds(0));
}

// The conditions on type and linked order are those of the usage subquery in listStatement. Change
// them together, or these figures and the mostUsed sort will disagree.
QCoro::Task<QMap<QString, qint64>> InventoryHistoryDao::removalCountsByItem(QString userId) {
    return executor().run([userId = std::move(userId)](SqlConnection& c) {
        const SqlResult r =
            c.select(QStringLiteral("SELECT item_id, COUNT(id) FROM inventory_history WHERE user_id = ? "
                                    "AND type = 'remove' AND linked_inbound_order_id IS NULL "
                                    "GROUP BY item_id"),
                     {userId});
        QMap<QString, qint64> counts;
        // GROUP BY gathers entries without an item_id into one group of their own, which belongs
        // to no item and is skipped.
        for (int i = 0; i < r.rowCount(); ++i)
            if (!r.at(i, 0).isNull())
                counts.insert(r.at(i, 0).toText(), r.at(i, 1).isNull() ? 0 : r.at(i, 1).toInteger());
        return counts;
    });
}

}  // namespace qw
