/*
 * Fills a test database with jobs, invoices, payments and history traces, then checks that the
 * shortened reads of the revenue ledger agree with a ledger loaded from the user's whole history.
 * BoundedLedgerTest holds the reference side (fullLedger, freshRevenue, wholeHistory) and the
 * comparisons, while the tests supply rows written by hand or drawn from seeded random numbers.
 * Ledgers are compared as text, so order and the last digit count. Two tests count the steps of
 * SQLite's virtual machine to show that a read does not grow with settled rows. A pinned clock or
 * a replaced timer source outlives the statement that sets it and has to be put back.
 */
#include "core/money.h"
#include "core/timer.h"
#include "data/queries_fixture.h"
#include "features/dashboard/dashboard_repo.h"
#include "features/reports/ciro_defteri.h"
#include "features/reports/report_computation.h"
#include "support/time_zone_scope.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

namespace qw::test {
namespace {

class LedgerLoadTest : public QueriesTest {};

// Four jobs go in and two may come out: "gone" carries a deletion date and "other" belongs to u2.
// The amounts differ from job to job, so a row that slips through shows up in the figures as well
// as in the count.
TEST_F(LedgerLoadTest, ReadsOnlyTheUsersLiveRowsAndTheFirstAlignmentTrace) {
    TimeZoneScope zone("UTC");
    const SqlValue done = QStringLiteral("DONE");
    const SqlValue when = QStringLiteral("2024-03-10T10:00:00.000Z");
    insert("jobs", {{"title", QStringLiteral("t")},
                    {"scheduled_date", when},
                    {"id", QStringLiteral("j1")},
                    {"user_id", QStringLiteral("u1")},
                    {"status", done},
                    {"price", 100.0},
                    {"tax_amount", 19.0},
                    {"payment_method", QStringLiteral("CARD")},
                    {"completed_date", when},
                    {"client_id", QStringLiteral("c1")}});
    // The price of 50 is matched by two payments below, 20 confirmed and 30 pending, so this job
    // has to appear both as an entry and as an open item.
    insert("jobs", {{"title", QStringLiteral("t")},
                    {"scheduled_date", when},
                    {"id", QStringLiteral("j2")},
                    {"user_id", QStringLiteral("u1")},
                    {"status", done},
                    {"price", 50.0},
                    {"payment_method", QStringLiteral("cash")},
                    {"completed_date", when},
                    {"client_id", QStringLiteral("c2")}});
    insert("jobs", {{"title", QStringLiteral("t")},
                    {"scheduled_date", when},
                    {"id", QStringLiteral("gone")},
                    {"user_id", QStringLiteral("u1")},
                    {"status", done},
                    {"price", 70.0},
                    {"completed_date", when},
                    {"deleted_at", when}});
    insert("jobs", {{"title", QStringLiteral("t")},
                    {"scheduled_date", when},
                    {"id", QStringLiteral("other")},
                    {"user_id", QStringLiteral("u2")},
                    {"status", done},
                    {"price", 80.0},
                    {"completed_date", when}});
    // j2: a pending payment is not revenue; the confirmed one is.
    insert("job_payments", {{"currency", QStringLiteral("EUR")},
                            {"id", QStringLiteral("p1")},
                            {"user_id", QStringLiteral("u1")},
                            {"job_id", QStringLiteral("j2")},
                            {"amount", 20.0},
                            {"method", QStringLiteral("cash")},
                            {"status", QStringLiteral("confirmed")},
                            {"created_at", when}});
    insert("job_payments", {{"currency", QStringLiteral("EUR")},
                            {"id", QStringLiteral("p2")},
                            {"user_id", QStringLiteral("u1")},
                            {"job_id", QStringLiteral("j2")},
                            {"amount", 30.0},
                            {"method", QStringLiteral("cash")},
                            {"status", QStringLiteral("pending")},
                            {"created_at", when}});
    // The first trace with details wins, whatever the row order.
    insert("job_history", {{"id", QStringLiteral("h2")},
                           {"job_id", QStringLiteral("j1")},
                           {"user_id", QStringLiteral("u1")},
                           {"type", QStringLiteral("payment_method_aligned")},
                           {"details", QStringLiteral(R"({"from":"TRANSFER"})")},
                           {"created_at", QStringLiteral("2024-03-12T00:00:00.000Z")}});
    // Inserted after h2 but dated a day earlier. A read that took the traces in row order would
    // find TRANSFER first and fail the byMethod check.
    insert("job_history", {{"id", QStringLiteral("h1")},
                           {"job_id", QStringLiteral("j1")},
                           {"user_id", QStringLiteral("u1")},
                           {"type", QStringLiteral("payment_method_aligned")},
                           {"details", QStringLiteral(R"({"from":"CASH","to":"CARD"})")},
                           {"created_at", QStringLiteral("2024-03-11T00:00:00.000Z")}});

    const CiroDefteri ledger = await(CiroDefteri::load(db(), QStringLiteral("u1"), 2));
    // An ASSERT, because the lines below index into the list and must not run when it is shorter.
    ASSERT_EQ(ledger.entries.size(), 2);
    EXPECT_EQ(ledger.entries[0].jobId, QStringLiteral("j1"));
    // The job row says CARD, yet the 100 is filed under CASH, the "from" value of the earlier
    // trace.
    EXPECT_EQ(ledger.entries[0].byMethod, (QMap<QString, double>{{"CASH", 100}}));
    EXPECT_EQ(ledger.entries[0].tax, 19);
    EXPECT_EQ(ledger.entries[1].jobId, QStringLiteral("j2"));
    EXPECT_EQ(ledger.entries[1].amount, 20);
    ASSERT_EQ(ledger.openItems.size(), 1);
    // 50 less the confirmed 20 leaves 30, which is also the amount of the pending payment.
    EXPECT_EQ(ledger.openItems[0].amount, 30);

    const QHash<QString, double> revenue = await(ledgerRevenueByClient(db(), QStringLiteral("u1"), 2));
    // The same rows summed by client: c1 has the 100 of j1, and c2 has the confirmed 20 of j2
    // without the 30 still open.
    EXPECT_EQ(revenue, (QHash<QString, double>{{"c1", 100}, {"c2", 20}}));
}

// One line per entry or open item with every field, so two ledgers compare in full and in order.
QStringList describe(const CiroDefteri& ledger) {
    // Entries come first and open items after them, with the leading word telling the two apart.
    // The lists are not sorted here, so a ledger with the right rows in another order compares as
    // different.
    QStringList out;
    // An absent value is written as a word of its own, so it cannot be taken for a present but
    // empty string.
    const auto text = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("<none>"); };
    for (const RevenueEntry& e : ledger.entries) {
        QStringList methods;
        // QMap iterates in key order, so the methods come out in the same order however they were
        // added. Seventeen significant digits are enough to tell two different doubles apart, so
        // sums that differ in their last bit differ in the text too.
        for (auto it = e.byMethod.constBegin(); it != e.byMethod.constEnd(); ++it)
            methods << it.key() + QLatin1Char('=') + QString::number(it.value(), 'g', 17);
        out << QStringList{QStringLiteral("entry"),
                           toUtcIso(e.date),
                           QString::number(e.amount, 'g', 17),
                           QString::number(e.tax, 'g', 17),
                           QString::number(e.tips, 'g', 17),
                           methods.join(u','),
                           memberName(e.source),
                           text(e.jobId),
                           text(e.documentId),
                           text(e.clientId),
                           text(e.clientName),
                           e.title,
                           e.paymentMethod}
                   .join(u'|');
    }
    for (const RevenueOpenItem& i : ledger.openItems)
        out << QStringList{QStringLiteral("open"),
                           toUtcIso(i.date),
                           QString::number(i.amount, 'g', 17),
                           i.draft ? QStringLiteral("draft") : QString(),
                           text(i.jobId),
                           text(i.documentId)}
                   .join(u'|');
    return out;
}

// As a std::string with line breaks, a mismatch is printed by GoogleTest as a line-by-line
// difference instead of two opaque lists.
std::string joinedLines(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

// Adds the row writers and the reference calculations that the tests below share. The reference
// side goes through CiroDefteri::load, which takes no period, and the comparisons hold the
// shortened reads against it.
class BoundedLedgerTest : public LedgerLoadTest {
protected:
    // The statement and its values are both made from the same map, so columns and parameters line
    // up. A column missing from the map is left out of the INSERT and gets whatever the table
    // gives by default.
    void insertRow(const char* table, const ColumnMap& m) {
        db().insertBlocking(sqlgen::insertSql(QString::fromLatin1(table), m), sqlgen::valuesOf(m));
    }

    void TearDown() override {
        // The pinned time is static state of Clock, so without this it would carry over into
        // whatever test runs next in the process.
        Clock::setNowForTesting(std::nullopt);
        LedgerLoadTest::TearDown();
    }

    // Writes a payment of user u1. A null invoiceId or createdAt leaves that column out of the
    // row, whereas a payment without a job is given an empty jobId, because job_id is written in
    // either case.
    void insertPayment(const QString& id, const char* jobId, const char* invoiceId, double amount,
                       const char* createdAt, const char* method, const char* status = "confirmed") {
        ColumnMap m;
        m.insert("id", id);
        m.insert("user_id", QStringLiteral("u1"));
        m.insert("job_id", QString::fromLatin1(jobId));
        if (invoiceId) m.insert("invoice_id", QString::fromLatin1(invoiceId));
        m.insert("amount", amount);
        m.insert("currency", QStringLiteral("EUR"));
        m.insert("method", QString::fromLatin1(method));
        m.insert("status", QString::fromLatin1(status));
        if (createdAt) m.insert("created_at", QString::fromLatin1(createdAt));
        insertRow("job_payments", m);
    }

    // The reference ledger: every period or open-items read in these tests is measured against
    // this load without bounds.
    CiroDefteri fullLedger(int places = 2) { return await(CiroDefteri::load(db(), QStringLiteral("u1"), places)); }

    // Each client's revenue as a ledger built afresh from every row gives it.
    QHash<QString, double> freshRevenue(const QString& user, int places) {
        // Adds up the entries per client and skips those with no client or an empty one, so money
        // without a client appears under no key. Rounding comes once, on the finished sum, and not
        // on each addition.
        const CiroDefteri ledger = await(CiroDefteri::load(db(), user, places));
        QHash<QString, double> revenue;
        for (const RevenueEntry& e : ledger.entries)
            if (e.clientId && !e.clientId->isEmpty()) revenue[*e.clientId] += e.amount;
        for (double& v : revenue) v = roundTo(v, places);
        return revenue;
    }

    // Every live row of the user in table order, and the whole ledger: the report as it was
    // made before it read only its period.
    ReportInputs wholeHistory(int places) {
        // Starts from the ordinary inputs, so that whatever else a report needs is filled in, and
        // then replaces the rows and the ledger with unbounded ones. The user u1 is written into
        // the SQL below as well, so both places have to name the same user.
        ReportInputs in = await(loadReportInputs(db(), QStringLiteral("u1"), places));
        // ORDER BY rowid fixes the order of the rows. Without it SQLite may return them in the
        // order of whichever index it picks, and a report that lists rows could differ for that
        // reason alone.
        const QString live = QStringLiteral(" WHERE user_id = 'u1' AND deleted_at IS NULL ORDER BY rowid");
        // The lambda fills "in" by reference, which works because the call blocks until the
        // queries have run.
        db().runBlocking([&](SqlConnection& c) {
            in.jobs = JobsTable::query(c, QStringLiteral("SELECT * FROM jobs") + live);
            in.documents = InvoicesTable::query(c, QStringLiteral("SELECT * FROM invoices") + live);
            in.payments = JobPaymentsTable::query(c, QStringLiteral("SELECT * FROM job_payments") + live);
        });
        in.ledger = fullLedger(places);
        return in;
    }

    // The report of the window, read bounded (fresh and through a kept-rows cache), against
    // the same figures over the whole history.
    void expectSameReport(const Instant& start, const Instant& end, int places) {
        // Pinned before either side is computed, so both see the same "now". The override stays on
        // after this method returns, until TearDown removes it.
        const Instant now = Instant::local(2025, 3, 20, 12);
        Clock::setNowForTesting(now);
        // Returns the key itself as its translation, so the reports are compared by their keys and
        // do not depend on a language.
        const auto keys = [](const QString& key) { return key; };
        // The reference figures go through fromMap and toMap once, so they are compared in the
        // same form as the toMap of the computed report, and a difference in representation is not
        // mistaken for one in the figures.
        const Json whole =
            ReportData::fromMap(
                computeReportFiguresForTest(wholeHistory(places), ReportPeriod::make(start, end, now), places, keys))
                .toMap();
        // Must carry the same user, decimal places and translation as the reference above,
        // otherwise the two reports would differ by their settings.
        ReportContext context;
        context.userId = QStringLiteral("u1");
        context.decimalPlaces = places;
        context.translate = keys;
        // A cache made just for this call has nothing in it, so the figures have to come from a
        // read of the database.
        EXPECT_EQ(
            await(computeReportData(db(), start, end, context, std::make_shared<ReportInputsCache>())).toMap().dump(1),
            whole.dump(1));
        const auto cache = std::make_shared<ReportInputsCache>();
        // Both passes share one cache. The first meets it empty and the second meets what the
        // first left behind, so a kept set of rows that gives other figures than a fresh read
        // fails on the second pass.
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(await(computeReportData(db(), start, end, context, cache)).toMap().dump(1), whole.dump(1));
    }

    // The whole-history ledger cut to the window against the bounded read of it.
    void expectSameAsFullHistory(const Instant& start, const Instant& end, int places = 2) {
        // Only the entries are cut to the window. The open items stay as the full ledger has them,
        // so the bounded read must return the open amounts of the whole history whatever window it
        // is given, even one with no entries.
        CiroDefteri expected = fullLedger(places);
        expected.entries = expected.entriesBetween(start, end);
        const CiroDefteri bounded = await(CiroDefteri::loadBetween(db(), QStringLiteral("u1"), places, start, end));
        EXPECT_EQ(joinedLines(describe(bounded)), joinedLines(describe(expected)));
    }
};

TEST_F(BoundedLedgerTest, APeriodsLedgerIsTheWholeHistorysCutToIt) {
    // Berlin is ahead of UTC, so the local start of March is still the last evening of February in
    // UTC: 1 March 00:00 there is 28 February 23:00Z. Comparing UTC days with the window would go
    // wrong at that edge.
    TimeZoneScope zone("Europe/Berlin");
    // Without a completion date the job gets no completed_date at all and a scheduled date of 3
    // March, inside the period. The client id is built from the job id, so two jobs do not share a
    // client.
    const auto job = [&](const char* id, const char* status, double price, const char* completed) {
        ColumnMap m;
        m.insert("id", QString::fromLatin1(id));
        m.insert("user_id", QStringLiteral("u1"));
        m.insert("title", QStringLiteral("Lockout"));
        m.insert("scheduled_date", QString::fromLatin1(completed ? completed : "2025-03-03T10:00:00.000Z"));
        m.insert("status", QString::fromLatin1(status));
        m.insert("used_items", QStringLiteral(R"([{"id":"k1","name":"Key","quantity":2,"cost_per_item":3}])"));
        m.insert("price", price);
        m.insert("tax_amount", price * 0.19);
        m.insert("payment_method", QStringLiteral("cash"));
        m.insert("client_id", QStringLiteral("c-") + QString::fromLatin1(id));
        if (completed) m.insert("completed_date", QString::fromLatin1(completed));
        insertRow("jobs", m);
    };
    // Counts across the whole test, so each document gets a number of its own.
    int number = 0;
    // The three optional arguments are links: the job, the document a credit note corrects, and
    // the internal notes. A null leaves the column out of the row.
    const auto document = [&](const char* id, const char* type, const char* status, double total, const char* date,
                              const char* jobId = nullptr, const char* correctedId = nullptr,
                              const char* notes = nullptr) {
        ColumnMap m;
        m.insert("id", QString::fromLatin1(id));
        m.insert("user_id", QStringLiteral("u1"));
        m.insert("invoice_no", QStringLiteral("N-%1").arg(++number));
        m.insert("document_type", QString::fromLatin1(type));
        m.insert("status", QString::fromLatin1(status));
        m.insert("total", total);
        m.insert("tax_amount", total * 0.19);
        m.insert("invoice_date", QString::fromLatin1(date));
        m.insert("due_date", QString::fromLatin1(date));
        if (jobId) m.insert("job_id", QString::fromLatin1(jobId));
        if (correctedId) m.insert("credit_note_of", QString::fromLatin1(correctedId));
        if (notes) m.insert("internal_notes", QString::fromLatin1(notes));
        insertRow("invoices", m);
    };
    // Pays by card while the jobs say cash, so an entry that took its method from the wrong row
    // would show in the comparison.
    const auto payment = [&](const char* id, const char* jobId, const char* invoiceId, double amount,
                             const char* createdAt) {
        insertPayment(QString::fromLatin1(id), jobId, invoiceId, amount, createdAt, "card");
    };
    // One date on each side of March and one within it; the names in the rows below say on which
    // side they belong.
    const char* feb = "2025-02-10T10:00:00.000Z";
    const char* mar = "2025-03-12T10:00:00.000Z";
    const char* apr = "2025-04-08T10:00:00.000Z";
    // Jobs without an invoice: paid in full before the period, done in it without payments,
    // done after it, paid in part before (open) and in part inside, done before and never paid.
    job("settled-before", "DONE", 100, feb);
    payment("p1", "settled-before", nullptr, 100, feb);
    job("done-inside", "DONE", 80, mar);
    job("done-after", "DONE", 60, apr);
    // Of the 200, payments of 50, 30 and 20 cover 100, so half stays unpaid. The payments fall on
    // both sides of the start of March, and a bounded read that saw only the 30 inside would get
    // the open amount wrong.
    job("part-paid", "DONE", 200, feb);
    payment("p2", "part-paid", nullptr, 50, feb);
    payment("p3", "part-paid", nullptr, 30, mar);
    payment("p4", "part-paid", nullptr, 20, nullptr);  // dated by the completion
    job("open-no-payments", "PENDING", 90, nullptr);
    // A job whose invoice (before the period) is still sent: open; one with a draft invoice
    // and a payment inside; one whose paid invoice falls inside.
    job("invoiced-open", "DONE", 150, feb);
    document("inv-open", "invoice", "sent", 150, feb, "invoiced-open");
    payment("p5", "invoiced-open", nullptr, 40, mar);
    job("draft-invoiced", "ACTIVE", 120, nullptr);
    document("inv-draft", "invoice", "draft", 120, feb, "draft-invoiced");
    payment("p6", "draft-invoiced", nullptr, 70, mar);
    // Done in February but invoiced in March. The job has a second, cancelled invoice with the
    // same date and amount, so an invoice that is wrongly counted would double the 70.
    job("paid-inside", "DONE", 70, feb);
    document("inv-paid", "invoice", "paid", 70, mar, "paid-inside");
    document("inv-cancelled", "invoice", "cancelled", 70, mar, "paid-inside");
    // Stand-alone documents: a paid one before, a sent one before (open), paid in part after,
    // a till receipt inside and its credit note inside, a credit note inside of an invoice
    // from long before, a receipt converted into an invoice.
    document("doc-before", "invoice", "paid", 40, feb);
    document("doc-open", "invoice", "sent", 55, feb);
    document("doc-after", "invoice", "sent", 90, apr);
    payment("p7", "", "doc-after", 30, apr);
    document("till", "receipt", "paid", 25, mar);
    payment("p8", "", "till", 25, mar);
    document("till-credit", "credit_note", "paid", -10, mar, nullptr, "till");
    // The invoice lies nine months before its credit note. A read limited to rows dated near March
    // would find the note without the document it corrects.
    document("old", "invoice", "paid", 300, "2024-06-01T10:00:00.000Z");
    document("old-credit", "credit_note", "paid", -30, mar, nullptr, "old");
    // Texts whose day is not the day of the instant: both fall inside March in Berlin.
    job("far-offsets", "DONE", 60, feb);
    // 00:30 on 1 April at +13:45 is 10:45Z on 31 March, or 12:45 in Berlin. A bound that compares
    // the leading day of the text with the end of March would drop it.
    payment("p9", "far-offsets", nullptr, 60, "2025-04-01T00:30:00+13:45");
    // 23:30 on 27 February at -23:45 is 23:15Z on the 28th, which is 00:15 on 1 March in Berlin.
    // The day in the text is two days ahead of the period, so a margin of one day at the start
    // would be too narrow.
    document("doc-far-offset", "invoice", "paid", 35, "2025-02-27T23:30:00-23:45");
    document("converted", "invoice", "paid", 45, mar);
    // The last argument lands in internal_notes and is the id of the invoice made just above,
    // which happens to read the same as the status.
    document("receipt-converted", "receipt", "converted", 45, feb, nullptr, nullptr, "converted");

    // Both ends are local times in the zone set above, and the end is the last second of 31 March,
    // not the midnight after it.
    const Instant start = Instant::local(2025, 3, 1), end = Instant::local(2025, 3, 31, 23, 59, 59, 999'000);
    const CiroDefteri whole = fullLedger();
    // The fixture has what it claims: entries on every side of March and open amounts before it.
    int before = 0, inside = 0, after = 0, openBefore = 0;
    // The conditional yields one of the three counters itself, and the ++ outside the brackets
    // raises that one. An entry dated exactly at the start or the end counts as inside.
    for (const RevenueEntry& e : whole.entries) (e.date < start ? before : e.date > end ? after : inside)++;
    for (const RevenueOpenItem& i : whole.openItems) openBefore += i.date < start ? 1 : 0;
    // Lower bounds, so rows can be added without touching them. They keep the comparisons below
    // from passing on a fixture whose entries all ended up on one side of the period.
    EXPECT_GE(before, 3);
    EXPECT_GE(inside, 6);
    EXPECT_GE(after, 2);
    EXPECT_GE(openBefore, 3);

    // The two windows without entries matter as much as the others: there the ledger has to come
    // back with the open items alone.
    const struct {
        const char* name;
        Instant start, end;
    } windows[] = {
        {"March", start, end},
        {"one day inside", Instant::local(2025, 3, 12), Instant::local(2025, 3, 12, 23, 59, 59, 999'000)},
        {"before everything", Instant::local(2020, 1, 1), Instant::local(2020, 1, 31)},
        {"after everything", Instant::local(2030, 1, 1), Instant::local(2030, 12, 31)},
        {"the whole range", Instant::local(2024, 1, 1), Instant::local(2025, 12, 31)},
    };
    // The trace adds the window's name to a failure, since the comparison itself prints only
    // ledger lines.
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        expectSameAsFullHistory(w.start, w.end);
    }

    // The dashboard's month and the report's figures come out the same as over the whole history.
    const DashboardWindows month = DashboardWindows::at(Instant::local(2025, 3, 20, 12));
    // Loads exactly the month the dashboard figures are about. If a figure needed entries from
    // outside monthStart to monthEndMs, it would differ from the one taken from the whole ledger.
    const CiroDefteri monthLedger =
        await(CiroDefteri::loadBetween(db(), QStringLiteral("u1"), 2, month.monthStart, month.monthEndMs));
    const LedgerFigures a = DashboardRepo::ledgerFigures(whole, month),
                        b = DashboardRepo::ledgerFigures(monthLedger, month);
    // Two ledgers that both gave zero would compare equal, so the figures must first be shown to
    // hold something.
    EXPECT_GT(a.monthRevenue, 0);
    EXPECT_GT(a.open, 0);
    // Comparing tuples checks the six figures in one go and exactly, with no tolerance for
    // rounding.
    EXPECT_EQ(std::tuple(a.monthRevenue, a.todayRevenue, a.cash, a.digital, a.collectedTax, a.open),
              std::tuple(b.monthRevenue, b.todayRevenue, b.cash, b.digital, b.collectedTax, b.open));
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        expectSameReport(w.start, w.end, 2);
    }
}

// Random accounts with every kind of link between jobs, documents and payments, odd and
// missing dates, tiny, negative and unreadable amounts, in zones on both sides of UTC.
TEST_F(BoundedLedgerTest, RandomAccountsGiveTheSameLedgerForEveryWindow) {
    // In Auckland the local day begins about half a day before the UTC day, in Los Angeles several
    // hours after it, so a mistake in the day bounds shows at opposite ends of a window.
    for (const char* zoneName : {"Pacific/Auckland", "America/Los_Angeles"}) {
        TimeZoneScope zone(zoneName);
        for (unsigned seed = 1; seed <= 12; ++seed) {
            // Zone and seed together name the account, so a failing one can be run again by
            // itself.
            SCOPED_TRACE(std::string(zoneName) + " seed " + std::to_string(seed));
            // The ids j0, d0, p0 and h0 are used again for each seed, so the rows of the last
            // account have to go first.
            db().executeBlocking("DELETE FROM jobs");
            db().executeBlocking("DELETE FROM invoices");
            db().executeBlocking("DELETE FROM job_payments");
            db().executeBlocking("DELETE FROM job_history");
            std::mt19937 rng(seed);
            // Text in a number column: the ledger counts it 0, the report's row reader refuses it.
            const bool unreadable = seed % 4 == 1;
            // Takes arrays whose size is known to std::size, and they must not be empty, since the
            // size is the divisor.
            const auto pick = [&rng](auto const& list) { return list[rng() % std::size(list)]; };
            // Draws a number from 0 to 99, so chance(8) is true for 0 to 7, eight cases in a
            // hundred.
            const auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };
            // One roll picks the form of the date. Of 100 rolls, 4 give null, 3 an empty text, 3 a
            // day-first date, 4 a compact one without separators, 8 a local time without a zone, 6
            // each the offsets -11:00 and +13:45, and the remaining 66 plain UTC.
            const auto date = [&]() -> SqlValue {
                const int roll = int(rng() % 100);
                if (roll < 4) return SqlValue();
                if (roll < 7) return QStringLiteral("");
                if (roll < 10) return QStringLiteral("15.03.2025");
                if (roll < 14) return QStringLiteral("202503%1").arg(1 + rng() % 28, 2, 10, QLatin1Char('0'));
                // From 0 to 149, added to 1 January as a day number within month 1. It relies on
                // the day being carried into later months: day 150 is 30 May, which is where the
                // dates of this kind end.
                const int day = int(rng() % 150);
                const Instant at = Instant::utc(2025, 1, 1 + day, int(rng() % 24), int(rng() % 60));
                if (roll < 22) {
                    // Written in local time with no zone, so the text means the intended instant
                    // only if the reader takes it as local too.
                    const Instant::Fields f = at.toLocal().fields();
                    return QStringLiteral("%1-%2-%3 %4:%5:00")
                        .arg(f.year)
                        .arg(f.month, 2, 10, QLatin1Char('0'))
                        .arg(f.day, 2, 10, QLatin1Char('0'))
                        .arg(f.hour, 2, 10, QLatin1Char('0'))
                        .arg(f.minute, 2, 10, QLatin1Char('0'));
                }
                // The first 19 characters are the date and time without fraction and Z. Putting
                // another offset behind them moves the instant: 10:00 on the 10th becomes 21:00Z
                // that day with -11:00, and 20:15Z on the 9th with +13:45 below.
                if (roll < 28) return toUtcIso(at).left(19) + QStringLiteral("-11:00");
                if (roll < 34) return toUtcIso(at).left(19) + QStringLiteral("+13:45");
                return toUtcIso(at);
            };
            const int jobs = 25, documents = 40, payments = 70;
            // Numbers run from 0 to 27 while the jobs end at j24, so about one link in nine points
            // at a job that does not exist.
            const auto jobId = [&] { return QStringLiteral("j%1").arg(rng() % (jobs + 3)); };  // some missing
            // Likewise d40, d41 and d42 are drawn but not made.
            const auto documentId = [&] { return QStringLiteral("d%1").arg(rng() % (documents + 3)); };
            // Upper and lower case are mixed on purpose in the data, so a read that compares the
            // status letter by letter treats "done" differently from "DONE" and is found out.
            const char* jobStatuses[] = {"DONE", "done", "COMPLETED", "PENDING", "ACTIVE", "CANCEL"};
            for (int i = 0; i < jobs; ++i) {
                ColumnMap m;
                m.insert("id", QStringLiteral("j%1").arg(i));
                // Rows of u2 stand among those of u1 under the same id scheme, so links between
                // rows can cross from one user to the other.
                m.insert("user_id", chance(8) ? QStringLiteral("u2") : QStringLiteral("u1"));
                m.insert("title", QStringLiteral("Job %1").arg(i % 4));
                const SqlValue scheduled = date();
                // A null date becomes an empty text here, so this column is filled in every row,
                // while completed_date below may really be null.
                m.insert("scheduled_date", scheduled.isNull() ? SqlValue(QStringLiteral("")) : scheduled);
                m.insert("status", QString::fromLatin1(pick(jobStatuses)));
                if (chance(50))
                    m.insert("used_items",
                             QStringLiteral(R"([{"id":"k%1","name":"Key %1","quantity":1,"cost_per_item":2.5}])")
                                 .arg(rng() % 3));
                const double prices[] = {0, 50, 100, 99.995, 250};
                // chance is asked only when the seed allows text in number columns. The price
                // 99.995 sits on the edge between two cents and brings out differences in when a
                // sum is rounded.
                m.insert("price", unreadable && chance(10) ? SqlValue(QStringLiteral("n/a")) : SqlValue(pick(prices)));
                m.insert("tax_amount", 9.5);
                m.insert("payment_method", chance(50) ? QStringLiteral("cash") : QStringLiteral("card"));
                m.insert("completed_date", date());
                if (chance(70)) m.insert("client_id", QStringLiteral("c%1").arg(rng() % 5));
                if (chance(8)) m.insert("deleted_at", QStringLiteral("2025-02-01T00:00:00.000Z"));
                insertRow("jobs", m);
                // The trace belongs to u1 even when the job was given to u2 or marked as deleted,
                // so a trace alone must not bring a job into the ledger.
                if (chance(20)) {
                    ColumnMap h;
                    h.insert("id", QStringLiteral("h%1").arg(i));
                    h.insert("job_id", QStringLiteral("j%1").arg(i));
                    h.insert("user_id", QStringLiteral("u1"));
                    h.insert("type", QStringLiteral("payment_method_aligned"));
                    h.insert("details", QStringLiteral(R"({"from":"TRANSFER"})"));
                    // Spreads the traces over 1 to 25 January, one day per job number.
                    h.insert("created_at", toUtcIso(Instant::utc(2025, 1, 1 + i)));
                    insertRow("job_history", h);
                }
            }
            // "invoice" stands twice so that half of the documents are invoices on average.
            const char* types[] = {"invoice", "invoice", "receipt", "credit_note"};
            const char* documentStatuses[] = {"paid",     "sent",    "draft",   "cancelled", "converted",
                                              "refunded", "pending", "overdue", "PAID"};
            for (int i = 0; i < documents; ++i) {
                ColumnMap m;
                const QString type = QString::fromLatin1(pick(types));
                m.insert("id", QStringLiteral("d%1").arg(i));
                m.insert("user_id", chance(8) ? QStringLiteral("u2") : QStringLiteral("u1"));
                m.insert("invoice_no", QStringLiteral("N-%1").arg(i));
                m.insert("document_type", type);
                m.insert("status", QString::fromLatin1(pick(documentStatuses)));
                const double totals[] = {0, 40, 80, 120.5, 0.004};
                double total = pick(totals);
                // A credit note takes money back, so its total is negative: a drawn 80 becomes
                // -40.
                if (type == u"credit_note") total = -total / 2;
                m.insert("total", total);
                m.insert("tax_amount", total * 0.19);
                const SqlValue when = date();
                m.insert("invoice_date", when.isNull() ? SqlValue(QStringLiteral("")) : when);
                m.insert("due_date", QStringLiteral("2025-06-01"));
                if (chance(45)) m.insert("job_id", jobId());
                // Credit notes carry a link in every case and other types in five of a hundred.
                // The id is drawn freely, so a document may name a missing one, another credit
                // note or itself.
                if (type == u"credit_note" || chance(5)) m.insert("credit_note_of", documentId());
                // One document in ten gets the till marker and one in ten the id of some document,
                // the form in which a converted receipt names its invoice. The rest have no notes.
                const int notes = int(rng() % 10);
                if (notes == 0) m.insert("internal_notes", QStringLiteral("__pos__"));
                if (notes == 1) m.insert("internal_notes", documentId());
                if (chance(60))
                    m.insert("payment_method", chance(50) ? QStringLiteral("cash") : QStringLiteral("card"));
                m.insert("client_id", QStringLiteral("c%1").arg(rng() % 5));
                if (chance(6)) m.insert("deleted_at", QStringLiteral("2025-02-01T00:00:00.000Z"));
                insertRow("invoices", m);
            }
            for (int i = 0; i < payments; ++i) {
                ColumnMap m;
                m.insert("id", QStringLiteral("p%1").arg(i));
                m.insert("user_id", chance(5) ? QStringLiteral("u2") : QStringLiteral("u1"));
                const bool forJob = chance(65);
                // About a third of the payments are not for a job, and those must name a document.
                // One in five of the job payments names one as well, and it need not be a document
                // of that job.
                m.insert("job_id", forJob ? jobId() : QString());
                if (!forJob || chance(20)) m.insert("invoice_id", documentId());
                // Includes a refund, a zero, an amount that vanishes at two places (0.001) and one
                // that rounds up to a full 50 (49.996), the cases where rounding decides whether
                // something is still open.
                const double amounts[] = {10, 25, 50, 100, -20, 0.001, 0, 49.996};
                m.insert("amount", unreadable && chance(6) ? SqlValue(QStringLiteral("x")) : SqlValue(pick(amounts)));
                if (chance(20)) m.insert("tip_amount", chance(50) ? 2.0 : 0.003);
                m.insert("currency", QStringLiteral("EUR"));
                m.insert("method", chance(50) ? QStringLiteral("cash") : QStringLiteral("CARD"));
                m.insert("status", chance(90) ? QStringLiteral("confirmed") : QStringLiteral("pending"));
                m.insert("created_at", date());
                if (chance(5)) m.insert("deleted_at", QStringLiteral("2025-02-01T00:00:00.000Z"));
                insertRow("job_payments", m);
            }
            // A month, a single day, the whole year, and a window that starts at six in the
            // morning. The last one shows whether the bounded read cuts at the instant or just at
            // the day.
            const struct {
                Instant start, end;
            } windows[] = {
                {Instant::local(2025, 3, 1), Instant::local(2025, 3, 31, 23, 59, 59, 999'000)},
                {Instant::local(2025, 2, 10), Instant::local(2025, 2, 10, 23, 59, 59, 999'000)},
                {Instant::local(2025, 1, 1), Instant::local(2025, 12, 31, 23, 59, 59, 999'000)},
                {Instant::local(2025, 5, 20, 6), Instant::local(2025, 7, 1)},
            };
            for (const auto& w : windows) {
                // Seeds 3, 6, 9 and 12 use no decimal places, as for a currency without cents;
                // there even 0.5 is a rounding matter.
                expectSameAsFullHistory(w.start, w.end, seed % 3 == 0 ? 0 : 2);
                if (!unreadable) expectSameReport(w.start, w.end, seed % 3 == 0 ? 0 : 2);
            }
            // Stops at the first account that fails, so its trace is not buried under the failures
            // of the later ones.
            if (HasFailure()) return;
        }
    }
}

// The client revenue kept between reads follows every kind of write exactly: after each step
// of random inserts, edits, soft and hard deletes, rows replaced under their id, alignment
// traces and another user's rows, it equals the figures of a ledger built afresh.
TEST_F(BoundedLedgerTest, KeptClientRevenueEqualsAFreshLedgerAfterEveryWrite) {
    TimeZoneScope zone("Europe/Berlin");
    // A short name for the reference figure, so each comparison below reads as kept against fresh.
    const auto fresh = [&](const QString& user, int places) { return freshRevenue(user, places); };
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // From the second seed on, these deletes come after reads on the same database, so
        // whatever those reads kept has to follow the emptying too.
        for (const char* table : {"jobs", "invoices", "job_payments", "job_history"})
            db().executeBlocking(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        std::mt19937 rng(seed);
        const auto pick = [&rng](auto const& list) { return list[rng() % std::size(list)]; };
        const auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };
        const int jobs = 12, documents = 16, payments = 24;
        // Two numbers beyond the last job and, below, beyond the last document, so some links lead
        // nowhere until the end of the test.
        const auto jobId = [&] { return QStringLiteral("j%1").arg(rng() % (jobs + 2)); };
        const auto documentId = [&] { return QStringLiteral("d%1").arg(rng() % (documents + 2)); };
        // Days stop at 28, which is valid in every month drawn, January to June.
        const auto day = [&] { return toUtcIso(Instant::utc(2025, 1 + rng() % 6, 1 + rng() % 28, 9)); };
        const auto user = [&] { return chance(10) ? QStringLiteral("u2") : QStringLiteral("u1"); };
        // One row in five has no client. Its revenue must not appear under any key, and an edit
        // that sets or clears the client has to move the sum.
        const auto clientId = [&]() -> SqlValue {
            return chance(80) ? SqlValue(QStringLiteral("c%1").arg(rng() % 4)) : SqlValue();
        };
        // Makes a complete row for an id. The same maker serves the first fill, new rows,
        // replacements and single-field edits, so the values written later come from the same
        // range as the first ones.
        const auto jobRow = [&](const QString& id) {
            ColumnMap m;
            const char* statuses[] = {"DONE", "COMPLETED", "PENDING", "done"};
            const double prices[] = {0, 50, 100, 99.995};
            m.insert("id", id);
            m.insert("user_id", user());
            m.insert("title", QStringLiteral("Job"));
            m.insert("scheduled_date", day());
            m.insert("status", QString::fromLatin1(pick(statuses)));
            m.insert("price", pick(prices));
            m.insert("tax_amount", 9.5);
            m.insert("payment_method", chance(50) ? QStringLiteral("cash") : QStringLiteral("card"));
            m.insert("completed_date", day());
            m.insert("client_id", clientId());
            return m;
        };
        const auto documentRow = [&](const QString& id) {
            ColumnMap m;
            const char* types[] = {"invoice", "invoice", "receipt", "credit_note"};
            const char* statuses[] = {"paid", "sent", "draft", "cancelled", "converted", "pending"};
            const QString type = QString::fromLatin1(pick(types));
            const double totals[] = {40, 80, 120.5, 0.004};
            // Halved and negated for credit notes, as a note over part of an invoice would be.
            const double total = type == u"credit_note" ? -pick(totals) / 2 : pick(totals);
            m.insert("id", id);
            m.insert("user_id", user());
            m.insert("invoice_no", id);
            m.insert("document_type", type);
            m.insert("status", QString::fromLatin1(pick(statuses)));
            m.insert("total", total);
            m.insert("tax_amount", total * 0.19);
            m.insert("invoice_date", day());
            m.insert("due_date", QStringLiteral("2025-09-01"));
            if (chance(50)) m.insert("job_id", jobId());
            // A credit note names a document in every case, possibly one that is missing or that
            // belongs to the other user.
            if (type == u"credit_note") m.insert("credit_note_of", documentId());
            const int notes = int(rng() % 6);
            if (notes == 0) m.insert("internal_notes", QStringLiteral("__pos__"));
            if (notes == 1) m.insert("internal_notes", documentId());
            if (chance(60)) m.insert("payment_method", chance(50) ? QStringLiteral("cash") : QStringLiteral("card"));
            m.insert("client_id", clientId());
            return m;
        };
        // Most payments hang on a job; the others name a document, and some name both, so a change
        // to one payment can touch the figures of a job, a document or the two together.
        const auto paymentRow = [&](const QString& id) {
            ColumnMap m;
            const double amounts[] = {10, 25, 50, 100, -20, 0.001, 49.996};
            const bool forJob = chance(65);
            m.insert("id", id);
            m.insert("user_id", user());
            m.insert("job_id", forJob ? jobId() : QString());
            if (!forJob || chance(20)) m.insert("invoice_id", documentId());
            m.insert("amount", pick(amounts));
            if (chance(20)) m.insert("tip_amount", 2.0);
            m.insert("currency", QStringLiteral("EUR"));
            m.insert("method", chance(50) ? QStringLiteral("cash") : QStringLiteral("CARD"));
            m.insert("status", chance(85) ? QStringLiteral("confirmed") : QStringLiteral("pending"));
            m.insert("created_at", day());
            return m;
        };
        // One trace in five has another type than the alignment one and must leave the payment
        // methods alone.
        const auto traceRow = [&](const QString& id) {
            ColumnMap m;
            const char* froms[] = {R"({"from":"TRANSFER"})", R"({"from":"CARD"})", ""};
            m.insert("id", id);
            m.insert("job_id", jobId());
            m.insert("user_id", user());
            m.insert("type", chance(80) ? QStringLiteral("payment_method_aligned") : QStringLiteral("updated"));
            m.insert("details", QString::fromLatin1(pick(froms)));
            m.insert("created_at", day());
            return m;
        };
        for (int i = 0; i < jobs; ++i) insertRow("jobs", jobRow(QStringLiteral("j%1").arg(i)));
        for (int i = 0; i < documents; ++i) insertRow("invoices", documentRow(QStringLiteral("d%1").arg(i)));
        for (int i = 0; i < payments; ++i) insertRow("job_payments", paymentRow(QStringLiteral("p%1").arg(i)));
        for (int i = 0; i < 4; ++i) insertRow("job_history", traceRow(QStringLiteral("h%1").arg(i)));
        const int places = seed % 3 == 0 ? 0 : 2;
        // The first read, made before the random steps begin. From here on the later reads can
        // answer from what this one kept, so it has to be right before the steps can prove
        // anything.
        ASSERT_EQ(await(ledgerRevenueByClient(db(), QStringLiteral("u1"), places)),
                  fresh(QStringLiteral("u1"), places));

        // New rows get ids such as "jn0", which cannot clash with "j0". They are not picked for
        // later edits, because those draw from the first numbers.
        int added = 0;
        for (int step = 0; step < 80; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const char* tables[] = {"jobs", "invoices", "job_payments", "job_history"};
            const int t = int(rng() % 4);
            const QString table = QString::fromLatin1(tables[t]);
            // Same order as the table names: the count of rows each table was filled with, used as
            // the range for picking an id.
            const int ids[] = {jobs, documents, payments, 4};
            const QString prefixes[] = {QStringLiteral("j"), QStringLiteral("d"), QStringLiteral("p"),
                                        QStringLiteral("h")};
            // The row may already have been deleted by an earlier step. Edits then change nothing,
            // and a replacement brings the id back, which is a case of its own for the kept rows.
            const QString existing = prefixes[t] + QString::number(rng() % ids[t]);
            const auto rowFor = [&](const QString& id) {
                return t == 0 ? jobRow(id) : t == 1 ? documentRow(id) : t == 2 ? paymentRow(id) : traceRow(id);
            };
            // Six kinds of write with equal weight; the value 5 falls to the default branch.
            switch (rng() % 6) {
            case 0:  // a new row
                insertRow(tables[t], rowFor(prefixes[t] + QStringLiteral("n%1").arg(added++)));
                break;
            case 1: {  // a row replaced under its id: a new rowid without a delete of its own
                // SQLite fires delete triggers for the row that REPLACE removes only if
                // recursive_triggers is on. Without that the old row disappears with no delete
                // event, so figures kept by triggers must notice it from the insert.
                const ColumnMap m = rowFor(existing);
                db().executeBlocking(sqlgen::insertSql(table, m, InsertMode::InsertOrReplace), sqlgen::valuesOf(m));
                break;
            }
            case 2:  // deleted and gone
                db().executeBlocking(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id = ?"),
                                     {existing});
                break;
            case 3:  // soft-deleted or brought back
                // For job_history this step writes nothing, and the comparison after it checks a
                // read with no change before it.
                if (t != 3)
                    db().executeBlocking(QStringLiteral("UPDATE ") + table +
                                             QStringLiteral(" SET deleted_at = CASE WHEN deleted_at IS NULL THEN "
                                                            "'2025-02-01T00:00:00.000Z' END WHERE id = ?"),
                                         {existing});
                break;
            case 4:  // to the other user and back
                // One statement serves both directions: a row of u1 leaves the figures and a row
                // of u2 joins them, along with whatever hangs on it.
                db().executeBlocking(QStringLiteral("UPDATE ") + table +
                                         QStringLiteral(" SET user_id = CASE user_id WHEN 'u1' THEN 'u2' ELSE 'u1' "
                                                        "END WHERE id = ?"),
                                     {existing});
                break;
            default: {  // one field edited
                // Draws a whole new row and uses one of its fields. If that field was left out of
                // the draw, as job_id is in half of the documents, null is written instead and the
                // link is removed.
                const ColumnMap m = rowFor(existing);
                const QStringList fields[] = {
                    {"status", "price", "client_id", "completed_date", "payment_method"},
                    {"status", "total", "job_id", "credit_note_of", "internal_notes", "document_type", "client_id"},
                    {"amount", "job_id", "invoice_id", "status", "method", "created_at"},
                    {"job_id", "details", "created_at", "type"}};
                const QString field = fields[t][int(rng() % fields[t].size())];
                db().executeBlocking(QStringLiteral("UPDATE ") + table +
                                         QStringLiteral(" SET %1 = ? WHERE id = ?").arg(field),
                                     {m.contains(field) ? m.value(field) : SqlValue(), existing});
                break;
            }
            }
            // Compared after every single step and ended at the first difference, so the trace
            // names the write that was not followed.
            ASSERT_EQ(await(ledgerRevenueByClient(db(), QStringLiteral("u1"), places)),
                      fresh(QStringLiteral("u1"), places));
        }
        // A write by another connection to the file, which this one's triggers do not see.
        sqlite3* other = nullptr;
        // Opens the same file a second time. Temporary triggers belong to the connection that made
        // them, so this write leaves no event behind on the first one.
        ASSERT_EQ(sqlite3_open(db().databasePath().toUtf8().constData(), &other), SQLITE_OK);
        // Changes both the amount and the client of every job, of both users, so figures that were
        // kept without noticing would be visibly out of date.
        EXPECT_EQ(sqlite3_exec(other, "UPDATE jobs SET price = price + 7, client_id = 'c1'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before the next read, so this connection holds no lock on the file.
        sqlite3_close(other);
        EXPECT_EQ(await(ledgerRevenueByClient(db(), QStringLiteral("u1"), places)),
                  fresh(QStringLiteral("u1"), places));
        // Another user, and other decimal places, read the same rows afresh.
        EXPECT_EQ(await(ledgerRevenueByClient(db(), QStringLiteral("u2"), 2)), fresh(QStringLiteral("u2"), 2));
        // One decimal place is used nowhere else in this test, so figures rounded to 0 or 2 places
        // cannot pass for these.
        EXPECT_EQ(await(ledgerRevenueByClient(db(), QStringLiteral("u1"), 1)), fresh(QStringLiteral("u1"), 1));
    }
}

// The kept client revenue lives only while it is read: two minutes after the last read the
// rows and the write journal go, and the next read builds afresh from the rows as they are then.
TEST_F(BoundedLedgerTest, KeptClientRevenueIsLetGoWhenIdleAndReadAfreshAfter) {
    TimeZoneScope zone("UTC");
    // Stands in for real time: the idle timer moves only when advance is called, so the two
    // minutes pass without waiting.
    ManualTimerSource timers;
    db().setTimerSource(&timers);
    const QString u1 = QStringLiteral("u1");
    // The status, date and method are the same for each job, so client, user and price alone
    // decide the figures.
    const auto job = [&](const char* id, const char* user, double price, const char* client) {
        ColumnMap m;
        m.insert("id", QString::fromLatin1(id));
        m.insert("user_id", QString::fromLatin1(user));
        m.insert("title", QStringLiteral("Job"));
        m.insert("scheduled_date", QStringLiteral("2025-03-01T09:00:00.000Z"));
        m.insert("status", QStringLiteral("DONE"));
        m.insert("price", price);
        m.insert("payment_method", QStringLiteral("cash"));
        m.insert("completed_date", QStringLiteral("2025-03-01T09:00:00.000Z"));
        m.insert("client_id", QString::fromLatin1(client));
        return m;
    };
    insertRow("jobs", job("j1", "u1", 100, "c1"));
    insertRow("jobs", job("j2", "u1", 40, "c2"));
    insertRow("jobs", job("j3", "u2", 70, "c1"));
    // Looks for objects named qw_ledger_* in the temporary schema, which is private to a
    // connection, so it has to be asked through db(). In GLOB the underscore is an ordinary
    // character, while in LIKE it would match any character.
    const auto journalled = [&] {
        qint64 n = 0;
        db().runBlocking([&n](SqlConnection& c) {
            c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE name GLOB 'qw_ledger_*'"), {},
                         [&n](const SqlCursor& r) { n = r.at(0, 0).toInteger(); });
        });
        return n > 0;
    };
    // One step runs in this order: the write, the read compared with a fresh ledger, the clock
    // moved on, then the check whether the journal is still there.
    struct Step {
        const char* what;
        const char* write;  // run before the read; none for a plain wait
        bool read;
        std::chrono::seconds then;  // the idle clock moved afterwards
        bool keptAfter;
    };
    // 119 seconds after the first read is one short of the limit. The second read starts the count
    // again, so after 119 more the journal is still there, 238 seconds after the first. One
    // further second without a read makes 120, and it goes. The writes that follow find nothing to
    // record them, and the next read must still include them.
    const Step steps[] = {
        {"first read", nullptr, true, std::chrono::seconds(119), true},
        {"a write and a read restart the idle time", "UPDATE jobs SET price = 120 WHERE id = 'j1'", true,
         std::chrono::seconds(119), true},
        {"idle for two minutes", nullptr, false, std::chrono::seconds(1), false},
        {"writes while let go", "UPDATE jobs SET client_id = 'c2', user_id = 'u1' WHERE id = 'j3'", false,
         std::chrono::seconds(0), false},
        {"the next read", "DELETE FROM jobs WHERE id = 'j2'", true, std::chrono::seconds(60), true},
        {"a write after it", "UPDATE jobs SET price = 5 WHERE id = 'j1'", true, std::chrono::seconds(0), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The write comes before the read, so a read that answered with old figures would differ
        // from the fresh ones.
        if (step.write) db().executeBlocking(QString::fromLatin1(step.write));
        if (step.read) {
            EXPECT_EQ(await(ledgerRevenueByClient(db(), u1, 2)), freshRevenue(u1, 2));
        }
        // Moved after the read, so the time counts as idle time since that read.
        timers.advance(step.then);
        EXPECT_EQ(journalled(), step.keptAfter);
    }
    // Worked out by hand from the steps: j1 ended at a price of 5 for c1, j2 was deleted, and j3
    // moved to u1 and c2 with its 70 while nothing was kept.
    EXPECT_EQ(await(ledgerRevenueByClient(db(), u1, 2)),
              (QHash<QString, double>{{QStringLiteral("c1"), 5.0}, {QStringLiteral("c2"), 70.0}}));
    // The timer source is a local of this test, so the database must let go of it before it is
    // destroyed.
    db().setTimerSource(nullptr);
}

// The steps SQLite takes for the reads of one period: they must not grow with the settled
// history outside it (a read that walks every row of the user, through a scan or an index on
// the user alone, would).
// A database where no temporary trigger can be made (opened read-only) still gives each client's
// revenue, read from the whole history, and nothing is kept.
TEST_F(BoundedLedgerTest, ClientRevenueWithoutKeptRowsComesFromTheWholeLedger) {
    // The rows are written while the connection still accepts writes; the switch to query_only
    // comes after them.
    const auto job = [&](const char* id, const char* client, double price, const char* completed) {
        ColumnMap m;
        m.insert("id", QString::fromLatin1(id));
        m.insert("user_id", QStringLiteral("u1"));
        m.insert("title", QStringLiteral("Lockout"));
        m.insert("scheduled_date", QString::fromLatin1(completed));
        m.insert("completed_date", QString::fromLatin1(completed));
        m.insert("status", QStringLiteral("DONE"));
        m.insert("price", price);
        m.insert("payment_method", QStringLiteral("cash"));
        m.insert("client_id", QString::fromLatin1(client));
        insertRow("jobs", m);
    };
    job("j1", "c1", 50.0, "2025-03-03T10:00:00.000Z");
    // 20.005 has more digits than the two places asked for, so the fallback must round as
    // freshRevenue does to match.
    job("j2", "c2", 20.005, "2025-03-04T10:00:00.000Z");
    job("j3", "c1", 7.5, "2025-03-05T10:00:00.000Z");
    // Two clients are expected, c1 with 50 + 7.5 = 57.5 from two jobs and c2 from one, so the
    // fallback has to sum as well as read.
    const QHash<QString, double> expected = freshRevenue(QStringLiteral("u1"), 2);
    ASSERT_EQ(expected.size(), 2);
    // With query_only on, SQLite refuses statements such as CREATE and INSERT on this connection
    // but still reads, which gives the situation of a read-only database without a second file.
    db().runBlocking([](SqlConnection& c) { c.executeScript(QStringLiteral("PRAGMA query_only = 1")); });
    EXPECT_EQ(await(ledgerRevenueByClient(db(), QStringLiteral("u1"), 2)), expected);
    // Starts at -1, so a count query that returned no row would not look like a count of zero.
    qint64 triggers = -1;
    db().runBlocking([&triggers](SqlConnection& c) {
        c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master"), {},
                     [&triggers](const SqlCursor& r) { triggers = r.at(0, 0).toInteger(); });
        // Set back so that the connection accepts writes again for whatever comes after, the
        // fixture's teardown included.
        c.executeScript(QStringLiteral("PRAGMA query_only = 0"));
    });
    EXPECT_EQ(triggers, 0) << "nothing was made on the read-only connection";
}

// Measures the same period twice, first with 20 days in the database and then with 300 older days
// added, and compares the work done instead of the time taken, which would vary from run to run.
TEST_F(BoundedLedgerTest, APeriodsReadsDoNotGrowWithTheHistoryOutsideIt) {
    TimeZoneScope zone("UTC");
    // ReportPeriod::make below takes Clock::now(), so the time is fixed to a day inside the
    // period.
    Clock::setNowForTesting(Instant::utc(2025, 3, 20, 12));
    int rows = 0;
    // A job done and paid on the day, with its paid invoice and a paid counter receipt.
    const auto settledDay = [&](const QString& day) {
        const QString n = QString::number(++rows);
        const QString at = day + QStringLiteral("T10:00:00.000Z");
        ColumnMap job;
        job.insert("id", "j" + n);
        job.insert("user_id", QStringLiteral("u1"));
        job.insert("title", QStringLiteral("Lockout"));
        job.insert("scheduled_date", at);
        job.insert("completed_date", at);
        job.insert("status", QStringLiteral("DONE"));
        job.insert("price", 100.0);
        job.insert("payment_method", QStringLiteral("cash"));
        insertRow("jobs", job);
        for (const char* type : {"invoice", "receipt"}) {
            ColumnMap d;
            d.insert("id", QString::fromLatin1(type) + n);
            d.insert("user_id", QStringLiteral("u1"));
            d.insert("invoice_no", QString::fromLatin1(type) + n);
            d.insert("document_type", QString::fromLatin1(type));
            d.insert("status", QStringLiteral("paid"));
            d.insert("total", 100.0);
            d.insert("invoice_date", at);
            d.insert("due_date", at);
            // The type is a C string, and == between two of those compares addresses, so it is
            // wrapped in a QByteArray to compare the text. The receipt gets no job and remains a
            // counter sale.
            if (QByteArray(type) == "invoice") d.insert("job_id", "j" + n);
            insertRow("invoices", d);
        }
        ColumnMap p;
        p.insert("id", "p" + n);
        p.insert("user_id", QStringLiteral("u1"));
        p.insert("job_id", "j" + n);
        p.insert("amount", 100.0);
        p.insert("currency", QStringLiteral("EUR"));
        p.insert("method", QStringLiteral("card"));
        p.insert("status", QStringLiteral("confirmed"));
        p.insert("created_at", at);
        insertRow("job_payments", p);
    };
    // 1 to 20 March, all inside the period measured below.
    for (int day = 1; day <= 20; ++day) settledDay(QStringLiteral("2025-03-%1").arg(day, 2, 10, QLatin1Char('0')));

    qint64 steps = 0;
    // SQLite calls this when a statement finishes. It adds the statement's count of virtual
    // machine steps to the total behind the context pointer, and the final 1 resets that count, so
    // a prepared statement that is used again is not counted twice. It captures nothing, because
    // only then does the lambda convert to the plain function pointer SQLite expects.
    const auto count = [](unsigned, void* context, void* statement, void*) {
        *static_cast<qint64*>(context) +=
            sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    };
    // Installed on the connection the reads go through and given the address of "steps", which
    // must stay valid until the callback is taken off again.
    db().runBlocking([&](SqlConnection& c) { sqlite3_trace_v2(c.handle(), SQLITE_TRACE_PROFILE, count, &steps); });
    const ReportPeriod march =
        ReportPeriod::make(Instant::utc(2025, 3, 1), Instant::utc(2025, 3, 31, 23, 59, 59), Clock::now());
    // Sets the total to zero first, because the inserts between the two measurements are counted
    // by the same callback. Checking the rows in here makes sure that a low count does not come
    // from reading too little.
    const auto stepsOfThePeriod = [&] {
        steps = 0;
        const ReportInputs in = await(loadPeriodInputs(db(), QStringLiteral("u1"), 2, march));
        EXPECT_EQ(in.jobs.size(), 20u);
        // 20 invoices and 20 receipts. The payments bring no third entry for a job, or there would
        // be 60.
        EXPECT_EQ(in.ledger.entries.size(), 40u);  // each job's invoice and each receipt
        return steps;
    };
    const qint64 before = stepsOfThePeriod();
    // Adds 1,200 rows dated 1 January to 27 October 2021, long before the period and with nothing
    // left unpaid.
    for (int i = 0; i < 300; ++i) settledDay(toUtcIso(Instant::utc(2021, 1, 1).addSeconds(qint64(i) * 86400)).left(10));
    const qint64 after = stepsOfThePeriod();
    // An event mask of 0 with no callback removes the hook before "steps" goes out of scope.
    db().runBlocking([](SqlConnection& c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); });
    // Shows that the callback did count. With a hook that was not called, both totals would be 0
    // and the next check would pass for nothing.
    EXPECT_GT(before, 0);
    // 300 more days of history: a walk over them would take thousands of steps more.
    EXPECT_LE(after, before + 100) << before << " steps before, " << after << " after";
}

// The open amounts are read off the unsettled documents: paid counter sales and invoices, however
// many, add no steps to that read (a walk over every document of the user would).
// The open items read alone (without methods, taxes, names, traces or the documents credit
// notes correct) are the whole history's, row for row, around what only entries look at.
TEST_F(BoundedLedgerTest, TheOpenItemsAloneAreTheWholeHistorys) {
    TimeZoneScope zone("Europe/Berlin");
    // The user can be changed so that a case can add a job of u2, which must not turn up among the
    // open items of u1.
    const auto job = [&](const char* id, const char* status, double price, const char* user = "u1") {
        insert("jobs", {{"id", id},
                        {"user_id", user},
                        {"title", "Lockout"},
                        {"status", status},
                        {"price", price},
                        {"tax_amount", price * 0.19},
                        {"payment_method", "cash"},
                        {"client_id", "c1"},
                        {"scheduled_date", "2025-03-03T08:00:00.000Z"},
                        {"completed_date", "2025-03-03T10:00:00.000Z"}});
    };
    // Starts from cells common to the documents and then adds those of the case, such as a job, a
    // corrected document or a deletion date. The cases need to state only what makes them differ.
    const auto document = [&](const char* id, const char* type, const char* status, double total, Cells extra) {
        ColumnMap m;
        for (const auto& [k, v] : Cells{{"id", id},
                                        {"user_id", "u1"},
                                        {"invoice_no", id},
                                        {"document_type", type},
                                        {"status", status},
                                        {"total", total},
                                        {"tax_amount", total * 0.19},
                                        {"invoice_date", "2025-03-05T09:00:00.000Z"},
                                        {"due_date", "2025-04-05"},
                                        {"client_id", "c2"}})
            m.insert(QString::fromLatin1(k), v);
        for (const auto& [k, v] : extra) m.insert(QString::fromLatin1(k), v);
        insertRow("invoices", m);
    };
    // Runs on through the cases, so payment ids stay distinct although the tables are emptied in
    // between.
    int payments = 0;
    const auto payment = [&](const char* jobId, const char* invoiceId, double amount, const char* at,
                             const char* status = "confirmed") {
        insertPayment(QStringLiteral("p%1").arg(++payments), jobId, invoiceId, amount, at, "CARD", status);
    };
    // The rows are given as functions, so they are not written until the loop has emptied the
    // tables for their case. The functions capture the helpers above by reference and must run
    // while those exist.
    const struct {
        const char* name;
        std::function<void()> rows;
        qsizetype openItems;
    } cases[] = {
        {"a credit note of a paid invoice whose job was paid short",
         [&] {
             // The payments cover 30 of the job's 100, but its invoice d1 is marked paid. The sent
             // credit note n1 corrects that invoice, so this shows what happens when the read
             // leaves out the document a note refers to. One open item is expected in all.
             job("j1", "DONE", 100);
             payment("j1", nullptr, 30, "2025-03-04T10:00:00.000Z");
             document("d1", "invoice", "paid", 100, {{"job_id", "j1"}});
             document("n1", "credit_note", "sent", -20, {{"credit_note_of", "d1"}});
             document("u1", "invoice", "sent", 50, {});
         },
         1},
        {"a credit note of an unpaid invoice of a job",
         [&] {
             // Job, invoice and credit note concern the same money, so they must come to one open
             // item and not two or three.
             job("j1", "DONE", 100);
             document("d1", "invoice", "sent", 100, {{"job_id", "j1"}});
             document("n1", "credit_note", "sent", -30, {{"credit_note_of", "d1"}});
         },
         1},
        {"a converted receipt hides the unpaid invoice it became",
         [&] {
             // The receipt names x1 in its internal notes, which takes x1 out of the open items;
             // the draft x2 is the one that is left.
             document("x1", "invoice", "sent", 70, {});
             document("r1", "receipt", "converted", 70, {{"internal_notes", "x1"}});
             document("x2", "invoice", "draft", 40, {});
         },
         1},
        {"an aligned job paid short, a refund in between and a pending payment",
         [&] {
             // The confirmed payments come to 80 - 30 + 20 = 70 of 100. The refund in the middle
             // makes the running sum fall and rise again, and the trace touches only the method,
             // which open items do not carry.
             job("j1", "DONE", 100);
             payment("j1", nullptr, 80, "2025-03-04T10:00:00.000Z");
             payment("j1", nullptr, -30, "2025-03-04T11:00:00.000Z");
             payment("j1", nullptr, 20, "2025-03-04T12:00:00.000Z");
             payment("j1", nullptr, 50, "2025-03-04T13:00:00.000Z", "pending");
             insert("job_history", {{"id", "h1"},
                                    {"job_id", "j1"},
                                    {"user_id", "u1"},
                                    {"type", "payment_method_aligned"},
                                    {"details", R"({"from":"TRANSFER"})"},
                                    {"created_at", "2025-03-04T14:00:00.000Z"}});
             job("j2", "DONE", 100, "u2");
         },
         1},
        {"a till receipt and an invoice paid in part by their own payments",
         [&] {
             // The receipt has 25 of its 60 paid and keeps 35 open, the invoice i1 is covered in
             // full by its 90, and i2 is deleted, so one item remains.
             document("t1", "receipt", "sent", 60, {});
             payment("", "t1", 25, "2025-03-05T10:00:00.000Z");
             document("i1", "invoice", "sent", 90, {});
             payment("", "i1", 90, "2025-03-05T11:00:00.000Z");
             document("i2", "invoice", "sent", 90, {{"deleted_at", "2025-03-06T00:00:00.000Z"}});
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"jobs", "invoices", "job_payments", "job_history"})
            db().executeBlocking(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        c.rows();
        // The same rows are read with cents and without, since rounding can decide whether a small
        // remainder still counts as open.
        for (int places : {2, 0}) {
            CiroDefteri expected = fullLedger(places);
            // The open-items read is expected to return no entries, so the reference drops its
            // own. If that read did return some, their lines would make the texts differ.
            expected.entries.clear();
            const CiroDefteri open = await(CiroDefteri::loadOpenItems(db(), QStringLiteral("u1"), places));
            // Checked against the number given by hand, because two lists that were both empty or
            // both wrong in the same way would still agree with each other.
            EXPECT_EQ(open.openItems.size(), c.openItems);
            EXPECT_EQ(joinedLines(describe(open)), joinedLines(describe(expected)));
        }
    }
}

TEST_F(BoundedLedgerTest, TheOpenItemsReadDoesNotGrowWithPaidDocuments) {
    TimeZoneScope zone("UTC");
    Clock::setNowForTesting(Instant::utc(2025, 3, 20, 12));
    int rows = 0;
    // Writes a document without job, payment or client. Its status alone decides whether it is
    // open, and the number in the id grows with every call.
    const auto document = [&](const char* type, const char* status, const QString& day) {
        const QString id = QString::fromLatin1(type) + QString::number(++rows);
        ColumnMap d;
        d.insert("id", id);
        d.insert("user_id", QStringLiteral("u1"));
        d.insert("invoice_no", id);
        d.insert("document_type", QString::fromLatin1(type));
        d.insert("status", QString::fromLatin1(status));
        d.insert("total", 80.0);
        d.insert("invoice_date", day + QStringLiteral("T10:00:00.000Z"));
        d.insert("due_date", day);
        insertRow("invoices", d);
    };
    // Three unsettled documents form the constant part of the read. "Pending" is written with a
    // capital, so the lookup by status has to cope with mixed case.
    document("invoice", "sent", QStringLiteral("2025-03-02"));
    document("invoice", "draft", QStringLiteral("2025-03-03"));
    document("receipt", "Pending", QStringLiteral("2025-03-04"));
    qint64 steps = 0;
    // Adds up the virtual machine steps of each finished statement and resets the statement's own
    // counter, so that the next run of a reused statement starts from zero.
    const auto count = [](unsigned, void* context, void* statement, void*) {
        *static_cast<qint64*>(context) +=
            sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    };
    db().runBlocking([&](SqlConnection& c) { sqlite3_trace_v2(c.handle(), SQLITE_TRACE_PROFILE, count, &steps); });
    qsizetype openBefore = -1;
    // Returns the steps and hands the number of items back through the reference, so both
    // measurements can be checked for the same result as well as for the same effort.
    const auto stepsOfTheOpenItems = [&](qsizetype& openItems) {
        steps = 0;
        openItems = await(CiroDefteri::loadOpenItems(db(), QStringLiteral("u1"), 2)).openItems.size();
        return steps;
    };
    const qint64 before = stepsOfTheOpenItems(openBefore);
    // Adds 600 settled documents from 2021, a receipt and an invoice per day.
    for (int i = 0; i < 300; ++i) {
        const QString day = toUtcIso(Instant::utc(2021, 1, 1).addSeconds(qint64(i) * 86400)).left(10);
        document("receipt", "paid", day);
        // Odd days get "PAID" in capitals and even days "refunded". If the read recognised only
        // one spelling or one settled status, the others would appear as open and change the
        // count.
        document("invoice", i % 2 ? "PAID" : "refunded", day);
    }
    qsizetype openAfter = -1;
    const qint64 after = stepsOfTheOpenItems(openAfter);
    // Takes the callback off before the counter it writes to goes out of scope.
    db().runBlocking([](SqlConnection& c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); });
    EXPECT_GT(openBefore, 0);
    // The added documents are settled, so the open items must be as many as before.
    EXPECT_EQ(openAfter, openBefore);
    EXPECT_GT(before, 0);
    // The allowance of 100 steps is well below the 600 documents added, so a read that spent even
    // one step on each of them would fail.
    EXPECT_LE(after, before + 100) << before << " steps before, " << after << " after";
}

}  // namespace
}  // namespace qw::test
