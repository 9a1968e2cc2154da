// Arithmetic typed into the search box, with the user's decimal separator.
#include "core/invoice_settings.h"
#include "features/spark/spark_calculator.h"
#include "features/spark/spark_global_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace qw::test {
namespace {

// Feeds typed arithmetic to SparkCalculator::evaluate, one table row per run of the parameterized
// test, and checks for a number or for no result at all. An empty expected value means the query
// has to be refused, which differs from an expected 0. A separate test follows a query one step
// further, into the search row built by sparkCalculationRow.
struct CalcCase {
    const char* query;
    char separator;
    std::optional<double> expected;
};

class SparkCalculatorCases : public ::testing::TestWithParam<CalcCase> {};

TEST_P(SparkCalculatorCases, GivesTheValueOrNothing) {
    const CalcCase c = GetParam();
    // The queries hold multi-byte signs such as × and ٪, so they are decoded as UTF-8. The
    // separator is a single char, which is enough for "," and ".".
    const std::optional<double> v = SparkCalculator::evaluate(QString::fromUtf8(c.query), QChar(c.separator));
    if (!c.expected) {
        EXPECT_FALSE(v.has_value()) << c.query << " gave " << (v ? *v : 0.0);
        return;
    }
    ASSERT_TRUE(v.has_value()) << c.query;
    // Results such as 5.1 and 200.2 have no exact binary form, hence the tolerance.
    EXPECT_NEAR(*v, *c.expected, 1e-9) << c.query;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SparkCalculatorCases,
    ::testing::Values(
        // Shop-counter percentages: only a percentage right of + or - scales the left side.
        CalcCase{"100+10%", ',', 110}, CalcCase{"100-10%", ',', 90}, CalcCase{"100*10%", ',', 10},
        CalcCase{"100/10%", ',', 1000}, CalcCase{"10%+5", ',', 5.1}, CalcCase{"50%", ',', 0.5},
        CalcCase{"200+10%*2", ',', 200.2}, CalcCase{"% 50 + 1", ',', 1.5},
        // Precedence, parentheses and the other signs.
        CalcCase{"2+3*4", ',', 14}, CalcCase{"(2+3)*4", ',', 20}, CalcCase{"8/2/2", ',', 2}, CalcCase{"2x3", ',', 6},
        CalcCase{"2×3", ',', 6}, CalcCase{"9÷3", ',', 3}, CalcCase{"2X3", ',', std::nullopt},
        // Unary minus and look-alike minus signs.
        CalcCase{"-5", ',', -5}, CalcCase{"2*-3", ',', -6}, CalcCase{"--2", ',', 2}, CalcCase{"-(2+3)", ',', -5},
        CalcCase{"2−3", ',', -1}, CalcCase{"5–2", ',', 3}, CalcCase{"10 ٪ + 0", ',', 0.1},
        // A trailing equals sign; one in the middle is no arithmetic.
        CalcCase{"2+3 =", ',', 5}, CalcCase{"2+3=4", ',', std::nullopt},
        // Separators with "," as the user's decimal separator...
        CalcCase{"1,5*2", ',', 3}, CalcCase{"1,500*2", ',', 3}, CalcCase{"1.500*2", ',', 3000},
        CalcCase{"1.234,5+0", ',', 1234.5},
        // ... and with ".".
        CalcCase{"1,500*2", '.', 3000}, CalcCase{"1,5*2", '.', 3}, CalcCase{"1,234.5+0", '.', 1234.5},
        CalcCase{"1.234.567+0", '.', 1234567},
        // Nothing to read.
        CalcCase{"1/0", ',', std::nullopt}, CalcCase{"(2+3", ',', std::nullopt}, CalcCase{"2+3)", ',', std::nullopt},
        CalcCase{"()", ',', std::nullopt}, CalcCase{"5%%", ',', std::nullopt}, CalcCase{"%(5)", ',', std::nullopt},
        CalcCase{"1 000+1", ',', std::nullopt}, CalcCase{"+5", ',', std::nullopt}, CalcCase{"12", ',', std::nullopt},
        CalcCase{"abc", ',', std::nullopt}, CalcCase{"ab+1", ',', std::nullopt}, CalcCase{"", ',', std::nullopt},
        CalcCase{"+-", ',', std::nullopt}, CalcCase{"1e5+1", ',', std::nullopt}, CalcCase{".+1", ',', std::nullopt},
        // A date reads as subtraction.
        CalcCase{"2024-05-01", ',', 2018}));

TEST(SparkCalculationRow, TitleIsTheValueInTheUsersFormatAndTheSubtitleTheTypedText) {
    InvoiceSettings settings;
    settings.decimalSeparator = QStringLiteral(",");
    settings.decimalPlaces = 2;
    // 12 * 3.5 is 42, padded to the two decimal places set above; the outer spaces must not reach
    // the subtitle.
    const std::optional<SparkTarget> row = sparkCalculationRow(QStringLiteral("  12*3,5 "), settings);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->kind, SparkKind::hesap);
    EXPECT_EQ(row->id, QStringLiteral("hesap"));
    EXPECT_EQ(row->title, QStringLiteral("42,00"));
    EXPECT_EQ(row->subtitle, QStringLiteral("12*3,5"));
    EXPECT_FALSE(sparkCalculationRow(QStringLiteral("anna"), settings).has_value());
}

}  // namespace
}  // namespace qw::test
