/*
 * Checks the phone country table, the correction applied to its rows and the splitting of typed
 * numbers. The table tests look rows up by ISO code and compare positions, so they depend on
 * phoneCountries() handing out one shared table whose rows stay in place. Correction is tried on
 * single hand-made rows and then through buildPhoneCountries, which must apply it while reading
 * JSON. Splitting is tested on the real table, including calling codes that several countries
 * share.
 */
#include "settings/phone_countries.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace qw;

namespace {

// Scans the shared table and returns a pointer into it, so callers can compare positions as well
// as values. An unknown code gives nullptr.
const PhoneCountry* row(const QString& iso) {
    for (const auto& r : phoneCountries())
        if (r.isoCode == iso) return &r;
    return nullptr;
}

}  // namespace

TEST(PhoneCountries, TableHasTheBaseRowsCorrectedThenTheAddedRows) {
    const auto& table = phoneCountries();
    ASSERT_EQ(table.size(), 249u);
    // Both calls must yield the same object: row() hands out pointers into it, and the index
    // arithmetic further down subtracts its start address.
    EXPECT_EQ(&table, &phoneCountries());
    const QStringList added = {"CV", "XK", "CW", "BQ", "SX", "EH"};
    // The added rows follow the 243 base rows, so they sit at indexes 243 to 248 in this order;
    // SX, for instance, is at 243 + 4 = 247.
    for (int i = 0; i < added.size(); ++i) EXPECT_EQ(table[243 + i].isoCode, added[i]);
    EXPECT_EQ(table[249 - 1].dialCode, QStringLiteral("212"));
    EXPECT_EQ(table[243 + 4].dialCode, QStringLiteral("1721"));

    QSet<QString> codes;
    for (const auto& r : table) {
        EXPECT_EQ(r.isoCode.size(), 2) << r.name.toStdString();
        EXPECT_FALSE(r.dialCode.isEmpty()) << r.isoCode.toStdString();
        EXPECT_TRUE(r.minLength > 0 && r.minLength <= r.maxLength) << r.isoCode.toStdString();
        EXPECT_FALSE(r.flag.isEmpty());
        codes.insert(r.isoCode);
    }
    // A repeated ISO code would collapse in the set and leave fewer than 249 entries.
    EXPECT_EQ(codes.size(), 249);
    // Every base row carries the 21 name languages.
    EXPECT_EQ(table.front().translatedNames.size(), 21);
    EXPECT_EQ(row("DE")->translatedNames.value("de"), QStringLiteral("Deutschland"));
    EXPECT_EQ(row("XK")->translatedNames.size(), 9);

    struct Expect {
        const char* iso;
        const char* dial;
    };
    // Several countries share one code, such as 47 for BV and NO, while JM carries its area code
    // inside the dial code as 1876. DO stays at plain 1.
    const Expect dials[] = {
        {"US", "1"},    {"CA", "1"},    {"DO", "1"},    {"JM", "1876"}, {"AS", "1684"}, {"AI", "1264"}, {"AG", "1268"},
        {"BS", "1242"}, {"BB", "1246"}, {"BM", "1441"}, {"DM", "1767"}, {"GD", "1473"}, {"GU", "1671"}, {"KY", "1345"},
        {"IT", "39"},   {"VA", "39"},   {"GB", "44"},   {"GG", "44"},   {"IM", "44"},   {"BV", "47"},   {"NO", "47"},
        {"AU", "61"},   {"CX", "61"},   {"CC", "61"},   {"TF", "262"},  {"RE", "262"},  {"AX", "358"},  {"FI", "358"},
        {"AQ", "672"},  {"HM", "672"},  {"NF", "672"},  {"MA", "212"}};
    for (const auto& d : dials) {
        const auto* r = row(d.iso);
        ASSERT_NE(r, nullptr) << d.iso;
        EXPECT_EQ(r->dialCode, QString::fromLatin1(d.dial)) << d.iso;
    }
    // Ordered by English name: Canada before the United States, Guernsey before GB.
    const auto index = [&](const char* iso) { return row(iso) - table.data(); };
    EXPECT_LT(index("CA"), index("US"));
    EXPECT_LT(index("GG"), index("IM"));
    EXPECT_LT(index("IM"), index("GB"));
    EXPECT_LT(index("AU"), index("CX"));
}

TEST(PhoneCountries, CorrectionReplacesOnlyRowsWithAnotherCallingCode) {
    // The row says 41 where IT needs 39, so name, code, lengths and auxCode are replaced, while
    // flag and translations are kept from the input.
    PhoneCountry campione{"Campione d'Italia", {{"de", "Campione"}}, "🇮🇹", "IT", "41", "x", 1, 2};
    const auto fixed = correctPhoneCountry(campione);
    EXPECT_EQ(fixed.name, QStringLiteral("Italy"));
    EXPECT_EQ(fixed.dialCode, QStringLiteral("39"));
    EXPECT_EQ(fixed.minLength, 6);
    EXPECT_EQ(fixed.maxLength, 11);
    EXPECT_EQ(fixed.auxCode, QString());
    EXPECT_EQ(fixed.flag, campione.flag);
    EXPECT_EQ(fixed.translatedNames, campione.translatedNames);

    PhoneCountry vatican{"Vatican", {}, "🇻🇦", "VA", "379", "", 1, 1};
    EXPECT_EQ(correctPhoneCountry(vatican).name, QStringLiteral("Holy See (Vatican City State)"));
    EXPECT_EQ(correctPhoneCountry(vatican).minLength, 10);
    PhoneCountry cayman{"Cayman", {}, "", "KY", "345", "", 1, 1};
    EXPECT_EQ(correctPhoneCountry(cayman).dialCode, QStringLiteral("1345"));

    // The code is already 39, so even a differing name, auxCode and lengths must not trigger a
    // replacement.
    PhoneCountry right{"Italia", {}, "", "IT", "39", "aux", 3, 4};
    EXPECT_EQ(correctPhoneCountry(right).name, QStringLiteral("Italia"));
    EXPECT_EQ(correctPhoneCountry(right).auxCode, QStringLiteral("aux"));
    PhoneCountry other{"France", {}, "", "FR", "33", "", 9, 9};
    EXPECT_EQ(correctPhoneCountry(other).dialCode, QStringLiteral("33"));

    // Malformed data has to throw instead of giving a short table: first an array where an object
    // is needed, then a name that is not text.
    EXPECT_THROW(buildPhoneCountries("[]"), std::runtime_error);
    EXPECT_THROW(buildPhoneCountries("{\"base\":[{\"name\":1}],\"added\":[]}"), std::runtime_error);
    const auto built = buildPhoneCountries(R"({"base":[{"name":"Campione d'Italia","flag":"f",
        "isoCode":"IT","dialCode":"41","auxCode":"","minLength":1,"maxLength":2}],"added":[]})");
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].dialCode, QStringLiteral("39"));
}

TEST(PhoneCountries, SplitPhoneNumber) {
    struct Case {
        const char* input;
        const char* preferred;  // nullptr: none
        const char* iso;        // nullptr: no country
        const char* number;
    };
    // The longest calling code wins: 18765550134 fits both 1 and 1876, giving JM and 5550134. A
    // preferred country decides only between countries sharing the matched code, so GG is taken
    // for 44 but DE is ignored for 33. Without a match the cleaned digits come back behind a plus,
    // as in +004930.
    const Case cases[] = {
        {"+1 (415) 555-0134", nullptr, "US", "4155550134"},
        {"+1 876 555 0134", nullptr, "JM", "5550134"},
        {"+44 20 7946 0000", nullptr, "GB", "2079460000"},
        {"+44 20 7946 0000", "GG", "GG", "2079460000"},
        {"+39 06 6982", "VA", "VA", "066982"},
        {"+39 06 6982", nullptr, "IT", "066982"},
        {"+33 1 23 45 67 89", "DE", "FR", "123456789"},
        {"+49 30 1234", "de", "DE", "301234"},  // codes compare exactly
        {"+49 30 1234", "ZZ", "DE", "301234"},
        {"4930 1234", nullptr, "DE", "301234"},  // no plus needed
        {"+7 495 123", nullptr, "RU", "495123"},
        {"+358 40 1", nullptr, "FI", "401"},
        {"+599 9 123", nullptr, "CW", "9123"},
        {"+1721 555 0000", nullptr, "SX", "5550000"},
        {"+212 5", nullptr, "MA", "5"},
        {"+61 2", nullptr, "AU", "2"},
        {"+1.415.555", nullptr, "US", ".415.555"},  // dots stay
        {"0049 30", nullptr, nullptr, "+004930"},
        {"+0 123", nullptr, nullptr, "+0123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " / " + (c.preferred ? c.preferred : "-"));
        const auto parsed = splitPhoneNumber(QString::fromUtf8(c.input),
                                             c.preferred ? std::optional<QString>(c.preferred) : std::nullopt);
        ASSERT_TRUE(parsed.has_value());
        if (c.iso) {
            ASSERT_NE(parsed->country, nullptr);
            EXPECT_EQ(parsed->country->isoCode, QString::fromLatin1(c.iso));
            EXPECT_FALSE(parsed->unmatched);
        } else {
            EXPECT_EQ(parsed->country, nullptr);
            EXPECT_TRUE(parsed->unmatched);
        }
        EXPECT_EQ(parsed->number, QString::fromUtf8(c.number));
    }
    // Input without a digit, whether absent, blank or only punctuation, gives no result at all,
    // which differs from a result marked unmatched.
    for (const std::optional<QString>& empty :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("   "),
          std::optional<QString>("+"), std::optional<QString>(" ( ) - ")})
        EXPECT_FALSE(splitPhoneNumber(empty).has_value()) << empty.value_or("<none>").toStdString();
}
