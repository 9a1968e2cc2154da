#pragma once
// The figures of one report period and the analytics map they travel in:
// the key names below are what the workbook, the PDF and the reports screen read.
#include <QString>
#include <cstdint>

#include "core/json.h"

namespace qw {

// X(field, kind): kind is Real, Count or List, in the map's key order.
// clang-format off
#define QW_REPORT_FIELDS(X) \
    X(totalRevenue, Real) \
    X(cashRevenue, Real) \
    X(digitalRevenue, Real) \
    X(potentialRevenue, Real) \
    X(posRevenue, Real) \
    X(posCash, Real) \
    X(posCard, Real) \
    X(posTransfer, Real) \
    X(posTax, Real) \
    X(posCogs, Real) \
    X(posCount, Count) \
    X(posWalkInRevenue, Real) \
    X(posWalkInCount, Count) \
    X(posTopProducts, List) \
    X(posTopClients, List) \
    X(totalJobs, Count) \
    X(completedJobs, Count) \
    X(pendingJobs, Count) \
    X(activeJobs, Count) \
    X(cancelledJobs, Count) \
    X(overdueJobs, Count) \
    X(totalExpenses, Real) \
    X(projectedExpenses, Real) \
    X(inventoryPurchases, Real) \
    X(inventoryPurchaseList, List) \
    X(productCost, Real) \
    X(tipsTotal, Real) \
    X(collectedTax, Real) \
    X(deductibleTax, Real) \
    X(purchaseTaxDeductible, Real) \
    X(netTaxDue, Real) \
    X(netProfit, Real) \
    X(grossProfit, Real) \
    X(profitMarginPct, Real) \
    X(avgJobValue, Real) \
    X(pendingReceivables, Real) \
    X(pendingPayables, Real) \
    X(receivableItems, List) \
    X(payableItems, List) \
    X(newClients, Count) \
    X(revenueClientCount, Count) \
    X(revenuePerClient, Real) \
    X(lowStockItems, Count) \
    X(stockValue, Real) \
    X(completionRate, Real) \
    X(netCashPosition, Real) \
    X(overdueInvoiceCount, Count) \
    X(weekdayJobs, Count) \
    X(weekendJobs, Count) \
    X(topProducts, List) \
    X(topClients, List) \
    X(expenseByCategory, List) \
    X(topJobTypes, List)
// clang-format on

struct ReportData {
    using Real = double;
    using Count = int64_t;
    // Each row is a JSON object (text keys).
    using List = Json;

    // Copy-initialised: braces around a Json make a one-element array.
#define QW_REPORT_DECLARE(name, kind) kind name = kindDefault##kind();
    static constexpr double kindDefaultReal() { return 0.0; }
    static constexpr int64_t kindDefaultCount() { return 0; }
    static Json kindDefaultList() { return Json::array(); }
    QW_REPORT_FIELDS(QW_REPORT_DECLARE)
#undef QW_REPORT_DECLARE

    // Counts are truncated (2.9 reads 2); absent or null keys read 0 or an
    // empty list. A value of the wrong kind throws TypeError.
    static ReportData fromMap(const Json& map);
    // All 53 keys, in field order.
    Json toMap() const;
};

// The two figures derived from the tax and cost totals; neither is rounded here.
struct NetTaxAndProfit {
    double netTaxDue = 0;
    double netProfit = 0;

    static NetTaxAndProfit fromTotals(double collectedTax, double deductibleTax, double productCost,
                                      double purchaseTaxDeductible, double expenses, double revenue);
};

}  // namespace qw
