// Refunds of paid documents: who may be refunded, the credit note's figures
// (the final refund absorbing the rounding rests), what of the lines is left,
// the linked job's figures of a refund and of its undoing, and the stock a
// refund offers to put back.
#include "core/errors.h"
#include "features/records/refund_figures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qw {
namespace {

// Checks the money and stock arithmetic of refunds on records built in memory, without a database.
// The helpers build a line, a paid document and the credit note that a computed refund would leave
// behind; feeding that note back as an earlier one is how a series of partial refunds is played
// through. Figures and line quantities of a credit note are negative, while the job's refund
// amounts are positive. The tests go from who may be refunded, through the note's totals and the
// lines left, to the linked job, the undoing and the restock.
InvoiceLineItem line(const char* id, double quantity, double unitPrice, double taxRate = 0) {
    InvoiceLineItem l;
    l.id = id;
    l.quantity = quantity;
    l.unitPrice = unitPrice;
    l.amount = quantity * unitPrice;
    l.lineTotal = quantity * unitPrice;
    l.taxRate = taxRate;
    return l;
}

// The totals are taken as given and not worked out from the lines, so a caller must pass figures
// that agree with each other and with the tax mode. For example lines of 60 and 40 less a discount
// of 10 are 90, and with 18 tax the total is 108.
Invoice document(QList<InvoiceLineItem> lines, double discount, double tax, double total, const char* mode) {
    Invoice d;
    d.id = "doc";
    d.status = "paid";
    d.lineItems = std::move(lines);
    d.discount = discount;
    d.taxAmount = tax;
    d.total = total;
    d.taxMode = mode;
    return d;
}

// Turns computed figures into a stored credit note. The figures are negative already and are
// copied as they are, while the lines still have to be negated.
Invoice credit(const RefundFigures& f, QList<InvoiceLineItem> lines, const char* status = "paid") {
    Invoice c;
    c.documentType = "credit_note";
    c.status = status;
    c.discount = f.discount;
    c.taxAmount = f.tax;
    c.total = f.total;
    // Changes the function's own copy of the list, so the caller's chosen lines keep their
    // positive quantities.
    for (InvoiceLineItem& l : lines) l = negatedLineCopy(l);
    c.lineItems = std::move(lines);
    return c;
}

TEST(RefundEligibility, FirstMatchingRuleDecides) {
    struct Case {
        const char* name;
        const char* status;
        const char* internalNotes;
        std::optional<QString> jobId;
        bool converted;
        bool jobDone;
        RefundEligibility want;
    };
    using E = RefundEligibility;
    // The rows follow the order of the rules, and the early ones also satisfy later rules: the
    // first is a refunded counter sale with a finished job, and being refunded decides. "Refunded"
    // and "PAID" show that the status is compared without regard to case.
    const Case cases[] = {
        {"refunded in any case", "Refunded", "__pos__", QString("j"), true, true, E::alreadyRefunded},
        {"not paid", "sent", "", std::nullopt, false, false, E::notPayable},
        {"counter sale before its job", "paid", "__pos__", QString("j"), true, true, E::posOrigin},
        {"converted receipt", "PAID", "", QString("j"), true, true, E::posConverted},
        {"job done", "paid", "", QString("j"), false, true, E::job},
        {"job not done", "paid", "", QString("j"), false, false, E::jobNotCompleted},
        {"empty job id is no job", "paid", "", QString(""), false, false, E::documentOnly},
        {"no job", "paid", "", std::nullopt, false, false, E::documentOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Invoice d;
        d.status = c.status;
        d.internalNotes = c.internalNotes;
        d.jobId = c.jobId;
        EXPECT_EQ(refundEligibilityOf(d, c.converted, c.jobDone), c.want);
    }
    // Unlike the status, the tax mode is compared exactly. Anything but "exclusive" in lower case,
    // empty text included, reads as inclusive.
    EXPECT_EQ(taxModeFromString("exclusive"), TaxMode::exclusive);
    EXPECT_EQ(taxModeFromString(""), TaxMode::inclusive);
    EXPECT_EQ(taxModeFromString("Exclusive"), TaxMode::inclusive);
}

TEST(RefundFigures, CreditNoteOfChosenLines) {
    struct Case {
        const char* name;
        Invoice document;
        QList<InvoiceLineItem> chosen;
        RefundFigures want;
    };
    // The wanted figures are discount, net of the lines, tax and total. In the inclusive case 120
    // at 20% splits into 100 and 20. In the discount case the chosen line is 60 of 100, so it
    // bears 6 of the discount of 10: tax is 20% of 54, or 10.8, and the total 64.8.
    const Case cases[] = {
        {"exclusive, no discount",
         document({line("a", 1, 100, 20)}, 0, 20, 120, "exclusive"),
         {line("a", 1, 100, 20)},
         {0, -100, -20, -120}},
        {"inclusive",
         document({line("a", 1, 120, 20)}, 0, 20, 120, "inclusive"),
         {line("a", 1, 120, 20)},
         {0, -100, -20, -120}},
        {"a discount spread by the document's ratio",
         document({line("a", 1, 60, 20), line("b", 1, 40, 20)}, 10, 18, 108, "exclusive"),
         {line("a", 1, 60, 20)},
         {-6, -60, -10.8, -64.8}},
        {"a zero rate bears no tax in either mode",
         document({line("a", 2, 10)}, 0, 0, 20, "inclusive"),
         {line("a", 2, 10)},
         {0, -20, 0, -20}},
        {"nothing chosen", document({line("a", 1, 10)}, 0, 0, 10, "exclusive"), {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RefundFigures got = computeRefundTotals(c.document, 2, c.chosen, {}, false);
        EXPECT_EQ(got, c.want);
        // Negative zero compares equal to zero, so the comparison above would let it pass. It has
        // to be caught by its sign bit, or it could show up as "-0".
        if (got.discount == 0) {
            EXPECT_FALSE(std::signbit(got.discount)) << "no negative zero";
        }
    }
}

TEST(RefundFigures, ThreeOneLineRefundsAddUpToTheTotal) {
    // Three equal lines with a discount of 10 do not divide evenly: each share is 3.33 and each
    // total 6.67, which three times over would be 20.01 for a document of 20. The last refund
    // therefore takes what remains, a discount of 3.34 and a total of 6.66.
    const QList<InvoiceLineItem> lines = {line("a", 1, 10), line("b", 1, 10), line("c", 1, 10)};
    const Invoice doc = document(lines, 10, 0, 20, "exclusive");
    std::vector<Invoice> earlier;
    const struct {
        int line;
        bool final;
        RefundFigures want;
    } steps[] = {
        {0, false, {-3.33, -10, 0, -6.67}},
        {1, false, {-3.33, -10, 0, -6.67}},
        {2, true, {-3.34, -10, 0, -6.66}},
    };
    double refunded = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        const QList<InvoiceLineItem> chosen = {lines[s.line]};
        // Taken from the notes issued before this step, so the chosen line is not counted as
        // already refunded.
        const QMap<QString, double> already = sumQuantitiesById(earlier);
        EXPECT_EQ(refundCoversAllLines(lines, chosen, already), s.final);
        const RefundFigures f = computeRefundTotals(doc, 2, chosen, earlier, s.final);
        EXPECT_EQ(f, s.want);
        // Judges by money what refundCoversAllLines() judges by lines, and the two must agree at
        // each step: after two refunds 13.34 of 20 is returned, after the third all of it.
        EXPECT_EQ(refundCompletesTotal(2, earlier, doc.total, f.total), s.final);
        refunded += f.total;
        // Added last, so that the checks and figures of this step see the earlier notes alone.
        earlier.push_back(credit(f, chosen));
    }
    EXPECT_NEAR(refunded, -20, 1e-9);
    // A cancelled credit note gives its lines back to refund.
    earlier.back().status = "cancelled";
    // The note for "c" no longer counts, while "a" still gives 1: quantities are summed as
    // positive numbers although the note's lines are negative.
    EXPECT_EQ(sumQuantitiesById(earlier).value("c"), 0);
    EXPECT_EQ(sumQuantitiesById(earlier).value("a"), 1);
}

TEST(RefundFigures, FinalRefundKeepsItsFiguresWhenTheRestsDoNotFit) {
    const QList<InvoiceLineItem> lines = {line("a", 1, 10), line("b", 1, 10)};
    const Invoice doc = document(lines, 0, 0, 20, "exclusive");
    // An earlier credit note took more than its share: the rest is negative.
    const std::vector<Invoice> earlier = {credit({0, -15, 0, -25}, {line("a", 1, 10)})};
    // Taking the rest would give a total of 20 less 25, or -5, which is no refund. The figures of
    // the chosen line itself are kept instead, -10.
    EXPECT_EQ(computeRefundTotals(doc, 2, {line("b", 1, 10)}, earlier, true), (RefundFigures{0, -10, 0, -10}));
}

TEST(RefundLines, WhatIsLeftToRefund) {
    const QList<InvoiceLineItem> lines = {line("a", 2, 5), line("b", 1, 5)};
    const QMap<QString, double> oneOfA = {{"a", 1}};
    struct Case {
        const char* name;
        QList<InvoiceLineItem> documentLines;
        QList<InvoiceLineItem> chosen;
        QMap<QString, double> already;
        bool want;
    };
    // A line is covered when the earlier and the chosen quantity together reach its own: for "a"
    // that is 1 and 1 of 2. A line without an id cannot be matched, so the answer is no even when
    // that very line is chosen.
    const Case cases[] = {
        {"the rest of a line and the other line", lines, {line("a", 1, 5), line("b", 1, 5)}, oneOfA, true},
        {"only the other line", lines, {line("b", 1, 5)}, oneOfA, false},
        {"negative quantities count by size", lines, {line("a", -2, 5), line("b", -1, 5)}, {}, true},
        {"nothing chosen", lines, {}, {}, false},
        {"a line without an id", {line("", 1, 5)}, {line("", 1, 5)}, {}, false},
        {"everything refunded before", lines, {line("b", 1, 5)}, {{"a", 2}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refundCoversAllLines(c.documentLines, c.chosen, c.already), c.want);
    }
}

TEST(JobRefund, RemainingAndRunningTotals) {
    struct Case {
        const char* name;
        double price, refundedAmount, refundedTax, taxAmount, amount, tax;
        JobRefundResult want;
    };
    // The wanted results are the job's remaining price and tax, then its refunded amount and tax
    // so far. The price passed in is what earlier refunds have left, so 60 with 40 refunded before
    // ends at 0 and 100. A refund tax of 9 on a job with 5 is cut to 5.
    const Case cases[] = {
        {"half of the job", 100, 0, 0, 20, 50, 10, {50, 10, 50, 10}},
        {"within half a unit takes all", 50, 0, 0, 0, 50.004, 0, {0, 0, 50, 0}},
        {"tax limited to the job's", 100, 0, 0, 5, 40, 9, {60, 0, 40, 5}},
        {"earlier refunds add up", 60, 40, 5, 0, 60, 0, {0, 0, 100, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeJobRefund(2, c.price, c.refundedAmount, c.refundedTax, c.taxAmount, c.amount, c.tax), c.want);
    }
    // One cent above the price is too much, while 50.004 in the table above was taken as the whole
    // 50. Negative amounts or taxes are refused as invalid arguments, a different error from
    // exceeding the rest.
    EXPECT_THROW(computeJobRefund(2, 50, 0, 0, 0, 50.01, 0), RefundExceedsRemainingException);
    EXPECT_THROW(computeJobRefund(2, 50, 0, 0, 0, -1, 0), std::invalid_argument);
    EXPECT_THROW(computeJobRefund(2, 50, 0, 0, 0, 1, -1), std::invalid_argument);

    // Covering every line of a one-line document, 50.01 is the job's 50.00.
    const JobRefundAmounts whole = finalJobRefundAmounts(2, 1, true, 50.01, 50, 8, 8.001);
    EXPECT_EQ(whole, (JobRefundAmounts{50, 8}));
    // The adjusted amounts go through, where the unadjusted 50.01 would throw as it does above.
    EXPECT_EQ(computeJobRefund(2, 50, 0, 0, 8, whole.amount, whole.tax), (JobRefundResult{0, 0, 50, 8}));
    // The figures stay as they are when not all lines are covered, or when the amount, such as 30
    // against 50, is too far off to be a rounding difference. A negative job tax gives a refund
    // tax of 0.
    EXPECT_EQ(finalJobRefundAmounts(2, 1, false, 50.01, 50, 8, 3), (JobRefundAmounts{50.01, 3}));
    EXPECT_EQ(finalJobRefundAmounts(2, 1, true, 30, 50, 8, 3), (JobRefundAmounts{30, 3}));
    EXPECT_EQ(finalJobRefundAmounts(2, 1, true, 50, 50, -2, 3), (JobRefundAmounts{50, 0}));
}

TEST(JobRefund, UndoGivesBack) {
    // An undo gives back the note's amount, but no more than the job has refunded: 80 against 50
    // gives 50.
    EXPECT_EQ(undoRefundAmount(2, 30, 50), 30);
    EXPECT_EQ(undoRefundAmount(2, 80, 50), 50);
    // An unrounded amount a cent off what was refunded takes the refunded figure.
    EXPECT_EQ(undoRefundAmount(2, 49.995, 50), 50);
    EXPECT_EQ(undoRefundAmount(2, 49.99, 50), 49.99);

    Invoice mine;
    mine.id = "cn1";
    mine.lineItems = {line("a", -1, 10), line("b", -1, 10)};
    Invoice other = mine;
    other.id = "cn2";
    // For a note of two lines a difference of 0.02 still counts as rounding and 0.04 does not.
    EXPECT_TRUE(undoTakesWholeRefund(2, mine, {mine}, 20.02, 20));
    EXPECT_FALSE(undoTakesWholeRefund(2, mine, {mine}, 20.04, 20));
    // The amounts match exactly, but a second live credit note means that part of the refund
    // belongs to it. Once that note is cancelled it no longer stands in the way.
    EXPECT_FALSE(undoTakesWholeRefund(2, mine, {mine, other}, 20, 20));
    other.status = "cancelled";
    EXPECT_TRUE(undoTakesWholeRefund(2, mine, {mine, other}, 20, 20));
}

TEST(RefundRestock, ChosenLinesBackToTheirUsedItems) {
    // Three cylinders, one at 20 and two at 15, appear as the document lines l1 and l2. Line l4 at
    // 30 matches no used item.
    JobUsedItem cylinder{"inv-cyl", "Cylinder", 3, 4, 20, 15.0, std::nullopt};
    JobUsedItem key{"inv-key", "Key", 2, 1, 5, std::nullopt, std::nullopt};
    // The cylinder's second units sit on their own line at its second price.
    const QList<InvoiceLineItem> lines = {line("l1", 1, 20), line("l2", 2, 15), line("l3", 2, 5), line("l4", 1, 30)};
    const QList<JobUsedItem> used = {cylinder, key};
    struct Case {
        const char* name;
        QList<RefundLineChoice> chosen;
        QList<JobUsedItem> usedItems;
        QMap<QString, qint64> want;
    };
    // Quantities count by size, so 1 and -2 give 3 cylinders. 1.6 keys round to 2, and 0.4 rounds
    // to 0 and is left out. An unknown line id voids the whole suggestion, even for the valid l3
    // beside it, whereas a known line without an item is merely skipped.
    const Case cases[] = {
        {"both cylinder lines add up", {{"l1", 1}, {"l2", -2}}, used, {{"inv-cyl", 3}}},
        {"quantities round, below one is skipped", {{"l3", 1.6}, {"l1", 0.4}}, used, {{"inv-key", 2}}},
        {"a line of no item is skipped", {{"l4", 1}}, used, {}},
        {"an unknown line gives nothing at all", {{"l3", 1}, {"nope", 1}}, used, {}},
        {"more items than lines gives nothing",
         {{"l1", 1}},
         {cylinder, key, key, JobUsedItem{"x", "X", 1, 0, 1, std::nullopt, std::nullopt}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(suggestRestockQuantities(c.chosen, lines, c.usedItems, 2), c.want);
    }

    // Putting back 1 of 3 cylinders leaves 2 with their second price intact. Both keys go back, so
    // the key drops out of the list instead of staying with quantity 0.
    const QList<JobUsedItem> left = usedItemsAfterRestock(used, {{"inv-cyl", 1}, {"inv-key", 2}});
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].id, "inv-cyl");
    EXPECT_EQ(left[0].quantity, 2);
    EXPECT_EQ(left[0].price2, 15.0);

    // Quantity and line total change sign and the unit price does not, so quantity times price
    // still gives the total: -2 times 5 is -10. Taking absolute values must restore the original
    // line in full.
    const InvoiceLineItem negated = negatedLineCopy(line("l1", 2, 5, 20));
    EXPECT_EQ(negated.quantity, -2);
    EXPECT_EQ(negated.lineTotal, -10);
    EXPECT_EQ(negated.unitPrice, 5);
    EXPECT_EQ(absoluteLineCopy(negated), line("l1", 2, 5, 20));
}

}  // namespace
}  // namespace qw
