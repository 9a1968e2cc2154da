// What the report blocks show: the ring sweep, the chart's scale, the colour thresholds, the
// item lines, the show rules, and the body's blocks for an empty and a counter-sale map.
#include "features/reports/report_block_rules.h"
#include "features/reports/report_blocks.h"

#include "core/json.h"
#include "core/money.h"
#include "core/translations.h"
#include "ui/app_text_styles.h"
#include "ui/currency_fixture.h"
#include "ui/display/app_text.h"
#include "ui/display/dashboard_pieces.h"
#include "ui/display/stat_tiles.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/style/palette.h"
#include "ui/style/report_style.h"
#include "ui/ui_test_support.h"

#include <QPen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace qw {
namespace {

// The sections add up to 100, so the progress reads as a percentage. At 0.8 there are 80 units to
// show: the first section takes its full 75, the second 5 of its 25, and a transparent 20 closes
// the ring. A cut section loses its title; a whole one keeps it.
TEST(ReportBlockRules, SweepCutsTheRingToTheProgress) {
    const QColor green(0x10B981), cyan(0x06B6D4);
    const QList<PieSection> two{{75, green, "75.0%", 30}, {25, cyan, "25.0%", 30}};
    // The part of the ring not yet reached at half way: 100 minus the 50 already swept. It keeps
    // the radius of 30, so the ring's geometry does not change during the sweep.
    const PieSection rest{50, QColor(Qt::transparent), QString(), 30};
    struct Case {
        const char* what;
        QList<PieSection> in;
        double t;
        QList<PieSection> out;
    };
    const Case cases[] = {
        {"finished", two, 1.0, two},
        {"beyond the end", two, 1.5, two},
        {"half way cuts the first section and drops its title", two, 0.5, {{50, green, QString(), 30}, rest}},
        {"a whole section keeps its title",
         two,
         0.8,
         {two[0], {5, cyan, QString(), 30}, {20, QColor(Qt::transparent), QString(), 30}}},
        {"at the start only the transparent rest", two, 0.0, {{100, QColor(Qt::transparent), QString(), 30}}},
        {"below zero is held at zero", two, -1.0, {{100, QColor(Qt::transparent), QString(), 30}}},
        {"no value to share", {{0, green, "x", 30}}, 0.3, {{0, green, "x", 30}}},
    };
    for (const Case& c : cases) EXPECT_EQ(sweepPieSections(c.in, c.t), c.out) << c.what;
}

// The top is the largest size among the figures times 1.2, with a floor of 1, and the bottom is
// the loss times 1.2. Expenses of 1500 and a net of -500 give 1800 and -600. A net of -2000 beats
// the 1000s by its size, so the top is 2400 too. Without a loss the bottom stays at 0.
TEST(ReportBlockRules, ChartScaleTopAndBottom) {
    struct Case {
        double revenue, expenses, gross, net, top, bottom;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1.2, 0},
        {1000, 1500, 1000, -500, 1800, -600},
        {1000, 1000, 1000, -2000, 2400, -2400},
        {500, 100, 400, 300, 600, 0},
    };
    for (const Case& c : cases) {
        const ChartScale s = revenueChartScale(c.revenue, c.expenses, c.gross, c.net);
        EXPECT_DOUBLE_EQ(s.top, c.top) << c.revenue << " " << c.net;
        EXPECT_DOUBLE_EQ(s.bottom, c.bottom) << c.revenue << " " << c.net;
    }
}

TEST(ReportBlockRules, ColourThresholds) {
    EXPECT_DOUBLE_EQ(cancelRate(3, 10), 30);
    // A total of zero gives a rate of 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(cancelRate(5, 0), 0);
    EXPECT_EQ(cancelRateColor(cancelRate(3, 10)).name, ReportPalette::red.name);
    EXPECT_EQ(cancelRateColor(cancelRate(2, 10)).name, ReportPalette::muted.name);  // exactly 20 is not alarming
    EXPECT_DOUBLE_EQ(expenseRatio(500, 0), 0);
    struct Case {
        double ratio;
        const char* job;
        const char* projection;
    };
    // Both limits belong to the lower band: 60 still has the calm colour and 80 is still amber,
    // while 60.5 and 80.1 have moved on. Only the calm colour differs between the two columns,
    // since the caller passes it in.
    const Case cases[] = {{0, "reportGreen", "reportCyan"},
                          {60, "reportGreen", "reportCyan"},
                          {60.5, "reportAmber", "reportAmber"},
                          {80, "reportAmber", "reportAmber"},
                          {80.1, "reportRed", "reportRed"}};
    for (const Case& c : cases) {
        // Compares the text of the names; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(expenseRatioColor(c.ratio, ReportPalette::green).name, c.job) << c.ratio;
        EXPECT_STREQ(expenseRatioColor(c.ratio, ReportPalette::cyan).name, c.projection) << c.ratio;
    }
}

TEST(ReportBlockRules, ItemLinesRoutesAndShares) {
    const QStringList seven{"a", "b", "c", "d", "e", "f", "g"};
    // Seven lines with a limit of five leave the first five and a "+2" for the rest. Exactly five
    // lines, checked next, get no "+0".
    EXPECT_EQ(itemLinesWithMore(seven, 5), (QStringList{"a", "b", "c", "d", "e", "+2"}));
    EXPECT_EQ(itemLinesWithMore(seven.mid(0, 5), 5), seven.mid(0, 5));
    // An item with both ids leads to its invoice. An empty invoiceId counts as absent, so the next
    // item falls through to the job, and one without any known id leads nowhere.
    EXPECT_EQ(recordScreenForItem(Json{{"invoiceId", "i1"}, {"jobId", "j1"}}), QStringLiteral("/invoices/i1"));
    EXPECT_EQ(recordScreenForItem(Json{{"invoiceId", ""}, {"jobId", "j1"}}), QStringLiteral("/jobs/j1"));
    EXPECT_EQ(recordScreenForItem(Json{{"expenseId", "e1"}}), QStringLiteral("/expenses/e1"));
    EXPECT_EQ(recordScreenForItem(Json{{"amount", 3}}), std::nullopt);
    const MethodShares none = paymentMethodShares(0, 0);
    EXPECT_EQ(none.cash, 0);
    EXPECT_EQ(none.digital, 0);
    // Small sums are shares of their own total, not of a floor of 1.
    const MethodShares small = paymentMethodShares(0.30, 0.20);
    // 0.30 of a total of 0.50 is 60 percent. A divisor held at 1 or more would give 30 here.
    EXPECT_NEAR(small.cash, 60, 1e-9);
    EXPECT_NEAR(small.digital, 40, 1e-9);
}

// The label puts the parts that exist in brackets, with the amount last. A date that cannot be
// parsed is dropped without a trace, and a missing amount is written as zero.
TEST(ReportBlockRules, PendingItemLabel) {
    const QString draft = translate(QStringLiteral("invoices.status_draft"));
    EXPECT_EQ(pendingItemLabel(Json{{"amount", 12.5}}), "(" + formatMoney(12.5) + ")");
    EXPECT_EQ(pendingItemLabel(Json{{"draft", true}, {"date", "not a date"}}),
              "(" + draft + " " + formatMoney(0) + ")");
    const QString dated = pendingItemLabel(Json{{"date", "2026-03-04T10:00:00.000Z"}, {"amount", 3}});
    EXPECT_TRUE(dated.endsWith(" " + formatMoney(3) + ")")) << dated.toStdString();
    // Only the length is checked, not the wording of the date: the label must be at least six
    // characters longer than the one with the bare amount.
    EXPECT_GT(dated.size(), QString("(" + formatMoney(3) + ")").size() + 5);
}

TEST(ReportBlockRules, ExpenseCategoryLabel) {
    const QString fuel = translate(QStringLiteral("expenses.cat_fuel"));
    // Guards the table below: if the translation gave back its own key, the first case would pass
    // without showing that anything was translated.
    ASSERT_NE(fuel, QStringLiteral("expenses.cat_fuel"));
    // A known key is translated, an unlisted one loses its prefix and shows the rest, and text
    // typed by the user stays as it is. The prefix counts only at the start, so "my
    // expenses.cat_fuel" is left alone.
    const struct {
        const char* stored;
        QString shown;
    } cases[] = {
        {"expenses.cat_fuel", fuel},
        {"expenses.cat_zz_unlisted", QStringLiteral("zz_unlisted")},
        {"Parking fines", QStringLiteral("Parking fines")},
        {"", QString()},
        {"my expenses.cat_fuel", QStringLiteral("my expenses.cat_fuel")},
    };
    for (const auto& c : cases) EXPECT_EQ(expenseCategoryLabel(QString::fromUtf8(c.stored)), c.shown) << c.stored;
}

// A revenue or a count is enough on its own to show a block. The walk-in values have their own
// line and do not bring up the top lists. A null or a value of the wrong kind must read as nothing
// rather than throw.
TEST(ReportBlockRules, ShowRulesAndReading) {
    struct Case {
        const char* what;
        Json map;
        bool posLists;
        bool walkIn;
        bool purchases;
    };
    const Case cases[] = {
        {"empty", Json::object(), false, false, false},
        {"revenue without a count", Json{{"posRevenue", 12.0}}, true, false, false},
        {"a count without revenue", Json{{"posCount", 2}}, true, false, false},
        {"walk-in revenue", Json{{"posWalkInRevenue", 5.0}}, false, true, false},
        {"walk-in count", Json{{"posWalkInCount", 1}}, false, true, false},
        {"purchases", Json{{"inventoryPurchaseList", Json::array({Json{{"type", "order"}}})}}, false, false, true},
        {"null and wrong kinds read as nothing", Json{{"posRevenue", nullptr}, {"inventoryPurchaseList", "x"}}, false,
         false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(showPosTopLists(c.map), c.posLists) << c.what;
        EXPECT_EQ(showWalkInLine(c.map), c.walkIn) << c.what;
        EXPECT_EQ(showInventoryPurchases(c.map), c.purchases) << c.what;
    }
    // Counts are cut and figures are rounded: a count of 2.9 reads as 2, while 2.5 is written as
    // "3" and 3.4 as "3".
    EXPECT_EQ(reportCount(Json{{"totalJobs", 2.9}}, "totalJobs"), 2);
    EXPECT_EQ(wholeNumberText(2.5), "3");
    EXPECT_EQ(wholeNumberText(3.4), "3");
}

// The longest text decides for the whole row, so that cards side by side reserve the same height
// for their titles.
TEST(ReportBlockRules, UniformLinesAcrossTheCards) {
    const QFont font = AppTextStyles::overline().font();
    const QStringList shortTexts{"Revenue", "Expenses", "Profit"};
    const QStringList oneLong{"Revenue", "A title that certainly takes more than one line at this width", "Profit"};
    // A width of 0 gives one line even for the long title, as nothing can be wrapped before there
    // is a width.
    EXPECT_EQ(uniformLineCount(oneLong, font, 0), 1);
    EXPECT_EQ(uniformLineCount(shortTexts, font, 400), 1);
    EXPECT_EQ(uniformLineCount(oneLong, font, 120), 2);
    // Empty titles still take up one line, so the count never drops to 0 here.
    EXPECT_EQ(uniformLineCount(QStringList{"", ""}, font, 10), 1);
    const int one = uniformTextHeight(shortTexts, font, 1, 400);
    const int two = uniformTextHeight(oneLong, font, 2, 120);
    EXPECT_GT(one, 0);
    EXPECT_GT(two, one);
    // Without a width: one "Xg" line per line counted.
    EXPECT_EQ(uniformTextHeight(shortTexts, font, 2, 0), 2 * uniformTextHeight({}, font, 1, 0));
}

class ReportBodyTest : public test::UiFixture {};

// The fraction is cut off, so 1.7 names bar 1, 3.99 names bar 3 and -0.5 names bar 0, while -1 and
// 4 name none. NaN and -1e300 matter because converting such a double to int is undefined in C++;
// they have to be caught before the conversion.
TEST(ReportBlockRules, TheChartsBottomAxisNamesOnlyItsFourBars) {
    const QString revenue = translate(QStringLiteral("common.revenue"));
    const QString expenses = translate(QStringLiteral("reports.expenses_short"));
    const QString net = translate(QStringLiteral("reports.net_profit_short"));
    struct Case {
        double value;
        QString label;
    };
    const Case cases[] = {
        {-1, QString()}, {-0.5, revenue}, {0, revenue},    {1.7, expenses},           {3, net},
        {3.99, net},     {4, QString()},  {57, QString()}, {std::nan(""), QString()}, {-1e300, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(RevenueExpenseChart::profitChartLabel(c.value), c.label) << c.value;
    // Makes sure the label at 3 is the net profit: were both texts equal, the cases above could
    // not tell it from the gross one.
    EXPECT_NE(net, translate(QStringLiteral("reports.gross_profit_short")));
}

// The expected texts in these tests are written in the euro form this fixture sets up, with a dot
// for thousands and a comma before the cents.
class RevenueChartTest : public test::EuroUiFixture {};

TEST_F(RevenueChartTest, ATouchedBarShowsTheFigureItHasReachedALossWithItsMinus) {
    RevenueExpenseChart growing(1234.5, 1500, -265.5, -1765.25, window.get());
    // Not shown, so the bars have not grown in: every bar stands at 0, a loss without a "-0".
    for (int bar = 0; bar < 4; ++bar) EXPECT_EQ(growing.profitChartTooltip(bar), QStringLiteral("€0,00")) << bar;
    // Index 4 is one past the last bar and gives an empty text.
    EXPECT_EQ(growing.profitChartTooltip(4), QString());
    // Grown (no motion: at once), each bar gives its own figure.
    Motion::setReducedSource([] { return true; });
    auto* grown = new RevenueExpenseChart(1234.5, 1500, -265.5, -1765.25, window.get());
    // The source is shared by the program, so it is put back as soon as the chart is built; later
    // widgets and tests must not inherit it.
    Motion::setReducedSource({});
    window->show();
    grown->show();
    // Showing a window can take several rounds of events, so the figures are read only once the
    // last bar has a height.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grown->shownBar(3).height() > 0; }));
    const QString expected[] = {QStringLiteral("€1.234,50"), QStringLiteral("€1.500,00"), QStringLiteral("-€265,50"),
                                QStringLiteral("-€1.765,25")};
    for (int bar = 0; bar < 4; ++bar) EXPECT_EQ(grown->profitChartTooltip(bar), expected[bar]) << bar;
}

// Covers the figure's whole life: hidden at first, shown over a gain and over a loss, gone in a
// gap between bars, back again, and gone when the pointer leaves.
TEST_F(RevenueChartTest, ATouchedBarShowsItsFigureInWhiteOverTheBarUntilThePointerLeaves) {
    // Without motion the bars stand at their full height at once.
    Motion::setReducedSource([] { return true; });
    auto* chart = new RevenueExpenseChart(1234.5, 1500, -265.5, -1765.25, window.get());
    Motion::setReducedSource({});
    chart->resize(480, 260);
    window->show();
    chart->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->shownBar(3).height() > 0; }));
    // Sends the move straight to the chart, with no button held, so the test does not depend on
    // where the desktop's pointer really is.
    const auto hover = [&](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
    };
    EXPECT_FALSE(chart->tipBox()->isVisible());
    struct Case {
        int bar;
        QString figure;
    };
    // A loss hangs below the zero line; its figure still shows over the bar.
    for (const Case& c : {Case{0, QStringLiteral("€1.234,50")}, Case{3, QStringLiteral("-€1.765,25")}}) {
        SCOPED_TRACE(c.bar);
        const QRectF bar = chart->shownBar(c.bar);
        hover(bar.center());
        ASSERT_TRUE(chart->tipBox()->isVisible());
        EXPECT_EQ(chart->tip()->text(), c.figure);
        const QRect box = chart->tipBox()->geometry();
        // The box lies on whole pixels while the bar's rectangle can have fractions, so the
        // centres may differ by a little.
        EXPECT_NEAR(box.center().x(), bar.center().x(), 1.5);
        // Coordinates grow downwards: a bottom no larger than the bar's top means the box ends
        // above the bar. For bar 3, a loss, that top is the end near the zero line.
        EXPECT_LE(box.bottom(), bar.top());
    }
    const TextStyle label = AppTextStyles::labelLarge();
    EXPECT_EQ(chart->tip()->style().color, QColor(Qt::white));
    EXPECT_EQ(chart->tip()->style().size, label.size);
    EXPECT_EQ(chart->tip()->style().weight, label.weight);
    // The figure keeps one direction, since the minus and the currency sign could change places in
    // a right-to-left layout.
    EXPECT_EQ(chart->tip()->layoutDirection(), Qt::LeftToRight);
    // Between two bars high up there is no bar: the figure goes.
    const QRectF first = chart->shownBar(0), second = chart->shownBar(1);
    // Half way between the first two bars and 30 above the first one's top, so the point lies on
    // neither of them.
    hover(QPointF((first.right() + second.left()) / 2, first.top() - 30));
    EXPECT_FALSE(chart->tipBox()->isVisible());
    // The figure is brought back first; otherwise the check after the leave event would pass
    // without the event having done anything.
    hover(chart->shownBar(1).center());
    ASSERT_TRUE(chart->tipBox()->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart, &leave);
    EXPECT_FALSE(chart->tipBox()->isVisible());
}

TEST(ReportBlockRules, TheChartsGridLinesAreThinAndFollowTheTheme) {
    struct Case {
        bool dark;
        QColor color;
    };
    for (const Case& c : {Case{true, QColor(0x1F2937)}, Case{false, QColor(0xE2E8F0)}}) {
        // The theme is an argument, so both colours are checked without switching the theme of the
        // whole program.
        const QPen pen = RevenueExpenseChart::profitChartGridLine(c.dark);
        EXPECT_EQ(pen.color(), c.color) << c.dark;
        EXPECT_EQ(pen.widthF(), 1.0) << c.dark;
    }
}

// With reduced motion the animations have no length, and such an animation ends without a
// value change: the ring, the chart's bars and a chosen chip must still show their end.
TEST_F(RevenueChartTest, UnderReducedMotionTheRingAndTheBarsShowTheirEndAtOnce) {
    // Counts the pixels with the revenue bar's hue in a picture of the chart. The saturation limit
    // drops greys and near-greys, whose hue means little, and the hue may differ by less than 12
    // degrees.
    const auto barPixels = [](RevenueExpenseChart& chart) {
        const QImage image = chart.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                // The bar is a gradient of its colour: the same hue, lighter or darker.
                if (const QColor c = image.pixelColor(x, y);
                    c.hsvSaturation() > 60 && std::abs(c.hsvHue() - chart.barColor(0).hsvHue()) < 12)
                    ++count;
        return count;
    };
    // The legend's swatch has the revenue bar's colour too: the bar is what the reduced look adds.
    int pixels[2] = {0, 0};
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        // The flag is copied into the lambda because the source stays installed after this pass of
        // the loop has ended, when the loop variable is gone.
        Motion::setReducedSource([reduced] { return reduced; });
        ReportRing ring({PieSection{3, QColor(Qt::red), QStringLiteral("done"), 40}}, 120, 0.5, window.get());
        RevenueExpenseChart chart(1000, 400, 600, 300, window.get());
        // Both passes use the same size, as their pixel counts are compared with each other.
        chart.resize(400, 320);
        ring.show();
        chart.show();
        // Moving, both start from nothing; without motion they are at their end.
        EXPECT_EQ(ring.progress(), reduced ? 1.0 : 0.0);
        pixels[reduced ? 1 : 0] = barPixels(chart);
    }
    // The swatch is counted in both passes and cancels out, so a surplus of more than 1000 pixels
    // can come only from a bar that is really drawn.
    EXPECT_GT(pixels[1], pixels[0] + 1000) << pixels[0] << " pixels moving, " << pixels[1] << " reduced";
    Motion::setReducedSource({});
}

// The two export tiles lie on the theme's shadow and a wide glow of their own tint.
TEST_F(ReportBodyTest, TheExportTilesCastTheThemeShadowAndTheirTint) {
    const QColor red(0xEF, 0x44, 0x44);
    const QList<BoxShadow> shadows = reportStatTileShadows(red);
    // An assert and not an expect, since the loop below reads both entries by index.
    ASSERT_EQ(shadows.size(), 2);
    const struct {
        QColor color;
        QPointF offset;
        double blur;
        double spread;
    } expected[] = {
        {Palette::shadow(), QPointF(0, 6), 12, -2},
        {QColor(0xEF, 0x44, 0x44, 64), QPointF(0, 8), 20, -4},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Comparing rgba includes the alpha: the glow is the tile's own colour at 64 of 255, about
        // a quarter.
        EXPECT_EQ(shadows[i].color.rgba(), expected[i].color.rgba());
        EXPECT_EQ(shadows[i].offset, expected[i].offset);
        EXPECT_EQ(shadows[i].blur, expected[i].blur);
        EXPECT_EQ(shadows[i].spread, expected[i].spread);
    }

    auto* body = new ReportBody(Json::object(), {}, window.get());
    for (const char* name : {"exportPdfTile", "exportExcelTile"}) {
        SCOPED_TRACE(name);
        auto* tile = body->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(tile);
        const QList<IconView*> icons = tile->findChildren<IconView*>();
        ASSERT_EQ(icons.size(), 1);
        EXPECT_EQ(icons[0]->sizeHint(), QSize(22, 22));
    }
    // Deleting the body also takes it out of the window's children, so the window will not delete
    // it a second time.
    delete body;
}

TEST_F(ReportBodyTest, AnEmptyMapShowsEveryAlwaysShownBlockAndCounterSalesAddTheirPair) {
    const QStringList always{"reportsKpiOverview",     "blockChart",       "blockJobs",       "blockReceivables",
                             "blockPaymentMethods",    "blockPosSales",    "blockTopClients", "blockTopProducts",
                             "blockExpenseCategories", "blockJobTypes",    "blockWeekdays",   "blockTax",
                             "blockProjections",       "reportExportPanel"};
    // These blocks depend on the data. When there is nothing for them they are not built at all:
    // findChild would also find a hidden one, so hiding them would fail the check.
    const QStringList optional{"blockPurchases", "blockPosTopClients", "blockPosTopProducts"};
    struct Case {
        const char* what;
        Json map;
        QStringList shown;
    };
    const Case cases[] = {
        {"empty", Json::object(), {}},
        {"counter revenue without a count", Json{{"posRevenue", 40.0}}, {"blockPosTopClients", "blockPosTopProducts"}},
        {"stock purchases",
         Json{{"inventoryPurchaseList", Json::array({Json{{"type", "order"}, {"id", "o1"}, {"amount", 10}}})}},
         {"blockPurchases"}},
    };
    for (const Case& c : cases) {
        auto* body = new ReportBody(c.map, {}, window.get());
        // Looked up for each map, so that an added optional block cannot push out one of the fixed
        // ones.
        for (const QString& name : always)
            EXPECT_TRUE(body->findChild<QWidget*>(name)) << c.what << " " << name.toStdString();
        for (const QString& name : optional)
            EXPECT_EQ(body->findChild<QWidget*>(name) != nullptr, c.shown.contains(name))
                << c.what << " " << name.toStdString();
        delete body;
    }
    // The empty map's cards: no margin is a low margin, a zero profit is profitable.
    const auto cards = ReportsKpiOverview::cards(Json::object());
    ASSERT_EQ(cards.size(), 6);
    EXPECT_EQ(cards[0].subtitle, translate(QStringLiteral("reports.job_sales_revenue")));
    EXPECT_EQ(cards[3].subtitle, translate(QStringLiteral("reports.profitable_period")));
    EXPECT_STREQ(cards[3].from->name, ReportPalette::blue.name);
    EXPECT_EQ(cards[4].subtitle, translate(QStringLiteral("reports.low_margin")));
    EXPECT_EQ(cards[5].subtitle, translate(QStringLiteral("reports.no_products_used")));
    // The smallest loss, one cent, already turns the card red. The margins are inclusive at their
    // lower ends: 20 is high, 10 is good, and 9.99 is still low.
    const auto loss = ReportsKpiOverview::cards(Json{{"netProfit", -0.01}, {"profitMarginPct", 20.0}});
    EXPECT_STREQ(loss[3].from->name, ReportPalette::red.name);
    EXPECT_EQ(loss[4].subtitle, translate(QStringLiteral("reports.high_margin")));
    EXPECT_EQ(ReportsKpiOverview::cards(Json{{"profitMarginPct", 10.0}})[4].subtitle,
              translate(QStringLiteral("reports.good_margin")));
    EXPECT_EQ(ReportsKpiOverview::cards(Json{{"profitMarginPct", 9.99}})[4].subtitle,
              translate(QStringLiteral("reports.low_margin")));
}

// A reloaded report replaces the body on screen: its figures start where the shown ones stand,
// the chart's bars at their shown heights, and a ring already swept in does not sweep again.
TEST_F(ReportBodyTest, ANewMapContinuesFromTheFiguresOnScreen) {
    window->resize(1100, 900);
    // The two maps differ in each figure the test reads, and the net profit changes its sign, so a
    // value taken from the wrong body shows up at once.
    const Json before{{"totalRevenue", 100.0}, {"netProfit", 40.0}, {"totalJobs", 4}, {"completedJobs", 4}};
    const Json after{{"totalRevenue", 250.0}, {"netProfit", -10.0}, {"totalJobs", 6}, {"completedJobs", 5}};
    const auto revenueOf = [](QWidget* body) {
        return body->findChild<QWidget*>("kpi_total_revenue")->findChild<ReportCountUp*>();
    };
    const auto ringOf = [](QWidget* body) { return body->findChild<QWidget*>("blockJobs")->findChild<ReportRing*>(); };
    // Without motion the first body stands at its figures at once.
    Motion::setReducedSource([] { return true; });
    auto* shown = new ReportBody(before, {}, window.get());
    window->show();
    shown->show();
    // The first body must have reached its end before it is used as a source, because the next one
    // takes over what is on screen and not what the map says.
    ASSERT_TRUE(QTest::qWaitFor([&] { return revenueOf(shown)->shownValue() == 100; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ringOf(shown)->progress() >= 1; }));
    Motion::setReducedSource({});

    struct Case {
        const char* what;
        bool continued;
        double revenue;
        double ring;
    };
    // The same new map is used twice. Built anew, the figures start from 0; continued, the revenue
    // starts at the 100 on screen and heads for 250.
    for (const Case& c : {Case{"a body built anew", false, 0, 0}, Case{"a body in place of one shown", true, 100, 1}}) {
        SCOPED_TRACE(c.what);
        // This body is not shown, so its figures are read at their starting values before any
        // animation has moved them.
        ReportBody next(after, {});
        if (c.continued) next.continueFrom(*shown);
        EXPECT_EQ(revenueOf(&next)->shownValue(), c.revenue);
        EXPECT_EQ(revenueOf(&next)->target(), 250);
        // A ring already at 1 is carried over as 1, even though the jobs behind it went from 4 of
        // 4 to 5 of 6.
        EXPECT_EQ(ringOf(&next)->progress(), c.ring);
        auto* chart = next.findChild<RevenueExpenseChart*>();
        // Bar 3 is the net profit. It starts at the 40 on screen although the new figure is -10,
        // while its colour below is already that of a loss.
        EXPECT_EQ(chart->shownValue(3), c.continued ? 40 : 0);
        EXPECT_EQ(chart->barColor(3), ReportPalette::red());  // the colour switches at once
    }
}

// Every block between the overview and the export panel is a section card: its header names
// the block and its badge is filled with the block's gradient.
int colourDistance(const QColor& a, const QColor& b) {
    // Adds up the differences of the three channels and ignores alpha: (10, 20, 30) and (12, 18,
    // 30) are 4 apart.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Each export tile runs its own action and draws its gradient from its first colour at the start
// to its second at the end.
TEST_F(ReportBodyTest, TheExportTilesRunTheirActionsOverTheirGradients) {
    // Both actions write into one list, so the final comparison shows that each ran once and that
    // the tiles are not swapped.
    QStringList ran;
    ReportBody::Actions actions;
    actions.exportPdf = [&] { ran << "pdf"; };
    actions.exportExcel = [&] { ran << "excel"; };
    auto* body = new ReportBody(Json::object(), actions, window.get());
    body->resize(900, 2400);
    body->show();
    // Handles the pending layout events, so that the tiles have their final size before they are
    // grabbed and clicked.
    QCoreApplication::processEvents();
    const struct {
        const char* name;
        const ColorRole& from;
        const ColorRole& to;
    } tiles[] = {{"exportPdfTile", ReportPalette::red, ReportPalette::redDeep},
                 {"exportExcelTile", ReportPalette::green, ReportPalette::greenLight}};
    for (const auto& t : tiles) {
        SCOPED_TRACE(t.name);
        auto* tile = body->findChild<QWidget*>(QString::fromLatin1(t.name));
        ASSERT_TRUE(tile);
        const QImage shot = tile->grab().toImage();
        // Sampled on the middle line, clear of the icon and the texts.
        const int y = shot.height() / 2;
        // Four pixels in from each edge the gradient is only close to its end colours, so each
        // sample has to be nearer to its own colour than to the other instead of equal to it.
        const QColor start = shot.pixelColor(4, y), end = shot.pixelColor(shot.width() - 4, y);
        EXPECT_LT(colourDistance(start, t.from()), colourDistance(start, t.to())) << start.name().toStdString();
        EXPECT_LT(colourDistance(end, t.to()), colourDistance(end, t.from())) << end.name().toStdString();
        test::mouseClick(tile);
    }
    EXPECT_EQ(ran, (QStringList{"pdf", "excel"}));
}

TEST_F(ReportBodyTest, EveryMiddleBlockIsASectionCardWithItsTitleAndGradient) {
    window->resize(1100, 900);
    auto* body = new ReportBody(Json::object(), {}, window.get());
    body->resize(1060, 3000);
    body->show();
    QCoreApplication::processEvents();
    const auto t = [](const char* key) { return translate(QString::fromLatin1(key)); };
    // Compared as a list, so the order of the blocks is fixed as well as their titles. A new
    // block, or one that moves, needs its place here.
    const QStringList expected{t("reports.total_revenue") + " vs " + t("reports.total_expenses"),
                               t("common.jobs"),
                               t("reports.receivables_payables"),
                               t("reports.payment_methods"),
                               t("reports.pos_sales"),
                               t("reports.top_clients"),
                               t("reports.top_products"),
                               t("reports.expense_by_category"),
                               t("reports.top_job_types_title"),
                               t("reports.weekday_weekend_dist"),
                               t("reports.tax_summary"),
                               t("reports.projections")};
    QStringList headers;
    ReportSectionCard* tax = nullptr;
    for (ReportSectionCard* card : body->findChildren<ReportSectionCard*>()) {
        // Checked for each card: a block built but left hidden would still deliver its title.
        ASSERT_TRUE(card->isVisible());
        // The header's text is the first one the card shows.
        const auto texts = card->findChildren<AppText*>();
        ASSERT_FALSE(texts.isEmpty());
        headers << texts.first()->text();
        if (card->objectName() == "blockTax") tax = card;
    }
    EXPECT_EQ(headers, expected);
    ASSERT_TRUE(tax);
    EXPECT_TRUE(tax->body()->isVisible());
    EXPECT_GT(tax->body()->y(), tax->findChildren<AppText*>().first()->geometry().bottom());
    // The badge's left edge, clear of its icon: the tax block's red.
    const QImage shot = tax->grab().toImage();
    const QColor badge = shot.pixelColor(22, 37);
    // The limits are wide because the pixel lies somewhere within a gradient; they only tell a red
    // from the other hues.
    EXPECT_GT(badge.red(), 200) << badge.name().toStdString();
    EXPECT_LT(badge.green(), 140) << badge.name().toStdString();
    delete body;
}

TEST_F(ReportBodyTest, TheOverviewTakesThreeCardsARowFromSixHundredWide) {
    // The two widths lie on either side of the limit, which makes 600 itself the first with three
    // columns.
    for (const auto& [width, columns] : {std::pair{599, 2}, std::pair{600, 3}}) {
        window->resize(width, 900);
        auto* overview = new ReportsKpiOverview(Json::object(), window.get());
        // The overview is 559 and 560 wide here, as it is 40 narrower than the window; the limit
        // in the test's name is the window's width.
        overview->resize(width - 40, 400);
        overview->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(overview->columns(), columns) << width;
        delete overview;
    }
}

TEST_F(ReportBodyTest, TheJobRingStandsBesideItsRowsFromSixHundredWideAndAboveThemBelow) {
    for (const int width : {599, 600}) {
        window->resize(width, 1000);
        // Built before it is placed, as the screen builds it.
        auto* body = new ReportBody(Json{{"totalJobs", 4}, {"completedJobs", 3}}, {});
        // setParent hides a widget and leaves its place open, so the geometry and show() have to
        // follow.
        body->setParent(window.get());
        body->setGeometry(0, 0, width, 8000);
        body->show();
        // Placing a widget can post further layout events while the first are being handled, so
        // one round may not be enough.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        auto* panel = body->findChild<QWidget*>(QStringLiteral("jobStatsPanel"));
        ASSERT_TRUE(panel) << width;
        auto* ring = panel->findChild<ReportRing*>();
        auto* rate = panel->findChild<QWidget*>(QStringLiteral("metric_job_completion_rate"));
        ASSERT_TRUE(ring && rate) << width;
        // Both boxes are put into the panel's coordinates; their own positions are relative to
        // their direct parents and could not be compared.
        const QRect ringBox(ring->mapTo(panel, QPoint(0, 0)), ring->size());
        const QRect rateBox(rate->mapTo(panel, QPoint(0, 0)), rate->size());
        // Narrow, the rows start below the ring and the ring stands in the middle of the panel,
        // give or take a pixel of rounding. Wide, the rows start to the right of the ring and
        // above its lower edge, so they are beside it and not just shifted below.
        if (width < 600) {
            EXPECT_GT(rateBox.top(), ringBox.bottom()) << width;
            EXPECT_LE(std::abs(ringBox.center().x() - panel->width() / 2), 1) << width;
        } else {
            EXPECT_GT(rateBox.left(), ringBox.right()) << width;
            EXPECT_LT(rateBox.top(), ringBox.bottom()) << width;
        }
        delete body;
    }
}

}  // namespace
}  // namespace qw
