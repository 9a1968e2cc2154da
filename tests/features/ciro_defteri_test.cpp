/*
 * Feeds hand-written document, job and payment rows to CiroDefteri::build and checks the revenue
 * entries and open items that come back. Small row builders fill in the fields a case doesn't care
 * about, and one parameterized test runs the whole case table, comparing results by position, so
 * the ledger's order is part of what is checked. The remaining tests call the ledger's helpers
 * directly: method alignment, date ranges, splitting by payment method and telling revenue
 * documents apart. Tests that turn dates into instants or back set a time zone first.
 */
#include "features/reports/ciro_defteri.h"
#include "support/time_zone_scope.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// One expected ledger entry. Empty jobId or documentId text means the entry has no such id,
// because the test reads the optional ids with value_or(QString()).
struct WantEntry {
    QString date;  // UTC text
    double amount;
    double tax;
    // Tips are held apart from amount, while a payment row's amount includes its tip: 50 paid with
    // a tip of 5 on invoice b1 gives amount 45 and tips 5, leaving 200 - 45 = 155 open.
    double tips;
    // In the table, money for a job is K::is, receipts and "__pos__" invoices are K::kasa, and an
    // invoice without either is K::belge.
    CiroKaynagi source;
    // Keys are upper case whatever the rows hold, and in each table case the parts add up to
    // amount. When a paid invoice of 100 has only 30 in cash recorded, the other 70 goes under the
    // invoice's method or, if that is empty, the job's.
    QMap<QString, double> byMethod;
    QString jobId;
    // Stays empty when a job's money is counted without an issued invoice, even if a draft exists.
    QString documentId;
};

// One expected unpaid remainder. It is dated by the document when there is one, otherwise by the
// job's completed date.
struct WantOpen {
    QString date;
    double amount;
    // True when the remainder comes from a draft invoice. A draft of 80 on a job with 30 paid
    // leaves 50 open on the draft's date, while the 30 is an entry of its own on the payment's
    // date.
    bool draft;
    QString jobId;
    QString documentId;
};

// Rows to feed in and results to expect. The table fills this by position, so a new or moved field
// means touching each case.
struct LedgerCase {
    // Also becomes the test's name suffix, so it must stay unique after punctuation and spaces are
    // turned into underscores.
    const char* name;
    QList<LedgerDocumentRow> documents;
    QList<LedgerJobRow> jobs;
    QList<LedgerPaymentRow> payments;
    QList<WantEntry> entries;
    QList<WantOpen> open;
};

// Pass std::nullopt as completed for a job without a completed date. The method defaults to cash,
// so cases that leave it out still expect a definite bucket.
LedgerJobRow job(const QString& id, const QString& status, double price, double tax, std::optional<QString> completed,
                 const QString& method = QStringLiteral("cash")) {
    return {.id = id,
            .status = status,
            .price = price,
            .taxAmount = tax,
            .completedDate = std::move(completed),
            .paymentMethod = method,
            .clientId = QStringLiteral("c1"),
            .clientName = QStringLiteral("Ada"),
            .title = QStringLiteral("Lockout")};
}

// An empty jobId makes the document stand alone; an empty method lets a job invoice fall back to
// the job's method.
LedgerDocumentRow doc(const QString& id, const QString& type, const QString& status, double total, double tax,
                      const QString& date, const QString& jobId = {}, const QString& method = {}) {
    // The two empty link fields are filled by creditNote and withNotes where a case needs them.
    return {.id = id,
            .documentType = type,
            .status = status,
            .total = total,
            .taxAmount = tax,
            .invoiceDate = date,
            .jobId = jobId,
            .paymentMethod = method,
            .creditNoteOf = {},
            .internalNotes = {},
            .clientId = QStringLiteral("c2"),
            .clientName = QStringLiteral("Bo")};
}

// The table sets either jobId or invoiceId, not both. The tip is part of amount: 120 with a tip of
// 10 offers 110 towards a price of 100, so 100 counts and the tip is kept. A later 15 with a tip
// of 5 then adds only the 5. An empty createdAt means no date, which falls back to the job's
// completed date or drops the payment.
LedgerPaymentRow pay(const QString& jobId, const QString& invoiceId, double amount, std::optional<double> tip,
                     const QString& method, const QString& createdAt) {
    return {.jobId = jobId,
            .invoiceId = invoiceId,
            .amount = amount,
            .tip = tip,
            .method = method,
            .status = QStringLiteral("confirmed"),
            .createdAt = createdAt};
}

// Takes the row by value, so it can wrap a doc call inside the table. The notes carry meaning for
// the ledger: "__pos__" marks a till sale, and on a converted receipt they name the invoice made
// from it.
LedgerDocumentRow withNotes(LedgerDocumentRow d, const QString& notes) {
    d.internalNotes = notes;
    return d;
}

// Pass total and tax as negative numbers; they are not negated here. The note follows the document
// it points to: one on a job's invoice counts for that job, one on a till receipt is till revenue,
// and one on an invoice made from a converted receipt counts nothing.
LedgerDocumentRow creditNote(const QString& id, const QString& of, double total, double tax, const QString& date) {
    LedgerDocumentRow d = doc(id, QStringLiteral("credit_note"), QStringLiteral("sent"), total, tax, date);
    d.creditNoteOf = of;
    return d;
}

// The tests compare these texts with toUtcIso output character by character, so the milliseconds
// and the Z must stay. They are also defined above kCases because its initializer copies them, and
// globals in one source file are initialized in order.
const QString d01 = QStringLiteral("2024-03-01T09:00:00.000Z");
const QString d02 = QStringLiteral("2024-03-02T09:00:00.000Z");
const QString d05 = QStringLiteral("2024-03-05T09:00:00.000Z");
const QString d10 = QStringLiteral("2024-03-10T10:00:00.000Z");
const QString d15 = QStringLiteral("2024-03-15T12:00:00.000Z");
const QString d20 = QStringLiteral("2024-03-20T12:00:00.000Z");
const QString d25 = QStringLiteral("2024-03-25T12:00:00.000Z");

using K = CiroKaynagi;

// Without an issued invoice, each payment is its own entry on its own date, with tax in
// proportion: 40 paid of 100 with tax 19 gives 19 * 40 / 100 = 7.60 and leaves 60 open. An issued
// invoice gathers the payments into one entry on the invoice date: 30 on the job plus 20 on the
// invoice gives 50 with tax 9.5, and 50 open. A finished job with neither payments nor invoice
// counts its full price. Expected entries are listed by date, not in the order of the rows.
const LedgerCase kCases[] = {
    {"full price on the completed date", {}, {job("j1", "done", 100, 19, d10, "cash")}, {},
     {{d10, 100, 19, 0, K::is, {{"CASH", 100}}, "j1", ""}}, {}},
    {"partial payment: prorated tax, rest open on the completed date", {},
     {job("j1", "DONE", 100, 19, d10)}, {pay("j1", "", 40, 0.0, "card", d05)},
     {{d05, 40, 7.60, 0, K::is, {{"CARD", 40}}, "j1", ""}}, {{d10, 60, false, "j1", ""}}},
    {"payment capped at the price keeps its tip; later payments count only tips", {},
     {job("j1", "DONE", 100, 20, d10)},
     {pay("j1", "", 15, 5.0, "cash", d02), pay("j1", "", 120, 10.0, "card", d01),
      pay("j1", "", 30, std::nullopt, "cash", d05)},
     {{d01, 100, 20, 10, K::is, {{"CARD", 100}}, "j1", ""}, {d02, 0, 0, 5, K::is, {}, "j1", ""}}, {}},
    {"deposit on a pending job, nothing open", {}, {job("j1", "PENDING", 200, 38, std::nullopt)},
     {pay("j1", "", 50, std::nullopt, "cash", d05)}, {{d05, 50, 9.5, 0, K::is, {{"CASH", 50}}, "j1", ""}}, {}},
    {"payment without a date falls back to the completed date, or is skipped", {},
     {job("j1", "DONE", 100, 10, d10), job("j2", "ACTIVE", 100, 10, std::nullopt)},
     {pay("j1", "", 100, 0.0, "cash", ""), pay("j2", "", 30, 0.0, "cash", "")},
     {{d10, 100, 10, 0, K::is, {{"CASH", 100}}, "j1", ""}}, {}},
    {"issued job invoice paid partly on the job and partly on the invoice",
     {doc("inv1", "invoice", "sent", 100, 19, d15, "j1", "transfer")}, {job("j1", "ACTIVE", 100, 19, std::nullopt)},
     {pay("j1", "", 30, 0.0, "cash", d01), pay("", "inv1", 20, 0.0, "card", d02)},
     {{d15, 50, 9.5, 0, K::is, {{"CASH", 30}, {"CARD", 20}}, "j1", "inv1"}}, {{d15, 50, false, "j1", "inv1"}}},
    {"paid job invoice counts in full, the unpaid part under the job's method",
     {doc("inv1", "invoice", "Paid", 100, 19, d15, "j1")}, {job("j1", "DONE", 100, 19, d10, "transfer")},
     {pay("j1", "", 30, 0.0, "cash", d01)},
     {{d15, 100, 19, 0, K::is, {{"CASH", 30}, {"TRANSFER", 70}}, "j1", "inv1"}}, {}},
    {"job invoice marked paid by card: the unpaid part under the invoice's method, not the job's",
     {doc("inv1", "invoice", "paid", 100, 19, d15, "j1", " card ")}, {job("j1", "DONE", 100, 19, d10, "Cash")},
     {pay("j1", "", 30, 0.0, "cash", d01)},
     {{d15, 100, 19, 0, K::is, {{"CASH", 30}, {"CARD", 70}}, "j1", "inv1"}}, {}},
    {"issued invoice is the main one over a later draft; an older issued one counts nothing",
     {doc("old", "invoice", "sent", 90, 9, d02, "j1"), doc("inv1", "invoice", "sent", 100, 10, d05, "j1"),
      doc("dr", "invoice", "draft", 120, 12, d20, "j1")},
     {job("j1", "ACTIVE", 100, 10, std::nullopt)}, {},
     {}, {{d05, 100, false, "j1", "inv1"}}},
    {"draft job invoice gives a draft open item and no entry",
     {doc("dr", "invoice", "draft", 80, 8, d20, "j1")}, {job("j1", "DONE", 80, 8, d10)}, {},
     {}, {{d20, 80, true, "j1", "dr"}}},
    {"draft job invoice less the job's payments",
     {doc("dr", "invoice", "DRAFT", 80, 8, d20, "j1")}, {job("j1", "ACTIVE", 80, 8, std::nullopt)},
     {pay("j1", "", 30, 0.0, "cash", d05)},
     {{d05, 30, 3, 0, K::is, {{"CASH", 30}}, "j1", ""}}, {{d20, 50, true, "j1", "dr"}}},
    {"receipts: paid counts, pending counts nothing",
     {doc("r1", "receipt", "paid", 30, 5, d05, "", "cash"), doc("r2", "receipt", "pending", 40, 5, d05, "", "cash")},
     {}, {}, {{d05, 30, 5, 0, K::kasa, {{"CASH", 30}}, "", "r1"}}, {}},
    {"receipt paid in part by two methods leaves the rest open",
     {doc("r1", "receipt", "sent", 50, 10, d05, "", "card")}, {},
     {pay("", "r1", 10, 0.0, "cash", d05), pay("", "r1", 10, 0.0, "card", d05)},
     {{d05, 20, 4, 0, K::kasa, {{"CASH", 10}, {"CARD", 10}}, "", "r1"}}, {{d05, 30, false, "", "r1"}}},
    {"converted receipt counts; its invoice and that invoice's credit note do not",
     {withNotes(doc("r1", "receipt", "converted", 40, 4, d05, "", "cash"), "inv9"),
      doc("inv9", "invoice", "sent", 40, 4, d10), creditNote("cn9", "inv9", -10, -1, d15)},
     {}, {}, {{d05, 40, 4, 0, K::kasa, {{"CASH", 40}}, "", "r1"}}, {}},
    {"invoice marked as a till sale counts as till revenue",
     {withNotes(doc("p1", "invoice", "paid", 60, 6, d05, "", "CARD"), "__pos__")}, {}, {},
     {{d05, 60, 6, 0, K::kasa, {{"CARD", 60}}, "", "p1"}}, {}},
    {"credit note on a job invoice counts negatively for the job",
     {doc("inv1", "invoice", "paid", 100, 19, d15, "j1", "card"), creditNote("cn1", "inv1", -25, -4.75, d25)},
     {job("j1", "DONE", 100, 19, d10)}, {},
     {{d15, 100, 19, 0, K::is, {{"CARD", 100}}, "j1", "inv1"},
      {d25, -25, -4.75, 0, K::is, {{"CARD", -25}}, "j1", "cn1"}},
     {}},
    {"credit note of a till receipt is till revenue; a cancelled one counts nothing",
     {doc("r1", "receipt", "paid", 30, 3, d05, "", "cash"), creditNote("cn1", "r1", -10, -1, d10),
      [] {
          // creditNote produces a sent note, so a lambda called on the spot changes the status
          // within the initializer. It matches cn1 in all but id and status, so a second -10 entry
          // would show that the status was ignored.
          auto d = creditNote("cn2", "r1", -10, -1, d10);
          d.status = QStringLiteral("cancelled");
          return d;
      }()},
     {}, {}, {{d05, 30, 3, 0, K::kasa, {{"CASH", 30}}, "", "r1"}, {d10, -10, -1, 0, K::kasa, {{"CASH", -10}}, "", "cn1"}},
     {}},
    {"invoice without a job counts by itself",
     {doc("b1", "invoice", "sent", 200, 40, d10, "", "transfer")}, {},
     {pay("", "b1", 50, 5.0, "cash", d05)},
     {{d10, 45, 9, 5, K::belge, {{"CASH", 45}}, "", "b1"}}, {{d10, 155, false, "", "b1"}}},
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// LedgerCase. Without it, failures would print the raw bytes of the struct.
void PrintTo(const LedgerCase& c, std::ostream* os) { *os << c.name; }

class LedgerTable : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(LedgerTable, EntriesAndOpenItems) {
    // Set before build runs, so that the result doesn't hang on the zone of the machine.
    qw::test::TimeZoneScope zone("UTC");
    const LedgerCase& c = GetParam();
    const CiroDefteri ledger = CiroDefteri::build(c.documents, c.jobs, c.payments, 2);
    // ASSERT rather than EXPECT: a size mismatch has to end the test before the loop indexes past
    // the shorter list.
    ASSERT_EQ(ledger.entries.size(), c.entries.size());
    for (qsizetype i = 0; i < c.entries.size(); ++i) {
        const RevenueEntry& got = ledger.entries[i];
        const WantEntry& want = c.entries[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(toUtcIso(got.date), want.date);
        // Prorated amounts are floating-point quotients, so they are compared with a tolerance.
        EXPECT_NEAR(got.amount, want.amount, 1e-9);
        EXPECT_NEAR(got.tax, want.tax, 1e-9);
        EXPECT_NEAR(got.tips, want.tips, 1e-9);
        EXPECT_EQ(got.source, want.source);
        // Comparing the keys catches missing and surplus methods, which the value loop can't do:
        // value() returns 0 for a missing key, and the loop visits only the wanted ones. QMap
        // sorts its keys, so the order written in the table doesn't matter.
        EXPECT_EQ(got.byMethod.keys(), want.byMethod.keys());
        for (auto it = want.byMethod.begin(); it != want.byMethod.end(); ++it)
            EXPECT_NEAR(got.byMethod.value(it.key()), it.value(), 1e-9) << it.key().toStdString();
        EXPECT_EQ(got.jobId.value_or(QString()), want.jobId);
        EXPECT_EQ(got.documentId.value_or(QString()), want.documentId);
    }
    ASSERT_EQ(ledger.openItems.size(), c.open.size());
    for (qsizetype i = 0; i < c.open.size(); ++i) {
        const RevenueOpenItem& got = ledger.openItems[i];
        const WantOpen& want = c.open[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(toUtcIso(got.date), want.date);
        EXPECT_NEAR(got.amount, want.amount, 1e-9);
        EXPECT_EQ(got.draft, want.draft);
        EXPECT_EQ(got.jobId.value_or(QString()), want.jobId);
        EXPECT_EQ(got.documentId.value_or(QString()), want.documentId);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LedgerTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LedgerCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "receipts: paid counts" becomes "receipts__paid_counts".
                             std::string n = info.param.name;
                             // Taken by reference so the change lands in n. The cast matters
                             // because std::isalnum is undefined for negative char values.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(CiroDefteri, SourcePrintsAsTypeDotMember) { EXPECT_EQ(toString(CiroKaynagi::is), "CiroKaynagi.is"); }

// The trace's "from" value replaces the stored method, so the job stored as CARD ends up with its
// 100 under CASH.
TEST(CiroDefteri, AlignmentTraceMakesACardJobCountAsCash) {
    qw::test::TimeZoneScope zone("UTC");
    LedgerJobRow j = job("j1", "DONE", 100, 19, d10, "CARD");
    // Must happen before build, which takes the method from the row it is given.
    j.paymentMethod =
        CiroDefteri::alignedPaymentMethod(j.paymentMethod, QStringLiteral(R"({"from": "CASH", "to": "CARD"})"));
    const CiroDefteri ledger = CiroDefteri::build({}, {j}, {}, 2);
    ASSERT_EQ(ledger.entries.size(), 1);
    EXPECT_EQ(ledger.entries[0].byMethod, (QMap<QString, double>{{"CASH", 100}}));
}

// The stored method wins when the trace is absent, isn't JSON, isn't an object, or has a missing
// or blank "from". A usable "from" is trimmed but keeps its case, as " transfer " shows.
TEST(CiroDefteri, AlignmentTraceFallsBackToTheStoredMethod) {
    const struct {
        std::optional<QString> trace;
        const char* want;
    } cases[] = {
        {std::nullopt, "CARD"},
        {QStringLiteral("not json"), "CARD"},
        {QStringLiteral(R"(["CASH"])"), "CARD"},
        {QStringLiteral(R"({"from": "   "})"), "CARD"},
        {QStringLiteral(R"({"to": "CASH"})"), "CARD"},
        {QStringLiteral(R"({"from": " transfer "})"), "transfer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CiroDefteri::alignedPaymentMethod(QStringLiteral("CARD"), c.trace), QString::fromUtf8(c.want))
            << c.trace.value_or(QStringLiteral("<null>")).toStdString();
}

TEST(CiroDefteri, EntriesBetweenIncludesBothBounds) {
    qw::test::TimeZoneScope zone("UTC");
    // Each job is done and unpaid, so it yields one entry on its completed date; the jobs can then
    // be told apart by id.
    const CiroDefteri ledger = CiroDefteri::build(
        {}, {job("a", "DONE", 1, 0, d01), job("b", "DONE", 2, 0, d05), job("c", "DONE", 3, 0, d10)}, {}, 2);
    // The bounds equal the dates of b and c exactly, so an exclusive comparison at either end
    // would lose one of them.
    const auto got = ledger.entriesBetween(*parseUtcDateTime(d05), *parseUtcDateTime(d10));
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].jobId, QStringLiteral("b"));
    EXPECT_EQ(got[1].jobId, QStringLiteral("c"));
}

TEST(CiroDefteri, FilterByDateRangeForAPastAndTheCurrentMonth) {
    // Needed before the first Instant::local call. Berlin is ahead of UTC, so local midnight on 1
    // March is still 29 February in UTC, and month limits worked out in UTC would pick the wrong
    // items.
    qw::test::TimeZoneScope zone("Europe/Berlin");
    // Deliberately out of date order, so the expected lists also prove the sorting. Several items
    // sit right at a month's edge.
    const QList<Instant> items = {Instant::local(2024, 1, 20), Instant::local(2024, 3, 31, 23, 59),
                                  Instant::local(2024, 3, 1), Instant::local(2024, 2, 29, 23, 59),
                                  Instant::local(2024, 4, 1)};
    const std::function<Instant(const Instant&)> dateOf = [](const Instant& i) { return i; };
    // Passed in instead of read from the clock, which keeps the choice between past and current
    // range repeatable.
    const Instant now = Instant::local(2024, 5, 10, 12);
    const auto march = filterByDateRange(items, dateOf, Instant::local(2024, 3, 1),
                                         Instant::local(2024, 3, 31, 23, 59, 59, 999000), now);
    // now lies outside this range, so older items are left out: 29 February 23:59 falls just
    // before it and 1 April 00:00 just after.
    EXPECT_EQ(march, (QList<Instant>{Instant::local(2024, 3, 1), Instant::local(2024, 3, 31, 23, 59)}));
    // The month that holds now keeps older open items too, sorted by date.
    const auto current = filterByDateRange(items, dateOf, Instant::local(2024, 4, 1),
                                           Instant::local(2024, 5, 31, 23, 59, 59, 999000), now);
    // Only 1 April is inside the range. The four earlier items are kept because now, 10 May, falls
    // within it.
    EXPECT_EQ(current, (QList<Instant>{Instant::local(2024, 1, 20), Instant::local(2024, 2, 29, 23, 59),
                                       Instant::local(2024, 3, 1), Instant::local(2024, 3, 31, 23, 59),
                                       Instant::local(2024, 4, 1)}));
}

TEST(CiroDefteri, SplitByMethodScalesOverpaymentsDown) {
    // Without tips these are 60 in cash and 90 - 30 = 60 by card, 120 in all against a target of
    // 60. Each is halved to 30, and with nothing left over the fallback method gets no key.
    const QList<LedgerPaymentRow> payments = {pay("j", "", 60, 0.0, "cash", d01), pay("j", "", 90, 30.0, "card", d02)};
    const auto split = CiroDefteri::splitByMethod(payments, 60, QStringLiteral("transfer"));
    EXPECT_NEAR(split.value("CASH"), 30, 1e-9);
    EXPECT_NEAR(split.value("CARD"), 30, 1e-9);
    EXPECT_FALSE(split.contains("TRANSFER"));
    // With no payments the full amount goes to the fallback method, in upper case.
    EXPECT_EQ(CiroDefteri::splitByMethod({}, 12, QStringLiteral("cash")), (QMap<QString, double>{{"CASH", 12}}));
}

TEST(CiroDefteri, EntryMethodBuckets) {
    // amount may exceed the sum of byMethod, and source decides what becomes of the rest. A till
    // entry puts it under its own method: 50 - 20 = 30 to card. A job entry of 80 with 60 by card
    // leaves the other 20 out of all three buckets.
    struct Case {
        const char* name;
        CiroKaynagi source;
        QString method;
        QMap<QString, double> byMethod;
        double amount;
        double cash, card, other;
    };
    const Case cases[] = {
        {"job parts by their own methods", K::is, {}, {{"CASH", 30}, {"CARD", 20}, {"TRANSFER", 5}}, 55, 30, 20, 5},
        {"cash in any case, empty method as other", K::belge, {}, {{"cash", 10}, {"", 4}}, 14, 10, 0, 4},
        {"a job's parts only: nothing under its document's method", K::is, "cash", {{"CARD", 60}}, 80, 0, 60, 0},
        {"a till entry's rest goes under its own method", K::kasa, "Card", {{"CASH", 20}}, 50, 20, 30, 0},
        {"a till entry without a split", K::kasa, "transfer", {}, 12, 0, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RevenueEntry e;
        e.source = c.source;
        e.paymentMethod = c.method;
        e.byMethod = c.byMethod;
        e.amount = c.amount;
        // Summed rather than assigned, since a bucket can receive more than one part.
        double cash = 0, card = 0, other = 0;
        // The callbacks go in as other, card, cash, the reverse of the fields in Case. They take
        // the same argument, so swapping two would still compile and only show up as wrong sums.
        allocateEntryByMethod(
            e, [&](double v) { other += v; }, [&](double v) { card += v; }, [&](double v) { cash += v; });
        EXPECT_NEAR(cash, c.cash, 1e-9);
        EXPECT_NEAR(card, c.card, 1e-9);
        EXPECT_NEAR(other, c.other, 1e-9);
    }
}

TEST(CiroDefteri, IsRevenueDocument) {
    // Ids of till documents. A credit note counts only if the document it refers to is in this
    // set, hence r1 passes and inv1 doesn't.
    const QSet<QString> till = {QStringLiteral("r1")};
    EXPECT_TRUE(isRevenueDocument({}, QStringLiteral("receipt"), {}, till));
    EXPECT_TRUE(isRevenueDocument({}, QStringLiteral("invoice"), QStringLiteral("__pos__"), till));
    EXPECT_TRUE(isRevenueDocument(QStringLiteral("r1"), QStringLiteral("credit_note"), {}, till));
    EXPECT_FALSE(isRevenueDocument(QStringLiteral("inv1"), QStringLiteral("credit_note"), {}, till));
    EXPECT_FALSE(isRevenueDocument({}, QStringLiteral("invoice"), {}, till));
    // The till mark alone isn't enough: the document type has to qualify as well.
    EXPECT_FALSE(isRevenueDocument({}, QStringLiteral("quote"), QStringLiteral("__pos__"), till));
}

}  // namespace
}  // namespace qw
