#include "search_fixture.h"

#include "search/search_normalizer.h"
#include "support/literals.h"

namespace qw {
namespace {

TEST(SearchNormalizer, FoldsCaseAccentsAndScriptVariants) {
    struct Case {
        const char* in;
        const char* folded;
    } cases[] = {
        {"Çağrı", "cagri"},       {"İSTANBUL", "istanbul"},
        {"ISTANBUL", "istanbul"}, {"ıstanbul", "istanbul"},
        {"ΣΟΦΊΑ", "σοφια"},       {"ΚΩΣ", "κωσ"},
        {"Ёлка", "елка"},         {"أحمد", "احمد"},
        {"مدرسه", "مدرسة"},       {"Straße", "straße"},
        {"STRAẞE", "straße"},     {"Œuvre", "œuvre"},
        {"Ærø", "ærø"},  // æ has no group, ø folds to o? no: ø is a member of o
        {"12.5-/", "12.5-/"},     {"", ""},
    };
    for (const Case& c : cases) {
        const QString in = u(c.in);
        QString expected = u(c.folded);
        if (QLatin1String(c.in) == QLatin1String("Ærø")) expected = u("æro");
        const QString folded = searchTokens(in);
        EXPECT_EQ(folded, expected) << c.in;
        EXPECT_EQ(folded.toUcs4().size(), in.toUcs4().size()) << c.in;
    }
}

TEST(SearchNormalizer, CompactKeyDropsSeparatorsAndSpellsOutLigatures) {
    struct Case {
        const char* in;
        const char* key;
    } cases[] = {
        {"Müller-Lüdenscheidt", "mullerludenscheidt"},
        {"34 ABC 123", "34abc123"},
        {"a\\b_c.d/e", "abcde"},
        {"Straße", "strasse"},
        {"STRASSE", "strasse"},
        {"Œuvre", "oeuvre"},
        {"Æther", "aether"},
    };
    for (const Case& c : cases) EXPECT_EQ(compactSearchKey(u(c.in)), u(c.key)) << c.in;
}

TEST(SearchNormalizer, SplitsWordsAndStripsEdgePunctuation) {
    struct Case {
        const char* in;
        QStringList words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"(Ali),  Veli.", {"Ali", "Veli"}},
        {"!!! ?", {"!!!", "?"}},
        {"12.5 o'neil", {"12.5", "o'neil"}},
        {"«Zoë» „quoted“ ‘x’ …end…", {"Zoë", "quoted", "x", "end"}},
        {"tab\tand\nnewline", {"tab", "and", "newline"}},
    };
    for (const Case& c : cases) {
        QStringList expected;
        for (const QString& w : c.words) expected << w;
        EXPECT_EQ(splitSearchWords(u(c.in)), expected) << c.in;
    }
}

TEST(SearchNormalizer, DerivedMapsHaveTheirDocumentedShape) {
    EXPECT_EQ(SearchNormalizer::foldingGroups().size(), 31);
    EXPECT_EQ(SearchNormalizer::letterFoldMap().size(), 130);
    EXPECT_EQ(SearchNormalizer::sqlFoldMap().size(), 265u);
    EXPECT_EQ(SearchNormalizer::globClassMap().size(), 245);
    for (auto it = SearchNormalizer::letterFoldMap().cbegin(); it != SearchNormalizer::letterFoldMap().cend(); ++it)
        EXPECT_EQ(SearchNormalizer::lower(it.key()), it.key());
    const auto& table = SearchNormalizer::foldingTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        EXPECT_GT(it.key().toUcs4().first(), 127u);
        EXPECT_FALSE(it.value().isEmpty());
        EXPECT_EQ(SearchNormalizer::lowerSimple(it.value()), it.value());
    }
    EXPECT_EQ(table.value(u("ẞ")), u("ss"));
    EXPECT_EQ(table.value(u("Æ")), u("ae"));
    EXPECT_EQ(table.value(u("İ")), u("i"));
    EXPECT_EQ(table.value(u("Ж")), u("ж"));  // a Cyrillic capital outside the groups
    EXPECT_EQ(SearchNormalizer::globClassMap().value(U'I'), u("iIìÌíÍîÎïÏıİīĪĭĬįĮ"));
    EXPECT_EQ(SearchNormalizer::globClassMap().value(U'ς'), u("σΣς"));
}

// The SQL sort key must agree with the in-memory folding for sorting names.
TEST(SearchNormalizer, FoldedLowerColumnSortsLikeFolding) {
    test::TestDb db;
    struct Case {
        const char* in;
        const char* key;
    } cases[] = {
        {"Ärzte", "arzte"}, {"ARZT", "arzt"}, {"Ömer", "omer"},    {"Straße", "strasse"},
        {"ΣΟΦΊΑ", "σοφια"}, {"ЖУК", "жук"},   {"Œuvre", "oeuvre"}, {"İpek Işık", "ipek isik"},
    };
    for (const Case& c : cases) {
        const QStringList out =
            db.column(QStringLiteral("SELECT ") + foldedLowerColumn(QStringLiteral("?")), {u(c.in)});
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0], u(c.key)) << c.in;
    }
    // Stored bytes the SQL key reads without QString: it must still agree with
    // foldedSortKey() of the text as Qt decodes it, malformed bytes included.
    const char* const stored[] = {
        "536B6F6461",                  // Skoda
        "C5A06B6F646120444F424CC392",  // Škoda DOBLÒ
        "C39F20C386",                  // ß Æ: one letter to two
        "D096D0A3D09A",                // ЖУК
        "E1BA9E",                      // ẞ, three bytes
        "41F09F9A9742",                // A, a four-byte emoji, B
        "4180C3",                      // a lone continuation byte, then a cut sequence
        "C0AF41",                      // an overlong slash
        "EDA080",                      // an encoded surrogate
        "EFBFBE41",                    // U+FFFE
    };
    for (const char* hex : stored) {
        const QByteArray bytes = QByteArray::fromHex(hex);
        // Compared as bytes: the sort compares bytes, and decoding would hide malformed ones.
        const QStringList out =
            db.column(QStringLiteral("SELECT hex(") +
                      foldedLowerColumn(QStringLiteral("CAST(x'") + QLatin1String(hex) + QStringLiteral("' AS TEXT)")) +
                      QLatin1Char(')'));
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0], QString::fromLatin1(foldedSortKey(QString::fromUtf8(bytes)).toUtf8().toHex().toUpper()))
            << hex;
    }
    db.exec("CREATE TABLE n (id TEXT, name TEXT)");
    db.exec("INSERT INTO n VALUES ('1','Zeynep'),('2','Ärzte'),('3','arzt'),('4','Arzt'),('5',NULL)");
    const QStringList order =
        db.column(QStringLiteral("SELECT id FROM n ORDER BY ") +
                  foldedLowerColumn(QStringLiteral("COALESCE(name, '')")) + QStringLiteral(", id"));
    EXPECT_EQ(order, (QStringList{"5", "3", "4", "2", "1"}));
}

}  // namespace
}  // namespace qw
