// The stock list over one small fixture: the six orders with their id
// tie-break across pages, the search by text, amount and translated category
// label, the low-stock filter, the three counts and the search's id set, and the signed-out
// user.
#include "features_fixture.h"

#include "features/inventory/inventory_repo.h"

namespace qw::test {
namespace {

// Every test starts from freshly inserted rows, with one signed-in user and a repo built on that
// user's client. The expected ids and counts in the tests depend on these exact names, prices,
// dates and quantities, so a change to one row can shift several tables.
class InventoryListTest : public FeaturesTest {
protected:
    // The base setup runs first and the sign-in follows, because the rows inserted below carry the
    // user's id.
    void SetUp() override {
        FeaturesTest::SetUp();
        user = signIn();
        FeatureRepo::Deps d = deps();
        // The translator is replaced before the repo is built from these dependencies. It knows a
        // single key and returns any other unchanged, so the category search depends on no
        // language file.
        d.translate = [](const QString& key) {
            return key == QLatin1String("inventory.cat_locks") ? QStringLiteral("Schlösser") : key;
        };
        repo = std::make_unique<InventoryRepo>(d);

        // The critical quantity is 5 for all of these, so 10 is in stock, 3 is low and 0 is out.
        // This item has neither a price nor an update time, which exercises both fallbacks in the
        // sort orders.
        item("i1", "Éclair key", SqlValue(), 10, "2024-01-01T00:00:00.000000Z", SqlValue());
        item("i2", "Eclair key", 5.0, 3, "2023-01-01T00:00:00.000000Z", "2024-02-01T00:00:00.000000Z");
        item("i3", "Zeta", 12.5, 0, "2023-01-01T00:00:00.000000Z", "2024-01-15T00:00:00.000000Z");
        item("i4", "alpha", 20.0, 10, "2023-01-01T00:00:00.000000Z", "2024-03-01T00:00:00.000000Z");
        item("i5", "Box", 13.0, 10, "2023-01-01T00:00:00.000000Z", "2024-01-10T00:00:00.000000Z");
        item("i6", "Cheap", 11.99, 10, "2023-01-01T00:00:00.000000Z", "2024-01-05T00:00:00.000000Z");
        exec("UPDATE inventory SET category = 'inventory.cat_locks' WHERE id = 'i3'");
        // Gives the search for 12 a match through the tier price alone, since the main price is
        // 20. The next item, priced 13 with a cost of 1, can match only through its notes.
        exec("UPDATE inventory SET price_2 = 12.0 WHERE id = 'i4'");
        exec("UPDATE inventory SET notes = 'shelf 12', cost_price = 1.0 WHERE id = 'i5'");
        // Never listed: a deleted item and another user's.
        item("x1", "Alpha deleted", 12.0, 0, "2025-01-01T00:00:00.000000Z", SqlValue());
        // With a price of 12 and a quantity of 0, this item would show up in the amount search and
        // the out-of-stock count if the deletion were ignored. The other user's "Aardvark" would
        // likewise lead the list by name.
        exec("UPDATE inventory SET deleted_at = 'now' WHERE id = 'x1'");
        insert("inventory", {{"id", "x2"}, {"user_id", "someone-else"}, {"name", "Aardvark"}, {"price", 12.0}});
        // Uses: Zeta three removals (one by an inbound order), alpha one, Box one addition.
        history("h1", "i3", "remove", SqlValue());
        history("h2", "i3", "remove", SqlValue());
        history("h3", "i3", "remove", "order-1");
        history("h4", "i4", "remove", SqlValue());
        history("h5", "i5", "add", SqlValue());
    }

    void exec(const char* sql) { db().executeBlocking(QString::fromLatin1(sql)); }
    // An empty SqlValue leaves the price or update time unset. The name is read as UTF-8 because
    // one of them has an accent.
    void item(const char* id, const char* name, SqlValue price, qint64 quantity, SqlValue created, SqlValue updated) {
        insert("inventory", {{"id", id},
                             {"user_id", user},
                             {"name", QString::fromUtf8(name)},
                             {"price", price},
                             {"quantity", quantity},
                             {"critical_quantity", qint64(5)},
                             {"created_at", created},
                             {"updated_at", updated}});
    }
    void history(const char* id, const char* item, const char* type, SqlValue inbound) {
        insert(
            "inventory_history",
            {{"id", id}, {"item_id", item}, {"user_id", user}, {"type", type}, {"linked_inbound_order_id", inbound}});
    }
    // Takes the first value the stream gives. With none it returns -1, which no real count can be,
    // so silence is not mistaken for 0.
    qint64 countOf(ListStream<qint64> s) {
        const std::vector<qint64> v = await(firstList(std::move(s)));
        return v.empty() ? -1 : v.front();
    }

    QString user;
    std::unique_ptr<InventoryRepo> repo;
};

// The id tie-break runs upwards even in the descending name order, so i1 stays ahead of i2 both
// ways. Without it, a page boundary between equal names could repeat or drop an item: by name from
// A to Z, a limit of 4 cuts right between those two. Names also sort without regard to case, as
// "alpha" comes before "Box".
TEST_F(InventoryListTest, EveryOrderEndsWithTheId) {
    struct Case {
        InventorySort sort;
        const char* ids;
    };
    const Case cases[] = {
        // The accented name sorts with its plain twin; equal names by id.
        {InventorySort::nameAz, "i4,i5,i6,i1,i2,i3"},
        {InventorySort::nameZa, "i3,i1,i2,i6,i5,i4"},
        // Never updated: by its creation.
        {InventorySort::recent, "i4,i2,i3,i5,i6,i1"},
        // Zeta's two uses (the inbound order's removal is none), then by name.
        {InventorySort::mostUsed, "i3,i4,i5,i6,i1,i2"},
        // No price counts as 0.
        {InventorySort::priceLowHigh, "i1,i2,i6,i3,i5,i4"},
        {InventorySort::priceHighLow, "i4,i5,i3,i6,i2,i1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.sort).toStdString());
        // The limit of 30 is above the six visible items, so this is the complete list that the
        // shorter pages are held against.
        const QString all = firstIds(repo->watchList(30, std::nullopt, std::nullopt, false, c.sort)).join(',');
        EXPECT_EQ(all, QString::fromLatin1(c.ids));
        // A shorter page is the start of the longer one.
        for (qint64 limit : {2, 3, 4})
            EXPECT_TRUE(
                all.startsWith(firstIds(repo->watchList(limit, std::nullopt, std::nullopt, false, c.sort)).join(',')))
                << limit;
    }
}

// In the search for 12, i3 matches by its price of 12.5, i4 by its tier price and i5 by its notes,
// while 11.99 stays out. For "eclair 5" both accented and plain names match the word, but only i2
// has the price 5. "schlosser" finds the label with the umlaut.
TEST_F(InventoryListTest, SearchFilterAndCounts) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<QString> category;
        bool lowStockOnly;
        const char* ids;  // in the recent order
        // Low and out do not overlap: an item with quantity 0 counts as out only. The low-stock
        // filter takes in both, so its total of 2 is one low and one out.
        qint64 total, low, out;
    };
    const Case cases[] = {
        {"everything", "", std::nullopt, false, "i4,i2,i3,i5,i6,i1", 6, 1, 1},
        {"an amount finds 12.00 to 12.99 in price, cost or tier price, and the text 12", "12", std::nullopt, false,
         "i4,i3,i5", 3, 0, 1},
        {"a category by its translated label", "schlosser", std::nullopt, false, "i3", 1, 0, 1},
        {"words must all match", "eclair 5", std::nullopt, false, "i2", 1, 1, 0},
        {"the category key exactly", "", QStringLiteral("inventory.cat_locks"), false, "i3", 1, 0, 1},
        {"low stock includes the empty ones", "", std::nullopt, true, "i2,i3", 2, 1, 1},
        {"a blank search is no search", "  ", std::nullopt, false, "i4,i2,i3,i5,i6,i1", 6, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InventoryListFilter f;
        f.searchText = QString::fromUtf8(c.text);
        f.category = c.category;
        f.lowStockOnly = c.lowStockOnly;
        // The list and the id set take an optional search, so blank text becomes no value here.
        // The counts get the filter with its text untouched and have to ignore the blanks
        // themselves.
        const std::optional<QString> search =
            f.searchText.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(f.searchText);
        // The sort is left at the filter's default, which has to be the recent order for these ids
        // to match.
        EXPECT_EQ(firstIds(repo->watchList(30, search, f.category, f.lowStockOnly, f.sort)).join(','),
                  QString::fromLatin1(c.ids));
        EXPECT_EQ(countOf(repo->totalCount(f)), c.total);
        EXPECT_EQ(countOf(repo->lowStockCount(f)), c.low);
        EXPECT_EQ(countOf(repo->outOfStockCount(f)), c.out);
        // The search's id set is the same rows, read without the list's order.
        if (!c.category && !c.lowStockOnly) {
            // listIds takes no category or low-stock argument, so only the rows without those
            // filters can be compared, and as sets because order does not count.
            const QStringList want = QString::fromLatin1(c.ids).split(QLatin1Char(','));
            EXPECT_EQ(await(repo->listIds(30, search)), QSet<QString>(want.begin(), want.end()));
        }
    }
}

TEST_F(InventoryListTest, SignedOutSeesNothing) {
    // The dependencies hold a plain pointer to this client, so it is declared before the repo and
    // outlives it.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    FeatureRepo::Deps d = deps();
    d.client = signedOut.get();
    const InventoryRepo anonymous(d);
    EXPECT_TRUE(firstIds(anonymous.watchList(30)).isEmpty());
    // The signed-in user's rows are in the database, so the zeros come from the missing user. They
    // also show that the count streams still deliver a value, as countOf would otherwise give -1.
    EXPECT_EQ(countOf(anonymous.totalCount({})), 0);
    EXPECT_EQ(countOf(anonymous.lowStockCount({})), 0);
    EXPECT_EQ(countOf(anonymous.outOfStockCount({})), 0);
    EXPECT_TRUE(await(anonymous.listItems()).empty());
    EXPECT_TRUE(await(anonymous.listIds(30, QStringLiteral("key"))).isEmpty());
}

TEST_F(InventoryListTest, TheCategoryTreeAndTheSearchRecord) {
    const std::vector<InventoryCategory> tree = repo->inventoryStructure();
    // Stops here on a wrong size, since the lines below index the first and the last category.
    ASSERT_EQ(tree.size(), 6u);
    EXPECT_EQ(tree[0].name, "inventory.cat_keys");
    EXPECT_EQ(tree[5].name, "inventory.cat_supplies");
    // "Pins" sits under two categories: both entries come back.
    const QMap<QString, QStringList> pins = repo->labelMatchesOf(QStringLiteral("pins"));
    EXPECT_EQ(pins.value(QStringLiteral("pins")).count(QStringLiteral("inventory.subcat_pins")), 2);

    InventoryItem item;
    item.name = QStringLiteral("inventory.cat_locks");
    item.sku = QStringLiteral("AB-1");
    // With an empty location the subtitle is the SKU alone, with no separator left over.
    item.location = QString();
    item.createdAt = Instant::utc(2024, 1, 1);
    const RelevanceDescriptor d = inventoryItemSearchRecord(
        item, [](const QString& k) { return k == QLatin1String("inventory.cat_locks") ? QStringLiteral("Locks") : k; });
    EXPECT_EQ(d.title, "Locks");
    EXPECT_EQ(d.subtitle, "AB-1");
    EXPECT_EQ(d.date, item.createdAt.toQDateTime());
    // The translator returns the key itself, so there is no label to use. The text is then built
    // from the part after the last dot, with underscores as blanks and a capital first letter.
    EXPECT_EQ(humanizeKey(QStringLiteral("inventory.subcat_key_rings"), [](const QString& k) { return k; }),
              "Subcat key rings");
    // Parts are trimmed and empty ones skipped, so no double separator appears.
    EXPECT_EQ(joinLabels({QStringLiteral(" A "), QString(), QStringLiteral("b")}), "A · b");
}

}  // namespace
}  // namespace qw::test
