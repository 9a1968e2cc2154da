/*
 * Works out what a refund or its undoing does to the figures of a document, a job and the stock.
 * Credit notes are summed by magnitude with cancelled ones left out, and document refund figures
 * come back negative or zero. Amounts are rounded to the currency's decimals at each stage, so
 * comparisons allow a tolerance and a final refund takes the exact remainder where it can. The
 * functions keep no state and return new values; the caller stores them.
 */
#include "features/records/refund_figures.h"

#include "core/errors.h"
#include "core/money.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qw {

namespace {

constexpr double kEpsilon = 0.000000001;

double unit(int decimals) { return std::pow(10.0, -decimals); }

// One unit per line plus one: how far rounded sums over n lines may drift.
double lineTolerance(int decimals, qsizetype lines) { return unit(decimals) * double(lines + 1) + kEpsilon; }

// -x without a negative zero.
double negated(double x) { return x == 0 ? 0.0 : -x; }

bool isLive(const Invoice& d) { return d.status.toLower() != QLatin1String("cancelled"); }

double sumLineTotals(const QList<InvoiceLineItem>& lines) {
    double sum = 0;
    for (const InvoiceLineItem& l : lines) sum += l.lineTotal;
    return sum;
}

// |discount|, |tax_amount| and |total| summed over the live documents.
struct CreditSums {
    double discount = 0;
    double tax = 0;
    double total = 0;
};

// Magnitudes are added, so a credit note counts the same whether its amounts are stored negative
// or positive.
CreditSums creditSums(const std::vector<Invoice>& credits) {
    CreditSums s;
    for (const Invoice& c : credits) {
        if (!isLive(c)) continue;
        s.discount += std::abs(c.discount);
        s.tax += std::abs(c.taxAmount);
        s.total += std::abs(c.total);
    }
    return s;
}

}  // namespace

// The order of the tests decides the answer: status comes first, then the two point-of-sale cases,
// and the job last. A paid document that was converted from a receipt and also has a job is
// posConverted.
RefundEligibility refundEligibilityOf(const Invoice& document, bool convertedFromReceipt, bool jobDone) {
    const QString status = document.status.toLower();
    if (status == QLatin1String("refunded")) return RefundEligibility::alreadyRefunded;
    if (status != QLatin1String("paid")) return RefundEligibility::notPayable;
    if (document.internalNotes == QLatin1String("__pos__")) return RefundEligibility::posOrigin;
    if (convertedFromReceipt) return RefundEligibility::posConverted;
    if (document.jobId && !document.jobId->isEmpty())
        return jobDone ? RefundEligibility::job : RefundEligibility::jobNotCompleted;
    return RefundEligibility::documentOnly;
}

TaxMode taxModeFromString(const QString& text) { return taxModeFromStored(text).value_or(TaxMode::inclusive); }

// Exclusive example with 2 decimals: a line of 100 at 20% with discount 10 has ratio 0.1, so tax
// is 18 on 90, net is 100 and total is 100 - 10 + 18 = 108. Inclusive, a line of 120 at 20%
// without discount holds tax 20 and net 100. The results are returned negated.
RefundFigures refundFiguresForLines(const QList<InvoiceLineItem>& lines, TaxMode mode, int decimals, double discount,
                                    std::optional<double> discountRatio) {
    const double sum = sumLineTotals(lines);
    double ratio = 0;
    // A given ratio replaces the one derived from these lines, but only when there is a discount.
    // A zero or negative sum gives ratio 0, which avoids the division.
    if (discount > 0) ratio = discountRatio ? *discountRatio : (sum > 0 ? discount / sum : 0);
    double lineTaxes = 0;
    for (const InvoiceLineItem& l : lines) {
        const double g = l.lineTotal * (1 - ratio);
        double tax = 0;
        if (g > 0 && l.taxRate > 0)
            tax = mode == TaxMode::exclusive ? g * l.taxRate / 100 : g - g / (l.taxRate / 100 + 1);
        // Each line's tax is rounded before adding: three lines of 0.333 give 0.99, whereas
        // rounding once at the end would give 1.00.
        lineTaxes += roundTo(tax, decimals);
    }
    const double f = roundTo(sum, decimals);
    const double tax = roundTo(lineTaxes, decimals);
    const double m = roundTo(discount, decimals);
    // Inclusive net is found by subtraction, so net and tax add up to the rounded line sum.
    const double net = mode == TaxMode::exclusive ? f : roundTo(f - tax, decimals);
    const double total = roundTo(net - m + tax, decimals);
    return {negated(m), negated(net), negated(tax), negated(total)};
}

// Figures are first computed from the chosen lines. When finalRefund is set, they are replaced by
// what the earlier credits left of the document, provided the two agree within the tolerance.
RefundFigures computeRefundTotals(const Invoice& document, int decimals, const QList<InvoiceLineItem>& chosen,
                                  const std::vector<Invoice>& earlierCredits, bool finalRefund) {
    const double s = sumLineTotals(document.lineItems);
    const double c = sumLineTotals(chosen);
    const CreditSums earlier = creditSums(earlierCredits);

    double share = 0;
    if (document.discount > 0 && roundTo(s, decimals) > 0 && roundTo(c, decimals) > 0) {
        // The chosen lines get their part of the discount, capped by what is left. With discount
        // 10, lines of 100 and 40 chosen, the share is 4; if earlier credits used 7, it is 3.
        const double rest = roundTo(document.discount - earlier.discount, decimals);
        if (rest > 0)
            share = std::min(roundTo(document.discount * roundTo(c, decimals) / roundTo(s, decimals), decimals), rest);
    }
    // The stored discount is always an amount.
    const double ratio = document.discount > 0 && s > 0 ? document.discount / s : 0;
    const RefundFigures figures =
        refundFiguresForLines(chosen, taxModeFromString(document.taxMode), decimals, share, ratio);
    if (!finalRefund) return figures;

    // Three equal refunds of a 100.00 document show the purpose: after 33.33 twice, 33.34 is left
    // while the lines give 33.33. The difference is within 0.04, the tolerance for three lines, so
    // 33.34 is refunded and nothing remains.
    const double tolerance = lineTolerance(decimals, document.lineItems.size());
    const double r = roundTo(document.total - earlier.total, decimals);
    const double t = roundTo(document.taxAmount - earlier.tax, decimals);
    const double u = roundTo(document.discount - earlier.discount, decimals);
    // A negative rest means the credits already exceed the document, so the remainder cannot be
    // used.
    if (r < 0 || t < 0 || u < 0) return figures;
    if (std::abs(r - std::abs(figures.total)) > tolerance || std::abs(t - std::abs(figures.tax)) > tolerance ||
        std::abs(u - std::abs(figures.discount)) > tolerance)
        return figures;
    // Net is worked back from total = net - discount + tax, which keeps the four figures
    // consistent.
    const RefundFigures rests{negated(u), negated(roundTo(r + u - t, decimals)), negated(t), negated(r)};
    if (document.discount > 0 && rests.discount == 0) return figures;
    return rests;
}

// A shortfall of up to half a money unit still counts as complete.
bool refundCompletesTotal(int decimals, const std::vector<Invoice>& earlierCredits, double documentTotal,
                          double refundTotal) {
    const double earlier = creditSums(earlierCredits).total;
    return std::abs(refundTotal) + earlier + halfMoneyUnit(decimals) >= std::abs(documentTotal);
}

QMap<QString, double> sumQuantitiesById(const std::vector<Invoice>& documents) {
    QMap<QString, double> out;
    for (const Invoice& d : documents) {
        if (!isLive(d)) continue;
        for (const InvoiceLineItem& l : d.lineItems)
            if (!l.id.isEmpty()) out[l.id] += std::abs(l.quantity);
    }
    return out;
}

// Quantities are added per id first, so lines sharing an id are judged together. With 3 on the
// document and 1 refunded before, choosing 2 covers the line and choosing 1 does not.
bool refundCoversAllLines(const QList<InvoiceLineItem>& lines, const QList<InvoiceLineItem>& chosen,
                          const QMap<QString, double>& alreadyRefunded) {
    if (lines.isEmpty() || chosen.isEmpty()) return false;
    QMap<QString, double> onDocument, taken;
    for (const InvoiceLineItem& l : lines) {
        // A line without an id cannot be matched to a choice, so full cover is never claimed.
        if (l.id.isEmpty()) return false;
        onDocument[l.id] += std::abs(l.quantity);
    }
    for (const InvoiceLineItem& l : chosen) taken[l.id] += std::abs(l.quantity);
    for (auto it = onDocument.cbegin(); it != onDocument.cend(); ++it) {
        const double left = *it - alreadyRefunded.value(it.key(), 0);
        // Already refunded in full earlier, so nothing has to be chosen for it.
        if (left <= kEpsilon) continue;
        if (taken.value(it.key(), 0) + kEpsilon < left) return false;
    }
    return true;
}

// Removes rounding drift when the whole document is refunded: amount 99.99 against a job price of
// 100.00 over two lines is within 0.03, so the job's own price and tax are used.
JobRefundAmounts finalJobRefundAmounts(int decimals, int lineCount, bool coversAllLines, double amount, double jobPrice,
                                       double jobTaxAmount, double tax) {
    if (coversAllLines && jobPrice > 0 && std::abs(jobPrice - amount) <= lineTolerance(decimals, lineCount))
        return {roundTo(jobPrice, decimals), jobTaxAmount < 0 ? 0.0 : roundTo(jobTaxAmount, decimals)};
    return {amount, tax};
}

// Moves money from remaining to refunded. With price 100, tax 20, amount 40 and tax 8, there
// remain 60 and 12, and the refunded totals grow by 40 and 8.
JobRefundResult computeJobRefund(int decimals, double price, double refundedAmount, double refundedTax,
                                 double taxAmount, double amount, double tax) {
    if (amount < 0 || tax < 0) throw std::invalid_argument("İade tutarı negatif olamaz");
    const double a = roundTo(amount, decimals);
    double x = roundTo(tax, decimals);
    const double p = roundTo(price, decimals);
    const double half = halfMoneyUnit(decimals);
    if (a - p > half) throw RefundExceedsRemainingException(a, p);
    const double rest = p - a;
    JobRefundResult r;
    r.remainingPrice = std::abs(rest) > half ? roundTo(rest, decimals) : 0;
    const double k = roundTo(taxAmount, decimals);
    // Tax taken back cannot exceed the tax the job still has.
    x = std::min(x, k);
    // Once no price remains, no tax may remain either: refunding all of 100 with tax 18 out of 20
    // still moves the full 20 to refundedTax.
    r.remainingTax = r.remainingPrice != 0 ? roundTo(k - x, decimals) : 0;
    r.refundedAmount = roundTo(refundedAmount + (p - r.remainingPrice), decimals);
    r.refundedTax = roundTo(refundedTax + (k - r.remainingTax), decimals);
    return r;
}

// Never gives more than was refunded, apart from rounding. If the amount has more decimals than
// the currency and nearly uses up the refund, all of it is taken: 33.333 against 33.34 gives
// 33.34, not 33.33 with 0.01 left behind.
double undoRefundAmount(int decimals, double amount, double refunded) {
    double e = std::min(amount, refunded);
    if (std::abs(amount - roundTo(amount, decimals)) >= kEpsilon && std::abs(refunded - e) <= unit(decimals) + kEpsilon)
        e = refunded;
    return roundTo(e, decimals);
}

// Another live credit note means part of the refund belongs to that one, so this note cannot take
// it whole.
bool undoTakesWholeRefund(int decimals, const Invoice& creditNote, const std::vector<Invoice>& liveCreditNotes,
                          double jobRefundedAmount, double creditAmount) {
    for (const Invoice& other : liveCreditNotes)
        if (other.id != creditNote.id && isLive(other)) return false;
    return std::abs(jobRefundedAmount - creditAmount) <= lineTolerance(decimals, creditNote.lineItems.size());
}

// Lines carry no used item id, so they are matched by position, in the order of usedItems. An
// empty map means no suggestion.
QMap<QString, qint64> suggestRestockQuantities(const QList<RefundLineChoice>& chosen,
                                               const QList<InvoiceLineItem>& lines, const QList<JobUsedItem>& usedItems,
                                               int decimals) {
    // Line position -> the used item it came from.
    QList<const JobUsedItem*> owner(lines.size(), nullptr);
    qsizetype j = 0;
    for (const JobUsedItem& item : usedItems) {
        // More items than lines: the positions no longer tell which line is whose.
        if (j >= lines.size()) return {};
        owner[j] = &item;
        // An item with a second price may fill two lines; the next line is its own only if its
        // unit price matches price2. Otherwise the item takes one line.
        if (item.price2 && j + 1 < lines.size() &&
            std::abs(lines[j + 1].unitPrice - *item.price2) < halfMoneyUnit(decimals)) {
            owner[j + 1] = &item;
            j += 2;
        } else {
            j += 1;
        }
    }
    QMap<QString, qint64> out;
    for (const RefundLineChoice& c : chosen) {
        const auto at =
            std::find_if(lines.cbegin(), lines.cend(), [&](const InvoiceLineItem& l) { return l.id == c.id; });
        // One unknown id drops the whole suggestion instead of returning a partial one.
        if (at == lines.cend()) return {};
        const JobUsedItem* item = owner[at - lines.cbegin()];
        // A line after the last used item has no owner and returns nothing to stock.
        if (!item) continue;
        // Stock moves in whole pieces: 1.5 becomes 2, while 0.4 becomes 0 and is skipped.
        const qint64 quantity = qint64(std::llround(std::abs(c.quantity)));
        if (quantity < 1) continue;
        // Two price lines of one item add up under its id.
        out[item->id] += quantity;
    }
    return out;
}

// Returning 2 of 5 keeps the item with 3; returning all 5 or more removes it from the list.
QList<JobUsedItem> usedItemsAfterRestock(const QList<JobUsedItem>& usedItems, const QMap<QString, qint64>& returned) {
    QList<JobUsedItem> out;
    for (const JobUsedItem& item : usedItems) {
        const qint64 left = item.quantity - returned.value(item.id, 0);
        if (left < 1) continue;
        JobUsedItem kept = item;
        kept.quantity = left;
        out.append(kept);
    }
    return out;
}

// Unit price and tax rate keep their sign, so quantity times price still agrees with the negated
// amounts.
InvoiceLineItem negatedLineCopy(const InvoiceLineItem& line) {
    InvoiceLineItem l = line;
    l.quantity = -line.quantity;
    l.amount = -line.amount;
    l.lineTotal = -line.lineTotal;
    return l;
}

InvoiceLineItem absoluteLineCopy(const InvoiceLineItem& line) {
    InvoiceLineItem l = line;
    l.quantity = std::abs(line.quantity);
    l.amount = std::abs(line.amount);
    l.lineTotal = std::abs(line.lineTotal);
    return l;
}

}  // namespace qw
