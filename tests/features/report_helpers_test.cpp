// The pieces the report figures are made of: recurring dates, purchase tax,
// payment buckets, JSON lists, and the product cost of completed jobs.
#include "features/expenses/recurring_expenses.h"
#include "features/inbound/purchase_tax_totals.h"
#include "features/payments/payment_buckets.h"
#include "features/reports/report_computation.h"
#include "support/time_zone_scope.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using test::TimeZoneScope;

// Turns an instant into wall-clock text in the zone the test has set, so the cases compare
// calendar dates and times.
QString localText(const Instant& i) { return i.toLocal().toString(); }

TEST(RecurringDates, NextDateByFrequency) {
    // Berlin moves its clocks forward on 30 March 2025, inside the first case. Adding 7 x 24 hours
    // to 9:30 would land on 10:30, so the weekly step has to count calendar days.
    TimeZoneScope zone("Europe/Berlin");
    struct Case {
        const char* name;
        Instant from;
        const char* frequency;
        std::optional<int> anchor;
        Instant want;
    };
    // Weekly and biweekly steps keep the time of day, while the monthly and longer ones drop it:
    // 31 January 15:00 gives 28 February at midnight. The anchor carries the wanted day past a
    // short month, so 28 February with anchor 31 goes on to 31 March and not to 28 March.
    const Case cases[] = {
        {"weekly keeps the wall-clock time over the clock change",
         Instant::local(2025, 3, 27, 9, 30),
         "weekly",
         {},
         Instant::local(2025, 4, 3, 9, 30)},
        {"biweekly", Instant::local(2025, 12, 25, 8), "biweekly", {}, Instant::local(2026, 1, 8, 8)},
        {"monthly clamps the anchor to February", Instant::local(2025, 1, 31, 15), "monthly", 31,
         Instant::local(2025, 2, 28)},
        {"monthly in a leap year", Instant::local(2024, 1, 31), "monthly", 31, Instant::local(2024, 2, 29)},
        {"monthly returns to the anchor day", Instant::local(2025, 2, 28), "monthly", 31, Instant::local(2025, 3, 31)},
        {"monthly without anchor takes the date's day",
         Instant::local(2025, 4, 30, 10),
         "monthly",
         {},
         Instant::local(2025, 5, 30)},
        {"quarterly over the year end", Instant::local(2025, 11, 30), "quarterly", 30, Instant::local(2026, 2, 28)},
        {"yearly from a leap day", Instant::local(2024, 2, 29), "yearly", 29, Instant::local(2025, 2, 28)},
        {"unknown frequency stays", Instant::local(2025, 5, 5), "daily", {}, Instant::local(2025, 5, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(localText(nextRecurringDate(c.from, QString::fromLatin1(c.frequency), c.anchor)), localText(c.want));
    }
}

TEST(RecurringDates, SeriesAndTheirProjectionIntoAPeriod) {
    TimeZoneScope zone("America/Los_Angeles");
    // A monthly series started on 31 January (its latest record), a later
    // record of another series, and one without id that belongs to none.
    const QList<RecurringExpense> records = {
        {.amount = 30, .date = Instant::local(2024, 1, 31), .frequency = "monthly", .id = "rent", .parentId = {}},
        {.amount = 9, .date = Instant::local(2024, 3, 2), .frequency = "weekly", .id = "w2", .parentId = "w1"},
        {.amount = 8, .date = Instant::local(2024, 2, 24), .frequency = "weekly", .id = "w1", .parentId = {}},
        {.amount = 1, .date = Instant::local(2024, 2, 1), .frequency = "monthly", .id = {}, .parentId = {}},
    };
    // Record w2 names w1 as its parent, so both fall into one series under the id w1. That series
    // takes its amount from the latest record (9, on 2 March) but its anchor day from the first
    // one (24 February).
    const QList<RecurringSeries> series = groupRecurringSeries(records);
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(series[0].seriesId, "rent");
    EXPECT_EQ(series[0].anchorDay, 31);
    EXPECT_EQ(series[1].seriesId, "w1");
    EXPECT_EQ(series[1].latestId, "w2");  // the latest by date, whatever the list order
    EXPECT_EQ(series[1].amount, 9);
    EXPECT_EQ(series[1].anchorDay, 24);

    struct Case {
        const char* name;
        Instant start;
        Instant end;
        QSet<QString> recorded;
        QStringList want;
    };
    // Projection starts after the series' latest record, so the long case has no 31 January
    // although its recorded set is empty. Both ends are compared as instants: an end of 31 March
    // at midnight still lets that day in, while 30 March 23:00 is an hour too early for it.
    const Case cases[] = {
        {"February of a leap year", Instant::local(2024, 2, 1), Instant::local(2024, 2, 29), {}, {"2024-02-29"}},
        {"March steps over February", Instant::local(2024, 3, 1), Instant::local(2024, 3, 31), {}, {"2024-03-31"}},
        {"a recorded date is not projected",
         Instant::local(2024, 3, 1),
         Instant::local(2024, 3, 31),
         {"2024-03-31"},
         {}},
        {"the end as given stops it", Instant::local(2024, 3, 1), Instant::local(2024, 3, 30, 23), {}, {}},
        {"a whole year",
         Instant::local(2024, 1, 1),
         Instant::local(2024, 6, 30),
         {},
         {"2024-02-29", "2024-03-31", "2024-04-30", "2024-05-31", "2024-06-30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        // The end is passed before the start. Both are instants, so swapping them would still
        // compile.
        for (const Instant& i : projectRecurringOccurrences(series[0], c.end, c.recorded, c.start))
            got << isoDateKey(i);
        EXPECT_EQ(got, c.want);
    }
    // An unknown frequency never moves, so it projects nothing rather than looping.
    RecurringSeries odd = series[0];
    odd.frequency = "daily";
    EXPECT_TRUE(projectRecurringOccurrences(odd, Instant::local(2030, 1, 1), {}, Instant::local(2024, 1, 1)).isEmpty());
}

TEST(PurchaseTax, LineTotalsAndOrderAmount) {
    // Builds one order line. An empty rate means that no tax rate is known, which the totals
    // report as rate 0.
    const auto line = [](qint64 quantity, double unitCost, std::optional<double> rate, const char* basis) {
        InboundOrderItem i;
        i.quantity = quantity;
        i.unitCost = unitCost;
        i.purchaseTaxRate = rate;
        i.purchaseBasis = QString::fromLatin1(basis);
        return i;
    };
    struct Case {
        const char* name;
        std::vector<InboundOrderItem> lines;
        double gross;
        double tax;
        std::set<double> rates;
    };
    // On a net basis 2 x 50 = 100 gains 20% and becomes 120. On a gross basis the 100 already
    // holds the tax: 100 - 100 / 1.2 = 16.67. A line of zero quantity adds no rate either, so 20
    // is missing from the fourth set. In the last case two lines of 0.3663 make 0.7326, so 0.73;
    // rounding each line first would give 0.74, and a tax of 0.06 in place of 0.07.
    const Case cases[] = {
        {"net basis adds the tax", {line(2, 50, 20, "net")}, 120, 20, {20}},
        {"gross basis holds the tax", {line(2, 50, 20, "gross")}, 100, 16.67, {20}},
        {"no rate counts the cost", {line(3, 10, std::nullopt, "net")}, 30, 0, {0}},
        {"zero quantity is skipped", {line(0, 99, 20, "net"), line(1, 10, 10, "net")}, 11, 1, {10}},
        {"each total rounded once", {line(1, 0.333, 10, "net"), line(1, 0.333, 10, "net")}, 0.73, 0.07, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PurchaseTaxTotals t = computePurchaseTaxTotals(c.lines, 2);
        EXPECT_DOUBLE_EQ(t.gross, c.gross);
        EXPECT_DOUBLE_EQ(t.tax, c.tax);
        EXPECT_EQ(t.rates, c.rates);
    }

    InboundOrdersTableData order;
    order.totalCost = 42;
    struct ItemsCase {
        const char* items;
        double want;
    };
    // Without a basis a line counts as net, hence 120. The stray 7 is passed over and the line
    // beside it still counts. Text that is no list, an empty list, or a quantity that is not a
    // number falls back to the stored total of 42.
    const ItemsCase itemCases[] = {
        {R"([{"quantity":2,"unit_cost":50,"purchase_tax_rate":20}])", 120},
        {R"([{"quantity":2,"unit_cost":50,"purchase_tax_rate":20,"purchase_basis":"gross"}, 7])", 100},
        {"[]", 42},
        {"not json", 42},
        {R"({"quantity":2})", 42},
        {R"([{"quantity":"two","unit_cost":5}])", 42},
    };
    for (const ItemsCase& c : itemCases) {
        SCOPED_TRACE(c.items);
        order.items = QString::fromLatin1(c.items);
        EXPECT_DOUBLE_EQ(inboundOrderAmount(order, 2), c.want);
    }
    // With neither lines nor a stored total there is nothing to fall back on, and the amount is 0.
    order.items = "[]";
    order.totalCost.reset();
    EXPECT_EQ(inboundOrderAmount(order, 2), 0);
}

TEST(PaymentBuckets, SplitPartsAndTheRestUnderTheMainMethod) {
    struct Case {
        const char* name;
        const char* main;
        std::optional<QMap<QString, double>> split;
        double amount;
        double cash, card, other;
        int parts;  // credits made: parts of exactly 0 are not credited
    };
    // Method names match in any letter case. Whatever the split leaves over goes to the main
    // method: 25 with 10 in cash leaves 15 for the transfer, which lands in the other bucket. A
    // rest of exactly 0 makes no credit, so 30 + 20 out of 50 gives two calls and not three.
    const Case cases[] = {
        {"no split", "Cash", std::nullopt, 50, 50, 0, 0, 1},
        {"empty split", "card", QMap<QString, double>{}, 50, 0, 50, 0, 1},
        {"split 30 card 20 cash", "CARD", QMap<QString, double>{{"CARD", 30}, {"CASH", 20}}, 50, 20, 30, 0, 2},
        {"rest under the main method", "transfer", QMap<QString, double>{{"cash", 10}}, 25, 10, 0, 15, 2},
        {"other methods", "CARD", QMap<QString, double>{{"PAYPAL", 5}, {"TRANSFER", 5}}, 10, 0, 0, 10, 2},
        {"negative amounts (credit notes)", "cash", std::nullopt, -10, -10, 0, 0, 1},
        {"a zero part and no rest", "card", QMap<QString, double>{{"CASH", 0}, {"CARD", 4}}, 4, 0, 4, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double cash = 0, card = 0, other = 0;
        int calls = 0;
        // A null pointer stands for no split, which gives the same result as an empty map. The
        // three callbacks run other, card, cash and share one signature, so a mix-up compiles and
        // shows only in the sums below.
        allocatePaymentByMethod(
            QString::fromLatin1(c.main), c.split ? &*c.split : nullptr, [&](double v) { other += v, ++calls; },
            [&](double v) { card += v, ++calls; }, [&](double v) { cash += v, ++calls; }, c.amount);
        EXPECT_EQ(cash, c.cash);
        EXPECT_EQ(card, c.card);
        EXPECT_EQ(other, c.other);
        EXPECT_EQ(calls, c.parts);
    }
    EXPECT_TRUE(isCashMethod("CaSh"));
    // Letter case is ignored but spaces are not trimmed, so a trailing blank makes it a different
    // method.
    EXPECT_FALSE(isCashMethod("cash "));
}

TEST(ReportJson, MapListsAndDateKeys) {
    struct Case {
        const char* text;
        size_t maps;
    };
    // Entries that are not objects are dropped one by one, while an empty object still counts: the
    // last text yields 2 of its 3 entries. A single object at the top level is not taken as a list
    // of one.
    const Case cases[] = {
        {"", 0}, {"not json", 0}, {"{\"a\":1}", 0}, {"[1, \"x\", null]", 0}, {"[{\"a\":1}, 2, {}]", 2}};
    for (const Case& c : cases) EXPECT_EQ(parseJsonMapList(QString::fromLatin1(c.text)).size(), c.maps) << c.text;

    TimeZoneScope zone("Pacific/Auckland");
    // 23:30 UTC on 31 March is already 1 April in Auckland.
    EXPECT_EQ(isoDateKey(Instant::utc(2025, 3, 31, 23, 30)), "2025-04-01");
    // Month and day are padded to two digits but the year is not padded to four, so keys sort as
    // text only among years of equal length.
    EXPECT_EQ(isoDateKey(Instant::local(987, 6, 5)), "987-06-05");
}

// Product cost of a completed job comes from the stored quantity (as on the
// dashboard, which must agree), while the top products list counts whole units.
TEST(ReportFigures, ProductCostUsesTheStoredQuantity) {
    TimeZoneScope zone("UTC");
    JobsTableData job;
    job.id = "j1";
    job.status = "done";
    job.scheduledDate = "2025-03-05T10:00:00.000Z";
    job.completedDate = "2025-03-05T12:00:00.000Z";
    // The top products list cuts each quantity before adding: 1.5 and 2.7 give 1 + 2 = 3, whereas
    // cutting the sum 4.2 would give 4. The third entry has no id or name, so it adds 4 to the
    // cost but no row to the list.
    job.usedItems =
        R"([{"id":"k1","name":"Blank key","quantity":1.5,"cost_per_item":10},
            {"id":"k1","name":"Blank key","quantity":2.7,"cost_per_item":1.111},
            {"quantity":1,"cost_per_item":4}])";
    ReportInputs in;
    in.jobs.push_back(job);
    const ReportPeriod march =
        ReportPeriod::make(Instant::utc(2025, 3, 1), Instant::utc(2025, 3, 31), Instant::utc(2025, 3, 20));
    // The callback returns each key unchanged, so the figures do not depend on a loaded language.
    const ReportData r =
        ReportData::fromMap(computeReportFiguresForTest(in, march, 2, [](const QString& key) { return key; }));
    // 1.5 x 10 + round(2.7 x 1.111 = 2.9997) + 4: each product rounded.
    EXPECT_DOUBLE_EQ(r.productCost, 22);
    ASSERT_EQ(r.topProducts.size(), 1u);
    EXPECT_EQ(r.topProducts[0], (Json{{"name", "Blank key"}, {"quantity", 3}, {"id", "k1"}}));
}

// The client ranking keeps five rows but counts every client with revenue; a stored name
// longer than 50 characters is cut, and an entry without a client id ranks under its name.
TEST(ReportFigures, ClientRankingCutsLongNamesAndCountsEveryPayingClient) {
    TimeZoneScope zone("UTC");
    const QString fifty(50, QLatin1Char('n'));
    struct Client {
        const char* id;
        QString name;
        double revenue;
    };
    // Six clients have positive revenue, 70 + 60 + 50 + 40 + 30 + 20 = 270, so each brings 45 on
    // average. The one at -5 is neither counted nor taken off the sum. F counts toward the six but
    // ranks sixth, so it gets no row.
    const Client clients[] = {
        {"c1", fifty + "x", 70}, {"c2", fifty, 60}, {"c3", "C", 50}, {"", "Walk up", 40},
        {"c5", "E", 30},         {"c6", "F", 20},   {"c7", "G", -5},
    };
    ReportInputs in;
    for (const Client& c : clients) {
        RevenueEntry e;
        e.date = Instant::utc(2025, 3, 10, 12);
        e.amount = c.revenue;
        e.source = CiroKaynagi::belge;
        // The list size before the append gives ids d0 to d6, so no two entries share a document.
        e.documentId = QStringLiteral("d") + QString::number(in.ledger.entries.size());
        // An empty id in the table leaves clientId unset, which is how an entry without a client
        // arrives. Its row in the ranking then shows an empty id.
        if (*c.id) e.clientId = QString::fromLatin1(c.id);
        e.clientName = c.name;
        in.ledger.entries.append(e);
    }
    const ReportPeriod march =
        ReportPeriod::make(Instant::utc(2025, 3, 1), Instant::utc(2025, 3, 31), Instant::utc(2025, 3, 20));
    const ReportData r =
        ReportData::fromMap(computeReportFiguresForTest(in, march, 2, [](const QString& key) { return key; }));
    EXPECT_EQ(r.revenueClientCount, 6);
    EXPECT_DOUBLE_EQ(r.revenuePerClient, 270.0 / 6);
    ASSERT_EQ(r.topClients.size(), 5u);
    // The cut keeps 50 characters and adds three dots, so the shown name is 53 long. A name of
    // exactly 50 is left whole.
    EXPECT_EQ(r.topClients[0]["name"], (fifty + "...").toStdString());
    EXPECT_EQ(r.topClients[1]["name"], fifty.toStdString());
    EXPECT_EQ(r.topClients[3], (Json{{"name", "Walk up"}, {"revenue", 40.0}, {"jobCount", 1}, {"id", ""}}));
    EXPECT_EQ(r.topClients[4]["id"], "c5");
}

}  // namespace
}  // namespace qw
