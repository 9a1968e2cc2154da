/*
 * Builds the live list of inbound orders, its total and overdue counts, and the reads and writes
 * of single orders and their history. List and counts pass through the same applyListFilters, so
 * they agree on which orders match. That filter always searches through the index table, so a
 * stream with search text is given the index spec to refresh before it reads. Writes replace whole
 * rows, and deletes only mark them.
 */
#include "data/queries/inbound_orders_dao.h"
#include "data/queries/live_count.h"
#include "data/queries/user_rows.h"

#include "search/search_predicates.h"

namespace qw {

const SearchIndexSpec& InboundOrdersDao::searchIndex() {
    static const SearchIndexSpec spec = [] {
        SearchIndexSpec s;
        s.table = QStringLiteral("inbound_orders");
        s.columns = {
            QStringLiteral("order_number"), QStringLiteral("supplier_name"), QStringLiteral("tracking_number"),
            QStringLiteral("carrier"),      QStringLiteral("notes"),
        };
        // `items` holds a JSON list, so it is kept apart from the plain text columns; searchFilter
        // names the fields that are read from its entries.
        s.jsonColumns = {QStringLiteral("items")};
        // Covers both kinds of column, so an edit that touches only the items still concerns the
        // index.
        s.watchedColumns = s.columns + s.jsonColumns;
        return s;
    }();
    return spec;
}

std::optional<SearchFilter> InboundOrdersDao::searchFilter(const std::optional<QString>& text,
                                                           const SearchSettings& settings, bool indexed) {
    const QStringList& columns = searchIndex().columns;
    SearchFilterOptions o = baseSearchOptions(settings);
    // Only these three fields of an item can match a word; other values inside the JSON are
    // ignored. The names must stay in step with the keys stored in `items`.
    o.jsonListColumns = {{QStringLiteral("inbound_orders.items"),
                          {QStringLiteral("name"), QStringLiteral("sku"), QStringLiteral("notes")}}};
    // A typed date is tested against expected_date and a number against total_cost, which are not
    // among the indexed text columns.
    o.extraPredicates = {
        dateWordPredicate({QStringLiteral("expected_date")}, settings.dayFirst),
        amountWordPredicate({QStringLiteral("total_cost")}),
    };
    // As the rowid is qualified by the table's name, a statement with this filter must select from
    // inbound_orders without an alias.
    if (indexed) {
        o.indexTable = searchIndex().indexTable();
        o.indexedRowid = QStringLiteral("inbound_orders.rowid");
    }
    return buildSearchFilter(columns, text, o);
}

// Conditions are joined with AND and their values are bound in the order they are added. Overdue
// compares date texts with q.now: an order without an expected date is never overdue, nor is one
// expected exactly at `now`.
void InboundOrdersDao::applyListFilters(SelectStatement& s, const InboundListQuery& q) {
    s.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {q.userId});
    // Called even without text, when no filter comes back. Since `indexed` is always true here,
    // whoever runs the statement must refresh the index first.
    if (auto f = searchFilter(q.searchText, q.settings, true)) s.addWhere(*f);
    // Combines with overdueOnly, so asking for status "delivered" and overdue together gives no
    // rows.
    if (q.status) s.addWhere(QStringLiteral("status = ?"), {*q.status});
    // Exact words: a status spelt otherwise ("Delivered") is still overdue.
    if (q.overdueOnly)
        s.addWhere(QStringLiteral("expected_date IS NOT NULL AND expected_date < ? AND NOT (status = ?) "
                                  "AND NOT (status = ?)"),
                   {q.now, QStringLiteral("delivered"), QStringLiteral("cancelled")});
}

SelectStatement InboundOrdersDao::listStatement(const InboundListQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("inbound_orders");
    applyListFilters(s, q);
    const QString dir = q.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    switch (q.sortColumn) {
    // An order that was never updated sorts by its creation time instead of gathering at one end
    // as NULL.
    case InboundSortColumn::updatedAt: s.orderBy << QStringLiteral("COALESCE(updated_at, created_at)") + dir; break;
    }
    // Settles equal times, so the limit cuts at the same row on each read.
    s.orderBy << QStringLiteral("id ASC");
    s.limit = q.limit;
    return s;
}

ListStream<InboundOrdersTableData> InboundOrdersDao::watchForList(const InboundListQuery& query) {
    // The index is passed whenever text is set, even blank text, which covers each case where the
    // filter may read it.
    return liveRows<InboundOrdersTable>(attachedDatabase(), listStatement(query),
                                        query.searchText ? &searchIndex() : nullptr);
}

QCoro::Task<std::vector<InboundOrdersTableData>> InboundOrdersDao::fetchForUser(QString userId) {
    return liveRowsOfUser<InboundOrdersTable>(executor(), std::move(userId),
                                              QStringLiteral("COALESCE(updated_at, created_at) DESC"));
}

ListStream<InboundOrdersTableData> InboundOrdersDao::watchForUser(QString userId) {
    return liveList<InboundOrdersTableData>(
        attachedDatabase(), {QStringLiteral("inbound_orders")}, [userId = std::move(userId)](SqlConnection& c) {
            return InboundOrdersTable::query(c,
                                             QStringLiteral("SELECT * FROM inbound_orders WHERE user_id = ? AND "
                                                            "deleted_at IS NULL ORDER BY COALESCE(updated_at, "
                                                            "created_at) DESC"),
                                             {userId});
        });
}

QCoro::Task<std::optional<InboundOrdersTableData>> InboundOrdersDao::getById(QString userId, QString id) {
    return selectFirstOrNull<InboundOrdersTable>(
        QStringLiteral("SELECT * FROM inbound_orders WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

// Unlike getById, this doesn't test the user: the order is found whichever account it is stored
// under.
QCoro::Task<std::optional<InboundOrdersTableData>> InboundOrdersDao::getLiveById(QString id) {
    return selectFirstOrNull<InboundOrdersTable>(
        QStringLiteral("SELECT * FROM inbound_orders WHERE id = ? AND deleted_at IS NULL"), {std::move(id)});
}

// REPLACE removes the stored row first, so columns that `row` leaves out go back to their
// defaults. `row` lives in this coroutine until the insert ends.
QCoro::Task<void> InboundOrdersDao::upsert(InboundOrdersTableCompanion row) {
    QCoro::Task<qint64> task = insertRow<InboundOrdersTable>(row, InsertMode::InsertOrReplace);
    co_await std::move(task);
}

// Deletion time and local change time are the same value, and clearing is_synced marks the
// deletion as not yet synced.
QCoro::Task<int> InboundOrdersDao::softDelete(QString id, QString userId, QString time) {
    return executor().execute(QStringLiteral("UPDATE inbound_orders SET deleted_at = ?, local_updated_at = ?, "
                                             "is_synced = 0 WHERE id = ? AND user_id = ?"),
                              {time, time, std::move(id), std::move(userId)});
}

namespace {
// The list's conditions counted; a search folds the index first, as the list does.
ListStream<qint64> countOf(AppDatabase& db, const InboundListQuery& q) {
    // Sort and limit of the query are ignored: 45 matches with a limit of 30 are counted as 45.
    SelectStatement s;
    s.table = QStringLiteral("inbound_orders");
    InboundOrdersDao::applyListFilters(s, q);
    return liveCount(db, std::move(s), q.searchText ? &InboundOrdersDao::searchIndex() : nullptr);
}
}  // namespace

ListStream<qint64> InboundOrdersDao::countOrders(const InboundListQuery& query) {
    return countOf(attachedDatabase(), query);
}

// Keeps the caller's status and search and only forces the overdue test. `now` is bound when the
// stream is made, so later reads still compare with that moment; an order that falls due
// afterwards needs a new stream.
ListStream<qint64> InboundOrdersDao::countOverdue(const InboundListQuery& query) {
    InboundListQuery q = query;
    q.overdueOnly = true;
    return countOf(attachedDatabase(), q);
}

QCoro::Task<void> InboundOrderHistoryDao::upsert(InboundOrderHistoryTableCompanion row) {
    QCoro::Task<qint64> task = insertRow<InboundOrderHistoryTable>(row, InsertMode::InsertOrReplace);
    co_await std::move(task);
}

// The order id alone selects the entries. Entries of the same time are ordered by id, newest first
// overall, and a change is read without a debounce wait.
ListStream<InboundOrderHistoryTableData> InboundOrderHistoryDao::watchForOrder(QString orderId) {
    return liveList<InboundOrderHistoryTableData>(
        attachedDatabase(), {QStringLiteral("inbound_order_history")},
        [orderId = std::move(orderId)](SqlConnection& c) {
            return InboundOrderHistoryTable::query(c,
                                                   QStringLiteral("SELECT * FROM inbound_order_history WHERE "
                                                                  "order_id = ? ORDER BY created_at DESC, id DESC"),
                                                   {orderId});
        },
        std::chrono::milliseconds(0));
}

}  // namespace qw
