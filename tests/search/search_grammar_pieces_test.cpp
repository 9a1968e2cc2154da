/*
 * Table-driven checks of the pieces a typed search is taken apart into: partial dates, amounts,
 * phone numbers, record numbers, date words, glob patterns and word variants. Pure parsers are
 * called directly and compared with an expected value, or with an empty optional where the text
 * must be refused. Functions that run inside SQLite go through an in-memory TestDb, whose column()
 * returns results as text, so a truth value reads "1" or "0" and SQL NULL reads "<null>", distinct
 * from an empty string. Tests that depend on the local calendar hold a ScopedTimeZone while they
 * run. Several tests feed one case to both a fast matcher and plain GLOB, so the two must change
 * together.
 */
#include "search_fixture.h"

#include "core/money.h"
#include "search/search_filter_builder.h"
#include "search/search_predicates.h"

#include "support/literals.h"
#include <QTimeZone>
#include <cmath>

namespace qw {
namespace {

TEST(PartialDatePatterns, ReadsDaysMonthsAndYears) {
    struct Case {
        const char* word;
        bool dayFirst;
        QStringList patterns;
    } cases[] = {
        {"17.5", true, {"???\?-05-17*", "???\?-5?-17*"}},
        {"5.17", false, {"???\?-05-17*", "???\?-5?-17*"}},
        {"17.5", false, {"???\?-05-17*", "???\?-5?-17*"}},
        {"5.24", true, {"???\?-05-24*", "???\?-5?-24*"}},
        {"3.4", true, {"???\?-04-03*", "???\?-04-3?*", "???\?-4?-03*", "???\?-4?-3?*"}},
        {"3.4", false, {"???\?-03-04*", "???\?-03-4?*", "???\?-3?-04*", "???\?-3?-4?*"}},
        {"17.05.24", true, {"2024-05-17*", "24?\?-05-17*"}},
        {"5.2024", true, {"2024-05*", "2024-5?*"}},
        {"12/2024", false, {"2024-12*"}},
        {"2024", true, {"2024*"}},
        {"202", true, {"202?*"}},
        {"1..2024", true, {"2024-?\?-01*", "2024-?\?-1?*"}},
        {"2024-05-17", false, {"2024-05-17*"}},
        {"0.5.2024", true, {"2024-05-0?*", "2024-5?-0?*"}},
        {"7/4/21",
         false,
         {"2021-07-04*", "2021-07-4?*", "2021-7?-04*", "2021-7?-4?*", "21?\?-07-04*", "21?\?-07-4?*", "21?\?-7?-04*",
          "21?\?-7?-4?*"}},
        {"12", true, {}},
        {"12.", true, {}},
        {"12345", true, {}},
        {"abc", true, {}},
        {"1.2.3.4", true, {}},
    };
    for (const Case& c : cases) {
        QStringList expected;
        for (const QString& p : c.patterns) expected << p;
        EXPECT_EQ(partialDatePatterns(u(c.word), c.dayFirst), expected) << c.word << " dayFirst=" << c.dayFirst;
    }
}

// With both separators present, the last one is the decimal mark, so "1.250,50" and "1,250.50" are
// both 1250.5. A repeated separator can only group, which makes "1.250.000" a whole number, and
// "1.25,5" is refused because its group has two digits. "inf" is listed because common
// text-to-double conversions accept it as a number.
TEST(SearchAmounts, ReadsTypedAmounts) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"100", 100.0},           {"1.250,50", 1250.5},  {"1,250.50", 1250.5},  {"12,5", 12.5},
        {"1.250.000", 1250000.0}, {"1 250,5", 1250.5},   {"-3", -3.0},          {"0.5", 0.5},
        {"1.25,5", std::nullopt}, {"abc", std::nullopt}, {"12a", std::nullopt}, {"", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto v = parseAmount(u(c.text));
        // ASSERT leaves the test on a mismatch, so below this line both optionals are set or both
        // are empty and *c.value can be read once v is known to hold a number.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
}

// A bare "100" yields nothing here: a symbol must actually have been stripped for the word to
// count as an amount. Letters are not symbols, so "ş100" is refused, and a symbol with no number
// is refused as well.
TEST(SearchAmounts, AmountOfWordStripsSymbolsOnly) {
    struct Case {
        const char* word;
        std::optional<double> value;
    } cases[] = {
        {"€100", 100.0},       {"100€", 100.0},     {"$1,250.50", 1250.5},  {"100", std::nullopt},
        {"12a", std::nullopt}, {"€", std::nullopt}, {"ş100", std::nullopt}, {"#7", 7.0},
    };
    for (const Case& c : cases) {
        const auto v = amountOfWord(u(c.word));
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.word;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.word;
        }
    }
}

// Seven digits are the minimum. Spaces, plus, parentheses and hyphens are dropped, but any letter
// rejects the whole text. A slash rejects it too, so "1/2/3/4/5/6/7" is no phone query even though
// it has seven digits.
TEST(SearchPhones, RecognisesPhoneQueries) {
    struct Case {
        const char* text;
        std::optional<QString> digits;
    } cases[] = {
        {"0532 123 45 67", QStringLiteral("05321234567")},
        {"+90 (532) 123-45-67", QStringLiteral("905321234567")},
        {"1234567", QStringLiteral("1234567")},
        {"123456", std::nullopt},
        {"0532 123 45 6a", std::nullopt},
        {"Tel 05321234567", std::nullopt},
        {"1/2/3/4/5/6/7", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(phoneDigitsOfQuery(u(c.text)), c.digits) << c.text;
}

// A single leading zero goes only if at least seven digits remain: "01234567" is shortened,
// "0123456" is kept. A leading "00" goes as a pair from a long number, while the nine-character
// "004912345" loses just one zero and becomes "04912345".
TEST(SearchPhones, TrimsTrunkPrefix) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"00491701234567", "491701234567"},
        {"004912345", "04912345"},
        {"05321234567", "5321234567"},
        {"01234567", "1234567"},
        {"0123456", "0123456"},
        {"5321234567", "5321234567"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimPhoneTrunkPrefix(u(c.in)), u(c.out)) << c.in;
}

// One stored number against the searched digits (their trunk prefix already
// dropped): the digits inside the number, or the number without its own trunk
// prefix as a tail of them with at least 7 digits.
TEST(SearchPhones, StoredNumberMatchesSearchedDigits) {
    test::TestDb db;
    // Base for the long rows: tails of 20, 21 and 25 digits must still compare digit for digit,
    // lengths that no longer fit a 64-bit integer.
    const char* twenty = "12345678901234567890";
    struct Case {
        const char* name;
        // Traced for "0765 4321": the separators go, leaving 07654321, the trunk zero goes,
        // leaving 7654321, and those seven digits end 5327654321, so the result is 1. "00 4412
        // 3456" has ten digits and loses both zeros; with only one dropped, 044123456 would not
        // end the searched digits.
        const char* stored;  // nullptr for NULL
        QString digits;
        const char* result;
    } cases[] = {
        {"punctuation left out", "+90 (532) 765-43.21/", u("5327654321"), "1"},
        {"digits inside a longer number", "0049 532 765 43 21 99", u("5327654321"), "1"},
        {"trunk zero dropped, 7 digit tail", "0765 4321", u("5327654321"), "1"},
        {"a tail must end the digits", "0532 7654", u("5327654321"), "0"},
        {"6 digits are no tail", "765 432", u("5327654321"), "0"},
        {"00 kept below 10 characters, one zero goes", "00123456", u("990123456"), "1"},
        {"00 dropped from 10 characters", "00 4412 3456", u("99412345644123456"), "1"},
        {"20 digit tail", twenty, u("9") + u(twenty), "1"},
        {"21 digit tail", "912345678901234567890", u("89") + u(twenty), "1"},
        {"25 digit tail of 26 digits", "1234512345678901234567890", u("91234512345678901234567890"), "1"},
        {"a letter stays in the number", "tel 7654321", u("5327654321"), "0"},
        {"no number", nullptr, u("5327654321"), "<null>"},
    };
    for (const Case& c : cases) {
        // The searched digits are the first SQL argument and the stored number the second. The
        // null check keeps a null pointer away from u() and passes a default SqlParam, which the
        // last row expects to act as NULL.
        const std::vector<SqlParam> params = {c.digits, c.stored ? SqlParam(u(c.stored)) : SqlParam()};
        EXPECT_EQ(db.column(QStringLiteral("SELECT search_phone_match(?, ?)"), params), QStringList{c.result})
            << c.name;
    }
}

// Both forms stop at nine digits: "#123456789" is read and "#1234567890" is not. Spaces around the
// sign, the number and the configured prefix are ignored.
TEST(SearchRecordNumbers, HashAndPrefixForms) {
    struct HashCase {
        const char* text;
        std::optional<qint64> n;
    } hashes[] = {
        {"#12", 12},          {" # 12 ", 12},         {"#123456789", 123456789}, {"#1234567890", std::nullopt},
        {"12", std::nullopt}, {"#12a", std::nullopt}, {"#", std::nullopt},
    };
    for (const HashCase& c : hashes) EXPECT_EQ(hashRecordNumber(u(c.text)), c.n) << c.text;
    EXPECT_EQ(hashRecordNumber(std::nullopt), std::nullopt);

    // Prefix comparison ignores case and treats dotted and dotless i alike, so "iş-7", "IŞ- 7" and
    // "#ış-7" all match "İŞ-". It does not fold other letters: "is-7" fails because s is not ş. An
    // empty prefix matches nothing, and a prefix of "#" gives no number here, leaving "#7" to the
    // hash form.
    struct PrefixCase {
        const char* text;
        const char* prefix;
        std::optional<qint64> n;
    } prefixed[] = {
        {"İŞ-7", "İŞ-", 7},
        {"iş-7", "İŞ-", 7},
        {"IŞ- 7", "İŞ-", 7},
        {"#ış-7", "İŞ-", 7},
        {"# İŞ-42", " İŞ- ", 42},
        {"İŞ-", "İŞ-", std::nullopt},
        {"İŞ-x7", "İŞ-", std::nullopt},
        {"is-7", "İŞ-", std::nullopt},
        {"#7", "#", std::nullopt},
        {"P7", "", std::nullopt},
        {"P-1234567890", "P-", std::nullopt},
    };
    for (const PrefixCase& c : prefixed)
        EXPECT_EQ(prefixedRecordNumber(u(c.text), u(c.prefix)), c.n) << c.text << " / " << c.prefix;
    EXPECT_EQ(prefixedRecordNumber(QStringLiteral("P-7"), std::nullopt), std::nullopt);
}

TEST(SearchDateWords, RangesInLocalCalendarDays) {
    // Must come before the table, because the QDateTime values in it are built as local times.
    test::ScopedTimeZone zone("Europe/Berlin");
    auto at = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0), Qt::LocalTime); };
    struct Case {
        const char* text;
        QDateTime now;
        // The end day is exclusive: "today" on 17 May runs from the 17th to the 18th. Weeks begin
        // on Monday, so Sunday 19 May still belongs to the week of the 13th. "last month" on 31
        // March must give all of February, although February has no 31st.
        QDate start, end;
    } cases[] = {
        {"today", at(2024, 5, 17), {2024, 5, 17}, {2024, 5, 18}},
        {" TODAY ", at(2024, 5, 17), {2024, 5, 17}, {2024, 5, 18}},
        {"yesterday", at(2024, 3, 1), {2024, 2, 29}, {2024, 3, 1}},
        {"this week", at(2024, 5, 19), {2024, 5, 13}, {2024, 5, 20}},  // a Sunday
        {"last week", at(2024, 5, 13), {2024, 5, 6}, {2024, 5, 13}},
        {"next week", at(2024, 5, 17), {2024, 5, 20}, {2024, 5, 27}},
        {"this month", at(2024, 12, 31), {2024, 12, 1}, {2025, 1, 1}},
        {"last month", at(2024, 1, 1), {2023, 12, 1}, {2024, 1, 1}},
        {"last month", at(2024, 3, 31), {2024, 2, 1}, {2024, 3, 1}},
    };
    for (const Case& c : cases) {
        const auto r = dateTokenRange(u(c.text), c.now);
        ASSERT_TRUE(r.has_value()) << c.text;
        EXPECT_EQ(r->first, c.start) << c.text;
        EXPECT_EQ(r->second, c.end) << c.text;
    }
    EXPECT_FALSE(dateTokenRange(QStringLiteral("tomorrow"), at(2024, 5, 17)).has_value());
    EXPECT_FALSE(dateTokenRange(QStringLiteral("   "), at(2024, 5, 17)).has_value());
    // An untranslated key is no date word.
    const auto echo = [](const QString& key) { return key; };
    EXPECT_FALSE(dateTokenRange(QStringLiteral("search_dates"), at(2024, 5, 17), echo).has_value());
}

// The offset has to be the one in force on the given day, not today's: New York midnight is 04:00
// UTC in May but 05:00 in January. Istanbul and Kolkata lie ahead of UTC, so their day starts on
// the previous UTC date, and Kolkata also covers a half-hour offset.
TEST(SearchDateWords, LocalDayBoundsBecomeUtcInstants) {
    struct Case {
        const char* zone;
        QDate day;
        const char* utc;
    } cases[] = {
        {"Europe/Istanbul", {2024, 5, 17}, "2024-05-16T21:00:00"},
        {"America/New_York", {2024, 5, 17}, "2024-05-17T04:00:00"},
        {"America/New_York", {2024, 1, 17}, "2024-01-17T05:00:00"},
        {"UTC", {2024, 5, 17}, "2024-05-17T00:00:00"},
        {"Asia/Kolkata", {2024, 5, 17}, "2024-05-16T18:30:00"},
    };
    for (const Case& c : cases) {
        // Scoped to the loop body so that each zone is restored before the next one is set.
        test::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(localDayStartUtcText(c.day), u(c.utc)) << c.zone;
    }
}

// An instant is moved to the local zone before its date is taken: 02:00Z on the 17th is 22:00 on
// the 16th in New York. An explicit offset counts as well, so 02:00+03:00 is 23:00Z and also falls
// on the 16th. Text that is no date comes back unchanged, and NULL stays NULL.
TEST(SearchDateWords, LocalDayOfStoredTexts) {
    test::ScopedTimeZone zone("America/New_York");
    test::TestDb db;
    struct Case {
        const char* stored;
        const char* day;
    } cases[] = {
        {"2024-05-17T02:00:00Z", "2024-05-16"},
        {"2024-05-17T02:00:00.123456Z", "2024-05-16"},
        {"2024-05-17 05:00:00", "2024-05-17"},
        {"2024-05-17T02:00:00+03:00", "2024-05-16"},
        {"2024-05-16T23:30:00-04:00", "2024-05-16"},
        {"2024-05-17", "2024-05-17"},  // a bare calendar date stays as it is
        {"", ""},
        {"not a date", "not a date"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db.column(QStringLiteral("SELECT search_local_day(?)"), {u(c.stored)}), QStringList{u(c.day)})
            << c.stored;
    }
    EXPECT_EQ(db.column(QStringLiteral("SELECT search_local_day(NULL)")), QStringList{"<null>"});
}

// GLOB is case-sensitive and knows nothing of accents, so every letter becomes a bracket class
// holding its variants. The wildcards * and ? and the opening bracket are made literal by a class
// of their own. A lone ], % and _ have no special meaning in GLOB and stay bare.
TEST(SearchGlob, PatternsCarryEveryVariantAndEscapeWildcards) {
    EXPECT_EQ(globPatternOf(u("Ali")), u("*[aAàÀáÁâÂãÃäÄåÅāĀăĂąĄ][lLłŁļĻľĽĺĹ][iIìÌíÍîÎïÏıİīĪĭĬįĮ]*"));
    EXPECT_EQ(globPatternOf(u("B12")), u("*[bB]12*"));
    EXPECT_EQ(globPatternOf(u("*?[]%_'")), u("*[*][?][[]]%_'*"));
    EXPECT_EQ(globPatternOf(u("Жук")), u("*[жЖ][уУ][кК]*"));

    test::TestDb db;
    struct Case {
        const char* word;
        const char* stored;
        bool matches;
    } cases[] = {
        {"ali", "ALİ", true},         {"ali", "Alì", true},     {"ALI", "alı", true},      {"ali", "alp", false},
        {"a*c", "abc", false},        {"a*c", "xa*cx", true},   {"a?c", "abc", false},     {"[a]", "[a]", true},
        {"[a]", "a", false},          {"σοφια", "ΣΟΦΊΑ", true}, {"κως", "ΚΩΣ", true},      {"احمد", "أحمد", true},
        {"abc", "ab", false},         {"ab", "xxaab", true},    {"ğ", "", false},          {"]", "a]b", true},
        {"straße", "STRAẞE 5", true}, {"zoë", "ZOË", true},     {"🙂x", "a🙂X", true},
    };
    for (const Case& c : cases) {
        const QString pattern = globPatternOf(u(c.word));
        const QStringList expected{c.matches ? "1" : "0"};
        // Argument order differs between the two calls: GLOB takes the stored text on its left and
        // the pattern on its right, while search_contains takes the pattern first.
        EXPECT_EQ(db.column(QStringLiteral("SELECT ? GLOB ?"), {u(c.stored), pattern}), expected)
            << c.word << " vs " << c.stored;
        // The faster matcher the builder uses must agree with GLOB.
        EXPECT_EQ(db.column(QStringLiteral("SELECT search_contains(?, ?)"), {pattern, u(c.stored)}), expected)
            << c.word << " vs " << c.stored;
    }
}

// NULL texts are skipped as long as one real text is present, so NULL with 'x' gives 0, where a
// plain SQL OR of the single tests would give NULL. Only when all texts are NULL is the result
// NULL.
TEST(SearchGlob, ContainsOverSeveralTextsIsTheirOr) {
    test::TestDb db;
    const QString p = globPatternOf(u("ali"));
    struct Case {
        const char* sql;
        const char* result;
    } cases[] = {
        {"SELECT search_contains(?, NULL, NULL)", "<null>"},
        {"SELECT search_contains(?, NULL, 'x', 'ALİ')", "1"},
        {"SELECT search_contains(?, 'x', 'y')", "0"},
        {"SELECT search_contains(?, NULL, 'x')", "0"},
        {"SELECT search_contains_compact(?, 'x', 'A-L I')", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(db.column(QString::fromUtf8(c.sql), {p}), QStringList{c.result}) << c.sql;
    // A pattern with a star in the middle is not of the form globPatternOf produces, and the
    // function raises an SQL error instead of returning a wrong answer; column() turns that into
    // the exception.
    EXPECT_THROW(db.column(QStringLiteral("SELECT search_contains('a*b', 'x')")), std::runtime_error);
}

// Space, hyphen, dot, slash and underscore are removed from the stored text before matching, so
// "ab.12/c_d" is found by "ab12cd". A backslash is not a separator, which is why "a\bc" does not
// match "abc".
TEST(SearchGlob, CompactMatcherAgreesWithStrippedGlob) {
    test::TestDb db;
    struct Case {
        const char* word;
        const char* stored;
        bool matches;
    } cases[] = {
        {"ab12cd", "AB-12 CD", true}, {"ab12cd", "ab.12/c_d", true},   {"ab12cd", "AB-13 CD", false},
        {"34abc", "34 ÄBC 1", true},  {"wdb906", "W-D-B 9.0.6", true}, {"abc", "a\\bc", false},
    };
    for (const Case& c : cases) {
        const QString pattern = globPatternOf(u(c.word));
        const QStringList expected{c.matches ? "1" : "0"};
        // The placeholder itself is the expression handed to stripSeparatorsSql, so the stored
        // text binds first and the pattern second.
        EXPECT_EQ(
            db.column(QStringLiteral("SELECT ") + stripSeparatorsSql(QStringLiteral("?")) + QStringLiteral(" GLOB ?"),
                      {u(c.stored), pattern}),
            expected)
            << c.word << " vs " << c.stored;
        EXPECT_EQ(db.column(QStringLiteral("SELECT search_contains_compact(?, ?)"), {pattern, u(c.stored)}), expected)
            << c.word << " vs " << c.stored;
    }
}

// The stored instant is turned into its local day before any mask is tried: 22:30Z on the 16th is
// 01:30 on the 17th in Istanbul, so the mask for the 17th matches and the one for the 16th does
// not. One matching mask is enough. An empty text gives 0, but NULL gives NULL.
TEST(SearchGlob, DayMasksTestTheLocalDayOnce) {
    test::ScopedTimeZone zone("Europe/Istanbul");
    test::TestDb db;
    struct Case {
        const char* stored;
        std::vector<const char*> masks;
        const char* result;
    } cases[] = {
        {"2024-05-16T22:30:00Z", {"???\?-05-17*"}, "1"},
        {"2024-05-16T22:30:00Z", {"???\?-05-16*"}, "0"},
        {"2024-05-16T22:30:00Z", {"2023*", "2024-05*"}, "1"},
        {"2024-05-17", {"2024-05-17*"}, "1"},
        {"", {"2024*"}, "0"},
    };
    for (const Case& c : cases) {
        // The call gets one placeholder per mask after the one for the stored text, and params
        // grows in the same order to keep the bindings aligned.
        QString sql = QStringLiteral("SELECT search_day_glob(?");
        std::vector<SqlParam> params{u(c.stored)};
        for (const char* m : c.masks) {
            sql += QStringLiteral(", ?");
            params.emplace_back(u(m));
        }
        EXPECT_EQ(db.column(sql + QLatin1Char(')'), params), QStringList{c.result}) << c.stored;
    }
    EXPECT_EQ(db.column(QStringLiteral("SELECT search_day_glob(NULL, '2024*')")), QStringList{"<null>"});
}

// The typed word comes first with its case intact, followed by the exchanged form in lower case.
// The exchange works both ways, "ss" to "ß" and "ß" to "ss", and a word with nothing to exchange
// yields only itself.
TEST(SearchGlob, WordVariantsExchangeLigatures) {
    struct Case {
        const char* word;
        QStringList variants;
    } cases[] = {
        {"Strasse", {"Strasse", "straße"}},
        {"Goethe", {"Goethe", "gœthe"}},
        {"Maße", {"Maße", "masse"}},
        {"Caesar", {"Caesar", "cæsar"}},
        {"Ali", {"Ali"}},
    };
    for (const Case& c : cases) {
        QStringList expected;
        for (const QString& v : c.variants) expected << v;
        EXPECT_EQ(wordVariants(u(c.word)), expected) << c.word;
    }
}

// A symbol and a number typed apart are joined in the order they were typed, so "100 €" becomes
// "100€". The letter ş does not count as a symbol, and a further number after the pair, as in "€ 1
// 2", leaves all the words separate.
TEST(SearchGlob, MergesSymbolAndNumberWords) {
    struct Case {
        QStringList in, out;
    } cases[] = {
        {{u("€"), u("100")}, {u("€100")}},
        {{u("100"), u("€")}, {u("100€")}},
        {{u("€"), u("abc")}, {u("€"), u("abc")}},
        {{u("ş"), u("100")}, {u("ş"), u("100")}},
        {{u("€"), u("1"), u("2")}, {u("€"), u("1"), u("2")}},
    };
    for (const Case& c : cases) EXPECT_EQ(mergeAmountWords(c.in), c.out);
}

}  // namespace
}  // namespace qw
