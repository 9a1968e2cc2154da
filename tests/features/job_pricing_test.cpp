// The job form's pricing: price, tax and markup of used stock lines and a
// typed amount in both tax modes, the fallback rate, the stored figures of an
// edited job kept while its inputs are untouched, the quantity limits picked
// stock gets from what other pending jobs hold, and which quick titles are offered.
#include "features/jobs/job_pricing.h"
#include "features/records/job_row.h"
#include "job_repo_fixture.h"

#include <gtest/gtest.h>

namespace qw::jobtest {
namespace {

// Checks the money side of the job form, mostly on plain JobPricing values without a screen. Two
// helpers build JSON stock lines and a form state, and tables compare tax, price, cost and markup
// with figures worked out by hand. Later tests follow the state through its setters: rates filled
// in when tax goes on, a loaded job whose stored figures hold while its inputs match, and
// quantities bounded by stock. The limit test also needs the job repository, which reports what
// other pending jobs hold; the last test covers the choice of quick titles.
Json line(const char* id, qint64 q, std::optional<double> price, double cost = 0,
          std::optional<double> rate = std::nullopt, std::optional<double> price2 = std::nullopt) {
    Json m{{"id", id}, {"name", id}, {"quantity", q}, {"cost_per_item", cost}};
    // Optional figures are left out rather than stored as null, so a line without a rate has no
    // tax_rate key at all.
    if (price) m["price"] = *price;
    if (price2) m["price_2"] = *price2;
    if (rate) m["tax_rate"] = *rate;
    return m;
}

// Sets the fields directly instead of through the setters, so no missing rate is filled in on the
// way and a case holds just what it names. Nothing is loaded from a job either, so there are no
// stored figures.
JobPricing pricing(Json items, const char* manual, bool tax, const char* mode,
                   std::optional<double> manualRate = std::nullopt, int decimals = 2) {
    JobPricing p;
    p.usedItems = std::move(items);
    p.manualCostText = QString::fromLatin1(manual);
    p.applyTax = tax;
    p.taxMode = QString::fromLatin1(mode);
    p.manualCostTaxRate = manualRate;
    p.decimals = decimals;
    return p;
}

TEST(JobPricingTest, FiguresOfLinesAndTheTypedAmount) {
    struct Case {
        const char* name;
        JobPricing p;
        // Expected figures in the order tax, price, stock cost, markup.
        double tax, price, cost, markup;
    };
    // Worked figures: a second unit price applies from the second unit on, so 3 units at 10 and 8
    // make 10 + 16 = 26. Inclusive tax at 20 % is 100 × 20 / 120 = 16.67, and the markup is 100 -
    // 16.67 - 40 = 43.33. Rounded apart, 10 and 16 hold 1.67 + 2.67 = 4.34 of tax, where 26 at
    // once would give 4.33. The typed 50 at 10 % adds 5 to the line's 20, for a price of 175, but
    // it does not enter the markup.
    const Case cases[] = {
        {"typed amount only, tax off", pricing(Json::array(), "12.5", false, "exclusive"), 0, 12.5, 0, 0},
        {"exclusive 20 % is added", pricing(Json::array({line("a", 1, 100, 40, 20)}), "", true, "exclusive"), 20, 120,
         40, 60},
        {"inclusive 20 % is inside the price and out of the markup",
         pricing(Json::array({line("a", 1, 100, 40, 20)}), "", true, "inclusive"), 16.67, 100, 40, 43.33},
        {"a second unit price, tax off", pricing(Json::array({line("a", 3, 10, 4, {}, 8)}), "", false, "exclusive"), 0,
         26, 12, 14},
        {"each line amount's tax is rounded on its own",
         pricing(Json::array({line("a", 3, 10, 4, 20, 8)}), "", true, "inclusive"), 4.34, 26, 12, 9.66},
        {"typed amounts of 0.001 or less count for nothing", pricing(Json::array(), "0.001", true, "exclusive", 20, 3),
         0, 0, 0, 0},
        {"just above 0.001 the typed amount counts",
         pricing(Json::array(), "0.002", false, "exclusive", std::nullopt, 3), 0, 0.002, 0, 0},
        {"the typed amount at its own rate",
         pricing(Json::array({line("a", 1, 100, 40, 20)}), "50", true, "exclusive", 10), 25, 175, 40, 60},
        {"a line without a rate adds no tax",
         pricing(Json::array({line("a", 1, 100, 0, 20), line("b", 1, 50)}), "", true, "exclusive"), 20, 170, 0, 150},
        {"tax off: no tax in any mode", pricing(Json::array({line("a", 1, 100, 40, 20)}), "10", false, "exclusive", 20),
         0, 110, 40, 60},
        {"a line without a price sells at cost", pricing(Json::array({line("a", 2, {}, 7)}), "", false, "inclusive"), 0,
         14, 14, 0},
        {"a typed amount in the European way", pricing(Json::array(), "1.234,50", false, "exclusive"), 0, 1234.5, 0, 0},
        {"unreadable text counts as 0", pricing(Json::array(), "abc", true, "exclusive", 20), 0, 0, 0, 0},
        {"selling below cost is a negative markup", pricing(Json::array({line("a", 2, 5, 8)}), "", false, "exclusive"),
         0, 10, 16, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The figures are doubles from sums and divisions, so they are compared within a few units
        // in the last place and not bit by bit.
        EXPECT_DOUBLE_EQ(c.p.taxAmount(), c.tax);
        EXPECT_DOUBLE_EQ(c.p.jobPrice(), c.price);
        EXPECT_DOUBLE_EQ(c.p.stockCost(), c.cost);
        EXPECT_DOUBLE_EQ(c.p.stockMarkup(), c.markup);
        // A new job has nothing stored: the computed figures are shown.
        EXPECT_FALSE(c.p.pricingUnchanged());
        EXPECT_DOUBLE_EQ(c.p.shownPrice(), c.price);
    }
}

TEST(JobPricingTest, TaxPortionInBothModes) {
    EXPECT_DOUBLE_EQ(taxPortion(TaxMode::exclusive, 100, 20), 20);
    // Inclusive tax is amount × rate / (100 + rate): 120 × 20 / 120 = 20. This function leaves
    // rounding to its callers, hence the tolerance.
    EXPECT_NEAR(taxPortion(TaxMode::inclusive, 120, 20), 20, 1e-9);
    EXPECT_NEAR(taxPortion(TaxMode::inclusive, 100, 20), 16.6666666667, 1e-9);  // not rounded
    // An amount below zero or a rate of 0 yields no tax, never a negative one.
    EXPECT_EQ(taxPortion(TaxMode::exclusive, -10, 20), 0);
    EXPECT_EQ(taxPortion(TaxMode::inclusive, 10, 0), 0);
}

TEST(JobPricingTest, TheFallbackRate) {
    struct Case {
        const char* name;
        Json items;
        std::vector<double> userRates;
        double expected;
    };
    // Lines that have a rate decide first, if they agree on one; a line without a rate has no say,
    // but a rate of 0 does. With no rated line or with different rates, the user's list decides
    // and its 0 is passed over: {0, 5, 10, 20} gives 5. A list with nothing above 0, or an empty
    // one, gives 0.
    const Case cases[] = {
        {"no lines, the default list", Json::array(), {0, 5, 10, 20}, 5},
        {"every rated line at 20", Json::array({line("a", 1, 1, 0, 20), line("b", 1, 1, 0, 20)}), {0, 5}, 20},
        {"lines without a rate do not count", Json::array({line("a", 1, 1, 0, 20), line("b", 1, 1)}), {0, 5}, 20},
        {"various line rates fall back to the user's",
         Json::array({line("a", 1, 1, 0, 10), line("b", 1, 1, 0, 20)}),
         {0, 5},
         5},
        {"a user list of only 0", Json::array(), {0}, 0},
        {"rates not arrived yet", Json::array(), {}, 0},
        {"a line at 0 is one rate too", Json::array({line("a", 1, 1, 0, 0)}), {0, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobPricing p;
        p.usedItems = c.items;
        // Assigned directly, so the calculation is checked without the filling in that
        // setUserTaxRates may do.
        p.userTaxRates = c.userRates;
        EXPECT_DOUBLE_EQ(p.fallbackTaxRate(), c.expected);
    }
}

TEST(JobPricingTest, SwitchingTaxOnRatesUnratedLinesAndTheTypedAmount) {
    JobPricing p = pricing(Json::array({line("a", 1, 10), line("b", 1, 10)}), "20", false, "exclusive");
    // While tax is off, arriving rates are kept but give the typed amount no rate.
    p.setUserTaxRates({0, 5, 10, 20});
    EXPECT_EQ(p.manualCostTaxRate, std::nullopt) << "tax is off";

    // Neither line has a rate, so the fallback comes from the user's list: 5, the first above 0.
    // Both lines and the typed amount get it.
    p.setApplyTax(true);
    EXPECT_EQ(p.usedItems[0]["tax_rate"], 5.0);
    EXPECT_EQ(p.usedItems[1]["tax_rate"], 5.0);
    EXPECT_EQ(p.manualCostTaxRate, 5.0);
    EXPECT_DOUBLE_EQ(p.taxAmount(), 2);  // 0.5 + 0.5 + 1

    // Off clears the typed amount's rate but not those of the lines, so the lines come back as
    // they were when tax goes on again.
    p.setApplyTax(false);
    EXPECT_EQ(p.manualCostTaxRate, std::nullopt);
    EXPECT_EQ(p.usedItems[0]["tax_rate"], 5.0) << "lines keep their rates";

    // Rates that arrive after the form opened give a missing rate its value; a chosen one stays.
    JobPricing late = pricing(Json::array(), "20", true, "exclusive");
    // With tax on but no rates known, the rate stays unset and does not become 0. That is what
    // lets the next call still fill it.
    EXPECT_EQ(late.resolveManualCostTaxRate(), std::nullopt);
    late.setUserTaxRates({0, 10});
    EXPECT_EQ(late.manualCostTaxRate, 10.0);
    // A rate that is already set is not replaced, even when the new list does not contain it.
    late.manualCostTaxRate = 20;
    late.setUserTaxRates({0, 5});
    EXPECT_EQ(late.manualCostTaxRate, 20.0);
}

// A taxed job whose stored figures cannot be mistaken for computed ones. By its inputs the tax is
// 2 + 1 + 6 = 9, from 20 at 10 %, 5 at 20 % and 30 at 20 %; the price is 55 + 9 = 64 and the stock
// cost 2 × 4 + 1 = 9, against the stored 77, 999 and 3.
Job storedJob() {
    Job j;
    j.id = QStringLiteral("j1");
    j.manualCost = 30;
    j.taxDeductible = true;
    j.taxRate = 20;
    j.taxMode = QStringLiteral("exclusive");
    j.price = 999;  // written by older rules: kept while nothing changes
    j.taxAmount = 77;
    j.cost = 3;
    JobUsedItem rated{QStringLiteral("a"), QStringLiteral("A"), 2, 4, 10, std::nullopt, 10};
    JobUsedItem unrated{QStringLiteral("b"), QStringLiteral("B"), 1, 1, 5, std::nullopt, std::nullopt};
    j.usedItems = {rated, unrated};
    return j;
}

TEST(JobPricingTest, AnEditedJobLoadsItsInputs) {
    JobPricing p;
    p.loadJob(storedJob());
    // Compared as a parsed amount, so the test does not depend on how the text is formatted.
    EXPECT_EQ(parseAmountOrZero(p.manualCostText), 30);
    EXPECT_EQ(p.storedJobTaxRate, 20.0);
    EXPECT_EQ(p.usedItems[0]["tax_rate"], 10.0) << "a line keeps its own rate";
    EXPECT_EQ(p.usedItems[1]["tax_rate"], 20.0) << "a line without one gets the job's";
    EXPECT_EQ(p.usedItems[0]["acilis_adedi"], 2);
    EXPECT_EQ(p.manualCostTaxRate, 20.0) << "no rate of its own: the job's";
    // The stored job names no payment method, and the form then has CASH.
    EXPECT_EQ(p.paymentMethod, QStringLiteral("CASH"));
    // Loading itself fills in rates, for line b and the typed amount; this must not count as a
    // change, or an untouched job would lose its stored price.
    EXPECT_TRUE(p.pricingUnchanged());

    // The same job with tax off: a stored amount of 0 gives an empty field, the job's rate is not
    // taken over, and line b stays without one.
    Job plain = storedJob();
    plain.taxDeductible = false;
    plain.manualCost = 0;
    plain.manualCostTaxRate = 8;
    plain.paymentMethod = QStringLiteral("CARD");
    JobPricing q;
    q.loadJob(plain);
    EXPECT_TRUE(q.manualCostText.isEmpty());
    EXPECT_EQ(q.storedJobTaxRate, std::nullopt);
    EXPECT_EQ(q.manualCostTaxRate, std::nullopt) << "tax off clears the rate";
    EXPECT_FALSE(q.usedItems[1].contains("tax_rate"));
    EXPECT_EQ(q.paymentMethod, QStringLiteral("CARD"));
}

// Whether the stored figures hold depends on comparing the present inputs with the loaded ones,
// not on a flag set by the first edit. So each case makes one change, sees the computed figures,
// takes the change back and sees the stored ones again.
TEST(JobPricingTest, StoredFiguresHoldUntilAnInputMovesAndComeBackWithIt) {
    struct Case {
        const char* name;
        std::function<void(JobPricing&)> change;
        // Gets the state as loaded, for an undo that needs the original text.
        std::function<void(JobPricing&, const JobPricing& loaded)> undo;
    };
    // The undo of the line rate sets 20, the rate line b got from the job at loading. The typed
    // amount comes back with spaces around it, which do not count as a change.
    const Case cases[] = {
        {"quantity", [](JobPricing& p) { p.stepQuantity(0, +1); }, [](JobPricing& p, auto&) { p.stepQuantity(0, -1); }},
        {"line rate", [](JobPricing& p) { p.setLineTaxRate(1, 5); },
         [](JobPricing& p, auto&) { p.setLineTaxRate(1, 20); }},
        {"typed amount", [](JobPricing& p) { p.manualCostText = QStringLiteral("31"); },
         [](JobPricing& p, const JobPricing& loaded) { p.manualCostText = " " + loaded.manualCostText + " "; }},
        {"typed amount's rate", [](JobPricing& p) { p.manualCostTaxRate = 10; },
         [](JobPricing& p, auto&) { p.manualCostTaxRate = 20; }},
        {"a new line",
         [](JobPricing& p) {
             // The job has two lines, so the new one lands at index 2, which is the index the undo
             // removes.
             p.addPickedItem(Json{{"id", "c"}, {"currentQty", 4}}, {});
         },
         [](JobPricing& p, auto&) { p.removeItem(2); }},
        {"a price", [](JobPricing& p) { p.usedItems[0]["price"] = 11.0; },
         [](JobPricing& p, auto&) { p.usedItems[0]["price"] = 10.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobPricing p;
        p.loadJob(storedJob());
        ASSERT_TRUE(p.pricingUnchanged());
        EXPECT_EQ(p.shownPrice(), 999);
        EXPECT_EQ(p.shownTaxAmount(), 77);
        EXPECT_EQ(p.savedCost(), 3);

        // Copied before the change, since afterwards p no longer has the loaded inputs.
        const JobPricing loaded = p;
        c.change(p);
        EXPECT_FALSE(p.pricingUnchanged());
        EXPECT_DOUBLE_EQ(p.shownPrice(), p.jobPrice());
        // Guards against a computed price that happens to equal the stored one, which would make
        // the check above prove nothing.
        EXPECT_NE(p.shownPrice(), 999);
        EXPECT_DOUBLE_EQ(p.shownTaxAmount(), p.taxAmount());
        EXPECT_DOUBLE_EQ(p.savedCost(), p.stockCost());

        c.undo(p, loaded);
        EXPECT_TRUE(p.pricingUnchanged());
        EXPECT_EQ(p.shownPrice(), 999);
    }

    // Tax off and on again does not bring back the job's stored rate.
    JobPricing p;
    p.loadJob(storedJob());
    // This clears the typed amount's rate of 20. Turning tax on looks for a fallback, but the
    // lines have 10 and 20 and no user rates are set, so 20 does not return and the inputs differ
    // from the loaded ones.
    p.setApplyTax(false);
    p.setApplyTax(true);
    EXPECT_FALSE(p.pricingUnchanged());
    EXPECT_DOUBLE_EQ(p.shownPrice(), p.jobPrice());
}

TEST(JobPricingTest, SteppersStopAtOneAndAtTheLimit) {
    JobPricing p = pricing(Json::array({line("a", 1, 1), line("b", 2, 1)}), "", false, "exclusive");
    // Line b starts at its limit of 2, while line a has no max_qty.
    p.usedItems[1]["max_qty"] = 2;
    EXPECT_FALSE(p.canDecrease(0));
    // A step that is not allowed does nothing: the quantity stays at 1, and the line is not
    // removed.
    p.stepQuantity(0, -1);
    EXPECT_EQ(p.usedItems[0]["quantity"], 1);
    EXPECT_TRUE(p.canIncrease(0)) << "no limit: up to 999";
    p.usedItems[0]["quantity"] = 999;
    EXPECT_FALSE(p.canIncrease(0));
    EXPECT_FALSE(p.canIncrease(1));
    p.stepQuantity(1, +1);
    EXPECT_EQ(p.usedItems[1]["quantity"], 2);
    p.stepQuantity(1, -1);
    EXPECT_EQ(p.usedItems[1]["quantity"], 1);
    // Lines are addressed by position, so after this b is at index 0.
    p.removeItem(0);
    ASSERT_EQ(p.usedItems.size(), 1u);
    EXPECT_EQ(p.usedItems[0]["id"], "b");
    // An index past the end is answered with false rather than read.
    EXPECT_FALSE(p.canIncrease(5));
    p.stepQuantity(5, +1);  // out of range: nothing
}

TEST(JobPricingTest, PickingAPaymentMethodClearsItsError) {
    JobPricing p;
    // Set by hand, as a failed check would leave it; choosing a method must both store the method
    // and drop the message.
    p.paymentMethodError = QStringLiteral("required");
    p.choosePaymentMethod(QStringLiteral("TRANSFER"));
    EXPECT_EQ(p.paymentMethod, QStringLiteral("TRANSFER"));
    EXPECT_EQ(p.paymentMethodError, std::nullopt);
}

// Adds nothing to the repository fixture; it gives the stock limit test a suite name of its own.
class JobStockLimitTest : public JobRepoTest {};

TEST_F(JobStockLimitTest, PickedStockIsLimitedByWhatOtherPendingJobsHold) {
    state = ConnectivityState::offline;
    // Held by p1 and p2 together: 3 of a and 4 of c. The ACTIVE job's 4 units of a do not count as
    // held; if they did, the first case would give 0 instead of 2.
    job("p1", Json{{"used_items", usedItems({{"a", 2}, {"c", 3}})}});
    job("p2", Json{{"used_items", usedItems({{"a", 1}, {"c", 1}})}});
    job("started", Json{{"status", "ACTIVE"}, {"used_items", usedItems({{"a", 4}})}});
    // An item as the picker hands it over, with currentQty as its stock. These keys differ from
    // those of a line, and addPickedItem translates between them.
    const auto pick = [](const char* id, qint64 stock) {
        return Json{{"id", id}, {"name", id}, {"costPrice", 2.0}, {"sellingPrice", 5.0}, {"currentQty", stock}};
    };
    struct Case {
        const char* name;
        std::optional<QString> editedJob;
        const char* item;
        qint64 stock;
        qint64 limit;
    };
    // The limit is the stock less what other pending jobs hold, and not below 0. For a that is 5 -
    // 3 = 2, or 5 - 1 = 4 while p1 is edited and its own 2 units are left out. For c it is 3 - 4,
    // so 0, and 3 - 1 = 2 while p1 is edited.
    const Case cases[] = {
        {"stock 5, 2 and 1 held: 2 left", std::nullopt, "a", 5, 2},
        {"the edited job's own units are not counted", QStringLiteral("p1"), "a", 5, 4},
        {"more held than in stock: 0", std::nullopt, "c", 3, 0},
        {"editing the job that holds it all", QStringLiteral("p1"), "c", 3, 2},
        {"nobody holds it", std::nullopt, "z", 3, 3},
        {"nothing in stock", std::nullopt, "z", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobPricing p;
        p.addPickedItem(pick(c.item, c.stock), await(repo->reservedQuantities(c.editedJob)));
        ASSERT_EQ(p.usedItems.size(), 1u);
        EXPECT_EQ(p.usedItems[0]["max_qty"], c.limit);
        // A picked line starts at 1 even if its limit is 0, so the quantity can be above max_qty.
        EXPECT_EQ(p.usedItems[0]["quantity"], 1);
        EXPECT_EQ(p.canIncrease(0), c.limit > 1);
        // Five steps are more than the largest limit of 4 needs from a start at 1, so each case
        // runs into its limit.
        for (int i = 0; i < 5; ++i) p.stepQuantity(0, +1);
        EXPECT_EQ(p.usedItems[0]["quantity"], std::max<qint64>(1, c.limit)) << "plus stops at the limit";
    }

    // Picking a listed item again adds a unit past its limit.
    JobPricing p;
    // Without a job to leave out, the units of p1 and p2 both count, so a has a limit of 5 - 3 =
    // 2.
    const auto held = await(repo->reservedQuantities());
    p.addPickedItem(pick("a", 5), held);
    p.stepQuantity(0, +1);
    // The quantity is 1 after the first pick and 2, the limit, after the step. This second pick
    // makes it 3 on the same line, where another step would have done nothing.
    p.addPickedItem(pick("a", 5), held);
    ASSERT_EQ(p.usedItems.size(), 1u);
    EXPECT_EQ(p.usedItems[0]["quantity"], 3);
    EXPECT_EQ(p.usedItems[0]["max_qty"], 2);

    // An edited pending job's lines get their limits from the stock of the day.
    JobPricing edited;
    edited.usedItems = usedItems({{"a", 2}, {"c", 3}});
    // The first map is the stock by item id, the second what the other pending jobs hold: a gets 5
    // - 1 = 4 and c gets 3 - 1 = 2.
    edited.applyStockLimits({{"a", 5}, {"c", 3}}, await(repo->reservedQuantities(QStringLiteral("p1"))));
    EXPECT_EQ(edited.usedItems[0]["max_qty"], 4);
    EXPECT_EQ(edited.usedItems[1]["max_qty"], 2);
}

TEST(JobPickedItemTest, ANewLineTakesThePickersFigures) {
    // Line x with its 20 % is there so that the lines share a rate that differs from the 5 the
    // user's list would give.
    JobPricing p = pricing(Json::array({line("x", 1, 1, 0, 20)}), "", false, "exclusive");
    p.userTaxRates = {0, 5};
    p.addPickedItem(Json{{"id", "a"},
                         {"name", "Cylinder"},
                         {"costPrice", 12.5},
                         {"sellingPrice", 30.0},
                         {"price2", 25.0},
                         {"currentQty", 4}},
                    {});
    // This item has its own rate, which wins over the 20 shared by the lines before it.
    p.addPickedItem(Json{{"id", "b"}, {"name", "Key"}, {"currentQty", 9}, {"taxRate", 10.0}}, {});
    ASSERT_EQ(p.usedItems.size(), 3u);
    // The references are taken after both picks, because adding to the JSON array can move its
    // elements and leave an earlier reference dangling.
    const Json& a = p.usedItems[1];
    EXPECT_EQ(a["name"], "Cylinder");
    EXPECT_EQ(a["cost_per_item"], 12.5);
    EXPECT_EQ(a["price"], 30.0);
    EXPECT_EQ(a["price_2"], 25.0);
    EXPECT_EQ(a["tax_rate"], 20.0) << "no rate of its own: the one the lines share, even with tax off";
    EXPECT_EQ(a["max_qty"], 4);
    const Json& b = p.usedItems[2];
    // A missing cost or selling price becomes 0, while a missing second price leaves the key out,
    // so a line can tell no second price from one of 0.
    EXPECT_EQ(b["cost_per_item"], 0.0);
    EXPECT_EQ(b["price"], 0.0);
    EXPECT_FALSE(b.contains("price_2"));
    EXPECT_EQ(b["tax_rate"], 10.0);
}

TEST(QuickJobTitlesTest, WhatTheFormOffersByModule) {
    // The full list mixes titles tied to a module with free ones, and the expected lists keep its
    // order.
    const QStringList all = {"quick_title_lockout",     "quick_title_car_programming", "quick_title_lock_installation",
                             "quick_title_lock_repair", "quick_title_rekeying",        "custom_Gate motor",
                             "quick_title_safe_opening"};
    struct Case {
        const char* name;
        bool vehicles, properties;
        std::optional<QString> chosen;
        QStringList expected;
    };
    // With vehicles off, the car programming title goes; with properties off, lock installation,
    // lock repair and rekeying go. Lockout, safe opening and the custom title do not depend on
    // either module. A chosen title stays in its usual place even if its module is off, so the
    // form does not lose the current choice.
    const Case cases[] = {
        {"both modules on", true, true, std::nullopt, all},
        {"vehicles off",
         false,
         true,
         std::nullopt,
         {"quick_title_lockout", "quick_title_lock_installation", "quick_title_lock_repair", "quick_title_rekeying",
          "custom_Gate motor", "quick_title_safe_opening"}},
        {"properties off",
         true,
         false,
         std::nullopt,
         {"quick_title_lockout", "quick_title_car_programming", "custom_Gate motor", "quick_title_safe_opening"}},
        {"both off, the chosen one stays",
         false,
         false,
         QStringLiteral("quick_title_car_programming"),
         {"quick_title_lockout", "quick_title_car_programming", "custom_Gate motor", "quick_title_safe_opening"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers for the two modules by name and says off for any other name.
        const auto on = [&](const QString& m) {
            return m == QLatin1String("vehicles") ? c.vehicles : m == QLatin1String("properties") && c.properties;
        };
        EXPECT_EQ(offeredQuickTitles(all, c.chosen, on), c.expected);
    }
}

}  // namespace
}  // namespace qw::jobtest
