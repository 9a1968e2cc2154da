/*
 * Stateless helpers: each reads a job, a used item or payment rows and returns a fresh value,
 * leaving its input as it was. The two payment functions skip rows whose status is not exactly
 * "confirmed". The rate text is built on the list of distinct rates, and an item's total on the
 * same usedItemLineAmounts that the job form's pricing uses.
 */
#include "features/jobs/job_money.h"

#include "core/json.h"
#include "core/translations.h"

#include <algorithm>
#include <cmath>

namespace qw {

// With price 120, cost 50 and tax 20 the profit is 50 while tax applies and 70 while it does not,
// as the stored tax amount is then ignored.
double jobProfit(const Job& job) { return job.price - job.cost - (job.taxDeductible ? job.taxAmount : 0.0); }

QList<MethodTotal> confirmedTotalsByMethod(const std::vector<JobPaymentsTableData>& payments) {
    QList<MethodTotal> totals;
    for (const JobPaymentsTableData& row : payments) {
        if (row.status != QLatin1String("confirmed")) continue;
        // Trimming and upper-casing first lets "cash " and "CASH" share one total. A blank method
        // gets a total of its own under an empty name.
        const QString method = row.method.trimmed().toUpper();
        auto it = std::find_if(totals.begin(), totals.end(), [&](const MethodTotal& t) { return t.method == method; });
        if (it == totals.end())
            totals.append(MethodTotal{method, row.amount});
        else
            it->amount += row.amount;
    }
    std::stable_sort(totals.begin(), totals.end(),
                     [](const MethodTotal& a, const MethodTotal& b) { return a.amount > b.amount; });
    return totals;
}

QStringList providerReferences(const std::vector<JobPaymentsTableData>& payments) {
    QStringList refs;
    for (const JobPaymentsTableData& row : payments) {
        // A missing provider reads as blank, so a payment without one gives no reference even when
        // it has an ourRef. Repeated references are kept.
        if (row.status != QLatin1String("confirmed") || row.provider.value_or(QString()).trimmed().isEmpty()) continue;
        QString ref = row.providerRef.value_or(QString()).trimmed();
        if (ref.isEmpty()) ref = row.ourRef.value_or(QString()).trimmed();
        if (!ref.isEmpty()) refs << ref;
    }
    return refs;
}

QList<double> jobDistinctTaxRates(const Job& job) {
    QList<double> rates;
    auto add = [&rates](double rate) {
        // Rates are compared exactly, so two values that differ only in their last digits count as
        // two rates. First-seen order is kept.
        if (std::none_of(rates.begin(), rates.end(), [rate](double r) { return r == rate; })) rates << rate;
    };
    for (const JobUsedItem& item : job.usedItems) add(item.taxRate.value_or(job.taxRate));
    if (job.manualCost > 0) add(job.manualCostTaxRate.value_or(job.taxRate));
    return rates;
}

QString jobTaxRateText(const Job& job, const std::function<QString(double)>& formatRate) {
    const QList<double> rates = jobDistinctTaxRates(job);
    if (rates.size() >= 2) return translate(QStringLiteral("jobs.various_rates"));
    return formatRate(rates.isEmpty() ? job.taxRate : rates.front());
}

QString usedItemDetailLine(const JobUsedItem& item, double jobTaxRate, const std::function<QString(double)>& money,
                           const std::function<QString(double)>& formatRate) {
    const QString rate = formatRate(item.taxRate.value_or(jobTaxRate));
    // A single unit takes this form even with a second price, since the other form would end in
    // "0x".
    if (!item.price2 || item.quantity < 2)
        return QString::number(item.quantity) + QStringLiteral("x  •  ") + money(item.price) + QStringLiteral("  •  ") +
               rate;
    return QStringLiteral("1x ") + money(item.price) + QStringLiteral("  +  ") + QString::number(item.quantity - 1) +
           QStringLiteral("x ") + money(*item.price2) + QStringLiteral("  •  ") + rate;
}

double usedItemTotal(const JobUsedItem& item, int decimals) {
    Json map = Json::object();
    map["quantity"] = item.quantity;
    map["price"] = item.price;
    // The key is left out, not set to null, when there is no second price.
    if (item.price2) map["price_2"] = *item.price2;
    double total = 0;
    for (double amount : usedItemLineAmounts(map, decimals)) total += amount;
    return total;
}

}  // namespace qw
