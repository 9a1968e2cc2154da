#pragma once
// The figures the job detail screen shows about a job's money: the profit,
// the confirmed payments per method, the provider references, the tax rate
// text and the line amounts of each used stock item. Nothing here writes data.
#include "core/job.h"
#include "data/tables/job_payments_table.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

// price - cost - (tax_amount while the job applies tax).
double jobProfit(const Job& job);

// One payment method with the sum of its confirmed payments (tips included).
struct MethodTotal {
    QString method;  // upper-cased
    double amount = 0;
    bool operator==(const MethodTotal&) const = default;
};
// The confirmed payments summed per upper-cased method, largest sum first;
// equal sums keep the order in which their method first appears.
QList<MethodTotal> confirmedTotalsByMethod(const std::vector<JobPaymentsTableData>& payments);
// The references of the confirmed payments taken by a provider: provider_ref,
// else our_ref (trimmed); payments with neither give none.
QStringList providerReferences(const std::vector<JobPaymentsTableData>& payments);

// The distinct tax rates of the job's used items (each its own, else the
// job's) and of a manual cost above 0 (its own, else the job's).
QList<double> jobDistinctTaxRates(const Job& job);
// The rate text: one rate (or none: the job's) through `formatRate`; two or
// more rates: "jobs.various_rates".
QString jobTaxRateText(const Job& job, const std::function<QString(double)>& formatRate);

// One used item as the detail lists it: "3x  •  10.00  •  20%", or
// "1x 10.00  +  2x 8.00  •  20%" when it has a second price and two or more units.
QString usedItemDetailLine(const JobUsedItem& item, double jobTaxRate, const std::function<QString(double)>& money,
                           const std::function<QString(double)>& formatRate);
// The sum of the item's line amounts at `decimals`.
double usedItemTotal(const JobUsedItem& item, int decimals);

}  // namespace qw
