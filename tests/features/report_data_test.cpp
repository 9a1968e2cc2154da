/*
 * Checks the typed record of report figures against its JSON form, going through fromMap and
 * toMap. The tests move from an empty map, to numbers that need converting, to values of the wrong
 * kind, to a round trip in which each key has its own value. A last test works out net tax and
 * profit from plain totals, without a map.
 */
#include "core/job.h"
#include "features/reports/report_data.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(ReportData, EmptyMapGivesZerosAndEmptyLists) {
    const ReportData r = ReportData::fromMap(Json::object());
    const Json m = r.toMap();
    // Pins the number of keys, so a figure added to or dropped from toMap fails here until this
    // count is changed too.
    ASSERT_EQ(m.size(), 53u);
    for (const auto& [key, value] : m.items()) {
        if (value.is_array())
            EXPECT_TRUE(value.empty()) << key;
        else
            EXPECT_EQ(value.get<double>(), 0.0) << key;
    }
    // A record made without a map is the same.
    EXPECT_EQ(ReportData{}.toMap(), m);
}

TEST(ReportData, CountsTruncateAndNullsReadZero) {
    // Counts are cut toward zero, not rounded down: -2.9 gives -2, where a floor would give -3. A
    // null reads like a missing key, for a number as well as for a list.
    const Json in = {{"totalJobs", 3.7},     {"posCount", 3.0},       {"weekendJobs", -2.9}, {"totalRevenue", 2.9},
                     {"netProfit", nullptr}, {"topClients", nullptr}, {"overdueJobs", 4},    {"stockValue", 12}};
    const ReportData r = ReportData::fromMap(in);
    EXPECT_EQ(r.totalJobs, 3);
    EXPECT_EQ(r.posCount, 3);
    EXPECT_EQ(r.weekendJobs, -2);
    EXPECT_DOUBLE_EQ(r.totalRevenue, 2.9);  // a real stays whole
    EXPECT_EQ(r.netProfit, 0.0);
    EXPECT_TRUE(r.topClients.empty());
    EXPECT_EQ(r.overdueJobs, 4);
    EXPECT_EQ(r.stockValue, 12.0);
}

TEST(ReportData, WrongKindsFail) {
    const Json cases[] = {
        {{"totalRevenue", "12"}},
        {{"totalJobs", "3"}},
        {{"totalJobs", true}},
        {{"topClients", Json::object()}},
        {{"topClients", Json::array({1, 2})}},
        {{"receivableItems", Json::array({Json::object(), "x"})}},
    };
    for (const Json& c : cases) EXPECT_THROW(ReportData::fromMap(c), TypeError) << c.dump();
}

TEST(ReportData, MapRoundTripKeepsEveryFigureUnderItsKey) {
    // A distinct value per key shows a field wired to the wrong key.
    Json in = Json::object();
    // Starting at 1 keeps each value apart from the default 0, so a key that fromMap ignores comes
    // back as 0 and breaks the comparison.
    int n = 1;
    const Json defaults = ReportData{}.toMap();
    for (const auto& [key, value] : defaults.items()) {
        if (value.is_array())
            in[key] = Json::array({{{"name", key}, {"n", n}}});
        else if (value.is_number_integer())
            in[key] = n;
        else
            in[key] = n + 0.25;
        ++n;
    }
    const Json out = ReportData::fromMap(in).toMap();
    EXPECT_EQ(out, in);
    EXPECT_EQ(ReportData::fromMap(in).receivableItems[0]["name"], "receivableItems");
    EXPECT_EQ(ReportData::fromMap(in).posCount, in["posCount"].get<int64_t>());
}

TEST(NetTaxAndProfit, FromTotals) {
    struct Case {
        double collected, deductible, cost, purchase, expenses, revenue, netTax, netProfit;
    };
    // First row: net tax is 19 - 4 - 2 = 13, but profit gives up only 19 - 4 = 15, because the
    // purchase tax of 2 is left out of it.
    const Case cases[] = {
        {19, 4, 30, 2, 10, 119, 13, 119 - 30 - 10 - 15},
        // Deductible taxes above the collected tax: a refund, and profit gains by it.
        {5, 8, 0, 3, 20, 50, -6, 50 - 0 - 20 + 3},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto r =
            NetTaxAndProfit::fromTotals(c.collected, c.deductible, c.cost, c.purchase, c.expenses, c.revenue);
        EXPECT_DOUBLE_EQ(r.netTaxDue, c.netTax);
        EXPECT_DOUBLE_EQ(r.netProfit, c.netProfit);
    }
}

}  // namespace
}  // namespace qw
