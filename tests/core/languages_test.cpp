/*
 * Checks how language codes and locales are matched to the fixed list of supported languages. Tags
 * are split into language and country, deprecated subtags are replaced, and the outcome is looked
 * up in the list. The functions differ mainly in what they give when nothing matches: English, no
 * value, or the tag itself. The later tests cover the device's locale and the choice made at
 * start, where a saved locale goes before the platform's.
 */
#include "core/languages.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

// One row for both parameterised suites below; both texts are UTF-8.
struct CodeCase {
    const char* input;
    const char* expected;
};

class NormalizeLanguageCode : public ::testing::TestWithParam<CodeCase> {};

// Runs once per row of the table below.
TEST_P(NormalizeLanguageCode, MapsOntoSupportedList) {
    const auto& c = GetParam();
    EXPECT_EQ(normalizeLanguageCode(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
        << "input: '" << c.input << "'";
}

// Whatever finds no match ends as "en", including blank text and a lone "-". An underscore counts
// as a dash, so "pt_BR" gives "pt-BR", but the country is matched by exact case: "pt-br" misses
// that entry and falls back to its language, "pt". The deprecated "in" stands for "id", which is
// not in the list, so it gives "en".
INSTANTIATE_TEST_SUITE_P(Table, NormalizeLanguageCode,
                         ::testing::Values(CodeCase{"de", "de"}, CodeCase{"pt_BR", "pt-BR"}, CodeCase{"pt-BR", "pt-BR"},
                                           CodeCase{"pt-PT", "pt"}, CodeCase{"nb", "no"}, CodeCase{"nn-NO", "no"},
                                           CodeCase{"nb_NO", "no"}, CodeCase{"mo", "ro"}, CodeCase{"zh-CN", "en"},
                                           CodeCase{"EN", "en"}, CodeCase{"", "en"}, CodeCase{"   ", "en"},
                                           CodeCase{" tr ", "tr"}, CodeCase{"de_AT", "de"}, CodeCase{"ja-JP", "ja"},
                                           CodeCase{"pt-br", "pt"}, CodeCase{"in", "en"}, CodeCase{"-", "en"},
                                           CodeCase{"ru-", "ru"}, CodeCase{"xx_YY_ZZ", "en"}));

// Unlike the normalisation above, a locale with no supported language keeps its own tag.
class ToSupportedLanguageCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ToSupportedLanguageCode, GivesTheSupportedCodeElseTheLanguageTag) {
    const auto& c = GetParam();
    EXPECT_EQ(toSupportedLanguageCode(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
        << "input: '" << c.input << "'";
}

// Case is repaired here: "pt-br" gives "pt-BR", where the table above gives "pt". Unsupported
// languages keep a tidied tag, so "zh_tw" becomes "zh-TW" and "iw-il" becomes "he-IL", with the
// deprecated language replaced. Blank text gives empty text, not English.
INSTANTIATE_TEST_SUITE_P(Table, ToSupportedLanguageCode,
                         ::testing::Values(CodeCase{"de", "de"}, CodeCase{" fr ", "fr"}, CodeCase{"FR", "fr"},
                                           CodeCase{"pt_BR", "pt-BR"}, CodeCase{"pt-br", "pt-BR"},
                                           CodeCase{"pt-PT", "pt"}, CodeCase{"de_AT", "de"}, CodeCase{"nb", "no"},
                                           CodeCase{"nn-NO", "no"}, CodeCase{"ko", "ko"}, CodeCase{"zh_tw", "zh-TW"},
                                           CodeCase{"iw-il", "he-IL"}, CodeCase{"", ""}, CodeCase{"  ", ""}));

TEST(SupportedLanguages, FixedListInOrder) {
    // The order matters as well as the content: "pt" stands before "pt-BR", and the start locale
    // test below depends on that.
    const QStringList expected = {"en", "tr",    "ar", "bg", "cs", "da", "de", "el", "es", "et",
                                  "fi", "fr",    "hr", "hu", "it", "lt", "lv", "nl", "no", "pl",
                                  "pt", "pt-BR", "ro", "ru", "sk", "sl", "sv", "ja"};
    EXPECT_EQ(supportedLanguageCodes(), expected);
    // Every code survives normalisation unchanged.
    for (const QString& code : expected) EXPECT_EQ(normalizeLanguageCode(code), code);
}

// No match gives no value here, so a caller can tell an unsupported language from a real match
// with English.
TEST(SupportedLanguageOf, LocalesMapOrGiveNothing) {
    EXPECT_EQ(supportedLanguageOf(Locale("de", QString("AT"))), QString("de"));
    EXPECT_EQ(supportedLanguageOf(Locale("pt", QString("BR"))), QString("pt-BR"));
    EXPECT_EQ(supportedLanguageOf(Locale("pt", QString("PT"))), QString("pt"));
    EXPECT_EQ(supportedLanguageOf(Locale("nn")), QString("no"));
    EXPECT_EQ(supportedLanguageOf(Locale("mo", QString("MD"))), QString("ro"));
    EXPECT_EQ(supportedLanguageOf(Locale("zh")), std::nullopt);
    EXPECT_EQ(supportedLanguageOf(Locale("iw")), std::nullopt);  // becomes he: not supported
}

TEST(ParseLocaleTag, SplitsAtFirstDash) {
    const Locale en = parseLocaleTag("en");
    EXPECT_EQ(en.languageCode(), "en");
    EXPECT_EQ(en.countryCode(), std::nullopt);

    // Everything after the first dash becomes the country, even a script subtag: "zh-Hant-TW"
    // gives "zh" and "Hant-TW".
    const Locale zh = parseLocaleTag("zh-Hant-TW");
    EXPECT_EQ(zh.languageCode(), "zh");
    EXPECT_EQ(zh.countryCode(), QString("Hant-TW"));

    const Locale trailing = parseLocaleTag("ru-");
    EXPECT_EQ(trailing.languageCode(), "ru");
    // A trailing dash gives an empty country, which is not the same as the missing country of "en"
    // above.
    EXPECT_EQ(trailing.countryCode(), QString(""));
}

// The parts are replaced as the tag is built, each on its own: "sr" with "ZR" keeps its language
// and gives "sr-CD". An empty country adds no dash.
TEST(LanguageTagOf, UsesCanonicalSubtagsAndSkipsEmptyCountry) {
    EXPECT_EQ(languageTagOf(Locale("pt", QString("BR"))), "pt-BR");
    EXPECT_EQ(languageTagOf(Locale("iw", QString("IL"))), "he-IL");
    EXPECT_EQ(languageTagOf(Locale("de", QString("DD"))), "de-DE");
    EXPECT_EQ(languageTagOf(Locale("sr", QString("ZR"))), "sr-CD");
    EXPECT_EQ(languageTagOf(Locale("ru", QString(""))), "ru");
    EXPECT_EQ(languageTagOf(Locale("ja")), "ja");
    // Case is kept: canonical replacement is by exact subtag.
    EXPECT_EQ(languageTagOf(Locale("MO")), "MO");
}

TEST(Canonicalisation, DeprecatedSubtagTables) {
    // The last two rows are current codes, which must pass through unchanged.
    const std::pair<const char*, const char*> languages[] = {{"in", "id"},   {"iw", "he"}, {"ji", "yi"},
                                                             {"jw", "jv"},   {"mo", "ro"}, {"tnf", "prs"},
                                                             {"yuu", "yug"}, {"de", "de"}, {"no", "no"}};
    for (const auto& [from, to] : languages) EXPECT_EQ(canonicalLanguageSubtag(from), to) << from;
    // "BR" is current and "bu" is in the wrong case, so neither is replaced.
    const std::pair<const char*, const char*> regions[] = {{"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"},
                                                           {"YD", "YE"}, {"ZR", "CD"}, {"BR", "BR"}, {"bu", "bu"}};
    for (const auto& [from, to] : regions) EXPECT_EQ(canonicalRegionSubtag(from), to) << from;
    // Equality looks at the replaced subtags, so an old and a new code for one language are equal.
    // A country on just one side makes two locales differ.
    EXPECT_TRUE(Locale("iw") == Locale("he"));
    EXPECT_FALSE(Locale("pt") == Locale("pt", QString("BR")));
}

TEST(LocaleOfQLocale, ReadsLanguageAndTerritory) {
    EXPECT_EQ(languageTagOf(localeOf(QLocale(QLocale::Portuguese, QLocale::Brazil))), "pt-BR");
    // Qt's locale for Norwegian Bokmål still has to be mapped to the list's "no".
    EXPECT_EQ(supportedLanguageOf(localeOf(QLocale(QLocale::NorwegianBokmal, QLocale::Norway))), QString("no"));
    EXPECT_EQ(supportedLanguageOf(localeOf(QLocale(QLocale::German, QLocale::Switzerland))), QString("de"));
}

class PlatformLocaleGuard : public ::testing::Test {
protected:
    // The override outlives the test that sets it. TearDown also runs after a failed assertion, so
    // later tests see the real platform locale again.
    void TearDown() override { setPlatformLocaleOverride(std::nullopt); }
};

TEST_F(PlatformLocaleGuard, DeviceLanguageCodeFollowsPlatformLocale) {
    const std::pair<Locale, const char*> cases[] = {
        {Locale("pt", QString("BR")), "pt-BR"},
        {Locale("de", QString("AT")), "de"},
        {Locale("nb", QString("NO")), "no"},
        {Locale("zh", QString("CN")), "en"},
        {Locale("fr"), "fr"},
    };
    for (const auto& [locale, expected] : cases) {
        setPlatformLocaleOverride(locale);
        EXPECT_EQ(deviceLanguageCode(), expected) << languageTagOf(locale).toStdString();
    }
}

// An empty saved locale means that none was stored, and just then does the platform count.
struct StartCase {
    std::optional<Locale> saved;
    Locale platform;
    const char* expectedTag;
};

TEST(ResolveStartLocale, SavedFirstThenPlatformThenEnglish) {
    // The platform's country is not used to pick "pt-BR", but a saved "pt-BR" is found exactly. A
    // saved locale shuts out the platform even when it is not supported: "xx" on a German machine
    // gives "en", not "de".
    const StartCase cases[] = {
        // A Brazilian machine starts in pt: the entry without country comes first.
        {std::nullopt, Locale("pt", QString("BR")), "pt"},
        {std::nullopt, Locale("de", QString("AT")), "de"},
        {std::nullopt, Locale("ja"), "ja"},
        {std::nullopt, Locale("zh", QString("TW")), "en"},
        {std::nullopt, Locale("mo"), "ro"},
        // nb is not in the list as such: no match by language, so English.
        {std::nullopt, Locale("nb", QString("NO")), "en"},
        // The locale saved at the last change wins over the platform.
        {Locale("pt", QString("BR")), Locale("de", QString("DE")), "pt-BR"},
        {Locale("tr"), Locale("de", QString("DE")), "tr"},
        {Locale("pt"), Locale("pt", QString("BR")), "pt"},
        {Locale("xx"), Locale("de", QString("DE")), "en"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languageTagOf(resolveStartLocale(c.saved, c.platform)), c.expectedTag)
            << "platform " << languageTagOf(c.platform).toStdString();
    }
}

TEST(SupportedLocales, ParsedFromCodesInOrder) {
    const auto& locales = supportedLocales();
    // Stops the test before at(27) could reach past the end of a shorter list.
    ASSERT_EQ(locales.size(), 28);
    EXPECT_EQ(locales.at(0).languageCode(), "en");
    // Both Portuguese entries share this language, so the country on the next line is what tells
    // 21 from its neighbour at 20.
    EXPECT_EQ(locales.at(21).languageCode(), "pt");
    EXPECT_EQ(locales.at(21).countryCode(), QString("BR"));
    EXPECT_EQ(locales.at(27).languageCode(), "ja");
}

}  // namespace
