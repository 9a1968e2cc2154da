/*
 * Adds up purchase lines into a gross and a tax sum, rounding only the final sums, and prices an
 * order from the lines stored in it as JSON.
 */
#include "features/inbound/purchase_tax_totals.h"

#include "core/money.h"

namespace qw {

PurchaseTaxTotals computePurchaseTaxTotals(const std::vector<InboundOrderItem>& lines, int decimalPlaces) {
    PurchaseTaxTotals totals;
    double gross = 0;
    double tax = 0;
    for (const InboundOrderItem& line : lines) {
        if (line.quantity < 1) continue;
        const double rate = line.purchaseTaxRate.value_or(0.0);
        double amount = line.unitCost * double(line.quantity);
        double lineTax = 0;
        const bool grossBasis = line.purchaseBasis == u"gross";
        // At a rate of 20, a gross amount of 120 holds 120 - 120 / 1.2 = 20 of tax, while a net
        // amount of 100 gets 20 on top and becomes 120 below.
        if (amount > 0 && rate > 0) lineTax = grossBasis ? amount - amount / (1 + rate / 100) : amount * rate / 100;
        if (!grossBasis) amount += lineTax;
        totals.rates.insert(rate);
        gross += amount;
        tax += lineTax;
    }
    totals.gross = roundTo(gross, decimalPlaces);
    totals.tax = roundTo(tax, decimalPlaces);
    return totals;
}

double inboundOrderAmount(const InboundOrdersTableData& order, int decimalPlaces) {
    const double fallback = order.totalCost.value_or(0.0);
    std::vector<InboundOrderItem> lines;
    try {
        const Json items = Json::parse(order.items.toStdString());
        if (!items.is_array()) return fallback;
        for (const Json& map : items)
            if (map.is_object()) lines.push_back(InboundOrderItem::fromJson(map));
    } catch (const std::exception&) {
        // Unreadable lines: the order counts with its stored total.
        return fallback;
    }
    // Only an empty list falls back; lines that all have a quantity below 1 give 0.
    if (lines.empty()) return fallback;
    return computePurchaseTaxTotals(lines, decimalPlaces).gross;
}

}  // namespace qw
