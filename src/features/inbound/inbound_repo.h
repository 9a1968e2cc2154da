#pragma once
// The inbound order repository: the orders list with its status and overdue
// filters, limited to the signed-in user's orders.
#include "data/queries/list_stream.h"
#include "features/feature_repo.h"
#include "features/inbound/inbound_order.h"

#include <QCoroTask>
#include <optional>

namespace qw {

class InboundRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    static InboundRepo& instance();
    static void resetInstance();

    // The signed-in user's orders that are not deleted, most recently changed
    // first, live. Overdue: expected before the moment the list is made and
    // neither delivered nor cancelled. Nobody signed in: one empty list, no query.
    // The order with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<InboundOrder> watchOrder(QString id) const;

    // The signed-in user's order with this id unless it is deleted; none when nobody is
    // signed in (an earlier account's rows stay on disk and are not theirs).
    QCoro::Task<std::optional<InboundOrder>> getOrder(QString id) const;

    // All the signed-in user's orders that are not deleted, in no set order,
    // live. Nobody signed in: one empty list.
    ListStream<InboundOrder> watchOrders() const;

    ListStream<InboundOrder> watchOrderList(qint64 limit, std::optional<QString> searchText = {},
                                            std::optional<QString> status = {}, bool overdueOnly = false) const;
};

}  // namespace qw
