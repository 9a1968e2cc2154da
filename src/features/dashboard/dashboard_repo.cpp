/*
 * Gathers the figures the dashboard shows: job counts, revenue, costs, profit and the short lists.
 * load() fixes the user, the decimal places and the moment, and loadFor() turns that moment into
 * date windows, queues the reads together and then awaits them one by one into a DashboardData.
 * Each read runs its SQL inside a database task and turns loosely typed columns into numbers
 * through the two loose readers. The revenue figures come from the ledger instead and are kept in
 * a cache that a running load shares with the repository, so they are rebuilt only when the cache
 * has no match.
 */
#include "features/dashboard/dashboard_repo.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/money.h"
#include "core/state_error.h"
#include "data/app_database.h"
#include "data/queries/clients_dao.h"
#include "data/queries/todos_dao.h"
#include "data/sql_connection.h"
#include "features/reports/ciro_defteri.h"
#include "settings/settings_service.h"

#include <QDate>
#include <cmath>

namespace qw {

// ---------------------------------------------------------------- loose readers

int parseIntLoose(const SqlValue& value) {
    if (value.isInteger()) return int(value.integer());
    // Truncates towards zero, so 2.9 gives 2 and -2.9 gives -2; infinities and NaN give 0 because
    // they have no integer value to convert to.
    if (value.isReal()) return std::isfinite(value.real()) ? int(std::trunc(value.real())) : 0;
    if (value.isText()) {
        bool ok = false;
        // The whole trimmed text must be an integer: " 12 " gives 12, but "12.5" gives 0 rather
        // than 12, where parseDoubleLoose reads 12.5.
        const int n = value.text().trimmed().toInt(&ok);
        return ok ? n : 0;
    }
    // NULL ends up here. The statements rely on it: SUM over no rows is NULL, not 0, so an empty
    // month still reads as zero.
    return 0;
}

double parseDoubleLoose(const SqlValue& value) {
    if (value.isReal()) return value.real();
    if (value.isInteger()) return double(value.integer());
    if (value.isText()) {
        bool ok = false;
        const double d = value.text().trimmed().toDouble(&ok);
        // Text such as "inf" or "nan" can convert successfully, hence the finite check besides ok;
        // one such value would otherwise spoil every sum it enters.
        return ok && std::isfinite(d) ? d : 0.0;
    }
    return 0.0;
}

// ---------------------------------------------------------------- windows

DashboardWindows DashboardWindows::at(const Instant& now) {
    // All the windows derive from one local date, so they agree with each other even when a load
    // runs across midnight.
    DashboardWindows w;
    w.now = now.toLocal();
    const QDate today = w.now.date();
    w.todayStart = Instant::local(today.year(), today.month(), today.day());
    w.monthStart = Instant::local(today.year(), today.month(), 1);
    // Starting from the first of the month keeps addMonths from clamping a day such as the 31st,
    // and December carries into the next year.
    const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
    const Instant nextMonthStart = Instant::local(nextMonth.year(), nextMonth.month(), 1);
    // Both month ends are inclusive bounds just short of the next month: for May, monthEnd is 31
    // May 23:59:59 and monthEndMs is one millisecond before 1 June. The SQL reads take the first,
    // the ledger the second.
    w.monthEnd = nextMonthStart.addSeconds(-1);
    w.monthEndMs = nextMonthStart.addMicros(-1000);
    // Calendar dates, not 24-hour steps: a clock change inside the week must not move Monday.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // dayOfWeek() is 1 for Monday and 7 for Sunday. On Wednesday 15 May 2024 the offset is 1 - 3 =
    // -2, which gives Monday 13 May, and the following Monday is the 20th; on a Sunday the offset
    // is -6, so Sunday closes its week.
    const QDate nextMonday = monday.addDays(7);
    w.weekStart = Instant::local(monday.year(), monday.month(), monday.day());
    w.nextWeekStart = Instant::local(nextMonday.year(), nextMonday.month(), nextMonday.day());
    return w;
}

// ---------------------------------------------------------------- statements

// Every statement reads through an index and materialises only bounded lists.
const QString DashboardSql::jobStatus = QStringLiteral(
    "SELECT "
    "(SELECT COUNT(*) FROM jobs o WHERE o.user_id = ? AND o.deleted_at IS NULL AND o.scheduled_date != '' "
    " AND o.scheduled_date < ? AND UPPER(COALESCE(o.status, '')) NOT IN ('DONE', 'CANCEL')), "
    "SUM(UPPER(j.status) = 'DONE'), SUM(UPPER(j.status) = 'PENDING'), SUM(UPPER(j.status) = 'ACTIVE'), "
    "SUM(UPPER(j.status) = 'CANCEL'), COUNT(*), "
    "SUM(CASE WHEN UPPER(j.status) IN ('PENDING', 'ACTIVE') AND j.price IS NOT NULL THEN "
    " MAX(j.price - COALESCE((SELECT SUM(p.amount - COALESCE(p.tip_amount, 0)) FROM job_payments p "
    "   WHERE p.user_id = ? AND p.job_id = j.id AND p.deleted_at IS NULL AND p.status = 'confirmed'), 0), 0) "
    " ELSE 0 END) "
    "FROM jobs j WHERE j.user_id = ? AND j.deleted_at IS NULL AND j.scheduled_date >= ? "
    "AND j.scheduled_date <= ?");

// The range is half open: a job dated exactly at the next Monday's start belongs to the next week.
// COUNT takes jobs of any status, cancelled ones included.
const QString DashboardSql::week =
    QStringLiteral("SELECT COUNT(*), SUM(UPPER(status) = 'DONE') FROM jobs WHERE user_id = ? AND deleted_at IS NULL "
                   "AND scheduled_date != '' AND scheduled_date >= ? AND scheduled_date < ?");

// The COALESCE bounds repeat the date bounds in the form the expenses' date index has; a row
// without a date matches neither.
const QString DashboardSql::expenses = QStringLiteral(
    "SELECT SUM(CASE WHEN is_paid = 1 THEN amount END), SUM(CASE WHEN is_paid = 1 THEN tax_deductible_amount END) "
    "FROM expenses WHERE user_id = ? AND deleted_at IS NULL AND date >= ? AND date <= ? "
    "AND COALESCE(date, created_at) >= ? AND COALESCE(date, created_at) <= ? "
    "AND COALESCE(exclude_from_reports, 0) = 0");

// No date bound: an overdue invoice counts whichever month it belongs to.
const QString DashboardSql::overdueInvoices =
    QStringLiteral("SELECT COUNT(*) FROM invoices WHERE user_id = ? AND deleted_at IS NULL "
                   "AND document_type = 'invoice' AND LOWER(status) = 'overdue'");

// Uses the same condition as lowStock below but without its limit; change the two together, or the
// count and the list will disagree. A row with either quantity NULL matches neither.
const QString DashboardSql::lowStockCount =
    QStringLiteral("SELECT COUNT(*) AS n FROM inventory WHERE user_id = ? AND deleted_at IS NULL "
                   "AND quantity <= critical_quantity");

// The emptiest come first, measured against their own threshold: 2 left of a critical 10 (0.2)
// precedes 3 of 5 (0.6), though 2 and 3 are close. The cast prevents integer division, which would
// turn both ratios into 0, and the CASE keeps a threshold of 0 out of the division and ranks it at
// 0.0.
const QString DashboardSql::lowStock = QStringLiteral(
    "SELECT name, quantity FROM inventory WHERE user_id = ? AND deleted_at IS NULL "
    "AND quantity <= critical_quantity "
    "ORDER BY CASE WHEN critical_quantity = 0 THEN 0.0 ELSE CAST(quantity AS REAL) / critical_quantity END, "
    "quantity LIMIT 50");

const QString DashboardSql::recentJobs =
    QStringLiteral("SELECT id, title, client_name, status, price FROM jobs WHERE user_id = ? "
                   "AND deleted_at IS NULL ORDER BY created_at DESC LIMIT 5");

const QString DashboardSql::upcomingTodos =
    QStringLiteral("SELECT id, task, due_date, priority FROM todos WHERE user_id = ? AND deleted_at IS NULL "
                   "AND is_completed = 0 ORDER BY ") +
    todoDueDateOrder() + QStringLiteral(" LIMIT 5");

// Jobs count on their completion date, the day their revenue counts; till documents the way
// the ledger counts them (receipts, till invoices and credit notes of either, neither
// cancelled nor still waiting for a card payment). The corrected document is looked up by
// its id, so no statement walks all the user's documents.
const QString DashboardSql::jobItems =
    QStringLiteral("SELECT used_items FROM jobs WHERE user_id = ? AND deleted_at IS NULL AND UPPER(status) = 'DONE' "
                   "AND completed_date IS NOT NULL AND completed_date >= ? AND completed_date <= ?");

// The placeholders are, in order: user, till marker, user, till marker, from, to. The inner user
// check keeps a credit note from counting through a document of another user. A NULL status is
// read as empty and therefore counts.
const QString DashboardSql::documentItems = QStringLiteral(
    "SELECT d.line_items FROM invoices d WHERE d.user_id = ? AND d.deleted_at IS NULL "
    "AND (d.document_type = 'receipt' OR (d.document_type = 'invoice' AND d.internal_notes = ?) "
    " OR (COALESCE(d.credit_note_of, '') != '' AND EXISTS (SELECT 1 FROM invoices o WHERE o.id = d.credit_note_of "
    "  AND o.user_id = ? AND o.deleted_at IS NULL "
    "  AND (o.document_type = 'receipt' OR (o.document_type = 'invoice' AND o.internal_notes = ?))))) "
    "AND LOWER(COALESCE(d.status, '')) NOT IN ('cancelled', 'pending') AND d.invoice_date >= ? "
    "AND d.invoice_date <= ?");

namespace {

const QString kLoadError = QStringLiteral("Dashboard load error: ");

// The one conversion for date parameters here, so the bounds of all these reads reach the
// statements as text in the same form.
QString isoOf(const Instant& t) { return toUtcIso(t); }

}  // namespace

// Total covers every job scheduled in the month, so a job with some other status is in it without
// being in one of the four status counts. Potential revenue adds what pending and active jobs
// still owe: a price of 1000 with one confirmed payment of 450 that includes a 50 tip leaves 1000
// - 400 = 600. An overpaid job adds 0 and does not reduce the others.
QCoro::Task<JobStatusCounts> DashboardRepo::jobStatusCounts(QString userId, Instant monthStart, Instant monthEnd,
                                                            Instant todayStart) const {
    // The overdue count spans all the user's jobs; payments count net of tips (a tip is not
    // paid towards the price).
    const SqlParams params{userId, isoOf(todayStart), userId, userId, isoOf(monthStart), isoOf(monthEnd)};
    // The lambda owns a copy of the parameters because the database task may run it on the worker.
    // The aggregate has no GROUP BY, so it yields exactly one row even for a user without jobs.
    QCoro::Task<JobStatusCounts> task = database().run([params](SqlConnection& c) {
        JobStatusCounts out;
        c.forEachRow(DashboardSql::jobStatus, params, [&out](const SqlCursor& r) {
            out.overdue = parseIntLoose(r.at(0, 0));
            out.done = parseIntLoose(r.at(0, 1));
            out.pending = parseIntLoose(r.at(0, 2));
            out.active = parseIntLoose(r.at(0, 3));
            out.cancelled = parseIntLoose(r.at(0, 4));
            out.total = parseIntLoose(r.at(0, 5));
            out.potentialRevenue = parseDoubleLoose(r.at(0, 6));
        });
        return out;
    });
    co_return co_await std::move(task);
}

QCoro::Task<WeekJobCounts> DashboardRepo::weekJobCounts(QString userId, Instant weekStart,
                                                        Instant nextWeekStart) const {
    const SqlParams params{userId, isoOf(weekStart), isoOf(nextWeekStart)};
    QCoro::Task<WeekJobCounts> task = database().run([params](SqlConnection& c) {
        WeekJobCounts out;
        c.forEachRow(DashboardSql::week, params, [&out](const SqlCursor& r) {
            out.jobs = parseIntLoose(r.at(0, 0));
            out.completed = parseIntLoose(r.at(0, 1));
        });
        return out;
    });
    co_return co_await std::move(task);
}

QCoro::Task<ExpenseTotals> DashboardRepo::expenseTotals(QString userId, Instant from, Instant to) const {
    // Positional parameters: the range is bound twice because the statement states its date bounds
    // in two forms. Both pairs must stay equal.
    const SqlParams params{userId, isoOf(from), isoOf(to), isoOf(from), isoOf(to)};
    QCoro::Task<ExpenseTotals> task = database().run([params](SqlConnection& c) {
        ExpenseTotals out;
        c.forEachRow(DashboardSql::expenses, params, [&out](const SqlCursor& r) {
            // Unpaid expenses fall out of both sums, as their CASE yields NULL; with nothing paid
            // the sums are NULL and read as 0.
            out.total = parseDoubleLoose(r.at(0, 0));
            out.deductibleTax = parseDoubleLoose(r.at(0, 1));
        });
        return out;
    });
    co_return co_await std::move(task);
}

namespace {

// Takes the statement and parameters by value and moves them into the lambda, so a caller may pass
// temporaries. Only the first column is read, and no row at all gives 0.
QCoro::Task<int> countOf(AppDatabase& db, QString sql, SqlParams params) {
    QCoro::Task<int> task = db.run([sql = std::move(sql), params = std::move(params)](SqlConnection& c) {
        int n = 0;
        c.forEachRow(sql, params, [&n](const SqlCursor& r) { n = parseIntLoose(r.at(0, 0)); });
        return n;
    });
    co_return co_await std::move(task);
}

}  // namespace

QCoro::Task<int> DashboardRepo::countOverdueInvoices(QString userId) const {
    // Hands the task on without being a coroutine itself; countOf has already queued the read when
    // this returns.
    return countOf(database(), DashboardSql::overdueInvoices, {userId});
}

QCoro::Task<int> DashboardRepo::countLowStock(QString userId) const {
    return countOf(database(), DashboardSql::lowStockCount, {userId});
}

// Holds at most 50 items because of the statement's limit, so its size is no substitute for
// countLowStock: with 80 items low, the list has 50 and the count says 80.
QCoro::Task<QList<LowStockItem>> DashboardRepo::lowStockItems(QString userId) const {
    QCoro::Task<QList<LowStockItem>> task = database().run([userId](SqlConnection& c) {
        QList<LowStockItem> out;
        c.forEachRow(DashboardSql::lowStock, {userId}, [&out](const SqlCursor& r) {
            // A fractional quantity is cut to its whole part, so 2.5 left is listed as 2.
            out.append(LowStockItem{r.at(0, 0).toText(), parseIntLoose(r.at(0, 1))});
        });
        return out;
    });
    co_return co_await std::move(task);
}

QCoro::Task<QList<RecentJobItem>> DashboardRepo::recentJobs(QString userId) const {
    QCoro::Task<QList<RecentJobItem>> task = database().run([userId](SqlConnection& c) {
        QList<RecentJobItem> out;
        c.forEachRow(DashboardSql::recentJobs, {userId}, [&out](const SqlCursor& r) {
            out.append(RecentJobItem{r.at(0, 0).toText(), r.at(0, 1).toText(), r.at(0, 2).toText(), r.at(0, 3).toText(),
                                     parseDoubleLoose(r.at(0, 4))});
        });
        return out;
    });
    co_return co_await std::move(task);
}

QCoro::Task<QList<UpcomingTodoItem>> DashboardRepo::upcomingTodos(QString userId) const {
    QCoro::Task<QList<UpcomingTodoItem>> task = database().run([userId](SqlConnection& c) {
        QList<UpcomingTodoItem> out;
        c.forEachRow(DashboardSql::upcomingTodos, {userId}, [&out](const SqlCursor& r) {
            const SqlValue priority = r.at(0, 3);
            // Only a numeric column counts here: 2 and 2.0 both give "2", while text gives "0",
            // even "2", which parseIntLoose alone would accept.
            const int p = priority.isInteger() || priority.isReal() ? parseIntLoose(priority) : 0;
            out.append(
                UpcomingTodoItem{r.at(0, 0).toText(), r.at(0, 1).toText(), r.at(0, 2).toText(), QString::number(p)});
        });
        return out;
    });
    co_return co_await std::move(task);
}

// Costs one document's or job's item list. Empty text, malformed JSON and anything but an array
// cost 0, so one bad row does not fail the whole load.
double DashboardRepo::lineItemsCost(const QString& json, int decimalPlaces) {
    if (json.trimmed().isEmpty()) return 0;
    // The last argument turns exceptions off: a parse error comes back as a discarded value,
    // tested on the next line.
    const Json list = Json::parse(json.toStdString(), nullptr, false);
    if (list.is_discarded() || !list.is_array()) return 0;
    const auto number = [](const Json& item, const char* key) {
        const auto it = item.find(key);
        // A missing field or a number stored as text reads as 0, which makes that line's product
        // 0.
        return it != item.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    double sum = 0;
    for (const Json& item : list) {
        if (!item.is_object()) continue;
        // Each line is rounded before it is added, so the sum matches the lines as rounded. With 2
        // decimals, two lines of 3 × 1.222 give 3.67 + 3.67 = 7.34, whereas rounding only the sum
        // would give 7.33.
        sum += roundTo(number(item, "quantity") * number(item, "cost_per_item"), decimalPlaces);
    }
    return roundTo(sum, decimalPlaces);
}

// Both sums are made in one database task and rounded once more when joined, which removes the
// binary residue of adding decimals. The marker is bound twice in documentParams, once for the
// document itself and once for the document a credit note corrects.
QCoro::Task<double> DashboardRepo::productCost(QString userId, Instant from, Instant to, int decimalPlaces) const {
    const QString pos = QStringLiteral("__pos__");
    const SqlParams jobParams{userId, isoOf(from), isoOf(to)};
    const SqlParams documentParams{userId, pos, userId, pos, isoOf(from), isoOf(to)};
    QCoro::Task<double> task = database().run([jobParams, documentParams, decimalPlaces](SqlConnection& c) {
        double jobs = 0;
        double documents = 0;
        c.forEachRow(DashboardSql::jobItems, jobParams,
                     [&](const SqlCursor& r) { jobs += lineItemsCost(r.at(0, 0).toText(), decimalPlaces); });
        c.forEachRow(DashboardSql::documentItems, documentParams,
                     [&](const SqlCursor& r) { documents += lineItemsCost(r.at(0, 0).toText(), decimalPlaces); });
        return roundTo(jobs + documents, decimalPlaces);
    });
    co_return co_await std::move(task);
}

// ---------------------------------------------------------------- ledger figures

namespace {
std::unique_ptr<DashboardRepo>& repoSlot() {
    static std::unique_ptr<DashboardRepo> slot;
    return slot;
}
}  // namespace

DashboardRepo& DashboardRepo::instance() {
    // Created on first use, and again on the first use after resetInstance().
    if (!repoSlot()) repoSlot() = std::make_unique<DashboardRepo>();
    return *repoSlot();
}

// Destroys the shared repository, so a reference taken from instance() earlier must not be used
// afterwards.
void DashboardRepo::resetInstance() { repoSlot().reset(); }

int DashboardRepo::ledgerBuildsForTest() const { return ledgerCache_->builds(); }

// Reduces the ledger to the few sums the dashboard needs. Works from its arguments alone, which
// lets loadFor() call it after it has started waiting.
LedgerFigures DashboardRepo::ledgerFigures(const CiroDefteri& ledger, const DashboardWindows& w) {
    LedgerFigures f;
    const auto toDigital = [&f](double v) { f.digital += v; };
    for (const RevenueEntry& e : ledger.entriesBetween(w.monthStart, w.monthEndMs)) {
        f.monthRevenue += e.amount;
        f.collectedTax += e.tax;
        // Today is a part of the month's sum, not an addition to it; an entry stamped exactly at
        // the start of today counts.
        if (!e.date.isBefore(w.todayStart)) f.todayRevenue += e.amount;
        // The first two receivers both add to digital and the third to cash, so the dashboard
        // shows two groups where the allocation distinguishes three.
        allocateEntryByMethod(e, toDigital, toDigital, [&f](double v) { f.cash += v; });
    }
    const std::function<Instant(const RevenueOpenItem&)> dateOf = [](const RevenueOpenItem& i) { return i.date; };
    // The ledger carries open amounts from outside the month too; this filter limits the
    // receivables to the month's window.
    for (const RevenueOpenItem& item : filterByDateRange(ledger.openItems, dateOf, w.monthStart, w.monthEndMs, w.now))
        f.open += item.amount;
    return f;
}

// ---------------------------------------------------------------- load

QCoro::Task<DashboardData> DashboardRepo::load() const {
    const std::optional<QString> user = currentUserId();
    // Thrown inside the coroutine, so the caller meets it when awaiting the task, not at the call.
    if (!user) throw StateError(QStringLiteral("Not authenticated"));
    const int decimalPlaces = settings().decimalPlaces();
    // An injected clock wins when it is set and gives a convertible time; otherwise the real clock
    // is used. The moment is read once so that every window of this load rests on it.
    const Instant now = deps().now ? Instant::fromQDateTime(deps().now()).value_or(Clock::now()) : Clock::now();
    auto loading = loadFor(*user, decimalPlaces, now);
    co_return co_await std::move(loading);
}

QCoro::Task<DashboardData> DashboardRepo::loadFor(QString userId, int decimalPlaces, Instant now) const {
    const DashboardWindows w = DashboardWindows::at(now);
    // The ledger of the month (its entries and every open amount); a reload after a write to
    // another table (a task, stock, an expense) reuses its last figures.
    const QString ledgerKey = QStringList{userId, QString::number(decimalPlaces), toUtcIso(w.monthStart),
                                          toUtcIso(w.todayStart), toUtcIso(w.monthEndMs)}
                                  .join(QChar(0x1F));
    // Held here: nothing of this object is touched once the first read is awaited, so a
    // temporary repository may start a load.
    const std::shared_ptr<LedgerFigureCache> cache = ledgerCache_;
    AppDatabase& db = database();
    // Read before any query is queued. Taken after the ledger was read, the revision could already
    // include a write the figures lack, and old figures would be stored as current.
    const quint64 ledgerRevision = cache->revision(db);
    // The key holds the start of today, so figures made yesterday are not found after midnight
    // even if nothing was written. Decimal places are part of it because the ledger is built with
    // them.
    std::optional<LedgerFigures> ledgerFigureCopy = cache->find(db, ledgerKey);
    try {
        // All reads are queued before the first is awaited; the ledger's first, so it is built
        // here while the worker runs the others.
        std::optional<QCoro::Task<CiroDefteri>> ledgerTask;
        // On a cache hit the task stays empty, and the block further down that awaits and stores
        // it is skipped.
        if (!ledgerFigureCopy)
            ledgerTask.emplace(CiroDefteri::loadBetween(db, userId, decimalPlaces, w.monthStart, w.monthEndMs));
        // A QCoro task starts running when it is created, up to its first wait, so these calls
        // queue their reads at once. Moving an await up between them would make the later reads
        // wait for the earlier ones.
        auto statusTask = jobStatusCounts(userId, w.monthStart, w.monthEnd, w.todayStart);
        auto weekTask = weekJobCounts(userId, w.weekStart, w.nextWeekStart);
        auto expenseTask = expenseTotals(userId, w.monthStart, w.monthEnd);
        auto overdueInvoicesTask = countOverdueInvoices(userId);
        auto lowStockTask = lowStockItems(userId);
        auto recentTask = recentJobs(userId);
        auto todosTask = upcomingTodos(userId);
        auto clientsTask = database().dao<ClientsDao>().countForUser(userId);
        auto costTask = productCost(userId, w.monthStart, w.monthEnd, decimalPlaces);
        auto lowStockCountTask = countLowStock(userId);

        // The awaits only collect results. A read that failed throws at its own await and lands in
        // the catch below, so a DashboardData is returned complete or not at all.
        const JobStatusCounts status = co_await std::move(statusTask);
        const WeekJobCounts week = co_await std::move(weekTask);
        const ExpenseTotals expenses = co_await std::move(expenseTask);
        const int overdueInvoices = co_await std::move(overdueInvoicesTask);
        QList<LowStockItem> lowStock = co_await std::move(lowStockTask);
        QList<RecentJobItem> recent = co_await std::move(recentTask);
        QList<UpcomingTodoItem> todos = co_await std::move(todosTask);
        const int clients = co_await std::move(clientsTask);
        if (ledgerTask) {
            const CiroDefteri ledger = co_await std::move(*ledgerTask);
            ledgerFigureCopy = ledgerFigures(ledger, w);
            // Stores the sums, not the ledger, whose entries are released at the end of this
            // block.
            cache->store(db, ledgerKey, ledgerRevision, *ledgerFigureCopy);
        }
        // Has a value on both paths: found in the cache or filled just above.
        const LedgerFigures& revenue = *ledgerFigureCopy;
        const double productCostTotal = co_await std::move(costTask);
        const int lowStockCount = co_await std::move(lowStockCountTask);

        DashboardData d;
        d.monthRevenue = revenue.monthRevenue;
        d.todayRevenue = revenue.todayRevenue;
        d.cashRevenue = revenue.cash;
        d.digitalRevenue = revenue.digital;
        d.receivables = roundTo(revenue.open, decimalPlaces);
        const double collectedTax = revenue.collectedTax;

        // Month revenue includes the tax collected, so the tax owed (collected less deductible) is
        // taken off. Revenue 1200 with 200 tax, products 300 and expenses 240 with 40 deductible
        // give 1200 - 300 - 240 - 160 = 500.
        const double profit =
            d.monthRevenue - productCostTotal - expenses.total - (collectedTax - expenses.deductibleTax);
        d.netProfit = roundTo(profit, decimalPlaces);
        const double base = d.monthRevenue - collectedTax;
        // The margin is measured against revenue without tax and uses the unrounded profit: 500 of
        // 1000 is 50. A base of zero or below, as when refunds outweigh sales, gives 0 instead of
        // a division by zero or a misleading sign.
        d.marginPercent = base > 0 ? profit / base * 100 : 0;

        d.potentialRevenue = status.potentialRevenue;
        d.monthJobCount = status.total;
        d.doneJobCount = status.done;
        d.pendingJobCount = status.pending;
        d.activeJobCount = status.active;
        d.overdueJobCount = status.overdue;
        // The cast avoids integer division, which would give 0 for 3 of 4 instead of 75. Cancelled
        // jobs are in the total and so lower the rate.
        d.completionRate = status.total < 1 ? 0 : double(status.done) / status.total * 100;
        d.weekJobCount = week.jobs;
        d.weekDoneCount = week.completed;
        d.monthExpenses = expenses.total;
        d.overdueInvoiceCount = overdueInvoices;
        d.lowStockItems = std::move(lowStock);
        d.lowStockCount = lowStockCount;
        d.recentJobs = std::move(recent);
        d.upcomingTodos = std::move(todos);
        d.clientCount = clients;
        co_return d;
    } catch (...) {
        // Logged here and rethrown unchanged, so the caller still decides how a failed load is
        // shown.
        debugLog(kLoadError + errorText(std::current_exception()));
        throw;
    }
}

}  // namespace qw
