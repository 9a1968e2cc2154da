// Every language file is read the way the program reads it and held against
// the English file: the same keys, the same placeholders, the plural forms its
// language needs, and no sentence left in English.
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "core/languages.h"
#include "core/translations.h"
#include "support/source_dir.h"

using namespace qw;

namespace {

// Gives the table of one language, or an empty one when the file is missing or malformed.
// ADD_FAILURE is used because the fatal ASSERT macros need a function that returns void. The
// failure is recorded and the caller has to stop on the empty table itself.
TranslationTable readTable(const QString& code) {
    QFile file(test::sourcePath(QStringLiteral("assets/translations/%1.json").arg(code)));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no translation file for " << code.toStdString();
        return {};
    }
    try {
        // The parser reports bad input by throwing. Caught here, the message can name the language
        // file.
        return parseTranslationJson(file.readAll());
    } catch (const std::exception& e) {
        ADD_FAILURE() << code.toStdString() << ".json cannot be read: " << e.what();
        return {};
    }
}

// Named placeholders and the number of positional "{}" of a text.
struct Placeholders {
    // A set, so a translation may reorder or repeat named placeholders without counting as
    // different from English.
    QSet<QString> names;
    // Positional ones have no name to compare, so their number has to match.
    qsizetype positional = 0;
    bool operator==(const Placeholders&) const = default;
};

Placeholders placeholdersOf(const QString& text) {
    // A name has to start with a letter or underscore, so "{}" and "{0}" do not match. Group 1 is
    // the name without its braces.
    static const QRegularExpression named(QStringLiteral(R"(\{([A-Za-z_][A-Za-z0-9_]*)\})"));
    Placeholders p;
    for (auto it = named.globalMatch(text); it.hasNext();) p.names.insert(it.next().captured(1));
    p.positional = text.count(QStringLiteral("{}"));
    return p;
}

// Puts the placeholders into a failure message: "{name} owes {amount} for {}" gives "{amount}
// {name} and 1 x {}". With no names at all the first part reads "{}".
std::string describe(const Placeholders& p) {
    QStringList names(p.names.begin(), p.names.end());
    // A QSet has no fixed iteration order; sorting keeps the message the same from run to run.
    names.sort();
    return ("{" + names.join(QStringLiteral("} {")) + "} and " + QString::number(p.positional) + " x {}").toStdString();
}

// The plural forms ICU knows for a language, such as one, few, many and other for "ru". An ICU
// failure gives an empty set, which the caller has to reject before comparing.
QSet<QString> icuCategories(const QString& code) {
    UErrorCode status = U_ZERO_ERROR;
    QString icuName = code;
    // ICU writes its locale ids with an underscore, so "pt-BR" is asked for as "pt_BR".
    icuName.replace(QLatin1Char('-'), QLatin1Char('_'));
    std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(icuName.toUtf8().constData()), status));
    QSet<QString> out;
    if (U_FAILURE(status) || !rules) return out;
    // getKeywords hands over a new enumeration that the caller owns. Each keyword it returns is
    // valid until the next call, so the loop copies it into a QString.
    std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
    int32_t length = 0;
    while (const char* keyword = keywords->next(&length, status)) out.insert(QString::fromLatin1(keyword, length));
    return out;
}

// A text of this many words or more is a sentence and must not stay English.
constexpr qsizetype kSentenceWords = 3;
// Keys whose text is the same in every language (names and formats, not words).
const QSet<QString> kSameInEveryLanguage = {
    QStringLiteral("app_name"),
};

// Words are runs between spaces with two letters or more ("name@example.com" is one).
qsizetype wordCount(const QString& text) {
    // The two letters need not be adjacent, and other characters may stand around them. "{name}"
    // therefore counts as a word, while "a", "12" and "{}" do not: "Hello {name}!" has two words.
    static const QRegularExpression letters(QStringLiteral(R"(\p{L}.*\p{L})"));
    qsizetype n = 0;
    for (const QString& token : text.split(QRegularExpression(QStringLiteral(R"(\s+)")), Qt::SkipEmptyParts))
        if (letters.match(token).hasMatch()) ++n;
    return n;
}

// The parameter is a language code such as "pt-BR"; the suite runs once for each code from
// otherLanguages().
class TranslationFileTest : public ::testing::TestWithParam<std::string> {};

// Texts and plurals are each compared in both directions: English entries against the language for
// gaps, then the language against English for leftovers. Failures inside the loops are not fatal,
// so one run lists the problems of the whole file.
TEST_P(TranslationFileTest, HoldsEveryEnglishEntryWithItsPlaceholdersAndPluralForms) {
    const QString code = QString::fromStdString(GetParam());
    const TranslationTable english = readTable(QStringLiteral("en"));
    const TranslationTable table = readTable(code);
    // An empty table means reading failed or nothing was in it. Going on would report every
    // English key as missing.
    ASSERT_FALSE(english.isEmpty());
    ASSERT_FALSE(table.isEmpty());
    const std::string lang = code.toStdString();

    for (auto it = english.texts.constBegin(); it != english.texts.constEnd(); ++it) {
        const std::string key = it.key().toStdString();
        const auto found = table.texts.constFind(it.key());
        if (found == table.texts.constEnd()) {
            ADD_FAILURE() << lang << ": missing " << key;
            continue;
        }
        EXPECT_EQ(placeholdersOf(*found), placeholdersOf(*it))
            << lang << " " << key << ": " << describe(placeholdersOf(*found)) << " but English has "
            << describe(placeholdersOf(*it));
        // A blank English text may stay blank in translation; a text with content may not become
        // blank.
        if (!it->trimmed().isEmpty()) {
            EXPECT_FALSE(found->trimmed().isEmpty()) << lang << ": empty " << key;
        }
        // Short texts may match English by chance, as "PIN" does with one word. "Please try again"
        // has three and is reported when it comes back unchanged.
        if (*found == *it && wordCount(*it) >= kSentenceWords && !kSameInEveryLanguage.contains(it.key()))
            ADD_FAILURE() << lang << ": still English: " << key << " = " << it->toStdString();
    }
    for (auto it = table.texts.constBegin(); it != table.texts.constEnd(); ++it)
        EXPECT_TRUE(english.texts.contains(it.key())) << lang << ": not in English: " << it.key().toStdString();

    // Without this set the plural comparison below would have nothing to hold the forms against.
    const QSet<QString> categories = icuCategories(code);
    ASSERT_FALSE(categories.isEmpty()) << lang;
    for (auto it = english.plurals.constBegin(); it != english.plurals.constEnd(); ++it) {
        const std::string key = it.key().toStdString();
        const auto found = table.plurals.constFind(it.key());
        if (found == table.plurals.constEnd()) {
            ADD_FAILURE() << lang << ": missing plural " << key;
            continue;
        }
        // "zero" is added when English has its own text for it, even where the language's rules
        // lack that form. Russian then needs five forms: one, few, many, other and zero.
        QSet<QString> wanted = categories;
        if (it->contains(QStringLiteral("zero"))) wanted.insert(QStringLiteral("zero"));
        const QStringList have = found->keys();
        // The sets must be equal, so a form the language does not use fails just as a lacking one
        // does.
        EXPECT_EQ(QSet<QString>(have.begin(), have.end()), wanted) << lang << " " << key;
        // A form may leave out a placeholder, as "one item" leaves out the number, so names are
        // checked one way: each must be "count" or occur in some English form of the same key.
        QSet<QString> allowed = {QStringLiteral("count")};
        for (const QString& form : *it) allowed |= placeholdersOf(form).names;
        for (auto form = found->constBegin(); form != found->constEnd(); ++form) {
            const QSet<QString> unknown = placeholdersOf(*form).names - allowed;
            EXPECT_TRUE(unknown.isEmpty()) << lang << " " << key << "." << form.key().toStdString()
                                           << " names a placeholder English does not fill";
        }
    }
    for (auto it = table.plurals.constBegin(); it != table.plurals.constEnd(); ++it)
        EXPECT_TRUE(english.plurals.contains(it.key()))
            << lang << ": not a plural in English: " << it.key().toStdString();
}

// The fallback language is left out, since the others are measured against it.
std::vector<std::string> otherLanguages() {
    std::vector<std::string> codes;
    for (const QString& code : supportedLanguageCodes())
        if (code != kFallbackLanguage) codes.push_back(code.toStdString());
    return codes;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TranslationFileTest, ::testing::ValuesIn(otherLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             // Test names may hold only letters, digits and underscores, so
                             // "pt-BR" becomes "ptBR".
                             std::erase(name, '-');
                             return name;
                         });

// The check itself: a file that drops a key, changes a placeholder, lacks a
// plural form or keeps a sentence in English is caught.
TEST(TranslationFileCheck, PlaceholdersAndSentencesAreTold) {
    EXPECT_EQ(placeholdersOf(QStringLiteral("{name} owes {amount} for {}")),
              (Placeholders{{QStringLiteral("name"), QStringLiteral("amount")}, 1}));
    EXPECT_FALSE(placeholdersOf(QStringLiteral("{name} owes {betrag}")) ==
                 placeholdersOf(QStringLiteral("{name} owes {amount}")));
    // Neither text has a named placeholder; the counts of 2 and 1 alone tell them apart.
    EXPECT_FALSE(placeholdersOf(QStringLiteral("{} of {}")) == placeholdersOf(QStringLiteral("{} of")));
    EXPECT_EQ(wordCount(QStringLiteral("PIN")), 1);
    EXPECT_EQ(wordCount(QStringLiteral("Please try again")), 3);
    EXPECT_EQ(wordCount(QStringLiteral("name@example.com")), 1);
    EXPECT_EQ(icuCategories(QStringLiteral("ar")).size(), 6);
    EXPECT_EQ(icuCategories(QStringLiteral("ru")), (QSet<QString>{QStringLiteral("one"), QStringLiteral("few"),
                                                                  QStringLiteral("many"), QStringLiteral("other")}));
    EXPECT_EQ(icuCategories(QStringLiteral("ja")), QSet<QString>{QStringLiteral("other")});
    // Shows that a code with a hyphen reaches ICU. The two are compared with each other, not with
    // a written list of forms.
    EXPECT_EQ(icuCategories(QStringLiteral("pt-BR")), icuCategories(QStringLiteral("pt")));
}

}  // namespace
