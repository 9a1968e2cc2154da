#pragma once
// A document's figures from its lines (discount, tax, subtotal, effective
// rate) and its comparison with the payments collected for its job. Pure:
// amounts are rounded to the money decimal places handed in.
#include "core/enum_names.h"
#include "core/enums.h"
#include "features/records/invoice.h"
#include "features/records/job_payment_summary.h"

#include <QList>
#include <QString>
#include <optional>

namespace qw {

QW_ENUM(InvoiceBlockKind, partial, exceedsCollected)

// What a figure needs of a document line.
struct TaxLine {
    double lineTotal = 0;
    double taxRate = 0;

    bool operator==(const TaxLine&) const = default;
};

// The figures' view of document lines: each line's total and tax rate.
QList<TaxLine> taxLinesOf(const QList<InvoiceLineItem>& lines);

// Sum of the line totals, not rounded.
double sumLineAmounts(const QList<TaxLine>& lines);

// "percent": the value limited to 0..100 as a share of the line sum, rounded;
// any other type ("fixed"): the value limited to 0..line sum, not rounded.
double discountAmount(const QList<TaxLine>& lines, const QString& discountType, double value, int decimals);

// The document's tax with the discount spread over the lines in proportion to
// their totals: the sum of the line taxes, each rounded. Exclusive mode taxes
// only positive amounts; inclusive mode takes the tax out of each amount.
double computeLinesTax(const QList<TaxLine>& lines, const QString& taxMode, double discount, int decimals);

// Subtotal: in inclusive mode the line sum less the tax (rounded), otherwise
// the line sum.
double netOfTax(const QList<TaxLine>& lines, const QString& taxMode, double tax, int decimals);

// value as a percentage of (base - deduction), to 4 decimals; 0 without lines
// or when nothing is left of the base.
double percentOfNet(const QList<TaxLine>& lines, double deduction, double base, double value);

// One entry per distinct rate, in the order of first appearance, its sum
// rounded.
QList<TaxLine> groupLineTotalsByTaxRate(int decimals, const QList<TaxLine>& lines);

// A payment as the summary counts it; one without a status counts for nothing.
struct PaymentAmount {
    double amount = 0;
    std::optional<PaymentStatus> status;
};

// Confirmed and pending amounts summed apart (failed and refunded left out),
// each rounded, with the total rounded.
JobPaymentSummary summarizePayments(int decimals, const QList<PaymentAmount>& payments, double total);

// "draft" when nothing is paid, "paid" when the paid amount covers the total
// within half a unit, otherwise "sent".
QString statusFromPayment(int decimals, double paid, double total);

using PaymentMismatchKind = InvoiceBlockKind;

struct PaymentMismatch {
    double collected = 0;
    double total = 0;
    PaymentMismatchKind kind = PaymentMismatchKind::partial;

    bool operator==(const PaymentMismatch&) const = default;
};

// How a document total differs from the job's confirmed payments by more than
// half a unit; nothing when the job has no confirmed or pending payment.
// Pending payments only decide whether the check runs.
std::optional<PaymentMismatch> checkPaymentMismatch(int decimals, const JobPaymentSummary& summary, double total);

}  // namespace qw
