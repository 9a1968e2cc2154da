#pragma once
// Refunding a paid document with credit notes: whether it may be refunded,
// what of its lines is left, the credit note's figures (the final refund
// takes exactly what is left, rounding rests included), how a refund and its
// undoing move a linked job's figures, and which used stock a refund offers to
// put back. Plain calculation over loaded records.
#include "core/enums.h"
#include "core/job.h"
#include "features/records/invoice.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

// RefundEligibility (core/enums.h) answers "may this document be refunded from
// its detail screen".
// First match wins, in the order of the values above.
RefundEligibility refundEligibilityOf(const Invoice& document, bool convertedFromReceipt, bool jobDone);

// "exclusive" gives exclusive; any other text, the empty one too, inclusive.
TaxMode taxModeFromString(const QString& text);

// A credit note's money: all four negative or zero; discount exactly 0 (never
// -0) when none applies.
struct RefundFigures {
    double discount = 0;
    double subtotal = 0;
    double tax = 0;
    double total = 0;
    bool operator==(const RefundFigures&) const = default;
};

// The figures of a set of lines with `discount` spread over them (by
// `discountRatio` when given, else discount / line sum).
RefundFigures refundFiguresForLines(const QList<InvoiceLineItem>& lines, TaxMode mode, int decimals,
                                    double discount = 0, std::optional<double> discountRatio = std::nullopt);

// The credit note for `chosen` lines of `document`, given its earlier credit
// notes (cancelled ones do not count). The final refund takes the exact rests
// of total, tax and discount when they are within one unit per line (plus
// one) of the computed figures.
RefundFigures computeRefundTotals(const Invoice& document, int decimals, const QList<InvoiceLineItem>& chosen,
                                  const std::vector<Invoice>& earlierCredits, bool finalRefund);

// Whether this refund, with the live earlier ones, refunds the whole total
// (within half a unit).
bool refundCompletesTotal(int decimals, const std::vector<Invoice>& earlierCredits, double documentTotal,
                          double refundTotal);

// Line id -> absolute quantity refunded over the live documents given; lines
// without an id are left out.
QMap<QString, double> sumQuantitiesById(const std::vector<Invoice>& documents);

// Whether `chosen` takes everything of `lines` that `alreadyRefunded` left.
// False for no lines, no chosen lines, or a document line without an id.
bool refundCoversAllLines(const QList<InvoiceLineItem>& lines, const QList<InvoiceLineItem>& chosen,
                          const QMap<QString, double>& alreadyRefunded);

// A job's figures after a refund.
struct JobRefundResult {
    double remainingPrice = 0;
    double remainingTax = 0;
    double refundedAmount = 0;  // running totals after this refund
    double refundedTax = 0;
    bool operator==(const JobRefundResult&) const = default;
};

// Throws std::invalid_argument "İade tutarı negatif olamaz" for a negative
// amount or tax, RefundExceedsRemainingException when the amount passes the
// job's price by more than half a unit.
JobRefundResult computeJobRefund(int decimals, double price, double refundedAmount, double refundedTax,
                                 double taxAmount, double amount, double tax);

// The amount and tax to take off the job: its whole price and tax when the
// refund covers every line and its amount is within one unit per line (plus
// one) of the price; otherwise the given ones.
struct JobRefundAmounts {
    double amount = 0;
    double tax = 0;
    bool operator==(const JobRefundAmounts&) const = default;
};
JobRefundAmounts finalJobRefundAmounts(int decimals, int lineCount, bool coversAllLines, double amount, double jobPrice,
                                       double jobTaxAmount, double tax);

// What undoing a refund gives back: the smaller of the amount and what the
// job counts as refunded, that count itself when an unrounded amount is
// within one unit of it; rounded.
double undoRefundAmount(int decimals, double amount, double refunded);
// Undoing the only live credit note of a job whose refunded amount is that
// credit's, within one unit per line (plus one): the whole refund goes back.
bool undoTakesWholeRefund(int decimals, const Invoice& creditNote, const std::vector<Invoice>& liveCreditNotes,
                          double jobRefundedAmount, double creditAmount);

// One refund line as the refund sheet hands it over.
struct RefundLineChoice {
    QString id;
    double quantity = 0;
};

// Stock item id -> whole quantity to put back for the chosen lines, lines
// matched to the job's used items by position (an item with a second price
// owns the line after its own when that line is at the second price). A
// chosen id that is not a line of the document, or more used items than
// lines, gives an empty map.
QMap<QString, qint64> suggestRestockQuantities(const QList<RefundLineChoice>& chosen,
                                               const QList<InvoiceLineItem>& lines, const QList<JobUsedItem>& usedItems,
                                               int decimals);

// The used items that stay with the job once `returned` went back to stock;
// items left below one unit are dropped.
QList<JobUsedItem> usedItemsAfterRestock(const QList<JobUsedItem>& usedItems, const QMap<QString, qint64>& returned);

// A line with quantity, amount and line total negated / made absolute.
InvoiceLineItem negatedLineCopy(const InvoiceLineItem& line);
InvoiceLineItem absoluteLineCopy(const InvoiceLineItem& line);

}  // namespace qw
