// Vault categories are typed by users: whatever they hold reaches SQL as
// bound values, in the search's category condition and in the exact filter.
#include "queries_fixture.h"

#include "data/queries/vault_dao.h"

namespace qw::test {
namespace {

// Stores vault entries under user-typed categories and reads them back through the list query,
// once by a searched word and once by the exact category. entry() writes raw rows for user u1,
// query() builds a request for the same user, and the test compares the ids the watched list
// returns.
class VaultCategoriesTest : public QueriesTest {
protected:
    void entry(const char* id, const QString& title, const QString& category) {
        insert("vault", {{"id", id}, {"user_id", "u1"}, {"title", title}, {"category", category}});
    }

    VaultRowsQuery query(const QStringList& categories, std::optional<QString> text) {
        VaultRowsQuery q;
        q.userId = QStringLiteral("u1");
        q.limit = 50;
        q.sortColumn = VaultSortColumn::title;
        q.descending = false;
        q.settings = fixtureSettings();
        // The keys are matched before the next line moves text away; with the two lines swapped,
        // the match would run on a moved-from string.
        q.categoryMatches = matchingVaultCategoryKeys(text, categories, fixtureTranslate);
        q.searchText = std::move(text);
        return q;
    }
};

TEST_F(VaultCategoriesTest, HostileCategoryNamesAreBoundNeverSpliced) {
    const QString quotes = QStringLiteral("Bob's \"keys\" ') OR 1=1 --");
    const QString percent = QStringLiteral("50% _off_");
    // The NUL sits in the middle, so a step that treats the name as a C string would cut it to
    // "nul". The last check of the test looks for exactly that.
    const QString withNul = QStringLiteral("nul") + QChar(0) + QStringLiteral("cat");
    const QString longName = QStringLiteral("lengthy") + QString(10240, u'x');
    const QStringList categories = {quotes, percent, withNul, longName, QStringLiteral("vault.cat_accounts")};
    entry("q", QStringLiteral("First"), quotes);
    entry("p", QStringLiteral("Second"), percent);
    entry("n", QStringLiteral("Third"), withNul);
    entry("l", QStringLiteral("Fourth"), longName);
    entry("plain", QStringLiteral("Fifth"), QStringLiteral("vault.cat_accounts"));

    struct Case {
        const char* name;
        QString search;
        QStringList expected;
    };
    // Each word is found only through a category label (no title holds it).
    const std::vector<Case> cases = {
        {"quotes and a comment marker", QStringLiteral("keys"), {"q"}},
        {"LIKE wildcards in the name", QStringLiteral("off"), {"p"}},
        {"a NUL inside the name", QStringLiteral("nul"), {"n"}},
        {"a 10 kB name", QStringLiteral("lengthy"), {"l"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VaultRowsQuery q = query(categories, c.search);
        const SelectStatement s = VaultDao::listStatement(q);
        // Eight characters are enough to spot a spliced name: "50% _off" for the second one, and
        // the whole of the seven-character NUL name.
        for (const QString& cat : categories) EXPECT_FALSE(s.sql().contains(cat.left(8)));
        EXPECT_EQ(joined(firstIds(db().dao<VaultDao>().watchForList(q))), joined(c.expected));
    }

    // The exact filter takes the stored entry, byte for byte.
    for (const auto& [cat, id] :
         std::vector<std::pair<QString, const char*>>{{quotes, "q"}, {percent, "p"}, {withNul, "n"}, {longName, "l"}}) {
        VaultRowsQuery q = query(categories, std::nullopt);
        q.category = cat;
        EXPECT_EQ(joined(firstIds(db().dao<VaultDao>().watchForList(q))), id);
    }
    // "nul" is the stored name cut at its NUL. It equals no stored category, so the list must be
    // empty; getting "n" back would mean that the name was shortened on its way in.
    VaultRowsQuery truncated = query(categories, std::nullopt);
    truncated.category = QStringLiteral("nul");
    EXPECT_EQ(joined(firstIds(db().dao<VaultDao>().watchForList(truncated))), "");
}

}  // namespace
}  // namespace qw::test
