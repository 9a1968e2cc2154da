// The search index narrows rows without changing what a search finds: the
// fold keeps every pattern match, and a search through the index gives the
// same rows as the matcher alone.
#include "bind_sql_params.h"
#include "search/search_filter_builder.h"
#include "search/search_index.h"
#include "search/search_sql_functions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace qw {
namespace {

// Every code point a search word may hold, against every stored code point
// its pattern accepts: the folded forms must be equal, or the index would
// miss a row the matcher takes.
TEST(SearchIndexFold, EveryCharacterAPatternAcceptsFoldsLikeTheWordCharacter) {
    // Counts the pairs compared, so that the check after the loops can tell a real pass from one
    // that compared nothing.
    int checked = 0;
    QStringList wrong;
    // Starts at 1, leaving out the null character, and ends at 0x1FFFF. Surrogates are skipped
    // because they are halves of a UTF-16 pair and not characters of their own.
    for (char32_t c = 1; c < 0x20000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const QString word = QString::fromUcs4(&c, 1);
        const QList<uint> pattern = globPatternOf(word).toUcs4();
        // "*", then one literal or one [class], then "*".
        QList<uint> accepted = pattern.mid(1, pattern.size() - 2);
        // A pattern such as *[sS]* is down to [sS] here and now loses its brackets, leaving s and
        // S. The size test keeps a lone bracket character whole.
        if (accepted.size() > 1 && accepted.first() == U'[' && accepted.last() == U']')
            accepted = accepted.mid(1, accepted.size() - 2);
        const QString folded = searchFoldText(word);
        for (uint t : accepted) {
            ++checked;
            const char32_t stored = t;
            // At most ten pairs are collected, so a broken fold gives a readable message and not
            // thousands of entries.
            if (searchFoldText(QString::fromUcs4(&stored, 1)) != folded && wrong.size() < 10)
                wrong << QStringLiteral("U+%1 / U+%2")
                             .arg(uint(c), 4, 16, QLatin1Char('0'))
                             .arg(t, 4, 16, QLatin1Char('0'));
        }
    }
    // The loop tries 0x1FFFF - 0x800 = 129023 code points and the bound is 129024. One accepted
    // character for each would not pass, so at least some patterns must have yielded a class of
    // several.
    EXPECT_GT(checked, 0x20000 - 0x800);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
}

// One part that is too short is enough to give no query at all, even beside a longer one. The text
// "a-b" has three characters as typed and still falls short, and "ßt" does too, so ß does not
// count as two letters here.
TEST(SearchIndexFold, QueryNeedsThreeFoldedCharactersInEveryPart) {
    EXPECT_FALSE(searchIndexQuery({QStringLiteral("ab")}, std::nullopt));
    EXPECT_FALSE(searchIndexQuery({QStringLiteral("abc")}, QStringLiteral("a-b")));
    EXPECT_FALSE(searchIndexQuery({QStringLiteral("strasse"), QStringLiteral("ßt")}, std::nullopt));
    const auto quoted = searchIndexQuery({QStringLiteral("a\"b")}, std::nullopt);
    ASSERT_TRUE(quoted);
    // The quote inside the word is doubled, because a single one would end the quoted string
    // early. The letters come out in upper case, the form the fold gives.
    EXPECT_EQ(quoted->toStdString(), "body : (\"A\"\"B\")");
}

// Holds one in-memory table and its index, filled so that rows reach the index by different
// routes: present before it was made, inserted later, updated, and inserted then deleted.
class SearchIndexQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // The functions belong to this connection, so they are registered before any SQL that
        // might call them.
        ASSERT_EQ(registerSearchSqlFunctions(db_), SQLITE_OK);
        exec("CREATE TABLE t (id TEXT PRIMARY KEY, name TEXT, plate TEXT, year INTEGER, items TEXT)");
        spec_.table = QStringLiteral("t");
        // These are SQL expressions, not just names: the year is searched as text through a cast,
        // while the watched list below names the plain column.
        spec_.columns = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("plate"),
                         QStringLiteral("CAST(year AS TEXT)")};
        spec_.jsonColumns = {QStringLiteral("items")};
        spec_.compactColumns = {QStringLiteral("plate")};
        spec_.watchedColumns = {QStringLiteral("name"), QStringLiteral("plate"), QStringLiteral("year"),
                                QStringLiteral("items")};
        // Some rows before the index exists, some after.
        row("r1", "Ömer Yılmaz", "AB-12 CD", 2019, R"([{"name":"Transponder \u00e7ip"}])");
        row("r2", "Hans Müller STRASSE", "XY 99", 2021, R"([{"name":12.50},{"name":"Cylinder 30\/30"}])");
        // Has to stay between the rows: r1 and r2 test the filling from existing content, and the
        // later ones test that changes are followed.
        ensureSearchIndex(db_, spec_);
        // The items text is not valid JSON, yet the row must still be found by its name, as the
        // σοφια case expects.
        row("r3", "İstanbul ıssız Σοφία", "K-LM 7", 1999, "not json");
        row("r4", "Straße Ærø œuvre", "ab12cd", 2005, R"([{"name":"x\"y"}])");
        row("r5", "ǅemal ſtraße Kelvin", "Q_R/S.T", 2010, nullptr);
        exec("UPDATE t SET name = 'Hans Müller Strasse' WHERE id = 'r2'");
        // The row comes and goes after the index was made, so a search for zombie would show an
        // entry left behind.
        exec("INSERT INTO t (id, name) VALUES ('gone', 'Zombie'); DELETE FROM t WHERE id = 'gone'");
    }
    // SQLite refuses to close a connection that still has open statements, which is why the
    // helpers finalize theirs before returning.
    void TearDown() override { sqlite3_close(db_); }

    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // The values are bound in the column order of CREATE TABLE. SQLITE_TRANSIENT makes SQLite copy
    // each text, and a null items pointer is stored as SQL NULL.
    void row(const char* id, const char* name, const char* plate, int year, const char* items) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, plate, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 4, year);
        if (items)
            sqlite3_bind_text(s, 5, items, -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(s, 5);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }

    // Runs one search and returns the matching ids in id order. Failures come back as text in the
    // same list, so they show up in the comparison with the expected ids.
    QStringList ids(const QString& text, bool indexed) {
        SearchFilterOptions o;
        o.compactColumns = spec_.compactColumns;
        o.jsonListColumns = {{QStringLiteral("t.items"), {QStringLiteral("name")}}};
        // Only these options differ between the two kinds of search, so a difference in the rows
        // must come from the index.
        if (indexed) {
            o.indexTable = spec_.indexTable();
            o.indexedRowid = QStringLiteral("t.rowid");
            refreshSearchIndex(db_, spec_);
        }
        const auto f = buildSearchFilter(spec_.columns, text, o);
        if (!f) return {QStringLiteral("<no filter>")};
        // Judged by the SQL text: the filter used the index if it names the index table. Each call
        // that gets a filter overwrites the flag.
        usedIndex_ = f->sql.contains(spec_.indexTable());
        const QByteArray sql =
            (QStringLiteral("SELECT id FROM t WHERE ") + f->sql + QStringLiteral(" ORDER BY id")).toUtf8();
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &s, nullptr) != SQLITE_OK) return {sqlite3_errmsg(db_)};
        test::bindSqlParams(s, f->params);
        QStringList out;
        int rc;
        // The last result code is kept, because a loop that ended on an error would otherwise look
        // like a shorter list of rows.
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        if (rc != SQLITE_DONE) out << QStringLiteral("<error: %1>").arg(sqlite3_errmsg(db_));
        sqlite3_finalize(s);
        return out;
    }

    sqlite3* db_ = nullptr;
    SearchIndexSpec spec_;
    bool usedIndex_ = false;
};

TEST_F(SearchIndexQueryTest, ThroughTheIndexTheSameRowsAsTheMatcherAlone) {
    struct Case {
        const char* text;
        bool usesIndex;
        std::optional<QStringList> expected;  // none: only "the same as the matcher alone"
    };
    // "müller 1999" has one word in r2 and the other in r3, so it finds nothing: all words must
    // match in the same row.
    const std::vector<Case> table = {
        {"omer", true, QStringList{"r1"}},
        {"YILMAZ", true, QStringList{"r1"}},
        {"istanbul", true, std::nullopt},
        {"ISSIZ", true, std::nullopt},
        {"σοφια", true, QStringList{"r3"}},
        {"ΣΟΦΊΑ", true, QStringList{"r3"}},
        {"strasse", true, std::nullopt},  // ß and ss both ways
        {"straße", true, std::nullopt},
        {"aero", true, std::nullopt},
        {"oeuvre", true, std::nullopt},
        {"ǆemal", true, std::nullopt},
        {"kelvin", true, QStringList{"r5"}},
        {"çip", true, QStringList{"r1"}},           // escaped in the stored JSON
        {"12.5", true, QStringList{"r2"}},          // a number in the JSON list, as SQLite writes it
        {"30/30", true, QStringList{"r2"}},         // escaped slash
        {"x\"y", true, QStringList{"r4"}},          // escaped quote
        {"ab12cd", true, QStringList{"r1", "r4"}},  // compact plate
        {"ab-12", true, std::nullopt},
        {"qrst", true, QStringList{"r5"}},
        {"2019", true, QStringList{"r1"}},
        {"müller 2021", true, QStringList{"r2"}},
        {"müller 1999", true, QStringList{}},
        {"zombie", true, QStringList{}},         // deleted row
        {"ab", false, QStringList{"r1", "r4"}},  // too short for trigrams: the matcher alone
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QStringList plain = ids(text, false);
        // Must run after the plain search, since the flag checked next describes the latest call.
        const QStringList indexed = ids(text, true);
        EXPECT_EQ(usedIndex_, c.usesIndex);
        EXPECT_EQ(indexed.join(u',').toStdString(), plain.join(u',').toStdString());
        if (c.expected) {
            EXPECT_EQ(indexed.join(u',').toStdString(), c.expected->join(u',').toStdString());
        }
    }
}

}  // namespace
}  // namespace qw
