#pragma once
// The inbound orders list: its query, its ranking, its paged controllers, its body's layout,
// its empty views, its delete confirmation and its delete.
#include "core/enums.h"
#include "features/lists/list_actions.h"
#include "features/lists/module_lists.h"
#include "features/records/inbound_order.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class InboundRepo;

namespace lists {
struct InboundListQuery {
    QString searchText;
    std::optional<QString> status;  // "pending", "in_transit", "delivered", "cancelled"; none for all
    bool overdueOnly = false;
    InboundSort sort = InboundSort::recent;  // always recent; no part of the query's identity
    bool operator==(const InboundListQuery& o) const {
        return searchText == o.searchText && status == o.status && overdueOnly == o.overdueOnly;
    }
};
}  // namespace lists

RelevanceDescriptor inboundOrderSearchFields(const InboundOrder& order);

std::unique_ptr<PagedListController<InboundOrder>> inboundOrdersListController(const lists::InboundListQuery& q,
                                                                               const InboundRepo& repo);
// Over the process-wide repository.
ListProvider<lists::InboundListQuery, InboundOrder>& inboundOrdersListProvider();

// The inbound list can also stand as one column.
const ListBodyConfig& inboundOrdersListBodyConfig();

DeleteConfirmation inboundDeleteConfirmation(const InboundOrder& order);
ListEmptySpec inboundOrdersEmptyView(const lists::InboundListQuery& q);
std::optional<ListToast> inboundDeleteRefusal(const std::exception_ptr& error);

namespace InboundOrdersList {
// The order's receipt is reversed when it was received into stock.
using DeleteOrder = std::function<QCoro::Task<void>(QString id, bool reverseReceipt)>;
QCoro::Task<void> deleteConfirmed(QPointer<QWidget> list, DeleteOrder deleteOrder, QString orderId,
                                  bool receivedToInventory);
}  // namespace InboundOrdersList

}  // namespace qw
