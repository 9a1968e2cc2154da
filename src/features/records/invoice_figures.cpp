/*
 * Works out discount, tax, subtotal and grouped totals from pairs of line total and tax rate, and
 * compares a document's total with the payments made. A caller first reduces document lines to
 * those pairs; the discount amount then feeds the tax, and the tax feeds the subtotal. Nothing is
 * kept between calls, so the same decimals must be passed to each step for the figures to agree.
 */
#include "features/records/invoice_figures.h"

#include "core/money.h"

#include <algorithm>
#include <cmath>

namespace qw {

namespace {

// Exact match: any other text, including an empty one, is handled as tax added on top.
bool isInclusive(const QString& taxMode) { return taxMode == QLatin1String("inclusive"); }

}  // namespace

QList<TaxLine> taxLinesOf(const QList<InvoiceLineItem>& lines) {
    QList<TaxLine> out;
    out.reserve(lines.size());
    for (const InvoiceLineItem& l : lines) out.append({l.lineTotal, l.taxRate});
    return out;
}

double sumLineAmounts(const QList<TaxLine>& lines) {
    double sum = 0;
    for (const TaxLine& l : lines) sum += l.lineTotal;
    return sum;
}

double discountAmount(const QList<TaxLine>& lines, const QString& discountType, double value, int decimals) {
    const double base = sumLineAmounts(lines);
    if (discountType == QLatin1String("percent"))
        return roundTo(base * (std::clamp(value, 0.0, 100.0) / 100), decimals);
    // A fixed discount never exceeds what the lines come to, nor turns negative.
    return std::clamp(value, 0.0, std::max(base, 0.0));
}

double computeLinesTax(const QList<TaxLine>& lines, const QString& taxMode, double discount, int decimals) {
    if (lines.isEmpty()) return 0;
    const double base = sumLineAmounts(lines);
    // The share of each line taken by the discount. Lines of 100 and 50 with a discount of 30 give
    // 0.2, so they are taxed on 80 and 40. A line sum of 0 or less ignores the discount, which
    // also avoids dividing by zero.
    const double ratio = base > 0 ? discount / base : 0;
    const bool inclusive = isInclusive(taxMode);
    double tax = 0;
    for (const TaxLine& l : lines) {
        const double e = l.lineTotal * (1 - ratio);
        double lineTax = 0;
        // A rate of -100 % or less would divide by zero or flip the sign in
        // inclusive mode; no real rate is below 0, so such a line bears no tax.
        if (inclusive) {
            // An amount of 120 at 20 % holds 120 - 120 / 1.2 = 20 of tax. A negative amount gives
            // negative tax here, unlike in the other mode.
            if (l.taxRate > 0) lineTax = e - e / (1 + l.taxRate / 100);
        } else if (e > 0 && l.taxRate > 0) {
            lineTax = e * l.taxRate / 100;
        }
        // Rounded line by line, so the result can differ by small units from a tax taken on the
        // whole sum.
        tax += roundTo(lineTax, decimals);
    }
    return tax;
}

double netOfTax(const QList<TaxLine>& lines, const QString& taxMode, double tax, int decimals) {
    const double sum = sumLineAmounts(lines);
    return isInclusive(taxMode) ? roundTo(sum - tax, decimals) : sum;
}

double percentOfNet(const QList<TaxLine>& lines, double deduction, double base, double value) {
    const double net = base - deduction;
    // Written as a negated comparison so that a NaN net also returns 0.
    if (lines.isEmpty() || !(net > 0)) return 0;
    return roundTo(value / net * 100, 4);
}

QList<TaxLine> groupLineTotalsByTaxRate(int decimals, const QList<TaxLine>& lines) {
    QList<TaxLine> groups;
    for (const TaxLine& l : lines) {
        // Rates are compared exactly, so two that differ in the last digit form separate groups.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const TaxLine& g) { return g.taxRate == l.taxRate; });
        if (it == groups.end())
            groups.append(l);
        else
            it->lineTotal += l.lineTotal;
    }
    // Rounding waits until every line is added, so rounding errors do not pile up within a group.
    for (TaxLine& g : groups) g.lineTotal = roundTo(g.lineTotal, decimals);
    return groups;
}

JobPaymentSummary summarizePayments(int decimals, const QList<PaymentAmount>& payments, double total) {
    double confirmed = 0;
    double pending = 0;
    for (const PaymentAmount& p : payments) {
        if (p.status == PaymentStatus::confirmed)
            confirmed += p.amount;
        else if (p.status == PaymentStatus::pending)
            pending += p.amount;
    }
    return {roundTo(total, decimals), roundTo(confirmed, decimals), roundTo(pending, decimals), decimals};
}

QString statusFromPayment(int decimals, double paid, double total) {
    // Tested first, so an unpaid document with a total of 0 is "draft" and not "paid".
    if (paid <= 0) return QStringLiteral("draft");
    if (paid + halfMoneyUnit(decimals) >= total) return QStringLiteral("paid");
    return QStringLiteral("sent");
}

std::optional<PaymentMismatch> checkPaymentMismatch(int decimals, const JobPaymentSummary& summary, double total) {
    if (summary.confirmed <= 0 && summary.pending <= 0) return std::nullopt;
    const double diff = roundTo(total - summary.confirmed, decimals);
    // The tolerance absorbs differences too small to be a real amount of money.
    if (std::abs(diff) <= halfMoneyUnit(decimals)) return std::nullopt;
    return PaymentMismatch{summary.confirmed, roundTo(total, decimals),
                           diff > 0 ? PaymentMismatchKind::partial : PaymentMismatchKind::exceedsCollected};
}

}  // namespace qw
