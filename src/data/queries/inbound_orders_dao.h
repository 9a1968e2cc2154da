#pragma once
// Inbound (purchase) orders: the live list with its status and overdue
// filters and its search over texts, order lines, dates and amounts.
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/inbound_order_history_table.h"
#include "data/tables/inbound_orders_table.h"
#include "search/search_index.h"

namespace qw {

struct InboundListQuery {
    QString userId;
    qint64 limit = 30;
    bool descending = true;
    InboundSortColumn sortColumn = InboundSortColumn::updatedAt;
    // UTC ISO-8601 text that "overdue" compares expected dates with.
    QString now;
    bool overdueOnly = false;
    // Exact comparison with the stored status.
    std::optional<QString> status;
    std::optional<QString> searchText;
    SearchSettings settings;
};

class InboundOrdersDao : public TableDao<InboundOrdersTable> {
public:
    using TableDao::TableDao;

    static SelectStatement listStatement(const InboundListQuery& query);
    ListStream<InboundOrdersTableData> watchForList(const InboundListQuery& query);
    static std::optional<SearchFilter> searchFilter(const std::optional<QString>& text,
                                                    const SearchSettings& settings = {}, bool indexed = false);
    // The folded text of the searched columns (search_index.h).
    static const SearchIndexSpec& searchIndex();
    // Every live order of the user, newest first by updated_at (created_at where
    // it has none).
    QCoro::Task<std::vector<InboundOrdersTableData>> fetchForUser(QString userId);
    // The same, read again after every change of the table.
    ListStream<InboundOrdersTableData> watchForUser(QString userId);
    // The user's order unless it is deleted.
    QCoro::Task<std::optional<InboundOrdersTableData>> getById(QString userId, QString id);
    // The order unless it is deleted, whoever owns it.
    QCoro::Task<std::optional<InboundOrdersTableData>> getLiveById(QString id);
    // INSERT OR REPLACE of a whole row.
    QCoro::Task<void> upsert(InboundOrdersTableCompanion row);
    // Marks the user's order deleted at `time`, not synced.
    QCoro::Task<int> softDelete(QString id, QString userId, QString time);
    // The orders the list filters of `query` let through (its limit and sort
    // aside), live; the overdue count always applies the overdue condition.
    ListStream<qint64> countOrders(const InboundListQuery& query);
    ListStream<qint64> countOverdue(const InboundListQuery& query);
    // The list filters of a query: search, status, then overdue.
    static void applyListFilters(SelectStatement& s, const InboundListQuery& query);
};

class InboundOrderHistoryDao : public TableDao<InboundOrderHistoryTable> {
public:
    using TableDao::TableDao;
    QCoro::Task<void> upsert(InboundOrderHistoryTableCompanion row);
    // The order's entries, newest first, live.
    ListStream<InboundOrderHistoryTableData> watchForOrder(QString orderId);
};

}  // namespace qw
