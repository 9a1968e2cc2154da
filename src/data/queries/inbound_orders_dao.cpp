#include "data/queries/inbound_orders_dao.h"
#include "data/queries/user_rows.h"

#include "search/search_predicates.h"

namespace qw {

std::optional<SearchFilter> InboundOrdersDao::searchFilter(const std::optional<QString>& text,
                                                           const SearchSettings& settings) {
    static const QStringList columns = {
        QStringLiteral("order_number"), QStringLiteral("supplier_name"), QStringLiteral("tracking_number"),
        QStringLiteral("carrier"),      QStringLiteral("notes"),
    };
    SearchFilterOptions o = baseSearchOptions(settings);
    o.jsonListColumns = {{QStringLiteral("inbound_orders.items"),
                          {QStringLiteral("name"), QStringLiteral("sku"), QStringLiteral("notes")}}};
    o.extraPredicates = {
        dateWordPredicate({QStringLiteral("expected_date")}, settings.dayFirst),
        amountWordPredicate({QStringLiteral("total_cost")}),
    };
    return buildSearchFilter(columns, text, o);
}

SelectStatement InboundOrdersDao::listStatement(const InboundListQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("inbound_orders");
    s.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {q.userId});
    if (auto f = searchFilter(q.searchText, q.settings)) s.addWhere(*f);
    if (q.status) s.addWhere(QStringLiteral("status = ?"), {*q.status});
    if (q.overdueOnly)
        s.addWhere(QStringLiteral("expected_date IS NOT NULL AND expected_date < ? AND NOT (status = ?) "
                                  "AND NOT (status = ?)"),
                   {q.now, QStringLiteral("delivered"), QStringLiteral("cancelled")});
    const QString dir = q.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    switch (q.sortColumn) {
    case InboundSortColumn::updatedAt: s.orderBy << QStringLiteral("COALESCE(updated_at, created_at)") + dir; break;
    }
    s.orderBy << QStringLiteral("id ASC");
    s.limit = q.limit;
    return s;
}

ListStream<InboundOrdersTableData> InboundOrdersDao::watchForList(const InboundListQuery& query) {
    const SelectStatement s = listStatement(query);
    return liveList<InboundOrdersTableData>(
        attachedDatabase(), {QStringLiteral("inbound_orders")},
        [sql = s.sql(), params = s.params()](SqlConnection& c) { return InboundOrdersTable::query(c, sql, params); });
}

QCoro::Task<std::vector<InboundOrdersTableData>> InboundOrdersDao::fetchForUser(QString userId) {
    return liveRowsOfUser<InboundOrdersTable>(executor(), std::move(userId),
                                              QStringLiteral("COALESCE(updated_at, created_at) DESC"));
}

}  // namespace qw
