/*
 * Checks the tax arithmetic through tables of cases, each row giving the inputs and the expected
 * amount, and the merging of rate lists through direct comparisons. The conversions share one
 * rule: without a positive rate and a positive amount, the amount comes back unchanged.
 */
#include <gtest/gtest.h>

#include "settings/tax_rates.h"

using namespace qw;

TEST(TaxRates, NetFromGross) {
    // Net is gross divided by 1 + rate/100, then rounded: 100 at 19 % is 84.0336, so 84.03 with
    // two places and 84 with none. A cent at 20 % is 0.0083 and rounds back up to 0.01.
    const struct {
        const char* name;
        const char* basis;
        std::optional<double> rate;
        double amount;
        int places;
        double net;
    } cases[] = {
        {"gross 20 % of 120", "gross", 20, 120, 2, 100},
        {"rounded to the places", "gross", 19, 100, 2, 84.03},
        {"no decimals", "gross", 19, 100, 0, 84},
        {"a cent stays a cent", "gross", 20, 0.01, 2, 0.01},
        {"net basis", "net", 20, 120, 2, 120},
        {"no rate", "gross", std::nullopt, 120, 2, 120},
        {"rate 0", "gross", 0, 120, 2, 120},
        {"negative rate", "gross", -5, 120, 2, 120},
        {"zero amount", "gross", 20, 0, 2, 0},
        {"negative amount", "gross", 20, -120, 2, -120},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(netFromGross(QString::fromLatin1(c.basis), c.places, c.rate, c.amount), c.net) << c.name;
}

// Gross is net times 1 + rate/100, rounded: 9.99 at 19 % is 11.8881, so 11.89 with two places and
// 12 with none.
TEST(TaxRates, GrossFromNet) {
    // Same argument order as netFromGross: places, rate, amount.
    const struct {
        const char* name;
        int places;
        std::optional<double> rate;
        double amount;
        double gross;
    } cases[] = {
        {"10 at 20 %", 2, 20, 10, 12},
        {"10 at 19 %", 2, 19, 10, 11.9},
        {"rounded to the places", 2, 19, 9.99, 11.89},
        {"no decimals", 0, 19, 9.99, 12},
        {"no rate", 2, std::nullopt, 10, 10},
        {"rate 0", 2, 0, 10, 10},
        {"negative rate", 2, -5, 10, 10},
        {"zero amount", 2, 20, 0, 0},
        {"negative amount", 2, 20, -10, -10},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(grossFromNet(c.places, c.rate, c.amount), c.gross) << c.name;
    // Back and forth on the gross basis gives the net again.
    EXPECT_DOUBLE_EQ(netFromGross(QStringLiteral("gross"), 2, 20, grossFromNet(2, 20, 84.03)), 84.03);
}

TEST(TaxRates, NetFromInclusive) {
    // No places here: the result keeps its full precision, so 10 at 19 % is 8.4033… and not 8.40.
    // With inclusive false the price is already net.
    struct Case {
        bool inclusive;
        std::optional<double> rate;
        double price;
        double net;
    };
    const Case cases[] = {
        {true, 20.0, 120.0, 100.0},  {true, 0.0, 120.0, 120.0}, {true, std::nullopt, 120.0, 120.0},
        {false, 20.0, 120.0, 120.0}, {true, 20.0, -5.0, -5.0},  {true, 19.0, 10.0, 10.0 / 1.19},  // not rounded
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(netFromInclusive(c.inclusive, c.rate, c.price), c.net) << c.inclusive << " " << c.price;
}

TEST(TaxRates, MergeAppendsNewPositiveRatesInOrder) {
    EXPECT_EQ(mergeTaxRates(defaultTaxRates(), {7}), (std::vector<double>{0, 5, 10, 20, 7}));
    EXPECT_EQ(mergeTaxRates(defaultTaxRates(), {10}), defaultTaxRates());
    // 0 and -1 are dropped, the second 8 is a duplicate, and 2.5 stays last because the result is
    // not sorted.
    EXPECT_EQ(mergeTaxRates({5}, {0, -1, 8, 8, 2.5}), (std::vector<double>{5, 8, 2.5}));
    EXPECT_EQ(mergeTaxRates({}, {}), std::vector<double>{});
}
