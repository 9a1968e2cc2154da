// The reports screen in its three looks, at the body widths on both sides of the KPI cards'
// breakpoint (599 and 600 px): a month of a busy shop, a period without any record, and a
// failed first load. The figures are handed in; nothing is read. Each is taken once its
// animations have run.
#include "gallery_shots.h"

#include "backend/network_errors.h"
#include "features/reports/report_data.h"
#include "features/reports/reports_screen.h"

#include <QEventLoop>
#include <QTimer>

namespace {

using namespace qw;

// Feeds the reports screen with fixed figures and lets it play out its animations before the shot.
// Each registration names a width and a Look; reportsAt() builds the screen with deps that replace
// the clock, the online check and the calculation, and figuresOf() answers the calculation with
// full figures, an empty map or an exception. The screen therefore goes through its normal loading
// path in all three cases. A nested event loop keeps it running until the wait is over, and only
// then is it returned.
Json busyMonth() {
    Json receivables = Json::array();
    // Gives seven open amounts from 40 to 130 in steps of 15, dated 2 to 8 March. The date puts a
    // zero before a single digit, so the loop must stay at eight rounds or fewer. Only the second
    // entry, 55 for job-1, is a draft.
    for (int i = 0; i < 7; ++i)
        receivables.push_back(Json{{"amount", 40.0 + 15 * i},
                                   {"date", "2026-03-0" + std::to_string(i + 2) + "T10:00:00.000Z"},
                                   {"jobId", "job-" + std::to_string(i)},
                                   {"draft", i == 1}});
    // The figures are typed in, so related ones must be changed together. Cash 2130 and digital
    // 3350.5 make the revenue of 5480.5; the counter's 150, 232 and 30 make 412; 31 completed, 6
    // pending, 7 active and 4 cancelled jobs make 48, and 31 of 48 is the 64.6 percent completion
    // rate. The net tax of 431 is 874 less 341 and 102.
    return Json{
        {"totalRevenue", 5480.5},
        {"cashRevenue", 2130.0},
        {"digitalRevenue", 3350.5},
        {"potentialRevenue", 960.0},
        {"posRevenue", 412.0},
        {"posCash", 150.0},
        {"posCard", 232.0},
        {"posTransfer", 30.0},
        {"posTax", 65.8},
        {"posCount", 14},
        {"posWalkInRevenue", 96.0},
        {"posWalkInCount", 5},
        {"posTopProducts", Json::array({Json{{"name", "Blank HU66"}, {"quantity", 9}, {"revenue", 135.0}},
                                        Json{{"name", "Battery CR2032"}, {"quantity", 21}, {"revenue", 84.0}}})},
        {"posTopClients", Json::array({Json{{"name", "Anna Becker"}, {"revenue", 120.0}}})},
        {"totalJobs", 48},
        {"completedJobs", 31},
        {"pendingJobs", 6},
        {"activeJobs", 7},
        {"cancelledJobs", 4},
        {"overdueJobs", 2},
        {"totalExpenses", 2140.0},
        {"projectedExpenses", 380.0},
        {"inventoryPurchases", 640.0},
        {"inventoryPurchaseList",
         Json::array({Json{{"type", "order"}, {"orderNumber", "IN-17"}, {"supplier", "Silca"}, {"amount", 420.0}},
                      Json{{"type", "expense"}, {"supplier", "Keyline"}, {"amount", 220.0}}})},
        {"productCost", 610.0},
        {"tipsTotal", 35.0},
        {"collectedTax", 874.0},
        {"deductibleTax", 341.0},
        {"purchaseTaxDeductible", 102.0},
        {"netTaxDue", 431.0},
        {"netProfit", 2295.5},
        {"grossProfit", 3340.5},
        {"profitMarginPct", 41.9},
        {"avgJobValue", 176.8},
        {"pendingReceivables", 555.0},
        {"pendingPayables", 180.0},
        {"receivableItems", receivables},
        {"payableItems", Json::array({Json{{"amount", 180.0}, {"date", "2026-03-20"}, {"expenseId", "e-1"}}})},
        {"newClients", 9},
        {"revenueClientCount", 27},
        {"revenuePerClient", 203.0},
        {"lowStockItems", 3},
        {"stockValue", 7420.0},
        {"completionRate", 64.6},
        {"netCashPosition", 4925.5},
        {"overdueInvoiceCount", 1},
        {"weekdayJobs", 39},
        {"weekendJobs", 9},
        {"topProducts", Json::array({Json{{"name", "Transponder ID48"}, {"quantity", 12}, {"revenue", 540.0}},
                                     Json{{"name", "Blank KW1"}, {"quantity", 30}, {"revenue", 210.0}}})},
        {"topClients", Json::array({Json{{"name", "Müller Autohaus"}, {"revenue", 1240.0}, {"jobCount", 6}},
                                    Json{{"name", "محمد العلي"}, {"revenue", 610.0}, {"jobCount", 3}},
                                    Json{{"name", "山田太郎"}, {"revenue", 300.0}, {"jobCount", 2}}})},
        {"expenseByCategory", Json::array({Json{{"category", "expenses.cat_fuel"}, {"amount", 820.0}},
                                           Json{{"category", "expenses.cat_rent"}, {"amount", 1100.0}}})},
        {"topJobTypes", Json::array({Json{{"title", "Car key copy"}, {"revenue", 2100.0}, {"doneCount", 14}},
                                     Json{{"title", "Lockout"}, {"revenue", 1300.0}, {"doneCount", 9}}})},
    };
}

enum class Look { busy, empty, failed };

// This is a coroutine, so the exception is kept in the task and comes out where the screen awaits
// it, not at the call. An empty object, with none of the keys, gives the period without records.
QCoro::Task<ReportData> figuresOf(Look look) {
    if (look == Look::failed) throw NetworkException(QNetworkReply::HostNotFoundError, "host not found");
    co_return ReportData::fromMap(look == Look::busy ? busyMonth() : Json::object());
}

QWidget* reportsAt(int width, Look look) {
    return gallery::settled([width, look] {
        ReportsScreen::Deps deps;
        // With the database watch off, no outside change can start a reload during the shot.
        deps.watchDatabase = false;
        // The clock stands still on 24 March 2026 at 11:00 local time, in the same month as the
        // receivables and the payable, so the screen's periods do not move with the real date.
        deps.now = [] { return Instant::local(2026, 3, 24, 11); };
        deps.isTourActive = [](const QString&) { return true; };  // no tour over the shot
        deps.online = [] { return true; };
        // The period asked for is ignored: whichever range the screen passes, it gets the same
        // figures.
        deps.compute = [look](Instant, Instant) { return figuresOf(look); };
        auto* screen = new ReportsScreen(std::move(deps));
        screen->resize(width, 1700);
        screen->show();
        // The chips' look change, the count-ups and the chart's bars run to their end first.
        QEventLoop wait;
        // The timer ends the nested loop after 2.8 seconds. A plain sleep would not do, because
        // animations and the awaited figures advance only while events are handled.
        QTimer::singleShot(2800, &wait, &QEventLoop::quit);
        wait.exec();
        return screen;
    });
}

// The width is the only difference between the 600 and 599 shots of a look, so a change between
// them comes from the layout and not from the figures.
const gallery::GalleryShotRegistration busy600(QStringLiteral("reports-busy-600"),
                                               [](QWidget*) { return reportsAt(600, Look::busy); });
const gallery::GalleryShotRegistration busy599(QStringLiteral("reports-busy-599"),
                                               [](QWidget*) { return reportsAt(599, Look::busy); });
const gallery::GalleryShotRegistration empty600(QStringLiteral("reports-empty-600"),
                                                [](QWidget*) { return reportsAt(600, Look::empty); });
const gallery::GalleryShotRegistration empty599(QStringLiteral("reports-empty-599"),
                                                [](QWidget*) { return reportsAt(599, Look::empty); });
// The failed load is taken at 600 only; the other two looks have a shot at each width.
const gallery::GalleryShotRegistration failed600(QStringLiteral("reports-error-600"),
                                                 [](QWidget*) { return reportsAt(600, Look::failed); });

}  // namespace
