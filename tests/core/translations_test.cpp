/*
 * Checks text lookup with its fallbacks, plural forms, the choice and saving of the language, the
 * invoice document strings and the search for the assets folder. Most tests share a fixture that
 * writes small language files to a temporary folder, points QW_ASSETS_DIR at it and then resets
 * the Translations singleton and the document string cache. Those two, the environment variable
 * and the platform locale outlive a single test, so the fixture puts them back afterwards. Tests
 * that set no language rely on the reset leaving it at English. The category, parser and program
 * folder tests need no fixture.
 */
#include "core/translations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/invoice_doc_strings.h"
#include "core/log.h"

using namespace qw;

namespace {

// A temporary assets folder with small translation files; the lookup is
// pointed at it for the length of a test.
class TranslationFixture : public ::testing::Test {
protected:
    // The files and the variable have to be in place before the reset and the cache clearing at
    // the end, so that what is loaded next comes from this folder.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath("assets/translations");
        // Kept for TearDown; the value is null when the variable is not set.
        previousAssets_ = qgetenv("QW_ASSETS_DIR");
        qputenv("QW_ASSETS_DIR", assets().toUtf8());
        // English has entries the other files lack, which is what the fallback tests need.
        // "flat.key" has its dot inside the key itself, and "numbers" mixes a text with a number
        // and a list.
        write("en", R"({
            "common": {"save": "Save", "cancel": "Cancel", "hello": "Hello {name}!",
                       "pair": "{} and {}", "mixed": "{name}: {} of {total}"},
            "jobs": {
                "count": {"zero": "No jobs", "one": "{count} job", "other": "{count} jobs"},
                "items": {"one": "one item", "other": "{} items"},
                "only_en": "English only",
                "repair": "Repair"
            },
            "deep": {"level": {"leaf": "Leaf"}},
            "flat.key": "Flat",
            "numbers": {"n": 5, "list": ["a"], "text": "T"}
        })");
        write("de", R"({"common": {"save": "Speichern", "hello": "Hallo {name}!"},
                        "jobs": {"repair": "Reparatur"}})");
        // "few" and "other" would read the same in Russian; the asterisk marks "other", so a test
        // can tell which form was picked.
        write("ru", R"({"jobs": {"count": {"one": "{count} работа", "few": "{count} работы",
                                           "many": "{count} работ", "other": "{count} работы*"}}})");
        // One different letter for each of the six Arabic forms shows which was chosen.
        write("ar", R"({"jobs": {"count": {"zero": "z", "one": "o", "two": "t", "few": "f",
                                           "many": "m", "other": "x"}}})");
        write("ja", R"({"jobs": {"count": {"other": "{count}件"}}})");
        write("pt-BR", R"({"common": {"save": "Salvar"}})");
        // Malformed on purpose, for the tests of files that cannot be read.
        write("fr", "{ this is not json");
        // setLanguage saves its choice, so the settings go to the temporary folder too. A new
        // folder for each test also means no saved language at the start.
        Translations::instance().setSettingsFile(dir_.filePath("settings.ini"));
        Translations::instance().reset();
        InvoiceDocStrings::clearCache();
    }

    // Runs even when a test stops at a failed assertion, so nothing set here leaks into the next
    // test.
    void TearDown() override {
        // Null means the variable was not set before. It is then removed, because setting it to an
        // empty value would not be the same state.
        if (previousAssets_.isNull())
            qunsetenv("QW_ASSETS_DIR");
        else
            qputenv("QW_ASSETS_DIR", previousAssets_);
        Translations::instance().reset();
        Translations::instance().setSettingsFile(QString());
        InvoiceDocStrings::clearCache();
        setPlatformLocaleOverride(std::nullopt);
    }

    QString assets() const { return dir_.filePath("assets"); }

    // Replaces the whole file. A test that writes "de" again loses the fixture's German entries. A
    // failed open ends this helper but not the test that called it.
    void write(const QString& code, const QByteArray& json) {
        QFile f(assets() + "/translations/" + code + ".json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    }

    // Deleted with its contents when the fixture goes; each test gets a fixture of its own.
    QTemporaryDir dir_;
    QByteArray previousAssets_;
};

TEST_F(TranslationFixture, AssetsDirHonoursEnvironment) {
    EXPECT_EQ(assetsDir(), QDir::cleanPath(assets()));
    EXPECT_EQ(translationsDir(), QDir::cleanPath(assets()) + "/translations");
}

TEST_F(TranslationFixture, LookupFallsBackToEnglishThenKey) {
    // The German file has three entries, so most of the cases below have to come from English or
    // end as the key.
    Translations::instance().setLanguage("de");
    const std::pair<const char*, const char*> cases[] = {
        {"common.save", "Speichern"},  // current language
        {"common.cancel", "Cancel"},   // English fallback
        {"jobs.only_en", "English only"},
        {"common.nothing", "common.nothing"},  // neither: the key
        {"deep.level.leaf", "Leaf"},           // deeper nesting
        {"flat.key", "Flat"},                  // flat key at top level
        {"numbers.text", "T"},
        {"numbers.n", "numbers.n"},  // non-text entries are not texts
        {"numbers.list", "numbers.list"},
        {"common", "common"},  // a section is not a text
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(translate(key), expected) << key;
    // A key counts as contained when English alone has it, though German is the current language.
    EXPECT_TRUE(Translations::instance().contains("common.cancel"));
    EXPECT_FALSE(Translations::instance().contains("common.nothing"));
}

TEST_F(TranslationFixture, MissingKeyLoggedOnce) {
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    translate("nowhere.key");
    translate("nowhere.key");
    // The sink refers to the local list, so it has to be replaced before the list goes out of
    // scope.
    log::setSink({});
    EXPECT_EQ(lines.filter("nowhere.key").size(), 1);
}

TEST_F(TranslationFixture, UnreadableFileFallsBackToEnglish) {
    Translations::instance().setLanguage("fr");
    // An unreadable file does not change the chosen language; the texts alone fall back.
    EXPECT_EQ(currentLanguage(), "fr");
    EXPECT_EQ(translate("common.save"), "Save");
}

TEST_F(TranslationFixture, NamedAndPositionalArguments) {
    EXPECT_EQ(translate("common.hello", {{"name", "Ana"}}), "Hello Ana!");
    // An argument's own text is not substituted again.
    EXPECT_EQ(translate("common.hello", {{"name", "{name}"}}), "Hello {name}!");
    // Without the argument the placeholder stays visible.
    EXPECT_EQ(translate("common.hello"), "Hello {name}!");
    EXPECT_EQ(translateArgs("common.pair", {"A", "B"}), "A and B");
    // One value for two places: the first is filled and the second stays visible.
    EXPECT_EQ(translateArgs("common.pair", {"A"}), "A and {}");
    // Named and positional values fill one text together: "{name}: {} of {total}" takes "3" for
    // the unnamed place whatever stands around it.
    EXPECT_EQ(translateArgs("common.mixed", {"3"}, {{"name", "Stock"}, {"total", "9"}}), "Stock: 3 of 9");
    Translations::instance().setLanguage("de");
    EXPECT_EQ(translate("common.hello", {{"name", "Jo"}}), "Hallo Jo!");
}

struct CategoryCase {
    const char* language;
    double count;
    const char* category;
};

// The count is a double because fractions have rules of their own. In Russian 21 is "one" as it
// ends in 1, but 11 is "many" and 1.5 is "other". Zero is "one" in French and Brazilian
// Portuguese, "zero" in Latvian and Arabic, and "other" in English.
TEST(PluralCategory, IcuRulesPerLanguage) {
    const CategoryCase cases[] = {
        {"en", 1, "one"},     {"en", 0, "other"},    {"en", 2, "other"}, {"en", 1.5, "other"}, {"ru", 1, "one"},
        {"ru", 21, "one"},    {"ru", 2, "few"},      {"ru", 24, "few"},  {"ru", 5, "many"},    {"ru", 11, "many"},
        {"ru", 1.5, "other"}, {"ar", 0, "zero"},     {"ar", 1, "one"},   {"ar", 2, "two"},     {"ar", 3, "few"},
        {"ar", 11, "many"},   {"ar", 100, "other"},  {"ja", 1, "other"}, {"ja", 0, "other"},   {"pt-BR", 0, "one"},
        {"pt-BR", 1, "one"},  {"pt-BR", 2, "other"}, {"fr", 0, "one"},   {"lv", 0, "zero"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Translations::pluralCategory(c.language, c.count), c.category) << c.language << " " << c.count;
}

struct PluralCase {
    const char* language;
    double count;
    const char* expected;
};

// The English rules put 0 under "other", yet the entry's own "zero" form is used and gives "No
// jobs". Japanese has no such form here, so 0 gives "0件". Arabic 102 is "other", since 100 to 102
// lie outside its "few" and "many" ranges. Whole counts are printed without decimals.
TEST_F(TranslationFixture, PluralFormsFollowLanguageRules) {
    const PluralCase cases[] = {
        {"en", 0, "No jobs"},
        {"en", 1, "1 job"},
        {"en", 7, "7 jobs"},
        {"en", 2.5, "2.5 jobs"},
        {"ru", 1, "1 работа"},
        {"ru", 3, "3 работы"},
        {"ru", 5, "5 работ"},
        {"ru", 21, "21 работа"},
        {"ru", 1.5, "1.5 работы*"},
        {"ar", 0, "z"},
        {"ar", 2, "t"},
        {"ar", 4, "f"},
        {"ar", 11, "m"},
        {"ar", 102, "x"},
        {"ja", 1, "1件"},
        {"ja", 0, "0件"},
        // de has no plural entry: English forms with English rules
        {"de", 1, "1 job"},
        {"de", 3, "3 jobs"},
    };
    for (const auto& c : cases) {
        Translations::instance().setLanguage(c.language);
        EXPECT_EQ(translatePlural("jobs.count", c.count), c.expected) << c.language << " " << c.count;
    }
}

TEST_F(TranslationFixture, PluralPositionalCountAndPlainEntries) {
    // The "one" form has no placeholder, so the count does not appear.
    EXPECT_EQ(translatePlural("jobs.items", 1), "one item");
    // A "{}" in a plural form takes the count: "{} items" becomes "4 items".
    EXPECT_EQ(translatePlural("jobs.items", 4), "4 items");
    // A plain text entry takes the count too.
    EXPECT_EQ(translatePlural("common.pair", 2), "2 and {}");
    // A caller's own "count" argument wins.
    EXPECT_EQ(translatePlural("jobs.count", 3, {{"count", "three"}}), "three jobs");
    // A plural entry read without a count gives its general form.
    EXPECT_EQ(translate("jobs.count"), "{count} jobs");
    // A missing plural gives its key, as a missing text does, without the count.
    EXPECT_EQ(translatePlural("jobs.absent", 2), "jobs.absent");
}

TEST_F(TranslationFixture, SetLanguageNormalisesSavesAndSignalsOnChange) {
    auto& tr = Translations::instance();
    QStringList changes;
    // The singleton outlives this test and the handler refers to a local list, hence the
    // disconnect further down.
    auto conn = QObject::connect(&tr, &Translations::languageChanged, [&](const QString& code) { changes << code; });
    Translations::instance().setLanguage("pt_BR");
    EXPECT_EQ(currentLanguage(), "pt-BR");
    EXPECT_EQ(translate("common.save"), "Salvar");
    Translations::instance().setLanguage("pt-BR");  // same language: no second signal
    Translations::instance().setLanguage("zz");     // unsupported: English
    EXPECT_EQ(currentLanguage(), "en");
    QObject::disconnect(conn);
    // Three calls came in but two of them changed the language, so two signals are expected.
    EXPECT_EQ(changes, (QStringList{"pt-BR", "en"}));
    // Has to be fatal, since the next line reads the value.
    ASSERT_TRUE(tr.savedLocale().has_value());
    // The language in effect is what gets saved, not the unsupported "zz" that was asked for.
    EXPECT_EQ(languageTagOf(*tr.savedLocale()), "en");
}

TEST_F(TranslationFixture, StartUsesSavedLocaleElsePlatform) {
    auto& tr = Translations::instance();
    // A locale left over in the settings would win over the platform's and make the next check
    // meaningless.
    ASSERT_FALSE(tr.savedLocale().has_value());
    setPlatformLocaleOverride(Locale("pt", QString("BR")));
    tr.start();
    EXPECT_EQ(currentLanguage(), "pt");  // pt (no country) precedes pt-BR

    Translations::instance().setLanguage("de");
    // Puts the language in memory back to English but leaves the settings file alone, so start()
    // finds "de" there again. The platform override to Brazilian Portuguese is still in force and
    // loses to the saved choice.
    tr.reset();
    EXPECT_EQ(currentLanguage(), "en");
    tr.start();
    EXPECT_EQ(currentLanguage(), "de");
    EXPECT_EQ(translate("common.save"), "Speichern");
}

// A top level array and a cut off object both throw. In a valid file, nested keys are joined with
// dots, and an object with an "other" entry becomes a plural instead of a set of texts.
TEST(ParseTranslationJson, RejectsNonObjects) {
    EXPECT_THROW(parseTranslationJson("[1,2]"), std::exception);
    EXPECT_THROW(parseTranslationJson("{"), std::exception);
    const auto t = parseTranslationJson(R"({"a": {"b": "x", "p": {"one": "1", "other": "n"},
                                               "q": {"one": "only one"}}})");
    EXPECT_EQ(t.texts.value("a.b"), "x");
    EXPECT_EQ(t.plurals.value("a.p").value("one"), "1");
    // Without "other" it is an ordinary nested object.
    EXPECT_EQ(t.texts.value("a.q.one"), "only one");
}

// ---- document texts ----

TEST_F(TranslationFixture, DocStringsLoadTextEntriesOfASectionAndCacheThem) {
    write("de", R"({"invoice_doc": {"title": "Rechnung", "n": 3, "nested": {"x": "y"}}})");
    const auto map = InvoiceDocStrings::load("de");
    // The number and the nested object in the section are left out, so the title alone remains.
    EXPECT_EQ(map.size(), 1);
    EXPECT_EQ(map.value("title"), "Rechnung");
    // The file changes on disk; the cached map stays.
    write("de", R"({"invoice_doc": {"title": "Neu"}})");
    EXPECT_EQ(InvoiceDocStrings::load("de").value("title"), "Rechnung");
    InvoiceDocStrings::clearCache();
    EXPECT_EQ(InvoiceDocStrings::load("de").value("title"), "Neu");
}

TEST_F(TranslationFixture, DocStringsUnreadableGiveEmptyCachedMapAndLog) {
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    // Three different causes give the same result, an empty map and one log line.
    EXPECT_TRUE(InvoiceDocStrings::load("sv").isEmpty());          // no file
    EXPECT_TRUE(InvoiceDocStrings::load("fr").isEmpty());          // malformed
    EXPECT_TRUE(InvoiceDocStrings::load("en", "none").isEmpty());  // no section
    // The empty result is cached: a file appearing later is not read.
    write("sv", R"({"invoice_doc": {"title": "Faktura"}})");
    EXPECT_TRUE(InvoiceDocStrings::load("sv").isEmpty());
    log::setSink({});
    // Four loads but three lines: the last one is answered from the cache and logs nothing. It is
    // fatal because the lines are then read by index.
    ASSERT_EQ(lines.size(), 3);
    // Compared up to the colon; the reason that follows is left open.
    EXPECT_TRUE(lines.at(0).startsWith("[InvoiceDocStrings] InvoiceDocStrings: \"sv/invoice_doc\" yüklenemedi: "))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(2).startsWith("[InvoiceDocStrings] InvoiceDocStrings: \"en/none\" yüklenemedi: "));
}

TEST_F(TranslationFixture, DocStringsCallFallsBackToEnglishThenKey) {
    write("en", R"({"invoice_doc": {"title": "Invoice", "total": "Total"}})");
    write("de", R"({"invoice_doc": {"title": "Rechnung"}})");
    // The country part is dropped, so "de_DE" reads the "de" file.
    const auto de = InvoiceDocStrings::forLanguage("de_DE");
    EXPECT_EQ(de.call("title"), "Rechnung");
    // The call operator looks up the same way as call(), here with the English fallback.
    EXPECT_EQ(de("total"), "Total");
    EXPECT_EQ(de.call("missing"), "missing");
    const auto en = InvoiceDocStrings::forLanguage("en");
    EXPECT_EQ(en.call("title"), "Invoice");
    // An unsupported code gives the English texts.
    EXPECT_EQ(InvoiceDocStrings::forLanguage("zz").call("title"), "Invoice");
}

TEST_F(TranslationFixture, JobTitleTranslator) {
    // No setLanguage call comes before this; the German titles follow from the code passed in
    // here.
    const auto translateTitle = jobTitleTranslator("de");
    const std::pair<const char*, const char*> cases[] = {
        {"jobs.repair", "Reparatur"},      // prefix dropped, current language
        {"repair", "Reparatur"},           // looked up whole
        {"jobs.only_en", "English only"},  // English fallback
        {"jobs.unknown", "jobs.unknown"},  // unchanged, prefix kept
        {"Fix the lock", "Fix the lock"},  // plain text unchanged
        {"jobs.", "jobs."},
    };
    for (const auto& [stored, expected] : cases) EXPECT_EQ(translateTitle(stored), expected) << stored;
}

// The program finds its assets relative to itself, installed or in the build tree.
TEST(AssetsBesideProgram, InstalledTreeAndBuildLink) {
    QTemporaryDir root;
    // Cleaned paths have one spelling, so results can be compared as plain strings.
    const auto dir = [&](const QString& rel) { return QDir::cleanPath(root.filePath(rel)); };
    QDir().mkpath(dir("usr/bin"));
    QDir().mkpath(dir("usr/share/quillworth/translations"));
    QDir().mkpath(dir("source/assets/translations"));
    QDir().mkpath(dir("build/src/app"));
    // The build tree reaches the assets through a link beside the program.
    ASSERT_TRUE(QFile::link(dir("source/assets"), dir("build/src/app/assets")));
    QDir().mkpath(dir("elsewhere/bin"));
    QDir().mkpath(dir("elsewhere/share/quillworth"));  // no translations: not an assets folder

    // From bin the search goes one step up and into share/quillworth.
    EXPECT_EQ(assetsDirBeside(dir("usr/bin")), dir("usr/share/quillworth"));
    // Both sides are resolved to their real location, so it does not matter whether the result
    // names the link or its target.
    EXPECT_EQ(QFileInfo(assetsDirBeside(dir("build/src/app")) + "/translations").canonicalFilePath(),
              QFileInfo(dir("source/assets/translations")).canonicalFilePath());
    // A share folder without translations is refused, and an empty string says that nothing was
    // found.
    EXPECT_EQ(assetsDirBeside(dir("elsewhere/bin")), QString());
    EXPECT_EQ(assetsDirBeside(dir("build/src")), QString());  // never a folder further up
}

}  // namespace
