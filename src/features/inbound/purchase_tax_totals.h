#pragma once
// What inbound-order lines cost with purchase tax, and what one order cost.
#include "data/tables/inbound_orders_table.h"
#include "features/records/inbound_order.h"

#include <set>
#include <vector>

namespace qw {

struct PurchaseTaxTotals {
    double gross = 0;  // rounded
    std::set<double> rates;
    double tax = 0;  // rounded
};

// Lines with a quantity of 1 or more; on the basis "gross" the unit cost
// already holds the tax, on any other basis the tax comes on top.
PurchaseTaxTotals computePurchaseTaxTotals(const std::vector<InboundOrderItem>& lines, int decimalPlaces);

// The gross of the order's lines; its total cost (0 when null) when it has no
// line or the lines cannot be read.
double inboundOrderAmount(const InboundOrdersTableData& order, int decimalPlaces);

}  // namespace qw
