// The dashboard's one-shot load over a seeded local database: each case seeds its own user,
// and the month's money figures agree with the reports for the same rows.
#include "core/state_error.h"
#include "data/queries_fixture.h"
#include "features/dashboard/dashboard_repo.h"
#include "features/reports/report_computation.h"
#include "support/time_zone_scope.h"

#include <gtest/gtest.h>

#include <functional>

namespace qw::test {
namespace {

// The arguments are local wall-clock time and the result is UTC text, so month, week and day edges
// in the seeds are local ones. In a zone two hours ahead of UTC, at(2025, 4, 1) is stored as 22:00
// on 31 March and still has to count as April.
QString at(int year, int month, int day, int hour = 0, int minute = 0) {
    return toUtcIso(Instant::local(year, month, day, hour, minute));
}

// Wednesday 19 March 2025, 14:00 local.
const Instant kNow = Instant::local(2025, 3, 19, 14, 0);

// Seeds rows through small helpers and loads them at a fixed moment. The row helpers put the user
// in front of the ids, so cases sharing one database can reuse short ids such as "j" or "p1" as
// long as their users differ.
class DashboardRepoTest : public QueriesTest {
protected:
    // Gives a new repository each time. A test that watches what is kept between loads has to hold
    // on to one instance instead, as the ledger test does.
    DashboardRepo repo() {
        FeatureRepo::Deps d;
        d.database = &db();
        return DashboardRepo(d);
    }
    // Passes the user, two decimals and the moment explicitly, so the result depends neither on a
    // signed-in user nor on the real date.
    DashboardData load(const QString& user) { return await(repo().loadFor(user, 2, kNow)); }
    // The reports' figures of the dashboard's month, computed at the same moment.
    ReportData monthReport(const QString& user) {
        // The report call is given no moment of its own, so the clock is pinned to kNow around it
        // and released afterwards. The month's bounds come from the same DashboardWindows the
        // dashboard tests use, and the inputs cache is new on each call, so nothing carries over
        // from an earlier report.
        ReportContext context;
        context.userId = user;
        context.decimalPlaces = 2;
        context.translate = [](const QString& key) { return key; };
        Clock::setNowForTesting(kNow);
        const DashboardWindows w = DashboardWindows::at(kNow);
        const ReportData r =
            await(computeReportData(db(), w.monthStart, w.monthEnd, context, std::make_shared<ReportInputsCache>()));
        Clock::setNowForTesting(std::nullopt);
        return r;
    }

    // The extra cells go in last and replace a default of the same name. A job has no price,
    // completion date or payment method unless the caller adds it.
    void job(const QString& user, const char* id, const char* status, const QString& scheduled, Cells extra = {}) {
        ColumnMap m;
        m.insert("id", user + id);
        m.insert("user_id", user);
        m.insert("title", QString::fromLatin1(id));
        m.insert("status", status);
        m.insert("scheduled_date", scheduled);
        for (const auto& [k, v] : extra) m.insert(QString::fromLatin1(k), v);
        db().insertBlocking(sqlgen::insertSql("jobs", m), sqlgen::valuesOf(m));
    }
    // jobId is the short id: it gets the same user prefix as in job(), so a payment can only be
    // tied to a job of that user. Payments are confirmed and created on 18 March at 11:00 unless
    // the extra cells say otherwise.
    void payment(const QString& user, const char* id, const char* jobId, double amount, const char* method,
                 Cells extra = {}) {
        ColumnMap m;
        m.insert("id", user + id);
        m.insert("user_id", user);
        m.insert("job_id", user + jobId);
        m.insert("amount", amount);
        m.insert("currency", "EUR");
        m.insert("method", method);
        m.insert("status", "confirmed");
        m.insert("created_at", at(2025, 3, 18, 11));
        for (const auto& [k, v] : extra) m.insert(QString::fromLatin1(k), v);
        db().insertBlocking(sqlgen::insertSql("job_payments", m), sqlgen::valuesOf(m));
    }
    // The one date serves as both invoice date and due date. Whether the row is a receipt,
    // invoice, quote or credit note rests on the type alone, since they share the invoices table.
    void document(const QString& user, const char* id, const char* type, const char* status, double total,
                  const QString& date, Cells extra = {}) {
        ColumnMap m;
        m.insert("id", user + id);
        m.insert("user_id", user);
        m.insert("invoice_no", user + id);
        m.insert("document_type", type);
        m.insert("status", status);
        m.insert("total", total);
        m.insert("invoice_date", date);
        m.insert("due_date", date);
        for (const auto& [k, v] : extra) m.insert(QString::fromLatin1(k), v);
        db().insertBlocking(sqlgen::insertSql("invoices", m), sqlgen::valuesOf(m));
    }
    // Dated 3 March, inside the tested month, unless the extra cells replace the date, which is
    // how the February row below is made.
    void expense(const QString& user, const char* id, double amount, std::optional<bool> paid, Cells extra = {}) {
        ColumnMap m;
        m.insert("id", user + id);
        m.insert("user_id", user);
        m.insert("title", QString::fromLatin1(id));
        m.insert("date", at(2025, 3, 3, 9));
        m.insert("amount", amount);
        m.insert("is_paid", paid);
        for (const auto& [k, v] : extra) m.insert(QString::fromLatin1(k), v);
        db().insertBlocking(sqlgen::insertSql("expenses", m), sqlgen::valuesOf(m));
    }
};

TEST_F(DashboardRepoTest, FiguresOfTheMonthTodayAndWeek) {
    // Seed and check are a pair: the seed fills an otherwise unused user, and the check sees one
    // load of that user, so expected figures count just the rows of their own case.
    struct Case {
        const char* name;
        std::function<void(const QString& user)> seed;
        std::function<void(const DashboardData& d)> check;
    };
    const Case cases[] = {
        {"no jobs", [](const QString&) {},
         [](const DashboardData& d) {
             // With no rows there is nothing to divide by, and the two percentages must still come
             // out as plain zeros.
             EXPECT_EQ(d.monthJobCount, 0);
             EXPECT_EQ(d.completionRate, 0);
             EXPECT_EQ(d.marginPercent, 0);
             EXPECT_EQ(d.netProfit, 0);
         }},
        {"revenue equal to the tax",
         [this](const QString& u) {
             // The tax takes the whole price, 10 - 10 = 0, so there is no base for a margin and it
             // must read 0 even though the net profit is negative.
             job(u, "j", "DONE", at(2025, 3, 5, 9),
                 {{"completed_date", at(2025, 3, 5, 15)},
                  {"price", 10.0},
                  {"tax_amount", 10.0},
                  {"payment_method", "card"},
                  {"used_items", R"([{"quantity":1,"cost_per_item":2}])"}});
             expense(u, "e", 5, true, {{"tax_deductible_amount", 1.0}});
         },
         [](const DashboardData& d) {
             EXPECT_EQ(d.monthRevenue, 10);
             EXPECT_EQ(d.marginPercent, 0);
             EXPECT_EQ(d.netProfit, -6);  // -(cost 2 + expenses 5 - deductible 1)
             EXPECT_EQ(d.completionRate, 100);
         }},
        {"method parts: cash by name in any case, everything else digital",
         [this](const QString& u) {
             // The split job is divided by its payments, 30 cash and 70 card. The other two have
             // no payments, so their whole price goes by the job's own method. Cash is 30 + 5 = 35
             // and digital is 70 + 20 = 90, and the two add up to the revenue of 125.
             job(u, "split", "DONE", at(2025, 3, 18, 9), {{"completed_date", at(2025, 3, 18, 10)}, {"price", 100.0}});
             payment(u, "p1", "split", 30, "CASH");
             payment(u, "p2", "split", 70, "CARD");
             job(u, "transfer", "DONE", at(2025, 3, 6, 9),
                 {{"completed_date", at(2025, 3, 6, 10)}, {"price", 20.0}, {"payment_method", "transfer"}});
             job(u, "cash", "DONE", at(2025, 3, 7, 9),
                 {{"completed_date", at(2025, 3, 7, 10)}, {"price", 5.0}, {"payment_method", "Cash"}});
         },
         [](const DashboardData& d) {
             EXPECT_EQ(d.monthRevenue, 125);
             EXPECT_EQ(d.cashRevenue, 35);
             EXPECT_EQ(d.digitalRevenue, 90);
         }},
        {"today's revenue counts from midnight",
         [this](const QString& u) {
             // Today's figure has a lower bound at midnight but does not stop at the current
             // moment: the receipt dated 28 March counts too, giving 40 + 7 = 47. The month adds
             // yesterday's 3 to make 50, and the receipt at the first minute of April stays out of
             // both.
             document(u, "r-today", "receipt", "paid", 40, at(2025, 3, 19, 9), {{"payment_method", "cash"}});
             document(u, "r-later", "receipt", "paid", 7, at(2025, 3, 28, 9), {{"payment_method", "cash"}});
             document(u, "r-yesterday", "receipt", "paid", 3, at(2025, 3, 18, 23, 59), {{"payment_method", "cash"}});
             document(u, "r-april", "receipt", "paid", 1000, at(2025, 4, 1, 0, 0), {{"payment_method", "cash"}});
         },
         [](const DashboardData& d) {
             EXPECT_EQ(d.monthRevenue, 50);
             EXPECT_EQ(d.todayRevenue, 47);
         }},
        {"last month's open job is overdue, not active",
         [this](const QString& u) {
             // Overdue looks back past the start of the month, while the active and done counts
             // cover this month only. The finished February job is therefore in neither, and the
             // lower-case "pending" shows that the letter case of a status does not matter.
             job(u, "old", "ACTIVE", at(2025, 2, 20, 9), {{"price", 80.0}});
             job(u, "done-old", "DONE", at(2025, 2, 21, 9));
             job(u, "cancelled", "CANCEL", at(2025, 3, 10, 9));
             job(u, "pending", "pending", at(2025, 3, 25, 9));
         },
         [](const DashboardData& d) {
             EXPECT_EQ(d.overdueJobCount, 1);
             EXPECT_EQ(d.activeJobCount, 0);
             EXPECT_EQ(d.monthJobCount, 2);  // the cancelled one counts in the total only
             EXPECT_EQ(d.pendingJobCount, 1);
             EXPECT_EQ(d.doneJobCount, 0);
         }},
        {"potential revenue leaves tips out",
         [this](const QString& u) {
             // The payment of 120 includes a tip of 30, so 90 went towards the price and 10 is
             // still to come; with the tip left in, nothing would be. The overpaid job adds 0 and
             // not -50, the unpriced one adds nothing, and the finished one is no longer
             // potential.
             job(u, "tipped", "PENDING", at(2025, 3, 25, 9), {{"price", 100.0}});
             payment(u, "p1", "tipped", 120, "card", {{"tip_amount", 30.0}});
             job(u, "overpaid", "ACTIVE", at(2025, 3, 26, 9), {{"price", 100.0}});
             payment(u, "p2", "overpaid", 150, "card");
             job(u, "unpriced", "ACTIVE", at(2025, 3, 27, 9));
             job(u, "done", "DONE", at(2025, 3, 27, 9), {{"price", 500.0}});
         },
         [](const DashboardData& d) { EXPECT_EQ(d.potentialRevenue, 10); }},
        {"paid expenses that count in reports",
         [this](const QString& u) {
             // Each excluded row carries its own amount so that a leak shows up: counting the
             // unpaid row's deductible tax would give -35 instead of -36, and the excluded row's
             // would give -27.
             expense(u, "paid", 40, true, {{"tax_deductible_amount", 4.0}});
             expense(u, "unpaid", 11, false, {{"tax_deductible_amount", 1.0}});
             expense(u, "excluded", 99, true, {{"exclude_from_reports", true}, {"tax_deductible_amount", 9.0}});
             expense(u, "february", 13, true, {{"date", at(2025, 2, 28, 23)}});
         },
         [](const DashboardData& d) {
             EXPECT_EQ(d.monthExpenses, 40);
             EXPECT_EQ(d.netProfit, -36);  // the deductible tax 4 of the paid one only
         }},
        {"the calendar week from Monday 00:00 to the end of Sunday",
         [this](const QString& u) {
             // The rows sit right on the edges of the week holding 19 March. Monday 00:00 is in
             // and the following Monday 00:00 is out, so the end is exclusive; the Sunday before
             // at 23:59 is out as well.
             job(u, "monday", "DONE", at(2025, 3, 17, 0, 0));
             job(u, "sunday", "PENDING", at(2025, 3, 23, 23, 30));
             job(u, "next-monday", "DONE", at(2025, 3, 24, 0, 0));
             job(u, "next-month", "PENDING", at(2025, 4, 2, 9));
             job(u, "last-sunday", "DONE", at(2025, 3, 16, 23, 59));
         },
         [](const DashboardData& d) {
             EXPECT_EQ(d.weekJobCount, 2);
             EXPECT_EQ(d.weekDoneCount, 1);
         }},
        {"counts of clients and overdue invoices",
         [this](const QString& u) {
             // Soft-deleted clients and those of another user must not be counted, which leaves c1
             // to c3.
             for (const char* id : {"c1", "c2", "c3"})
                 insert("clients", {{"id", u + id}, {"user_id", u}, {"name", id}});
             insert("clients", {{"id", u + "gone"}, {"user_id", u}, {"name", "gone"}, {"deleted_at", at(2025, 3, 1)}});
             insert("clients", {{"id", u + "other"}, {"user_id", "someone-else"}, {"name", "other"}});
             // The three documents share the same past due date, so it is the status, in any
             // letter case, together with the invoice type that decides. They date from January,
             // which shows that this count is not limited to the month.
             document(u, "late", "invoice", "Overdue", 10, at(2025, 1, 5));
             document(u, "quote", "quote", "overdue", 10, at(2025, 1, 5));
             document(u, "paid", "invoice", "paid", 10, at(2025, 1, 5));
         },
         [](const DashboardData& d) {
             EXPECT_EQ(d.clientCount, 3);
             EXPECT_EQ(d.overdueInvoiceCount, 1);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new user for each case keeps the rows of earlier cases, which stay in the database,
        // out of its figures.
        const QString user = QStringLiteral("case%1").arg(++n);
        c.seed(user);
        c.check(load(user));
    }
}

TEST_F(DashboardRepoTest, ListsAreBoundedAndOrdered) {
    const QString u = QStringLiteral("lists");
    // Low means at or below the critical quantity: 3 of 3 and 0 of 0 count, 5 of 2 does not,
    // leaving four. The rows are inserted out of order so that the expected order has to come from
    // the load.
    const struct {
        const char* id;
        int quantity;
        int critical;
    } stock[] = {{"plenty", 5, 2}, {"at-limit", 3, 3}, {"quarter", 1, 4}, {"none-kept", 0, 0}, {"half", 2, 4}};
    for (const auto& s : stock)
        insert("inventory", {{"id", u + s.id},
                             {"user_id", u},
                             {"name", s.id},
                             {"quantity", s.quantity},
                             {"critical_quantity", s.critical}});
    // The priority is a loose value so that a row can hold text. The due dates include an empty
    // one and one with a signed five-digit year, and both would sort ahead of the 2025 dates if
    // compared simply as text.
    const struct {
        const char* id;
        QString due;
        SqlValue priority;
        bool done;
    } todos[] = {
        {"plus-year", "+20000-01-01T00:00:00.000Z", 3, false},
        {"year-9999", "9999-12-31T00:00:00.000Z", 1, false},
        {"blank", "", 1, false},
        {"mar-21", at(2025, 3, 21), 2, false},
        {"mar-20", at(2025, 3, 20), 2, false},
        {"mar-22-text", at(2025, 3, 22), "high", false},
        {"finished", at(2025, 3, 1), 1, true},
    };
    for (const auto& t : todos)
        insert("todos", {{"id", u + t.id},
                         {"user_id", u},
                         {"task", t.id},
                         {"due_date", t.due},
                         {"priority", t.priority},
                         {"is_completed", t.done}});
    // All seven share a scheduled date and differ only in creation day, 1 to 7 March, so the order
    // checked below can only follow creation. The temporary byte array behind constData() lives
    // until the call ends, which is long enough because job() builds its own strings from it.
    for (int i = 0; i < 7; ++i)
        job(u, QStringLiteral("job%1").arg(i).toLatin1().constData(), "PENDING", at(2025, 3, 1),
            {{"created_at", at(2025, 3, 1 + i)}, {"client_name", "Ann"}});

    const DashboardData d = load(u);
    EXPECT_EQ(d.lowStockCount, 4);
    QStringList stockOrder;
    for (const LowStockItem& i : d.lowStockItems) stockOrder << i.name;
    EXPECT_EQ(stockOrder, (QStringList{"none-kept", "quarter", "half", "at-limit"}));

    QStringList todoOrder;
    for (const UpcomingTodoItem& t : d.upcomingTodos) todoOrder << t.task + ":" + t.priority;
    // Six tasks are open and the list holds five, so year-9999 drops off the end; the finished one
    // is never a candidate. Undated and far-off tasks come after the real dates, and the text
    // priority "high" reads as 0.
    EXPECT_EQ(todoOrder, (QStringList{"mar-20:2", "mar-21:2", "mar-22-text:0", "blank:1", "plus-year:3"}));

    ASSERT_EQ(d.recentJobs.size(), 5);
    // The newest comes first and the list stops at five, so job1 and job0 are cut.
    EXPECT_EQ(d.recentJobs.first().title, "job6");
    EXPECT_EQ(d.recentJobs.last().title, "job2");
    EXPECT_EQ(d.recentJobs.first().clientName, "Ann");
}

TEST_F(DashboardRepoTest, ProductCostCountsTillSalesAndDoneJobsOnly) {
    const QString u = QStringLiteral("cost");
    const char* fifteen = R"([{"quantity":2,"cost_per_item":15}])";
    document(u, "sale", "receipt", "paid", 40, at(2025, 3, 10), {{"line_items", fifteen}});
    // A credit note follows the document it reverses: this one points at a till receipt, so its
    // negative quantity takes 15 off the cost.
    document(u, "sale-back", "credit_note", "paid", -20, at(2025, 3, 11),
             {{"credit_note_of", u + "sale"}, {"line_items", R"([{"quantity":-1,"cost_per_item":15}])"}});
    // An invoice counts as a till sale only through the marker in its internal notes. The "manual"
    // invoice below lacks it and stays out, and so does the credit note that points to it.
    document(u, "till-invoice", "invoice", "paid", 10, at(2025, 3, 12),
             {{"internal_notes", "__pos__"}, {"line_items", R"([{"quantity":1,"cost_per_item":4}])"}});
    // A cancelled receipt and one still pending add no cost. Either would add 30 if its status
    // were ignored.
    document(u, "cancelled", "receipt", "Cancelled", 40, at(2025, 3, 10), {{"line_items", fifteen}});
    document(u, "waiting-for-card", "receipt", "pending", 40, at(2025, 3, 10), {{"line_items", fifteen}});
    document(u, "manual", "invoice", "paid", 40, at(2025, 3, 10), {{"line_items", fifteen}});
    document(u, "manual-back", "credit_note", "paid", -40, at(2025, 3, 10),
             {{"credit_note_of", u + "manual"}, {"line_items", fifteen}});
    document(u, "april", "receipt", "paid", 40, at(2025, 4, 1), {{"line_items", fifteen}});
    // Jobs are placed by completion and not by schedule: this one was planned in February but
    // finished on 2 March. Its cost is 3 x 1.25 = 3.75, and the item without quantity or cost adds
    // 0.
    job(u, "done", "DONE", at(2025, 2, 27),
        {{"completed_date", at(2025, 3, 2)}, {"used_items", R"([{"quantity":3,"cost_per_item":1.25},{"x":1}])"}});
    // Item text that is not JSON, or items without a cost, count as 0 and must not stop the sum or
    // the whole load.
    job(u, "bad-json", "DONE", at(2025, 3, 3), {{"completed_date", at(2025, 3, 3)}, {"used_items", "not json"}});
    job(u, "no-cost", "DONE", at(2025, 3, 3),
        {{"completed_date", at(2025, 3, 3)}, {"used_items", R"([{"quantity":9}])"}});
    // A completion date alone is not enough; the status has to be done as well.
    job(u, "active", "ACTIVE", at(2025, 3, 3), {{"completed_date", at(2025, 3, 3)}, {"used_items", fifteen}});

    const DashboardWindows w = DashboardWindows::at(kNow);
    // 30 - 15 + 4 from the till, 3.75 from the done job.
    EXPECT_DOUBLE_EQ(await(repo().productCost(u, w.monthStart, w.monthEnd, 2)), 22.75);
    EXPECT_NO_THROW(load(u));
}

TEST(DashboardReaders, LooseNumbersAndItemListCosts) {
    // Integers are cut towards zero, so 3.9 gives 3 and -3.9 gives -3. Text must be a whole number
    // to be read as an integer: "12.5" gives 0 there but 12.5 as a double.
    const struct {
        SqlValue value;
        int asInt;
        double asDouble;
    } numbers[] = {{SqlValue(), 0, 0}, {3.9, 3, 3.9}, {-3.9, -3, -3.9}, {"12", 12, 12},
                   {"12.5", 0, 12.5},  {"abc", 0, 0}, {7, 7, 7}};
    for (const auto& n : numbers) {
        EXPECT_EQ(parseIntLoose(n.value), n.asInt) << n.value.debugText().toStdString();
        EXPECT_DOUBLE_EQ(parseDoubleLoose(n.value), n.asDouble) << n.value.debugText().toStdString();
    }
    // Anything but a complete JSON array costs 0. Inside an array, entries that are not objects
    // are skipped and a null quantity is 0. The result is rounded to the given places: 3 x 0.335 =
    // 1.005 becomes 1.01.
    const struct {
        const char* json;
        double cost;
    } lists[] = {{"", 0},
                 {"null", 0},
                 {"{\"quantity\":1}", 0},
                 {"[1, \"x\", {\"quantity\":2,\"cost_per_item\":2.5}]", 5},
                 {"[{\"quantity\":null,\"cost_per_item\":3}]", 0},
                 {"[{\"quantity\":3,\"cost_per_item\":0.335}]", 1.01},
                 {"[{\"quantity\":", 0}};
    for (const auto& l : lists) EXPECT_DOUBLE_EQ(DashboardRepo::lineItemsCost(l.json, 2), l.cost) << l.json;
}

TEST_F(DashboardRepoTest, SignedOutLoadFailsBeforeAnyRead) {
    // The repository is built with only a database, so load() finds no user, unlike loadFor(),
    // which is handed one. FAIL() records the failure and returns, so a load that succeeds cannot
    // pass unnoticed.
    try {
        await(repo().load());
        FAIL() << "load without a user";
    } catch (const StateError& e) {
        EXPECT_EQ(e.toString(), "Not authenticated");
    }
}

// The month's money figures are the reports' figures for the same month.
TEST_F(DashboardRepoTest, MonthFiguresAgreeWithTheReports) {
    const QString u = QStringLiteral("u1");
    // The rows mix a job paid in parts with a tip, a job finished in January, one not yet done, a
    // till receipt and an unpaid manual invoice, so that the two computations meet the same
    // awkward cases.
    job(u, "split", "DONE", at(2025, 3, 18, 9),
        {{"completed_date", at(2025, 3, 18, 10)},
         {"price", 100.0},
         {"tax_amount", 16.0},
         {"used_items", R"([{"quantity":2,"cost_per_item":5}])"}});
    payment(u, "p1", "split", 30, "CASH");
    payment(u, "p2", "split", 50, "card", {{"tip_amount", 5.0}});
    job(u, "january", "DONE", at(2025, 1, 10, 9), {{"completed_date", at(2025, 1, 10, 12)}, {"price", 50.0}});
    job(u, "pending", "PENDING", at(2025, 3, 25, 9), {{"price", 70.0}});
    document(
        u, "sale", "receipt", "paid", 40, at(2025, 3, 19, 9),
        {{"payment_method", "cash"}, {"tax_amount", 4.0}, {"line_items", R"([{"quantity":1,"cost_per_item":12}])"}});
    document(u, "manual", "invoice", "sent", 60, at(2025, 3, 8, 10),
             {{"tax_amount", 10.0}, {"payment_method", "transfer"}});
    expense(u, "rent", 200, true, {{"tax_deductible_amount", 20.0}});

    const DashboardData d = load(u);
    const ReportData r = monthReport(u);
    // Two zeros would agree as well, so revenue and receivables are first checked to be above
    // zero.
    EXPECT_GT(d.monthRevenue, 0);
    EXPECT_DOUBLE_EQ(d.monthRevenue, r.totalRevenue);
    EXPECT_DOUBLE_EQ(d.cashRevenue, r.cashRevenue);
    EXPECT_DOUBLE_EQ(d.digitalRevenue, r.digitalRevenue);
    EXPECT_GT(d.receivables, 0);
    EXPECT_DOUBLE_EQ(d.receivables, r.pendingReceivables);
    const DashboardWindows w = DashboardWindows::at(kNow);
    // The items come to 2 x 5 from the job and 1 x 12 from the receipt, 22 in all.
    EXPECT_DOUBLE_EQ(await(repo().productCost(u, w.monthStart, w.monthEnd, 2)), r.productCost);
}

// A job's own method is only its default: the invoice it was billed with, marked paid by card,
// counts as card on the dashboard and in the reports alike.
TEST_F(DashboardRepoTest, ACardPaidJobInvoiceCountsAsCard) {
    const QString u = QStringLiteral("u1");
    document(u, "sale", "receipt", "paid", 25, at(2025, 3, 19, 9), {{"payment_method", "cash"}});
    // The job says cash but its linked invoice says card. The 60 must count once, as digital:
    // revenue is 25 + 60 = 85 and not 145, and cash keeps only the receipt's 25.
    job(u, "billed", "DONE", at(2025, 3, 18, 9),
        {{"completed_date", at(2025, 3, 18, 10)}, {"price", 60.0}, {"payment_method", "Cash"}});
    document(u, "inv", "invoice", "paid", 60, at(2025, 3, 18, 11),
             {{"job_id", u + "billed"}, {"payment_method", "CARD"}});

    const DashboardData d = load(u);
    EXPECT_DOUBLE_EQ(d.monthRevenue, 85);
    EXPECT_DOUBLE_EQ(d.cashRevenue, 25);
    EXPECT_DOUBLE_EQ(d.digitalRevenue, 60);

    const ReportData r = monthReport(u);
    EXPECT_DOUBLE_EQ(r.cashRevenue, 25);
    EXPECT_DOUBLE_EQ(r.digitalRevenue, 60);
    EXPECT_DOUBLE_EQ(r.posCash, 25);
}

// A reload after a write to a table the ledger does not read (a task) reuses the last ledger
// figures; a write to one it reads, other decimals, another user or another day builds it again.
TEST_F(DashboardRepoTest, TheLedgerIsBuiltAgainOnlyWhenItsFiguresCanHaveChanged) {
    const QString u = QStringLiteral("cache");
    // Each write's change notice is delivered before the next load, as it is between reloads.
    settledWrite([&] {
        job(u, "done", "DONE", at(2025, 3, 18, 9), {{"completed_date", at(2025, 3, 18, 10)}, {"price", 100.0}});
    });
    // One instance serves all the steps, because the build count is read from it and would start
    // over with another.
    const DashboardRepo r = repo();
    const Instant tomorrow = Instant::local(2025, 3, 20, 9, 0);
    // The builds column is a running total, so a step that repeats the number above it reused the
    // ledger. Going to another user and back costs two builds, 4 and 5, so the first user's
    // figures are not kept meanwhile. The next day builds again although the revenue stays 140.
    const struct {
        const char* step;
        std::function<void()> write;
        QString user;
        int places;
        Instant now;
        int builds;
        double monthRevenue;
    } steps[] = {
        {"first load", {}, u, 2, kNow, 1, 100},
        {"nothing written", {}, u, 2, kNow, 1, 100},
        {"a task written",
         [&] {
             insert("todos", {{"id", u + "t1"},
                              {"user_id", u},
                              {"task", "Call"},
                              {"due_date", at(2025, 3, 25)},
                              {"is_completed", false}});
         },
         u, 2, kNow, 1, 100},
        {"a till sale written", [&] { document(u, "sale", "receipt", "paid", 40, at(2025, 3, 19, 9)); }, u, 2, kNow, 2,
         140},
        {"other decimals", {}, u, 0, kNow, 3, 140},
        {"another user", {}, QStringLiteral("nobody"), 2, kNow, 4, 0},
        {"back to the first", {}, u, 2, kNow, 5, 140},
        {"the next day", {}, u, 2, tomorrow, 6, 140},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Steps without a write hold an empty function, and calling one would throw.
        if (s.write) settledWrite(s.write);
        const DashboardData d = await(r.loadFor(s.user, s.places, s.now));
        EXPECT_EQ(r.ledgerBuildsForTest(), s.builds);
        EXPECT_DOUBLE_EQ(d.monthRevenue, s.monthRevenue);
    }
    // The task was written while the ledger was being reused, so seeing it here proves that reuse
    // does not hold back the other lists.
    EXPECT_EQ(await(r.loadFor(u, 2, tomorrow)).upcomingTodos.size(), 1) << "the other reads ran each time";
}

// Each statement of the load reads through an index (the open jobs before today, the newest
// jobs, the month's finished jobs and documents, the overdue invoices, the low stock), so a
// load over a large account never walks a whole table.
TEST_F(DashboardRepoTest, EveryStatementReadsThroughAnIndex) {
    // A statement appears once for each index it must use, so jobStatus has three rows. The
    // strings are held by reference to the statements the load itself defines.
    const struct {
        const QString& sql;
        const char* index;
    } table[] = {
        {DashboardSql::jobStatus, "idx_jobs_user_open_scheduled"},
        {DashboardSql::jobStatus, "idx_jobs_user_scheduled"},
        {DashboardSql::jobStatus, "idx_job_payments_job_confirmed"},
        {DashboardSql::week, "idx_jobs_user_scheduled"},
        {DashboardSql::expenses, "idx_expenses_user_date"},
        {DashboardSql::overdueInvoices, "idx_invoices_user_overdue"},
        {DashboardSql::lowStockCount, "idx_inventory_user_low"},
        {DashboardSql::lowStock, "idx_inventory_user_low"},
        {DashboardSql::recentJobs, "idx_jobs_user_created"},
        {DashboardSql::upcomingTodos, "idx_todos_user_open_due"},
        {DashboardSql::jobItems, "idx_jobs_user_completed"},
        {DashboardSql::documentItems, "idx_invoices_user_date"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.index);
        SqlParams params;
        // One dummy value for each placeholder is enough, since only the query plan is examined
        // and not any rows.
        for (qsizetype i = 0; i < c.sql.count(QLatin1Char('?')); ++i) params.emplace_back(QStringLiteral("x"));
        const std::string text = queryPlan(c.sql, params);
        // The match is on the exact wording of SQLite's plan. A covering index is reported as
        // "USING COVERING INDEX", so a changed column list or index can fail this line even though
        // the statement still reads through the index.
        EXPECT_NE(text.find(std::string("USING INDEX ") + c.index), std::string::npos) << text;
        EXPECT_EQ(text.find("SCAN "), std::string::npos) << text;
    }
}

// The week runs from Monday 00:00 of the calendar week: stepping back whole 24-hour periods
// would land on Tuesday in the last hour of a week that gained an hour.
TEST(DashboardWindowsTest, TheWeekStartsOnMondayAcrossClockChanges) {
    // The zone has to be set before the table is built, because Instant::local() reads the times
    // below in the zone then in force.
    TimeZoneScope zone("Europe/Berlin");
    const struct {
        const char* name;
        Instant now;
        Instant monday;
        Instant nextMonday;
    } cases[] = {
        {"autumn, the last hour of the longer week", Instant::local(2025, 10, 26, 23, 30), Instant::local(2025, 10, 20),
         Instant::local(2025, 10, 27)},
        {"spring, Sunday night of the shorter week", Instant::local(2025, 3, 30, 23, 30), Instant::local(2025, 3, 24),
         Instant::local(2025, 3, 31)},
        {"Monday at midnight itself", Instant::local(2025, 10, 27), Instant::local(2025, 10, 27),
         Instant::local(2025, 11, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DashboardWindows w = DashboardWindows::at(c.now);
        // The end is checked along with the start because adding 7 x 24 hours to Monday would miss
        // it: an hour early in the autumn week and an hour late in the spring one. Midnight on
        // Monday already belongs to the new week.
        EXPECT_EQ(toUtcIso(w.weekStart), toUtcIso(c.monday));
        EXPECT_EQ(toUtcIso(w.nextWeekStart), toUtcIso(c.nextMonday));
    }
}

}  // namespace
}  // namespace qw::test
