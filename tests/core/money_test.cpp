/*
 * Checks how amounts are rounded, written and read back under the invoice settings. Rounding works
 * on the exact binary value of a double with halves away from zero, and is compared with separate
 * integer arithmetic over many seeded values. Formatting adds separators, sign and symbol to the
 * rounded number; parsing accepts both comma and point styles and gives no value for text it
 * cannot read. The free formatMoney takes its settings from a replaceable provider that is shared
 * state, so the test that sets one has to clear it.
 */
#include "core/money.h"
#include "support/invoice_settings_equality.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace qw;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// The two marks are neighbours of the same type: decimal mark first, thousands mark second. Values
// are stored as given, without the fallbacks of fromJson, so an empty thousands mark stays empty.
InvoiceSettings settings(const char* symbol, const char* position, const char* decimalMark, const char* thousandsMark,
                         int places) {
    InvoiceSettings s;
    s.currencySymbol = u8(symbol);
    s.currencyPosition = u8(position);
    s.decimalSeparator = u8(decimalMark);
    s.thousandsSeparator = u8(thousandsMark);
    s.decimalPlaces = places;
    return s;
}

// Independent reference for rounding: exact integer arithmetic on the binary
// value, halves away from zero. Covers magnitudes 2^-70 .. 2^73 and up to 8
// places, which is where money lives.
std::string referenceFixed(double x, int places) {
    const bool negative = x < 0;
    int e = 0;
    // frexp gives a fraction from 0.5 up to 1, so multiplying by 2^53 yields a whole number
    // without loss, and x equals mant * 2^(e - 53). For 2.5 the fraction is 0.625 and e is 2,
    // which becomes -51 below.
    const double f = std::frexp(std::fabs(x), &e);
    const auto mant = static_cast<unsigned __int128>(std::ldexp(f, 53));
    e -= 53;
    // At 8 places this stays below 2^27, so its product with a 53-bit mantissa takes at most 80
    // bits and fits easily.
    unsigned __int128 pow10 = 1;
    for (int i = 0; i < places; ++i) pow10 *= 10;
    unsigned __int128 scaled;
    if (e >= 0) {
        // With no bits below the point there is nothing to round.
        scaled = (mant << e) * pow10;
    } else {
        // At least 1 here, so the shift by s - 1 below is valid. The smallest magnitude named
        // above, 2^-70, gives 122, still less than the 128 bits of the type.
        const int s = -e;
        const unsigned __int128 num = mant * pow10;
        const unsigned __int128 q = num >> s;
        const unsigned __int128 rem = num - (q << s);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
        // Compares the cut-off part with exactly one half. For 2.5 at 0 places, q is 2 and the
        // rest is 2^50, equal to half, so the result is 3. The sign was set aside earlier, so
        // rounding up here means away from zero for negative values too.
        scaled = rem >= half ? q + 1 : q;
    }
    std::string digits;
    // The body runs at least once, so that zero still yields the digit "0".
    do {
        digits.insert(digits.begin(), char('0' + int(scaled % 10)));
        scaled /= 10;
    } while (scaled != 0);
    while (int(digits.size()) < places + 1) digits.insert(digits.begin(), '0');
    // The padding above guarantees a digit before the point: 5 at 2 places is filled up to "005"
    // and becomes "0.05".
    if (places > 0) digits.insert(digits.end() - places, '.');
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    // A negative value that rounds to zero loses its minus: -0.001 at 2 places gives "0.00".
    return (negative && !zero ? "-" : "") + digits;
}

// Gives the double nearest to the decimal text. roundTo has to return that same double, so the two
// can be compared exactly.
double readBack(const std::string& s) {
    double v = 0;
    const bool negative = !s.empty() && s[0] == '-';
    std::from_chars(s.data() + (negative ? 1 : 0), s.data() + s.size(), v);
    return negative ? -v : v;
}

// Doubles spread over money magnitudes, half of them exact binary halves at
// the given number of places (odd / 2^(places+1)) and their neighbours.
std::vector<double> sampleValues(int places, std::mt19937_64& rng, int count) {
    std::vector<double> out;
    // A full 53-bit mantissa, so with the exponents below the general values run from 2^-70 up to
    // just under 2^21.
    std::uniform_int_distribution<std::uint64_t> mantissa(1ull << 52, (1ull << 53) - 1);
    std::uniform_int_distribution<int> exponent(-70, 20);
    std::uniform_int_distribution<std::int64_t> odd(0, 1'000'000'000);
    for (int i = 0; i < count; ++i) {
        double v = std::ldexp(double(mantissa(rng)), exponent(rng) - 52);
        if (i % 2) {
            // Multiplied by 10^places, an odd number over 2^(places + 1) always ends in one half:
            // 1/8 at 2 places is 0.125, or 12.5 hundredths.
            const double tie = std::ldexp(double(2 * odd(rng) + 1), -(places + 1));
            // Odd rounds take turns: the half itself, the next double towards zero, and the next
            // one above. The neighbours must round to different sides, which shows up code that
            // rounds an already rounded number.
            v = i % 6 == 1 ? tie : std::nextafter(tie, i % 6 == 3 ? 0.0 : 1e30);
        }
        // The sign follows a cycle of four and the kind of tie a cycle of six, so within twelve
        // rounds each kind appears with both signs.
        out.push_back(i % 4 < 2 ? v : -v);
    }
    return out;
}

// Clears the provider when the test is left, also by a failed ASSERT. Otherwise later calls would
// run a function that refers to locals that are gone.
class ProviderGuard {
public:
    ~ProviderGuard() { setInvoiceSettingsProvider({}); }
};

}  // namespace

TEST(InvoiceSettingsJson, FieldsFallBackToTheirDefaults) {
    struct Case {
        const char* json;
        const char* symbol;
        const char* position;
        const char* decimalMark;
        const char* thousandsMark;
        int places;
    };
    // Null, empty text and a value of the wrong type each leave the default, and so does a root
    // that is not an object. Whole numbers are limited to 0 to 20 places, even
    // 12345678901234567890, which does not fit a signed 64-bit integer. An empty thousands
    // separator also falls back to ".", whereas a space is kept.
    const Case cases[] = {
        {R"({})", "$", "before", ",", ".", 2},
        {R"({"currency_symbol":"€","currency_position":"after","decimal_separator":".",
             "thousands_separator":",","decimal_places":3})",
         "€", "after", ".", ",", 3},
        {R"({"currency_symbol":null,"currency_position":null,"decimal_separator":null,
             "thousands_separator":null,"decimal_places":null})",
         "$", "before", ",", ".", 2},
        {R"({"currency_symbol":"","currency_position":"","decimal_separator":"",
             "thousands_separator":"","decimal_places":0})",
         "$", "before", ",", ".", 0},
        {R"({"currency_symbol":5,"currency_position":true,"decimal_separator":[","],
             "thousands_separator":{},"decimal_places":"4"})",
         "$", "before", ",", ".", 2},
        // A real, even a whole one, is not an integer: the field keeps its default.
        {R"({"thousands_separator":" ","decimal_places":4.0})", "$", "before", ",", " ", 2},
        {R"({"decimal_places":2.5})", "$", "before", ",", ".", 2},
        {R"({"decimal_places":99})", "$", "before", ",", ".", 20},
        {R"({"decimal_places":-3})", "$", "before", ",", ".", 0},
        {R"({"decimal_places":12345678901234567890})", "$", "before", ",", ".", 20},
        {R"([1,2])", "$", "before", ",", ".", 2},
        {R"("text")", "$", "before", ",", ".", 2},
        {R"(null)", "$", "before", ",", ".", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto s = InvoiceSettings::fromJson(Json::parse(c.json));
        EXPECT_EQ(s.currencySymbol, u8(c.symbol));
        EXPECT_EQ(s.currencyPosition, u8(c.position));
        EXPECT_EQ(s.decimalSeparator, u8(c.decimalMark));
        EXPECT_EQ(s.thousandsSeparator, u8(c.thousandsMark));
        EXPECT_EQ(s.decimalPlaces, c.places);
    }
}

TEST(InvoiceSettingsJson, ToJsonKeepsUnknownKeysInOrderAndWritesEveryField) {
    const auto in = Json::parse(R"({"business_name":"Keys & Co","decimal_separator":".",
                                    "logo":{"url":"x"},"currency_symbol":""})");
    // Reading has to hold on to the keys it has no field for, since the changed record is written
    // back below without the original JSON.
    auto s = InvoiceSettings::fromJson(in);
    s.currencySymbol = u8("£");
    const Json out = s.toJson();
    const auto expected = Json::parse(R"({"business_name":"Keys & Co","decimal_separator":".",
        "logo":{"url":"x"},"currency_symbol":"£","currency_position":"before",
        "thousands_separator":".","decimal_places":2})");
    // The stored keys come first, in their order; every other field follows in
    // the record's own order.
    std::vector<std::string> keys;
    for (const auto& [k, v] : out.items()) keys.push_back(k);
    const std::vector<std::string> head(keys.begin(), keys.begin() + 4);
    // The changed symbol stays in fourth place: a stored key is overwritten where it stands, not
    // moved to the end.
    EXPECT_EQ(head, (std::vector<std::string>{"business_name", "decimal_separator", "logo", "currency_symbol"}));
    // Looks up key by key because the output also holds fields that are not listed in the expected
    // text.
    for (const auto& [k, v] : expected.items()) EXPECT_EQ(out.at(k), v) << k;
    // The two on top of the record's own fields are business_name and logo.
    EXPECT_EQ(out.size(), size_t(InvoiceSettings::kFieldCount) + 2);
    EXPECT_EQ(InvoiceSettings::fromJson(out), s);
    const Json defaults = InvoiceSettings{}.toJson();
    ASSERT_EQ(defaults.size(), size_t(InvoiceSettings::kFieldCount));
    const Json formatDefaults = Json::parse(R"({"currency_symbol":"$","currency_position":"before",
            "decimal_separator":",","thousands_separator":".","decimal_places":2})");
    for (const auto& [k, v] : formatDefaults.items()) EXPECT_EQ(defaults.at(k), v) << k;
}

TEST(Money, FormatMoneyFollowsTheSettings) {
    const auto defaults = InvoiceSettings{};
    const auto euroAfter = settings("€", "after", ",", ".", 2);
    struct Case {
        InvoiceSettings settings;
        double amount;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The minus goes before the symbol, and disappears once the amount rounds to zero. NaN and
    // infinity are written as zero. "before" puts the symbol in front without a space; "After" and
    // an empty position both put it behind with one. Places outside 0 to 20 are brought to the
    // nearer limit, so 25 gives twenty digits, which show the binary value of 0.1.
    const Case cases[] = {
        {defaults, 1234567.891, "$1.234.567,89"},
        {defaults, -1234.5, "-$1.234,50"},
        {defaults, 0, "$0,00"},
        {defaults, -0.0, "$0,00"},
        {defaults, -0.004, "$0,00"},
        {defaults, -0.005, "-$0,01"},
        {defaults, 999.999, "$1.000,00"},
        {defaults, 9999.995, "$10.000,00"},     // just above the half: carries into a new group
        {defaults, 999999.995, "$999.999,99"},  // just below the half
        {defaults, 0.125, "$0,13"},             // exact half: away from zero
        {defaults, -0.125, "-$0,13"},
        {defaults, 2.675, "$2,67"},  // stored just below the half
        {defaults, 1.005, "$1,00"},
        {defaults, 100, "$100,00"},
        {defaults, 1000, "$1.000,00"},
        {defaults, 1e20, "$100.000.000.000.000.000.000,00"},
        {defaults, nan, "$0,00"},
        {defaults, -inf, "$0,00"},
        {euroAfter, 1234.5, "1.234,50 €"},
        {euroAfter, -7, "-7,00 €"},
        {settings("$", "before", ",", "", 2), 1234567, "$1234567,00"},
        {settings("$", "before", ",", ".", 0), 1234.5, "$1.235"},
        {settings("$", "before", ",", ".", 0), -0.4, "$0"},
        {settings("$", "before", ",", ".", 0), -2.5, "-$3"},
        {settings("CHF", "After", ".", "'", 2), 1234567.5, "1'234'567.50 CHF"},
        {settings("kr", "", ",", "\u00A0", 3), 98765.4321, "98\u00A0765,432 kr"},
        {settings("$", "before", ".", ",", 20), 0.1, "$0.10000000000000000555"},
        {settings("$", "before", ".", ",", 25), 0.1, "$0.10000000000000000555"},
        {settings("$", "before", ".", ",", -1), 1234.5, "$1,235"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.amount << " -> " << c.text);
        EXPECT_EQ(c.settings.formatMoney(c.amount), u8(c.text));
    }
}

TEST(Money, FormatNumberHasNoGroupingOrSymbol) {
    struct Case {
        const char* decimalMark;
        int places;
        double value;
        const char* text;
    };
    // The "'" row shows that a decimal mark which formatMoney's settings may hold is not simply
    // copied here: the number comes out with a point.
    const Case cases[] = {
        {",", 2, 1234.5, "1234,50"},
        {".", 2, 1234.5, "1234.50"},
        {"'", 2, 1234.5, "1234.50"},
        {",", 2, -3, "-3,00"},
        {",", 2, -0.001, "0,00"},
        {",", 0, 1234567.5, "1234568"},
        {",", 3, 2.0005, "2,001"},  // stored just above the half
        {".", 2, 0.375, "0.38"},
        {".", 4, -12345678.12345, "-12345678.1234"},  // stored below the half
        {".", 4, -12345678.12355, "-12345678.1235"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " -> " << c.text);
        auto s = InvoiceSettings{};
        s.decimalSeparator = u8(c.decimalMark);
        s.decimalPlaces = c.places;
        EXPECT_EQ(s.formatNumber(c.value), u8(c.text));
    }
}

TEST(Money, RoundToRoundsTheBinaryValueHalvesAwayFromZero) {
    struct Case {
        double value;
        int places;
        double expected;
    };
    // What counts is the stored value, not the written one: 2.675 is held slightly below the half
    // and gives 2.67, while 8.345 is held slightly above and gives 8.35. Negative places act as 0
    // and do not round to hundreds, so 123.456 at -2 gives 123.
    const Case cases[] = {
        {2.675, 2, 2.67},
        {2.5, 0, 3},
        {-2.5, 0, -3},
        {0.5, 0, 1},
        {1.5, 0, 2},
        {0.125, 2, 0.13},
        {-0.125, 2, -0.13},
        {1.005, 2, 1.0},
        {1.015, 2, 1.01},
        {1.025, 2, 1.02},
        {0.615, 2, 0.61},
        {8.345, 2, 8.35},
        {123.456, -2, 123},
        {1e300, 2, 1e300},
        {5e-324, 2, 0},
        {0.1 + 0.2, 2, 0.3},
        {0.1 + 0.2, 17, 0.30000000000000004},
        {1234.5678, 30, 1234.5678},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " @" << c.places);
        EXPECT_EQ(roundTo(c.value, c.places), c.expected);
    }
    // Looks at the sign bit because -0.0 equals 0.0, so a comparison of values would not notice a
    // negative zero.
    EXPECT_FALSE(std::signbit(roundTo(-0.001, 2)));
    EXPECT_FALSE(std::signbit(roundTo(-0.0, 2)));
    EXPECT_TRUE(std::isnan(roundTo(std::nan(""), 2)));
    // Infinity and NaN pass through rounding; formatMoney is what turns them into zero.
    EXPECT_EQ(roundTo(-std::numeric_limits<double>::infinity(), 2), -std::numeric_limits<double>::infinity());
}

TEST(Money, RoundingAgreesWithExactArithmeticAcrossManyValues) {
    std::mt19937_64 rng(20261217);
    InvoiceSettings plain;
    // The reference writes a point, while the default mark is a comma.
    plain.decimalSeparator = u8(".");
    for (int places = 0; places <= 8; ++places) {
        plain.decimalPlaces = places;
        // Each number of places needs its own samples, since the exact halves depend on it.
        for (double v : sampleValues(places, rng, 4000)) {
            const std::string expected = referenceFixed(v, places);
            ASSERT_EQ(plain.formatNumber(v).toStdString(), expected) << v << " @" << places;
            ASSERT_EQ(roundTo(v, places), readBack(expected)) << v << " @" << places;
        }
    }
}

TEST(Money, ParseAmountReadsBothWritingStyles) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // With both marks present, the later one is the decimal mark and the other must group by
    // threes: "1.234,56" is read, "1,2.3" is not. One mark used several times is grouping, so
    // "1.234.567" is whole and "12,34,56" is refused. A mark used once is decimal: "1,234" is
    // 1.234, not a thousand. Spaces inside the number are dropped, but a currency sign is refused.
    const Case cases[] = {
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {"1.234.567,89", 1234567.89},
        {"1,234,567", 1234567},
        {"1.234.567", 1234567},
        {"12,34,56", std::nullopt},
        {"1,5", 1.5},
        {"1,234", 1.234},
        {"1.234", 1.234},
        {"1 234,5", 1234.5},
        {"1\u00A0234,5", 1234.5},
        {"1\u202F234,5", 1234.5},
        {"-1.234,5", -1234.5},
        {"1.2.3,4,5", std::nullopt},
        {"1,2.3", std::nullopt},
        {"€12,50", std::nullopt},
        {"12,50 €", std::nullopt},
        {"  42  ", 42},
        {"\t-0,5\n", -0.5},
        {"+7", 7},
        {",5", 0.5},
        {"5,", 5},
        {"1e3", 1000},
        {"1,5E-2", 0.015},
        {"-1,234,567.5", -1234567.5},
        {"1,234.5.6", std::nullopt},
        {"1.23,4", std::nullopt},  // "1.23" before the comma is not grouped by threes
        {"1234,5", 1234.5},
        {"0", 0},
        {"-0", 0},
        {"1e-400", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = parseAmount(u8(c.text));
        // Stops here on a mismatch, so that *got below is not read from an empty optional.
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(*got, *c.value);
        }
        // The zero form cannot tell unreadable text from a real 0; the optional form can.
        EXPECT_EQ(parseAmountOrZero(u8(c.text)), c.value.value_or(0.0));
    }
    // A null string, an empty one and one made of Unicode spaces all count as no amount.
    for (const QString& none : {QString(), QString(""), QString("   "), u8("\u00A0\u3000")}) {
        EXPECT_EQ(parseAmount(none), std::nullopt);
        EXPECT_EQ(parseAmountOrZero(none), 0.0);
    }
}

TEST(Money, NormalizeAmountTextRewritesToPlainDecimal) {
    struct Case {
        const char* text;
        const char* normalized;
    };
    // This rewrites the marks and does not promise a number: "€ 12,50" loses its space and gets a
    // point but keeps the sign. Where the marks make no valid pattern, as in "12,34,56", the text
    // comes back unchanged.
    const Case cases[] = {
        {"1.234,56", "1234.56"},
        {"1,234.56", "1234.56"},
        {"1 234 567,8", "1234567.8"},
        {"1,234,567", "1234567"},
        {"1.234.567", "1234567"},
        {"12,34,56", "12,34,56"},
        {"1,5", "1.5"},
        {"1.5", "1.5"},
        {"1.2.3,4,5", "1.2.3,4,5"},
        {"1,2.3", "1,2.3"},
        {"1.234,5a", "1.234,5a"},
        {"-1.234.567,89", "-1234567.89"},
        {"€ 12,50", "€12.50"},
        {"", ""},
        {"\u2009\u00A0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalizeAmountText(u8(c.text)), u8(c.normalized));
    }
}

TEST(Money, HasThousandsGroupingNeedsGroupsOfThree) {
    struct Case {
        const char* text;
        const char* separator;
        bool grouped;
    };
    // A number without separators passes, whatever its length. Once one is used, the first group
    // has one to three digits and each later group exactly three, so "1234,567" fails. A single
    // leading minus is allowed, and a separator may be longer than one character. At least one
    // digit is needed.
    const Case cases[] = {
        {"1234567", ",", true},  {"-1234", ".", true},
        {"1,234", ",", true},    {"12,345,678", ",", true},
        {"-123.456", ".", true}, {"1234,567", ",", false},
        {"1,23", ",", false},    {",123", ",", false},
        {"1,234,", ",", false},  {"1x234", ".", false},  // the separator is literal, not a pattern
        {"1.234", "|", false},   {"1|234|567", "|", true},
        {"1ab234", "ab", true},  {"1234", "", true},
        {"1,234", "", false},    {"", ",", false},
        {"-", ",", false},       {"--1", ",", false},
        {"1,2345", ",", false},  {"\u0661\u0662", ",", false},  // only ASCII digits count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " / " << c.separator);
        EXPECT_EQ(hasThousandsGrouping(u8(c.text), u8(c.separator)), c.grouped);
    }
}

TEST(Money, ParseAmountNeverThrowsOnHostileText) {
    // Overflow such as "1e309" gives no value rather than infinity, and the words for NaN and
    // infinity are not numbers here. The Unicode minus and digits of other scripts are refused
    // too.
    std::vector<QString> hostile = {
        u8("abc"),
        u8("1e309"),
        u8("-1e309"),
        u8("NaN"),
        u8("nan"),
        u8("inf"),
        u8("Infinity"),
        u8("-Infinity"),
        u8("0x1A"),
        u8("\u221212"),
        u8("1..2"),
        u8(",,"),
        u8(".,"),
        u8("-"),
        u8("+"),
        u8("e5"),
        u8("1e"),
        u8("1e+"),
        u8("--1"),
        u8("1-"),
        u8("1e99999999999999999999"),
        QString(u8("12") + QChar(0)),
        u8("\uFFFD"),
        u8("💶"),
        u8("1,2,3.4.5"),
        QString(4000, u'9'),
        QString(4000, u'9') + u8("e99999999"),
        QString(3000, u',') + u8("1"),
        u8("٣٤٥"),
    };
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.left(40).toStdString());
        std::optional<double> got;
        EXPECT_NO_THROW(got = parseAmount(text));
        EXPECT_EQ(got, std::nullopt);
    }
    // Tiny values underflow to zero rather than failing.
    EXPECT_EQ(parseAmount(u8("0.") + QString(5000, u'0') + u8("1")).value_or(-1), 0.0);

    std::mt19937 rng(7);
    // Both marks appear twice, which makes them likelier to be drawn and gives more mixed
    // groupings.
    const char16_t alphabet[] = u"0123456789,.,.-+eE \u00A0\u2212x";
    // The upper bound is inclusive and the array's size counts the closing zero, so subtracting 2
    // ends at the last real character.
    std::uniform_int_distribution<int> pick(0, int(std::size(alphabet)) - 2);
    std::uniform_int_distribution<int> length(0, 24);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        for (int n = length(rng); n > 0; --n) text += QChar(alphabet[pick(rng)]);
        std::optional<double> got;
        ASSERT_NO_THROW(got = parseAmount(text)) << text.toStdString();
        // Random text has no expected value to compare with; what must hold is that a given result
        // is finite.
        if (got) {
            ASSERT_TRUE(std::isfinite(*got)) << text.toStdString();
        }
    }
}

TEST(Money, FormattedMoneyParsesBackToTheRoundedAmount) {
    struct Format {
        const char* decimalMark;
        const char* thousandsMark;
        // For example, 1234 at 0 places with "." as grouping is written "1.234", which reads back
        // as 1.234.
        int minPlaces;  // a lone "," or "." reads as a decimal mark, so 0 places
                        // round-trips only with a space or no grouping
    };
    const Format formats[] = {
        {",", ".", 1}, {".", ",", 1}, {",", " ", 0}, {",", "\u00A0", 0}, {".", "\u202F", 0}, {",", "", 0}, {".", "", 0},
    };
    std::mt19937_64 rng(99);
    // These are powers of ten, so small and large amounts from 0.001 up to 10^12 are equally
    // likely.
    std::uniform_real_distribution<double> magnitude(-3, 12);
    for (const auto& f : formats) {
        for (int places = f.minPlaces; places <= 4; ++places) {
            for (const char* position : {"before", "after"}) {
                const auto s = settings("€", position, f.decimalMark, f.thousandsMark, places);
                for (int i = 0; i < 300; ++i) {
                    const double v = (i % 2 ? -1 : 1) * std::pow(10.0, magnitude(rng));
                    QString text = s.formatMoney(v);
                    // parseAmount refuses a currency sign, so it has to go first. The space left
                    // behind by the "after" position does no harm.
                    text.remove(s.currencySymbol);
                    const auto back = parseAmount(text);
                    ASSERT_TRUE(back.has_value()) << text.toStdString();
                    // The text holds just the rounded digits, so the parsed value is compared with
                    // the rounded amount, and exactly, without a tolerance.
                    EXPECT_EQ(*back, roundTo(v, places)) << text.toStdString();
                }
            }
        }
    }
}

TEST(Money, FreeFormatMoneyUsesTheCurrentSettingsAtEachCall) {
    ProviderGuard guard;
    // No provider is set yet, so this shows the default format.
    EXPECT_EQ(formatMoney(1234.5), u8("$1.234,50"));

    auto current = std::make_shared<const InvoiceSettings>(settings("€", "after", ",", ".", 2));
    // The lambda refers to the variable itself, so giving it a new pointer below takes effect at
    // the next call without setting the provider again.
    setInvoiceSettingsProvider([&] { return current; });
    EXPECT_EQ(formatMoney(1234.5), u8("1.234,50 €"));
    current = std::make_shared<const InvoiceSettings>(settings("£", "before", ".", ",", 1));
    EXPECT_EQ(formatMoney(1234.56), u8("£1,234.6"));

    // A provider that returns a null pointer is treated like no provider: the defaults apply.
    setInvoiceSettingsProvider([] { return std::shared_ptr<const InvoiceSettings>(); });
    EXPECT_EQ(formatMoney(-5), u8("-$5,00"));
    setInvoiceSettingsProvider({});
    EXPECT_EQ(*currentInvoiceSettings(), InvoiceSettings{});
}

TEST(Money, TrimmedNumbersKeepAtMostTheGivenDecimals) {
    // The value is rounded first and then loses its trailing zeros: 2.00004 at 4 decimals becomes
    // 2.0000 and then "2". Zeros before the point stay, so 1200 and 10 are not shortened, and a
    // negative value that rounds to zero has no minus.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{1.5, 4, "1.5"},        {2.0, 4, "2"},      {0.33333, 4, "0.3333"}, {2.00004, 4, "2"},
                 {0.00005, 4, "0.0001"}, {-0.00001, 4, "0"}, {-1.25, 4, "-1.25"},    {1200.0, 4, "1200"},
                 {2.25, 1, "2.3"},       {1.26, 1, "1.3"},   {1.5, 1, "1.5"},        {3.0, 1, "3"},
                 {1.04, 1, "1"},         {-0.04, 1, "0"},    {10.0, 0, "10"},        {2.5, 0, "3"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatTrimmedNumber(c.value, c.decimals), QString::fromLatin1(c.text))
            << c.value << " at " << c.decimals;
}

TEST(Money, TaxRateNumberTextKeepsAtMostThreeDecimals) {
    // The limit rounds, it does not refuse: 7.12549 becomes 7.125. Shorter rates are not filled up
    // with zeros.
    const struct {
        double rate;
        const char* text;
    } cases[] = {{20, "20"}, {7.5, "7.5"}, {7.125, "7.125"}, {7.12549, "7.125"},
                 {0, "0"},   {0.1, "0.1"}, {19.6, "19.6"}};
    for (const auto& c : cases) EXPECT_EQ(taxRateNumberText(c.rate), QString::fromLatin1(c.text)) << c.rate;
}

TEST(Money, PercentNumberFollowsThePercentPosition) {
    // Rates keep up to three decimals and "." as the point, whatever the money separator.
    struct PercentCase {
        double rate;
        const char* separator;
        const char* position;
        QString text;
    };
    // "after_space" differs from "after" just by the space before the sign. Rounding comes before
    // the sign is placed, so 12.3456 gives "12.346%" and -0.0001 gives "0%" without a minus.
    for (const PercentCase& c :
         {PercentCase{12.3456, ",", "after", "12.346%"}, PercentCase{7.5, ",", "after_space", "7.5 %"},
          PercentCase{7.125, ",", "after", "7.125%"}, PercentCase{20, ".", "before", "%20"},
          PercentCase{19, ",", "after_space", "19 %"}, PercentCase{0, ",", "after", "0%"},
          PercentCase{-0.0001, ".", "after", "0%"}}) {
        InvoiceSettings p;
        p.decimalSeparator = c.separator;
        p.percentPosition = c.position;
        EXPECT_EQ(p.formatPercentNumber(c.rate), c.text) << c.rate;
    }
}
