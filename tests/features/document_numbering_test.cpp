// Document number series: the text of the next number, the counter read
// between prefix and suffix, the numbers the unique index still holds, and the
// fallback of an allocation that cannot read its series.
#include "features/records/document_numbering.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Checks document numbers as text, in both directions. nextNumberAfter and seriesFormCounter read
// a counter from between a prefix and a suffix, the first leniently to find the next number and
// the second strictly to tell whether a number has the form of the series. The settings,
// currentNumberPrefix and fallbackNumber go the other way and build the prefix or the whole text.
// Numbers, days and instants are passed in as arguments, so the results do not depend on a
// database or the current time.
TEST(DocumentNumbering, NextCounterAfterTheNumbersInUse) {
    struct Case {
        const char* name;
        QStringList numbers;
        QString prefix;
        QString suffix;
        qint64 configured;
        qint64 expected;
    };
    // The configured number is a lower bound: with 0007 used and 5 configured the result is 8,
    // with 100 configured it is 100. For INV-0005-A1 the suffix is taken off first, which leaves
    // 0005 and gives 6; the last digits of the whole text would give 2. A number that counts 0
    // leaves the configured one standing.
    const Case cases[] = {
        {"nothing used: the configured number", {}, "INV-", "", 1, 1},
        {"configured above the highest wins", {"INV-0007"}, "INV-", "", 100, 100},
        {"one above the highest", {"INV-0007", "INV-0003"}, "INV-", "", 5, 8},
        {"another period's prefix does not count", {"INV-2026-0007", "INV-2025-0042"}, "INV-2026-", "", 1, 8},
        {"a voided counter sale is skipped", {"C-RCP-0009", "RCP-0008"}, "RCP-", "", 1, 9},
        {"empty prefix: every number counts", {"A-5", "B-9"}, "", "", 1, 10},
        // The counter is read before a suffix that has digits of its own.
        {"suffix digits are not the counter", {"INV-0005-A1", "INV-0004-A1"}, "INV-", "-A1", 1, 6},
        {"a number without the suffix reads its last digits", {"INV-0009"}, "INV-", "-A1", 1, 10},
        // A series whose own prefix is "C-" keeps counting.
        {"a C- series counts its numbers", {"C-0003", "C-0002"}, "C-", "", 1, 4},
        {"C- numbers under an empty prefix are still voided ones", {"C-0050", "0002"}, "", "", 1, 3},
        {"no digits between prefix and suffix", {"INV-X-A1"}, "INV-", "-A1", 1, 1},
        {"a run too long to read counts 0", {"INV-99999999999999999999999"}, "INV-", "", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The configured number comes before the suffix here, unlike the order of the fields in
        // Case.
        EXPECT_EQ(numbering::nextNumberAfter(c.numbers, c.prefix, c.configured, c.suffix), c.expected);
    }
}

TEST(DocumentNumbering, OnlyNumbersOfTheSeriesFormCanBeRepeated) {
    struct Case {
        const char* number;
        const char* prefix;
        const char* suffix;
        bool shape;
    };
    // Between prefix and suffix there must be digits and nothing else. "RCP-0150" under an empty
    // prefix therefore has no counter here, although nextNumberAfter counts such numbers.
    const Case cases[] = {
        {"INV-0004", "INV-", "", true},
        {"INV-0004-A1", "INV-", "-A1", true},
        {"INV-0004-B", "INV-", "", false},
        {"RCP-0150", "", "", false},
        {"0150", "", "", true},
        {"INV-", "INV-", "", false},
        {"C-0003", "C-", "", true},
        {"C-0003", "", "", false},
        {"INV-0004", "INV-", "-A1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Tests only whether a counter was found, not its value.
        EXPECT_EQ(numbering::seriesFormCounter(c.number, c.prefix, c.suffix).has_value(), c.shape);
    }
}

TEST(DocumentNumbering, SeriesTexts) {
    const QDate march(2026, 3, 14);
    InvoiceSettings defaults;
    struct Case {
        const char* name;
        InvoiceSettings settings;
        QString kind;
        QDate day;
        QString expected;
    };
    InvoiceSettings big = defaults;
    big.nextInvoiceNumber = 12345;
    InvoiceSettings yearly = defaults;
    yearly.invoiceNumberFormat = "yearly";
    InvoiceSettings monthly = defaults;
    monthly.invoiceNumberFormat = "monthly";
    InvoiceSettings cash = defaults;
    cash.cashReceiptPrefix = "  ";
    cash.receiptNumberPadding = 6;
    // The padding is a least width: 1 becomes 0001, while 12345 keeps its five digits. The yearly
    // and monthly formats put 2026 or 202603 between prefix and counter. A blank cash prefix falls
    // back to "POS-", and the receipt padding of 6 applies to cash receipts too.
    const Case cases[] = {
        {"invoice", defaults, "invoice", march, "INV-0001"},
        {"credit note", defaults, "credit_note", march, "CN-0001"},
        {"receipt", defaults, "receipt", march, "RCP-0001"},
        {"cash receipt", defaults, "receipt_cash", march, "POS-0001"},
        {"a quote takes the invoice series", defaults, "quote", march, "INV-0001"},
        {"a longer number is not cut", big, "invoice", march, "INV-12345"},
        {"yearly", yearly, "invoice", march, "INV-2026-0001"},
        {"monthly", monthly, "invoice", march, "INV-202603-0001"},
        {"blank cash prefix, receipt padding", cash, "receipt_cash", march, "POS-000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.settings.formatNextNumber(c.kind, c.day), c.expected);
    }
    // The period comes from the day passed in, so a day in 2027 gives a new prefix; the counter
    // beside it is the configured 1.
    EXPECT_EQ(numbering::currentNumberPrefix(yearly, "invoice", std::nullopt, QDate(2027, 1, 1)),
              std::make_pair(QString("INV-2027-"), qint64(1)));
    // The optional kind decides over the first one: "receipt" alone would give "RCP-".
    EXPECT_EQ(numbering::currentNumberPrefix(cash, "receipt", QString("receipt_cash"), march).first, "POS-");
}

TEST(DocumentNumbering, FallbackNumberByKindAndTime) {
    const Instant at = Instant::fromMillisSinceEpoch(1773496800000 + 732);  // 14 March 2026, UTC noon-ish
    // The date is the local one, so the expected text follows the time zone of the machine.
    const QString day = at.toLocal().date().toString("yyyyMMdd");
    // The last four digits of the milliseconds, without padding: 1773496800732 % 10000 is 732.
    const QString ms = QString::number((1773496800000 + 732) % 10000);
    EXPECT_EQ(numbering::fallbackNumber("invoice", at), "INV-" + day + "-" + ms);
    EXPECT_EQ(numbering::fallbackNumber("quote", at), "INV-" + day + "-" + ms);
    EXPECT_EQ(numbering::fallbackNumber("credit_note", at), "CN-" + day + "-" + ms);
    EXPECT_EQ(numbering::fallbackNumber("receipt", at), "RCP-" + day + "-" + ms);
}

}  // namespace
}  // namespace qw
