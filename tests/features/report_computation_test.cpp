// The report figures over a seeded local account, in two time zones, and
// invariants of the figures over random small accounts.
#include "core/state_error.h"
#include "data/queries_fixture.h"
#include "features/reports/report_computation.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace qw::test {
namespace {

// Seeds a local account through the database fixture and checks the report figures computed from
// it against hand-worked sums. Dates are written as UTC text converted from local time, so the
// zone in force when a row is seeded decides its stored text. The seeded account is read over
// several periods in two zones, then reused to count how often a shared cache reloads its rows.
// Random accounts then check relations between figures instead of fixed values. The clock is
// pinned in the tests that depend on the current month, and a zone scope has to be opened before
// the clock is set or rows are seeded.
QString at(int year, int month, int day, int hour = 0, int minute = 0) {
    return toUtcIso(Instant::local(year, month, day, hour, minute));
}

class ReportComputationTest : public QueriesTest {
protected:
    // The pinned clock is process-wide state as these tests use it, so it is released after every
    // test here; otherwise a later test would still run at the fixed time.
    void TearDown() override {
        Clock::setNowForTesting(std::nullopt);
        QueriesTest::TearDown();
    }

    // Runs one computation to its end with a new cache, so the rows are read from the database as
    // it stands now. Both bounds name whole local days: an end of 31 March at midnight still takes
    // in an expense at 23:30 that day. The translate function returns its key unchanged, so the
    // expected texts need no language data.
    ReportData compute(const Instant& start, const Instant& end, const QString& user = "u1") {
        ReportContext context;
        context.userId = user;
        context.decimalPlaces = 2;
        context.translate = [](const QString& key) { return key; };
        return await(computeReportData(db(), start, end, context, std::make_shared<ReportInputsCache>()));
    }

    // The id doubles as the title, and the owner is fixed to u1 with category fuel. An empty paid
    // value stands for an expense whose paid state was never recorded, which the payables treat as
    // unpaid. Further columns come in through extra.
    void expense(const char* id, const QString& date, double amount, std::optional<bool> paid, Cells extra = {}) {
        const std::pair<const char*, SqlValue> base[] = {{"id", id},          {"user_id", "u1"},  {"title", id},
                                                         {"date", date},      {"amount", amount}, {"is_paid", paid},
                                                         {"category", "fuel"}};
        ColumnMap m;
        for (const auto& [k, v] : base) m.insert(QString::fromLatin1(k), v);
        for (const auto& [k, v] : extra) m.insert(QString::fromLatin1(k), v);
        // The statement text and the bound values are both derived from the same map, because the
        // order of the columns must match the order of the values.
        db().insertBlocking(sqlgen::insertSql("expenses", m), sqlgen::valuesOf(m));
    }

    // One account whose rows are dated in local time, so every figure below
    // holds in any zone while the stored texts differ.
    void seedAccount() {
        // Expenses around the end of March.
        expense("in-late", at(2025, 3, 31, 23, 30), 40, true, {{"tax_deductible_amount", 4.0}});
        // Ten minutes past the end of March in local time. In Auckland this is 31 March 11:10 UTC,
        // so choosing rows by the UTC date would add it to March and turn the expected 40 into
        // 1040.
        expense("out-early", at(2025, 4, 1, 0, 10), 1000, true);
        // No paid state and dated nine months before the pinned now. It shows up among the
        // payables of the current month but not in February's, so it tells the two rules apart.
        expense("unpaid-last-year", at(2024, 6, 10, 9), 200, std::nullopt);
        expense("unpaid-feb", at(2025, 2, 14, 9), 11, false);
        expense("unpaid-mar", at(2025, 3, 15, 9), 7, false);
        // A monthly series starting on the 31st, a day that February lacks. Its 25 is expected in
        // February on the 28th and in March on the 31st, as a projected expense and not as a paid
        // one.
        expense("rent", at(2025, 1, 31), 25, true, {{"is_recurring", true}, {"recurring_frequency", "monthly"}});
        // Purchases: one linked to a delivered order (the order is listed instead), one on its own.
        expense("stock-o1", at(2025, 3, 10, 9), 99, true,
                {{"exclude_from_reports", true}, {"tax_deductible_amount", 5.0}, {"linked_inbound_order_id", "o1"}});
        // Excluded from the report's expenses, so its 30 stays out of the 40 total, yet it still
        // counts as a purchase and its 5 of tax is still deductible. Having no linked order, it is
        // listed under its own id.
        expense("stock-own", at(2025, 3, 12, 9), 30, true,
                {{"exclude_from_reports", true}, {"tax_deductible_amount", 5.0}, {"vendor", "Keys Ltd"}});
        // Two units at 50 make 100 net, and 20 percent tax brings the purchase to 120. The status
        // is capitalised here and lower case in o2, and both orders are expected to count as
        // delivered.
        insert("inbound_orders", {{"id", "o1"},
                                  {"user_id", "u1"},
                                  {"order_number", "PO-1"},
                                  {"status", "Delivered"},
                                  {"received_at", at(2025, 3, 10, 12)},
                                  {"supplier_name", "Keys Ltd"},
                                  {"items", R"([{"quantity":2,"unit_cost":50,"purchase_tax_rate":20}])"}});
        insert("inbound_orders",
               {{"id", "o2"},
                {"user_id", "u1"},
                {"order_number", "PO-2"},
                {"status", "delivered"},
                {"received_at", at(2025, 3, 14, 12)},
                {"items", R"([{"quantity":2,"unit_cost":50,"purchase_tax_rate":20,"purchase_basis":"gross"}])"}});
        // Not delivered, so its 500 must stay out of the purchases: the expected March total of
        // 250 is 120 + 30 + 100.
        insert("inbound_orders", {{"id", "o3"},
                                  {"user_id", "u1"},
                                  {"order_number", "PO-3"},
                                  {"status", "ordered"},
                                  {"created_at", at(2025, 3, 14, 12)},
                                  {"total_cost", 500.0}});
        // Jobs.
        insert("jobs", {{"id", "paid"},
                        {"user_id", "u1"},
                        {"title", "custom_Lockout"},
                        {"status", "DONE"},
                        {"scheduled_date", at(2025, 3, 5, 9)},
                        {"completed_date", at(2025, 3, 5, 15)},
                        {"price", 55.0},
                        {"tax_amount", 9.5},
                        {"payment_method", "CASH"},
                        {"client_id", "c1"},
                        {"client_name", "Alice"},
                        {"used_items", R"([{"id":"inv3","name":"Transponder","quantity":1,"cost_per_item":10}])"}});
        // Scheduled in March and completed in April. The job counts follow the scheduled date,
        // while revenue and stock cost follow the completion date, so March counts the job and
        // April gets its 100 of revenue and 2 x 5 of cost.
        insert("jobs", {{"id", "cross"},
                        {"user_id", "u1"},
                        {"title", "custom_Rekey"},
                        {"status", "done"},
                        {"scheduled_date", at(2025, 3, 28, 10)},
                        {"completed_date", at(2025, 4, 2, 9)},
                        {"price", 100.0},
                        {"payment_method", "card"},
                        {"used_items", R"([{"id":"inv1","name":"Blank key","quantity":2,"cost_per_item":5}])"}});
        // Pending since before the pinned now, which makes it overdue. It is February's one job,
        // and its 80 is that month's potential revenue.
        insert("jobs", {{"id", "late"},
                        {"user_id", "u1"},
                        {"title", "t"},
                        {"status", "pending"},
                        {"scheduled_date", at(2025, 2, 10, 9)},
                        {"price", 80.0}});
        // Scheduled five days after the pinned now, so it is active but not overdue. The part
        // payment below leaves 90 - 30 = 60 as potential revenue.
        insert("jobs", {{"id", "active"},
                        {"user_id", "u1"},
                        {"title", "custom_Lockout"},
                        {"status", "ACTIVE"},
                        {"scheduled_date", at(2025, 3, 25, 9)},
                        {"price", 90.0},
                        {"client_id", "c1"},
                        {"client_name", "Alice"}});
        // The amount includes the tip: of the 35 paid, 5 is reported as a tip and 30 as revenue.
        // The job is still open, so this also checks that money received before completion counts
        // in the month it was paid.
        insert("job_payments", {{"id", "pa"},
                                {"user_id", "u1"},
                                {"job_id", "active"},
                                {"amount", 35.0},
                                {"tip_amount", 5.0},
                                {"currency", "EUR"},
                                {"method", "card"},
                                {"status", "confirmed"},
                                {"created_at", at(2025, 3, 18, 11)}});
        // A document paid by transfer and its credit note.
        insert("invoices", {{"id", "d1"},
                            {"user_id", "u1"},
                            {"invoice_no", "I-1"},
                            {"document_type", "invoice"},
                            {"status", "paid"},
                            {"total", 60.0},
                            {"tax_amount", 10.0},
                            {"invoice_date", at(2025, 3, 8, 10)},
                            {"due_date", at(2025, 3, 8, 10)},
                            {"payment_method", "transfer"},
                            {"client_id", "c2"},
                            {"client_name", "Bert"}});
        // Amounts on a credit note are stored negative and simply add up with the rest. This one
        // carries no payment method, and its -10 is expected under the digital revenue, where the
        // transfer of the document it refers to also lands.
        insert("invoices", {{"id", "cn1"},
                            {"user_id", "u1"},
                            {"invoice_no", "C-1"},
                            {"document_type", "credit_note"},
                            {"credit_note_of", "d1"},
                            {"status", "issued"},
                            {"total", -10.0},
                            {"tax_amount", -1.6},
                            {"invoice_date", at(2025, 3, 20, 10)},
                            {"due_date", at(2025, 3, 20, 10)},
                            {"client_id", "c2"},
                            {"client_name", "Bert"}});
        // Dated and due in 2024 but still unpaid, and linked to the late job. It is a receivable
        // of the current month and must not appear in the closed month of February.
        insert("invoices", {{"id", "overdue"},
                            {"user_id", "u1"},
                            {"invoice_no", "I-0"},
                            {"document_type", "invoice"},
                            {"status", "OVERDUE"},
                            {"job_id", "late"},
                            {"total", 80.0},
                            {"invoice_date", at(2024, 11, 1, 10)},
                            {"due_date", at(2024, 11, 15, 10)}});
        // A till receipt paid 30 by card and 20 in cash, and its credit note.
        insert("invoices",
               {{"id", "r1"},
                {"user_id", "u1"},
                {"invoice_no", "R-1"},
                {"document_type", "receipt"},
                {"status", "paid"},
                {"total", 50.0},
                {"tax_amount", 8.0},
                {"invoice_date", at(2025, 3, 9, 10)},
                {"due_date", at(2025, 3, 9, 10)},
                {"payment_method", "CARD"},
                {"line_items", R"([{"id":"inv2","description":"Key ring","quantity":2,"cost_per_item":3}])"}});
        // Has no method and no payments of its own. The expected till card figure of 25 is 30 - 5,
        // so the refund is taken from the method of the receipt and the 20 in cash stays whole.
        insert("invoices", {{"id", "cn2"},
                            {"user_id", "u1"},
                            {"invoice_no", "C-2"},
                            {"document_type", "credit_note"},
                            {"credit_note_of", "r1"},
                            {"status", "issued"},
                            {"total", -5.0},
                            {"tax_amount", -0.8},
                            {"invoice_date", at(2025, 3, 11, 10)},
                            {"due_date", at(2025, 3, 11, 10)}});
        // The split comes from these payments and not from the receipt's own CARD method, which
        // alone would put the full 50 on card. They have an empty job id and point at the receipt
        // through the invoice id; the method differs in case on purpose of matching both
        // spellings.
        for (const auto& [id, amount, method] :
             {std::tuple{"r1-card", 30.0, "CARD"}, std::tuple{"r1-cash", 20.0, "cash"}})
            insert("job_payments", {{"id", id},
                                    {"user_id", "u1"},
                                    {"job_id", ""},
                                    {"invoice_id", "r1"},
                                    {"amount", amount},
                                    {"currency", "EUR"},
                                    {"method", method},
                                    {"status", "confirmed"},
                                    {"created_at", at(2025, 3, 9, 10)}});
        // Created at 08:00 local time on the first day of March, which in Auckland is still 28
        // February in UTC. It must count as a new client of March, while the client from a year
        // earlier must not.
        insert("clients", {{"id", "c1"}, {"user_id", "u1"}, {"name", "Alice"}, {"created_at", at(2025, 3, 1, 8)}});
        insert("clients", {{"id", "c0"}, {"user_id", "u1"}, {"name", "Old"}, {"created_at", at(2024, 3, 1, 8)}});
        // Quantity equal to the critical quantity already counts as low stock. The stock value is
        // 3 x 1.25 = 3.75.
        insert("inventory", {{"id", "inv1"},
                             {"user_id", "u1"},
                             {"name", "Blank key"},
                             {"quantity", 3},
                             {"critical_quantity", 3},
                             {"cost_price", 1.25}});
    }
};

// The same account read in a zone behind UTC and one far ahead of it.
class ReportZonesTest : public ReportComputationTest, public ::testing::WithParamInterface<const char*> {};
// The zones lie on both sides of UTC, so a month boundary shifts in opposite directions. Local 31
// March 23:30 is 1 April 06:30 UTC in Los Angeles but 31 March 10:30 UTC in Auckland.
INSTANTIATE_TEST_SUITE_P(Zones, ReportZonesTest, ::testing::Values("America/Los_Angeles", "Pacific/Auckland"));

// Keeps the order of the rows, so comparing the result checks sorting as well as content. A row
// without the key, or with a value that is not text, throws and fails the test.
QStringList texts(const Json& rows, const char* key) {
    QStringList out;
    for (const Json& r : rows) out << QString::fromStdString(r.at(key).get<std::string>());
    return out;
}

// The account is seeded once and then computed for several periods, so the blocks below depend on
// the same rows and none of them writes. A change to the seed has to be carried through the sums
// of every block.
TEST_P(ReportZonesTest, SeededAccountOverSeveralPeriods) {
    // Has to come first: both the pinned now and the seeded dates are built from local time, so
    // they would otherwise be fixed in the machine's own zone.
    TimeZoneScope zone(GetParam());
    // Makes March the current month, which decides whether older open items are carried into the
    // report.
    Clock::setNowForTesting(Instant::local(2025, 3, 20, 12));
    seedAccount();

    {
        SCOPED_TRACE("March, the current month");
        const ReportData r = compute(Instant::local(2025, 3, 1), Instant::local(2025, 3, 31));
        // 55 job (cash) + 30 partial job payment (card) + 60 - 10 document (transfer) + 50 - 5 till.
        EXPECT_DOUBLE_EQ(r.totalRevenue, 180);
        // Cash is the job's 55 plus the till's 20. The other 105 is 30 from the part payment, 50
        // from the document after its credit note and 25 from the till card.
        EXPECT_DOUBLE_EQ(r.cashRevenue, 75);
        EXPECT_DOUBLE_EQ(r.digitalRevenue, 105);
        EXPECT_DOUBLE_EQ(r.tipsTotal, 5);
        EXPECT_NEAR(r.collectedTax, 9.5 + 10 - 1.6 + 8 - 0.8, 1e-9);
        EXPECT_DOUBLE_EQ(r.posRevenue, 45);
        EXPECT_DOUBLE_EQ(r.posCard, 25);
        EXPECT_DOUBLE_EQ(r.posCash, 20);
        EXPECT_DOUBLE_EQ(r.posTransfer, 0);
        EXPECT_NEAR(r.posTax, 7.2, 1e-9);
        // The receipt and its credit note count as one document each, and both are walk-ins
        // because neither has a client. The refund lowers the revenue to 45 but leaves the goods
        // cost at 2 x 3 = 6.
        EXPECT_EQ(r.posCount, 2);
        EXPECT_EQ(r.posWalkInCount, 2);
        EXPECT_DOUBLE_EQ(r.posWalkInRevenue, 45);
        EXPECT_DOUBLE_EQ(r.posCogs, 6);
        // The extra parentheses are needed because the preprocessor would otherwise take the
        // commas inside the braces as separators between macro arguments.
        EXPECT_EQ(r.posTopProducts, (Json::array({{{"name", "Key ring"}, {"quantity", 2.0}, {"id", "inv2"}}})));
        // The credit note lowers its client's revenue.
        EXPECT_EQ(r.topClients, (Json::array({{{"name", "Alice"}, {"revenue", 85.0}, {"jobCount", 2}, {"id", "c1"}},
                                              {{"name", "Bert"}, {"revenue", 50.0}, {"jobCount", 2}, {"id", "c2"}}})));
        EXPECT_EQ(r.revenueClientCount, 2);
        // The custom_ prefix is dropped from the title. The active job counts beside the finished
        // one because it brought in a payment, giving 55 + 30 = 85 over two jobs and the average
        // of 42.5 below.
        EXPECT_EQ(r.topJobTypes, (Json::array({{{"title", "Lockout"}, {"revenue", 85.0}, {"doneCount", 2}}})));
        EXPECT_DOUBLE_EQ(r.avgJobValue, 42.5);
        // Jobs: "cross" is scheduled now and completed next month.
        EXPECT_EQ(r.totalJobs, 3);
        EXPECT_EQ(r.completedJobs, 2);
        EXPECT_EQ(r.activeJobs, 1);
        EXPECT_EQ(r.pendingJobs, 0);
        // This is the late job from February. Of the three jobs scheduled in March, two are done
        // and the third lies after the pinned now, so overdue jobs are carried into the current
        // month although the total does not include them.
        EXPECT_EQ(r.overdueJobs, 1);
        EXPECT_DOUBLE_EQ(r.potentialRevenue, 60);
        // The finished job's transponder costs 10 and the two key rings from the till cost 6. The
        // stock of the job completed in April is left out.
        EXPECT_DOUBLE_EQ(r.productCost, 16);
        // Expenses: 23:30 on the last day is in, 00:10 the next day is out; the
        // 31 January series projects 31 March.
        EXPECT_DOUBLE_EQ(r.totalExpenses, 40);
        EXPECT_DOUBLE_EQ(r.deductibleTax, 4);
        // Both stock expenses give 5, including the one replaced by its order in the purchase
        // list: the link changes what is listed, not the tax that can be deducted.
        EXPECT_DOUBLE_EQ(r.purchaseTaxDeductible, 10);
        // The unpaid March expense plus the projected rent. February's unpaid 11 is not projected
        // again here, though it does appear among the payables.
        EXPECT_DOUBLE_EQ(r.projectedExpenses, 7 + 25);
        EXPECT_EQ(r.expenseByCategory, (Json::array({{{"category", "fuel"}, {"amount", 40.0}}})));
        // Purchases: net basis 120, gross basis 100, the order instead of its linked expense.
        EXPECT_EQ(texts(r.inventoryPurchaseList, "id"), (QStringList{"o1", "stock-own", "o2"}));
        EXPECT_EQ(r.inventoryPurchaseList[0]["amount"], 120.0);
        EXPECT_EQ(r.inventoryPurchaseList[2]["amount"], 100.0);
        EXPECT_DOUBLE_EQ(r.inventoryPurchases, 250);
        // Payables of the current month include last year's unpaid expense.
        EXPECT_EQ(texts(r.payableItems, "expenseId"), (QStringList{"unpaid-last-year", "unpaid-feb", "unpaid-mar"}));
        // 200 + 11 + 7, so an expense without a paid state weighs the same as one marked unpaid.
        EXPECT_DOUBLE_EQ(r.pendingPayables, 218);
        // The overdue invoice of last year is still open in the current month.
        EXPECT_EQ(texts(r.receivableItems, "invoiceId"), (QStringList{"overdue"}));
        EXPECT_DOUBLE_EQ(r.pendingReceivables, 80);
        EXPECT_EQ(r.overdueInvoiceCount, 1);
        EXPECT_EQ(r.newClients, 1);
        EXPECT_EQ(r.lowStockItems, 1);
        EXPECT_DOUBLE_EQ(r.stockValue, 3.75);
        EXPECT_EQ(r.weekdayJobs + r.weekendJobs, 3);
    }
    {
        SCOPED_TRACE("February, a past month");
        const ReportData r = compute(Instant::local(2025, 2, 1), Instant::local(2025, 2, 28));
        EXPECT_EQ(r.totalJobs, 1);
        EXPECT_EQ(r.pendingJobs, 1);
        EXPECT_EQ(r.overdueJobs, 1);
        EXPECT_DOUBLE_EQ(r.potentialRevenue, 80);
        EXPECT_DOUBLE_EQ(r.projectedExpenses, 11 + 25);  // 28 February projected
        // The month is over, so last year's unpaid expense is not carried into it as it is into
        // March.
        EXPECT_EQ(texts(r.payableItems, "expenseId"), (QStringList{"unpaid-feb"}));
        EXPECT_DOUBLE_EQ(r.totalRevenue, 0);
        // Over: what was open before it began is not listed.
        EXPECT_TRUE(r.receivableItems.empty());
    }
    {
        SCOPED_TRACE("one day: the last of March");
        // Start and end name the same day, which must cover that whole day and not an empty span.
        // The expense at 23:30 and the rent projected onto the 31st are both found.
        const ReportData r = compute(Instant::local(2025, 3, 31), Instant::local(2025, 3, 31));
        EXPECT_DOUBLE_EQ(r.totalExpenses, 40);
        EXPECT_DOUBLE_EQ(r.projectedExpenses, 25);
        EXPECT_EQ(r.totalJobs, 0);
        EXPECT_DOUBLE_EQ(r.totalRevenue, 0);
    }
    {
        SCOPED_TRACE("April: the job completed now brings its revenue and stock");
        const ReportData r = compute(Instant::local(2025, 4, 1), Instant::local(2025, 4, 30));
        // The job is counted by its scheduled date in March, so a period can have revenue and
        // stock cost with no jobs at all.
        EXPECT_EQ(r.totalJobs, 0);
        EXPECT_DOUBLE_EQ(r.productCost, 10);
        EXPECT_EQ(r.topProducts, (Json::array({{{"name", "Blank key"}, {"quantity", 2}, {"id", "inv1"}}})));
        EXPECT_DOUBLE_EQ(r.totalRevenue, 100);
        EXPECT_DOUBLE_EQ(r.digitalRevenue, 100);
        EXPECT_DOUBLE_EQ(r.totalExpenses, 1000);
    }
    {
        SCOPED_TRACE("another user sees nothing of it");
        const ReportData r = compute(Instant::local(2025, 3, 1), Instant::local(2025, 3, 31), "u2");
        // Compares against a default report, so a figure that leaked from u1 into any mapped field
        // fails here without needing its own check.
        EXPECT_EQ(r.toMap(), ReportData{}.toMap());
    }
}

TEST_F(ReportComputationTest, NobodySignedInFailsBeforeAnyRead) {
    // With the jobs table gone, any read would fail with a database error.
    db().executeBlocking("DROP TABLE jobs");
    // The user id is left empty, which is what stands for nobody being signed in.
    ReportContext context;
    try {
        await(computeReportData(db(), Instant::local(2025, 3, 1), Instant::local(2025, 3, 31), context,
                                std::make_shared<ReportInputsCache>()));
        FAIL() << "no error";
    } catch (const StateError& e) {
        EXPECT_EQ(e.toString(), "Not authenticated");
    }
    context.userId = "u1";
    // The counterpart of the check above: with a user set, the same call does reach the missing
    // table and throws. Without it, the first half would pass even if the dropped table went
    // unnoticed.
    EXPECT_ANY_THROW(await(computeReportData(db(), Instant::local(2025, 3, 1), Instant::local(2025, 3, 31), context,
                                             std::make_shared<ReportInputsCache>())));
}

// Random small accounts: the figures keep their definitions whatever the rows.
TEST_F(ReportComputationTest, KeptRowsAreReadAgainOnlyAfterAWriteToOneOfTheirTables) {
    Clock::setNowForTesting(Instant::local(2025, 3, 20, 12));
    // Each write's change notice is delivered before the next load, as it is between reloads.
    settledWrite([&] { seedAccount(); });
    // One cache serves all steps, so the expected builds are a running total and the order of the
    // steps matters. Inserting a step that reloads raises the number in every later one.
    const auto cache = std::make_shared<ReportInputsCache>();
    const Instant marchStart = Instant::local(2025, 3, 1), marchEnd = Instant::local(2025, 3, 31);
    const Instant aprilStart = Instant::local(2025, 4, 1), aprilEnd = Instant::local(2025, 4, 30);
    // An empty write means the step changes just the period, the user or the decimals. Changing
    // the period keeps the count, whereas a written expense, other decimals and another user each
    // add one build.
    const struct {
        const char* step;
        std::function<void()> write;
        QString user;
        int places;
        Instant start, end;
        int builds;
        double revenue, expenses;
    } steps[] = {
        {"first load", {}, "u1", 2, marchStart, marchEnd, 1, 180, 40},
        {"another period counts over the kept rows", {}, "u1", 2, aprilStart, aprilEnd, 1, 100, 1000},
        {"a table the report does not read",
         [&] {
             insert("todos", {{"id", "t1"},
                              {"user_id", "u1"},
                              {"task", "Call"},
                              {"due_date", at(2025, 3, 25)},
                              {"is_completed", false}});
         },
         "u1", 2, marchStart, marchEnd, 1, 180, 40},
        {"an expense written", [&] { expense("new", at(2025, 3, 18, 9), 12, true); }, "u1", 2, marchStart, marchEnd, 2,
         180, 52},
        {"other decimals", {}, "u1", 0, marchStart, marchEnd, 3, 180, 52},
        {"another user", {}, "nobody", 2, marchStart, marchEnd, 4, 0, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // An empty function is false here; calling it would throw.
        if (s.write) settledWrite(s.write);
        ReportContext context;
        context.userId = s.user;
        context.decimalPlaces = s.places;
        context.translate = [](const QString& key) { return key; };
        const ReportData r = await(computeReportData(db(), s.start, s.end, context, cache));
        EXPECT_EQ(cache->builds(), s.builds);
        EXPECT_DOUBLE_EQ(r.totalRevenue, s.revenue);
        EXPECT_DOUBLE_EQ(r.totalExpenses, s.expenses);
        // The same figures as a computation that reads everything itself.
        const ReportData fresh =
            await(computeReportData(db(), s.start, s.end, context, std::make_shared<ReportInputsCache>()));
        // Guards against stale rows: the build count alone would not show that the kept rows still
        // give the right figures. The second computation uses its own cache, so it does not raise
        // the shared count.
        EXPECT_EQ(r.toMap(), fresh.toMap());
    }
}

// The screen opening while a reload runs: both computations count, the kept rows are read once.
TEST_F(ReportComputationTest, ComputationsStartedTogetherReadTheKeptRowsOnce) {
    Clock::setNowForTesting(Instant::local(2025, 3, 20, 12));
    settledWrite([&] { seedAccount(); });
    ReportContext context;
    context.userId = "u1";
    context.decimalPlaces = 2;
    context.translate = [](const QString& key) { return key; };
    const Instant marchStart = Instant::local(2025, 3, 1), marchEnd = Instant::local(2025, 3, 31);
    const Instant aprilStart = Instant::local(2025, 4, 1), aprilEnd = Instant::local(2025, 4, 30);
    const auto cache = std::make_shared<ReportInputsCache>();
    // All three are started before any is awaited, so the later ones ask the cache while the first
    // load may still be unfinished.
    auto march = computeReportData(db(), marchStart, marchEnd, context, cache);
    auto april = computeReportData(db(), aprilStart, aprilEnd, context, cache);
    auto marchAgain = computeReportData(db(), marchStart, marchEnd, context, cache);
    // Awaited in a different order from the start, so no computation may depend on an earlier one
    // having been collected first.
    const ReportData lastStarted = await(std::move(marchAgain));
    const ReportData aprilFigures = await(std::move(april));
    const ReportData firstStarted = await(std::move(march));
    EXPECT_EQ(cache->builds(), 1);
    // The reference figures come from compute, which brings its own cache and leaves the build
    // count of the shared one alone.
    EXPECT_EQ(firstStarted.toMap(), compute(marchStart, marchEnd).toMap());
    EXPECT_EQ(lastStarted.toMap(), firstStarted.toMap());
    EXPECT_EQ(aprilFigures.toMap(), compute(aprilStart, aprilEnd).toMap());
    // April's own expense total, which shows that sharing the rows did not also share the period:
    // March would give 40.
    EXPECT_DOUBLE_EQ(aprilFigures.totalExpenses, 1000);
}

TEST_F(ReportComputationTest, FigureInvariantsOnRandomAccounts) {
    TimeZoneScope zone("Europe/Berlin");
    Clock::setNowForTesting(Instant::local(2025, 3, 20, 12));
    // The fixed seed gives the same sequence of numbers on every run, so a failing account can be
    // produced again.
    std::mt19937 rng(20250320);
    // Yields 0 to n - 1. The argument must be above zero, as the remainder by zero is undefined;
    // callers with a count that can be zero check it or raise it to one first.
    const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    const char* statuses[] = {"DONE", "PENDING", "ACTIVE", "CANCEL", "done"};
    const char* methods[] = {"cash", "CARD", "transfer", "Cash", "paypal"};
    const char* docTypes[] = {"invoice", "receipt", "quote"};
    const char* docStatuses[] = {"paid", "sent", "draft", "cancelled", "pending", "converted", "overdue"};
    // Most rows fall in the reported month (March).
    const auto day = [&] { return at(2025, pick(4) ? 3 : 2 + pick(3), 1 + pick(28), pick(24), pick(60)); };
    // Whole cents from 0.00 to 499.99, so zero amounts can occur too.
    const auto money = [&] { return double(pick(50000)) / 100.0; };
    int cutLists = 0;  // lists that reached the limit
    for (int account = 0; account < 40; ++account) {
        const QString user = QStringLiteral("r%1").arg(account);
        SCOPED_TRACE(user.toStdString());
        // Any of these counts can be zero, so accounts lacking jobs, documents, payments or
        // expenses are covered as well.
        const int jobs = pick(20), docs = pick(10), payments = pick(16), expenses = pick(14);
        for (int i = 0; i < jobs; ++i) {
            const QString id = QStringLiteral("%1-j%2").arg(user).arg(i);
            // Every third job, starting with the first, has no title, and about a third have no
            // client. Names are drawn from seven titles and nine items or clients, more than the
            // five rows a list may hold. Both places marked %1 in the item text are filled by the
            // first arg call.
            insert("jobs",
                   {{"id", id},
                    {"user_id", user},
                    {"title", i % 3 ? QStringLiteral("custom_T%1").arg(pick(7)) : QString()},
                    {"status", statuses[pick(5)]},
                    {"scheduled_date", day()},
                    {"completed_date", day()},
                    {"price", money()},
                    {"tax_amount", money() / 10},
                    {"payment_method", methods[pick(5)]},
                    {"client_id", pick(3) ? SqlValue(QStringLiteral("c%1").arg(pick(9))) : SqlValue()},
                    {"client_name", QStringLiteral("Client %1").arg(pick(9))},
                    {"used_items", QStringLiteral(R"([{"id":"k%1","name":"Item %1","quantity":%2,"cost_per_item":%3}])")
                                       .arg(pick(9))
                                       .arg(pick(40) / 10.0)
                                       .arg(money() / 10)}});
        }
        for (int i = 0; i < docs; ++i) {
            const QString id = QStringLiteral("%1-d%2").arg(user).arg(i);
            // The first document is never a credit note, so the reference to document d0 below
            // always finds a row of the same account.
            const bool credit = i > 0 && pick(4) == 0;
            // The job link is drawn only if the account has jobs, which keeps pick from being
            // called with zero. Credit notes get a negative total of at most a quarter of the
            // usual range.
            insert("invoices",
                   {{"id", id},
                    {"user_id", user},
                    {"invoice_no", id},
                    {"document_type", credit ? "credit_note" : docTypes[pick(3)]},
                    {"credit_note_of", credit ? SqlValue(QStringLiteral("%1-d0").arg(user)) : SqlValue()},
                    {"status", docStatuses[pick(7)]},
                    {"job_id",
                     jobs && pick(2) ? SqlValue(QStringLiteral("%1-j%2").arg(user).arg(pick(jobs))) : SqlValue()},
                    {"total", credit ? -money() / 4 : money()},
                    {"tax_amount", money() / 20},
                    {"invoice_date", day()},
                    {"due_date", day()},
                    {"payment_method", methods[pick(5)]},
                    {"client_id", pick(2) ? SqlValue(QStringLiteral("c%1").arg(pick(9))) : SqlValue()},
                    {"line_items", QStringLiteral(R"([{"id":"k%1","quantity":%2,"cost_per_item":%3}])")
                                       .arg(pick(9))
                                       .arg(pick(5))
                                       .arg(money() / 10)}});
        }
        for (int i = 0; i < payments; ++i) {
            // With jobs but no documents every payment goes to a job; with both, about half do.
            // With neither, the payment names a document that does not exist, so the figures must
            // also hold for a payment without its counterpart.
            const bool onJob = jobs && (docs == 0 || pick(2));
            insert("job_payments",
                   {{"id", QStringLiteral("%1-p%2").arg(user).arg(i)},
                    {"user_id", user},
                    {"job_id", onJob ? QStringLiteral("%1-j%2").arg(user).arg(pick(std::max(jobs, 1))) : QString()},
                    {"invoice_id",
                     onJob ? SqlValue() : SqlValue(QStringLiteral("%1-d%2").arg(user).arg(pick(std::max(docs, 1))))},
                    {"amount", money() / 2},
                    {"tip_amount", pick(3) ? SqlValue() : SqlValue(money() / 20)},
                    {"currency", "EUR"},
                    {"method", methods[pick(5)]},
                    {"status", pick(4) ? "confirmed" : "pending"},
                    {"created_at", day()}});
        }
        // The paid state is missing in about a third of the rows, and a quarter are excluded from
        // the reports. Seven categories are possible, so the category list can exceed its limit.
        for (int i = 0; i < expenses; ++i)
            insert("expenses", {{"id", QStringLiteral("%1-e%2").arg(user).arg(i)},
                                {"user_id", user},
                                {"title", "e"},
                                {"date", day()},
                                {"amount", money()},
                                {"category", QStringLiteral("cat%1").arg(pick(7))},
                                {"is_paid", pick(3) ? SqlValue(bool(pick(2))) : SqlValue()},
                                {"exclude_from_reports", pick(4) == 0},
                                {"tax_deductible_amount", money() / 10}});

        const ReportData r = compute(Instant::local(2025, 3, 1), Instant::local(2025, 3, 31), user);
        // On the seeded March this gives 180 - 16 - 40 - (25.1 - 4) = 102.9. The tax on purchases
        // is not part of it, but it is part of the net tax due: 25.1 - 4 - 10 = 11.1.
        const double formula = r.totalRevenue - r.productCost - r.totalExpenses - (r.collectedTax - r.deductibleTax);
        // Half a cent is allowed because a profit rounded to the two decimals of the context can
        // differ by that much from the unrounded sum; the tiny addition covers floating-point
        // error.
        EXPECT_NEAR(r.netProfit, formula, 0.005 + 1e-9);
        EXPECT_NEAR(r.cashRevenue + r.digitalRevenue, r.totalRevenue, 1e-6);
        EXPECT_NEAR(r.netTaxDue, r.collectedTax - r.deductibleTax - r.purchaseTaxDeductible, 1e-9);
        // Pairs a list with the field it is ranked by: products by quantity, the others by money.
        // The pointers refer into r, which outlives the loop.
        const std::pair<const Json*, const char*> lists[] = {
            {&r.topProducts, "quantity"}, {&r.topClients, "revenue"},      {&r.expenseByCategory, "amount"},
            {&r.topJobTypes, "revenue"},  {&r.posTopProducts, "quantity"}, {&r.posTopClients, "revenue"},
        };
        for (const auto& [rows, key] : lists) {
            EXPECT_LE(rows->size(), 5u) << key;
            if (rows->size() == 5) ++cutLists;
            // Starts at the second row, so lists with no row or one row pass. Equal neighbours are
            // allowed, since ties have no set order here.
            for (size_t i = 1; i < rows->size(); ++i)
                EXPECT_GE((*rows)[i - 1][key].get<double>(), (*rows)[i][key].get<double>()) << key;
        }
    }
    // The accounts are large enough that the limit is reached.
    EXPECT_GT(cutLists, 5);
}

}  // namespace
}  // namespace qw::test
