// A document's figures from its lines, and its comparison with the payments
// of its job, at two money decimals unless a case says otherwise.
#include "features/records/invoice_figures.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Feeds small tables of lines and payments to the figure functions and compares the results with
// numbers worked out by hand. The document cases run as a chain in figuresOf: the discount goes
// into the tax, the tax into the subtotal, and all three into the total and the rate, so an error
// early in the chain shows in the later figures too. The payment cases go from a summary of
// amounts by status to the fully-paid test, the status and the mismatch. The tests share no state,
// just this number of decimals.
constexpr int kD = 2;

TEST(DocumentFigures, DiscountIsLimitedToTheLines) {
    const QList<TaxLine> lines300 = {{200, 20}, {100, 0}};
    struct Case {
        const char* name;
        QList<TaxLine> lines;
        const char* type;
        double value;
        double want;
    };
    // A percent keeps the sign of the lines, so 10 % of -100 gives -10, while a fixed amount is
    // held between 0 and the lines' sum and gives 0 there. A percent result is rounded: 15 % of
    // 10.01 is 1.5015 and becomes 1.50. A fixed amount passes through with all its decimals, as
    // 12.345 shows.
    const Case cases[] = {
        {"percent above 100 takes everything", lines300, "percent", 150, 300},
        {"percent", lines300, "percent", 10, 30},
        {"percent is rounded", {{10.01, 0}}, "percent", 15, 1.5},
        {"negative percent", lines300, "percent", -5, 0},
        {"percent of a credit note's negative lines", {{-100, 20}}, "percent", 10, -10},
        {"fixed above the lines", lines300, "fixed", 500, 300},
        {"fixed is not rounded", lines300, "fixed", 12.345, 12.345},
        {"negative fixed", lines300, "fixed", -3, 0},
        {"an unknown type is fixed", lines300, "", 40, 40},
        {"fixed against lines that come to less than nothing", {{-100, 20}}, "fixed", 30, 0},
        {"no lines", {}, "fixed", 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(discountAmount(c.lines, QString::fromLatin1(c.type), c.value, kD), c.want);
    }
}

// The cases fill this by position, so the field order is part of each expected row: {50, 15, 200,
// 165, 10} is discount, tax, subtotal, total, rate.
struct Figures {
    double discount;
    double tax;
    double subtotal;
    double total;
    double rate;
};

// The figures in the order a document form works them out.
Figures figuresOf(const QList<TaxLine>& lines, const QString& mode, const QString& discountType, double entered) {
    Figures f{};
    // The discount has to come first because the tax is taken on what is left of each line.
    f.discount = discountAmount(lines, discountType, entered, kD);
    // The discount is spread in proportion to the lines: 50 over two lines of 100 takes 25 from
    // each, and the taxed one then gives 20 % of 75, which is 15.
    f.tax = computeLinesTax(lines, mode, f.discount, kD);
    // Exclusive lines are already net, so 200 stays 200; inclusive lines give up their tax, 100 -
    // 16.67 = 83.33. The discount is not yet taken off here.
    f.subtotal = netOfTax(lines, mode, f.tax, kD);
    f.total = f.subtotal - f.discount + f.tax;
    // The rate is the tax over the discounted net, 15 / (200 - 50) = 10 %, to four decimals: 16.67
    // / 83.33 gives 20.0048. A net of zero gives rate 0 instead of a division by zero.
    f.rate = percentOfNet(lines, f.discount, f.subtotal, f.tax);
    return f;
}

TEST(DocumentFigures, TaxSubtotalTotalAndRateInBothModes) {
    struct Case {
        const char* name;
        QList<TaxLine> lines;
        const char* mode;
        const char* discountType;
        double entered;
        Figures want;
    };
    // With exclusive prices a negative line is left out of the tax, with inclusive ones it counts:
    // 16.67 - 3.33 = 13.34. The rate of -100 matters because an inclusive tax divides by 100 +
    // rate, which would be zero.
    const Case cases[] = {
        {"exclusive, fixed discount spread over a taxed and an untaxed line",
         {{100, 20}, {100, 0}},
         "exclusive",
         "fixed",
         50,
         {50, 15, 200, 165, 10}},
        {"inclusive, tax taken out of the amount",
         {{100, 20}},
         "inclusive",
         "fixed",
         0,
         {0, 16.67, 83.33, 100, 20.0048}},
        // Line taxes 9.00 and 3.27 (3.2727 rounded on its own line).
        {"inclusive, percent discount over two rates",
         {{60, 20}, {40, 10}},
         "inclusive",
         "percent",
         10,
         {10, 12.27, 87.73, 90, 15.7854}},
        {"exclusive, a negative line bears no tax",
         {{100, 20}, {-20, 20}},
         "exclusive",
         "fixed",
         0,
         {0, 20, 80, 100, 25}},
        {"inclusive, a negative line gives tax back",
         {{100, 20}, {-20, 20}},
         "inclusive",
         "fixed",
         0,
         {0, 13.34, 66.66, 80, 20.012}},
        {"an unknown mode is exclusive", {{100, 20}}, "", "fixed", 0, {0, 20, 100, 120, 20}},
        {"a rate below zero bears no tax", {{100, -100}, {50, -10}}, "inclusive", "fixed", 0, {0, 0, 150, 150, 0}},
        {"lines that cancel out: no discount spread",
         {{100, 20}, {-100, 20}},
         "exclusive",
         "fixed",
         30,
         {0, 20, 0, 20, 0}},
        {"no lines", {}, "exclusive", "percent", 10, {0, 0, 0, 0, 0}},
        {"the discount takes the whole subtotal", {{80, 0}}, "exclusive", "fixed", 80, {80, 0, 80, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Figures got =
            figuresOf(c.lines, QString::fromLatin1(c.mode), QString::fromLatin1(c.discountType), c.entered);
        EXPECT_DOUBLE_EQ(got.discount, c.want.discount);
        EXPECT_DOUBLE_EQ(got.tax, c.want.tax);
        EXPECT_DOUBLE_EQ(got.subtotal, c.want.subtotal);
        // The total is added up in figuresOf without rounding, so a sum such as 87.73 - 10 + 12.27
        // may miss 90 by a few binary digits.
        EXPECT_NEAR(got.total, c.want.total, 1e-9);
        EXPECT_DOUBLE_EQ(got.rate, c.want.rate);
    }
}

TEST(DocumentFigures, EachLineTaxIsRoundedBeforeTheSum) {
    // 3 x 0.0333 rounds to 0.03 per line; taxing the sum once would give 0.10.
    const QList<TaxLine> lines = {{0.333, 10}, {0.333, 10}, {0.333, 10}};
    EXPECT_DOUBLE_EQ(computeLinesTax(lines, "exclusive", 0, kD), 0.09);
    // With four decimals each line keeps 0.0333, so the decimals set the rounding of the single
    // line as well as that of the sum.
    EXPECT_DOUBLE_EQ(computeLinesTax(lines, "exclusive", 0, 4), 0.0999);
}

TEST(DocumentFigures, LineTotalsGroupedByRateInFirstAppearance) {
    QList<InvoiceLineItem> items;
    for (const auto& [total, rate] : {std::pair{50.0, 20.0}, {30.0, 10.0}, {25.0, 20.0}}) {
        InvoiceLineItem l;
        l.lineTotal = total;
        l.taxRate = rate;
        items.append(l);
    }
    // The two lines at 20 % merge into 75 at the place of the first, although a line at 10 %
    // stands between them. EXPECT_EQ needs exact doubles here.
    EXPECT_EQ(groupLineTotalsByTaxRate(kD, taxLinesOf(items)), (QList<TaxLine>{{75, 20}, {30, 10}}));
    // Rounded once at the end: three thirds give 1.00, not 0.99.
    const QList<TaxLine> thirds = {{0.333, 7}, {0.333, 7}, {0.334, 7}, {0.005, 0}};
    EXPECT_EQ(groupLineTotalsByTaxRate(kD, thirds), (QList<TaxLine>{{1, 7}, {0.01, 0}}));
    EXPECT_TRUE(groupLineTotalsByTaxRate(kD, {}).isEmpty());
}

TEST(PaymentFigures, SummaryCountsConfirmedAndPendingApart) {
    const QList<PaymentAmount> payments = {
        {50.004, PaymentStatus::confirmed}, {49.994, PaymentStatus::confirmed}, {40, PaymentStatus::pending},
        {70, PaymentStatus::failed},        {80, PaymentStatus::refunded},      {90, std::nullopt},
    };
    // Each sum is rounded after adding: 50.004 + 49.994 = 99.998 gives 100, where rounding each
    // payment first would give 99.99. Failed, refunded and status-less payments count in neither
    // sum.
    EXPECT_EQ(summarizePayments(kD, payments, 100.004), (JobPaymentSummary{100, 100, 40, kD}));
    EXPECT_EQ(summarizePayments(0, {}, 99.6), (JobPaymentSummary{100, 0, 0, 0}));
}

TEST(PaymentFigures, FullyPaidAndStatusWithinHalfAUnit) {
    struct Case {
        const char* name;
        int decimals;
        double paid;
        double total;
        bool fullyPaid;
        const char* status;
    };
    // A shortfall of up to half the smallest unit counts as paid: 0.004 at two decimals, and
    // exactly 0.5 at none. Below that, any positive amount gives "sent", and zero or less gives
    // "draft".
    const Case cases[] = {
        {"a cent short", kD, 99.99, 100, false, "sent"},
        {"covers a total with a fraction of a cent", kD, 100, 100.004, true, "paid"},
        {"exactly paid", kD, 100, 100, true, "paid"},
        {"more than the total", kD, 120, 100, true, "paid"},
        {"half paid", kD, 50, 100, false, "sent"},
        {"nothing paid", kD, 0, 100, false, "draft"},
        {"a negative amount counts as nothing", kD, -5, 100, false, "draft"},
        {"whole units: half a unit short", 0, 99.5, 100, true, "paid"},
        {"whole units: more than half short", 0, 99.4, 100, false, "sent"},
        {"three decimals", 3, 99.999, 100, false, "sent"},
        {"within half a cent", kD, 99.996, 100, true, "paid"},
        {"a cent short", kD, 99.99, 100, false, "sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The summary takes the total before the paid amount, statusFromPayment takes them the
        // other way round; both must draw the line at the same place.
        EXPECT_EQ((JobPaymentSummary{c.total, c.paid, 0, c.decimals}.isFullyPaid()), c.fullyPaid);
        EXPECT_EQ(statusFromPayment(c.decimals, c.paid, c.total), QString::fromLatin1(c.status));
    }
}

TEST(PaymentFigures, MismatchBetweenDocumentTotalAndConfirmedPayments) {
    using K = PaymentMismatchKind;
    struct Case {
        const char* name;
        double confirmed;
        double pending;
        double total;
        std::optional<PaymentMismatch> want;
    };
    // The result carries rounded amounts, so 100.006 is reported as 100.01. A pending payment is
    // not added to the collected money, but its presence alone makes 0 against 100 a mismatch,
    // while a job without payments gives none. The kind exceedsCollected stands for payments above
    // the document's total.
    const Case cases[] = {
        {"less collected than the total", 80, 0, 100, PaymentMismatch{80, 100, K::partial}},
        {"more collected than the total", 120, 0, 100, PaymentMismatch{120, 100, K::exceedsCollected}},
        {"within half a unit", 100, 0, 100.004, std::nullopt},
        {"just beyond half a unit", 100, 0, 100.006, PaymentMismatch{100, 100.01, K::partial}},
        {"only a pending payment: compared with nothing collected", 0, 40, 100, PaymentMismatch{0, 100, K::partial}},
        {"pending does not count as collected", 60, 40, 100, PaymentMismatch{60, 100, K::partial}},
        {"no payments at all", 0, 0, 100, std::nullopt},
        {"a total of nothing against collected money", 30, 0, 0, PaymentMismatch{30, 0, K::exceedsCollected}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkPaymentMismatch(kD, JobPaymentSummary{c.total, c.confirmed, c.pending, kD}, c.total), c.want);
    }
}

}  // namespace
}  // namespace qw
