/*
 * Gives the shared paged-list code what it needs to show inbound orders: the ranking fields, the
 * fetch for a query, the layout, the empty views, and how a delete is worded, run and refused. The
 * provider builds its controllers through inboundOrdersListController, which ties a query to the
 * repository's watch. A delete runs through deleteConfirmed, where inboundDeleteRefusal turns a
 * stock error into a toast.
 */
#include "features/inbound/inbound_list_query.h"

#include "core/errors.h"
#include "features/inbound/inbound_repo.h"
#include "ui/style/list_metrics.h"

namespace qw {

namespace LM = ListMetrics;

RelevanceDescriptor inboundOrderSearchFields(const InboundOrder& o) {
    return {humanizeKey(o.orderNumber), humanizeKey(o.supplierName), lastChangeOf(o.createdAt, o.updatedAt)};
}

// The fetch copies its repository: a controller may outlive the caller's reference.
std::unique_ptr<PagedListController<InboundOrder>> inboundOrdersListController(const lists::InboundListQuery& q,
                                                                               const InboundRepo& repo) {
    // The search text is used twice: as typed for the ranking, and through searchTextOf as the
    // repository's search argument. q.sort is not passed on.
    return listControllerOf<InboundOrder>(q.searchText, &inboundOrderSearchFields, [q, repo](qint64 limit) {
        return repo.watchOrderList(limit, searchTextOf(q.searchText), q.status, q.overdueOnly);
    });
}

ListProvider<lists::InboundListQuery, InboundOrder>& inboundOrdersListProvider() {
    return processListProvider(&inboundOrdersListController);
}

const ListBodyConfig& inboundOrdersListBodyConfig() {
    static const ListBodyConfig config{
        "inbound_orders", 360, 6, {LM::inboundPadH, LM::listGridPadTop, LM::inboundPadH, 0}, LM::moduleTileHeight, true,
        LM::inboundRowGap};
    return config;
}

DeleteConfirmation inboundDeleteConfirmation(const InboundOrder& o) {
    // An order received into stock takes its stock back when deleted, and says so.
    return {QStringLiteral("common.delete"),
            o.receivedToInventory ? QStringLiteral("inbound.delete_order_confirm_with_stock")
                                  : QStringLiteral("inbound.delete_order_confirm"),
            o.orderNumber};
}

ListEmptySpec inboundOrdersEmptyView(const lists::InboundListQuery& q) {
    // One filter is enough: status "pending" with no search text gives the no-results view, and
    // the inviting empty view is left for a query with nothing set.
    if (listSearching(q.searchText) || q.status || q.overdueOnly) {
        ListEmptySpec s = ListEmptySpec::noResults();
        s.badge = ListEmptySpec::Badge::circle;
        s.badgeAlpha = LM::emptyMutedCircleAlpha;
        return s;
    }
    return listEmptyCircle("local_shipping", "inbound.empty_title", "inbound.empty_subtitle");
}

std::optional<ListToast> inboundDeleteRefusal(const std::exception_ptr& error) {
    return listRefusalOf<InboundStockError>(error, [](const InboundStockError& e) { return ListToast{e.code(), {}}; });
}

QCoro::Task<void> InboundOrdersList::deleteConfirmed(QPointer<QWidget> list, DeleteOrder deleteOrder, QString orderId,
                                                     bool receivedToInventory) {
    const QString id = orderId;
    const bool reverse = receivedToInventory;
    // The operation holds its own callback, id and flag, so it does not depend on this coroutine's
    // locals when it runs.
    ListOperation run = [deleteOrder = std::move(deleteOrder), id, reverse] { return deleteOrder(id, reverse); };
    QCoro::Task<bool> action = runListAction(
        list, std::move(run), ListToast{QStringLiteral("inbound.delete_success"), {}}, &inboundDeleteRefusal);
    co_await std::move(action);
}

}  // namespace qw
