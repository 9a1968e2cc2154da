// The stock picker over the real tables: the use counts it orders by, the search resolver of
// the pickers, its five orders, the refusal of an item without stock, and the map a pick gives.
#include "features/inventory/select_stock_page.h"
#include "features/inventory/stock_item_tile.h"
#include "inventory_ui_fixture.h"
#include "ui/display/surface_card.h"
#include "ui/lists/row_list_view.h"
#include "ui/lists/search_input.h"
#include "ui/tappable_surface.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace qw {
namespace {

using namespace synctest;
using test::en;

// The name is read as UTF-8 because the tests use "Éclair"; read as Latin-1 its first letter would
// become two characters and no longer sort with the plain e.
InventoryItem itemNamed(const char* id, const char* name, qint64 quantity) {
    InventoryItem i;
    i.id = QString::fromLatin1(id);
    i.name = QString::fromUtf8(name);
    i.quantity = quantity;
    return i;
}

QStringList idsOf(const std::vector<InventoryItem>& items) {
    QStringList out;
    for (const InventoryItem& i : items) out << i.id;
    return out;
}

TEST(StockPicking, OrdersAndTheResultMap) {
    // The input order matches none of the expected orders, so a sort that did nothing would fail
    // in every case.
    const std::vector<InventoryItem> items = {itemNamed("zeta", "Zeta", 5), itemNamed("eclair", "Éclair", 0),
                                              itemNamed("box", "box", 9), itemNamed("alpha", "Alpha", 2),
                                              itemNamed("dial", "Dial", 7)};
    // box has an entry of 0 while alpha and eclair have none. Both forms count as never used, so
    // the three are ordered among themselves by name.
    const QMap<QString, qint64> uses = {{"dial", 2}, {"zeta", 5}, {"box", 0}};
    struct Case {
        const char* sort;
        QStringList ids;
    };
    const Case cases[] = {
        // Five uses before two, then the never used by folded name.
        {"most_used", {"zeta", "dial", "alpha", "box", "eclair"}},
        {"whatever", {"zeta", "dial", "alpha", "box", "eclair"}},
        // The accented capital sorts with its plain letter, lower case with upper.
        {"az", {"alpha", "box", "dial", "eclair", "zeta"}},
        {"za", {"zeta", "eclair", "dial", "box", "alpha"}},
        {"stock_asc", {"eclair", "alpha", "zeta", "dial", "box"}},
        {"stock_desc", {"box", "dial", "zeta", "alpha", "eclair"}},
    };
    // The unknown sort name "whatever" is expected to give the same list as "most_used", so a
    // stored setting that is no longer known still yields a usable order.
    for (const Case& c : cases) EXPECT_EQ(idsOf(sortStockForPicking(items, c.sort, uses)), c.ids) << c.sort;

    InventoryItem plain = itemNamed("i1", "Blank", 3);
    plain.sku = "BL-1";
    plain.costPrice = 1.25;
    plain.price = 4.5;
    const Json bare = stockPickJson(stockPickResult(plain));
    // All nine keys are present even for a bare item: price2, taxRate and imageUrl are written as
    // null when unset, not left out, so a reader can count on finding them.
    EXPECT_EQ(bare.size(), 9u);
    EXPECT_TRUE(bare.at("price2").is_null());
    EXPECT_TRUE(bare.at("taxRate").is_null());
    EXPECT_TRUE(bare.at("imageUrl").is_null());
    EXPECT_EQ(bare.at("costPrice").get<double>(), 1.25);
    // Some names change on the way out: price becomes sellingPrice and quantity becomes
    // currentQty.
    EXPECT_EQ(bare.at("sellingPrice").get<double>(), 4.5);
    EXPECT_EQ(bare.at("currentQty").get<qint64>(), 3);
    EXPECT_EQ(bare.at("sku").get<std::string>(), "BL-1");
    plain.price2 = 3.0;
    plain.taxRate = 20.0;
    const Json full = stockPickJson(stockPickResult(plain));
    EXPECT_EQ(full.at("price2").get<double>(), 3.0);
    EXPECT_EQ(full.at("taxRate").get<double>(), 20.0);
}

// Ties keep the order the items came in: equal counts and quantities, names equal once folded
// (then the stored text decides, upper case first) and names that are the same text.
TEST(StockPicking, TiesKeepTheirOrder) {
    // Bolt appears three times with the same text, and eclair in three spellings that fold to the
    // same name. Input order and stored text therefore both have to act as tie breakers.
    const std::vector<InventoryItem> items = {
        itemNamed("b2", "Bolt", 4),   itemNamed("e1", "eclair", 4), itemNamed("b1", "Bolt", 1),
        itemNamed("e2", "Éclair", 1), itemNamed("e3", "Eclair", 4), itemNamed("a1", "anker", 0),
        itemNamed("b3", "Bolt", 4),
    };
    // b2 and e3 are missing and e2 is 0, so all three fall into the unused group, which is again
    // ordered by name.
    const QMap<QString, qint64> uses = {{"b1", 3}, {"e1", 3}, {"b3", 3}, {"a1", 1}, {"e2", 0}};
    struct Case {
        const char* sort;
        QStringList ids;
    };
    const Case cases[] = {
        // Three uses each: Bolt before the eclairs, the two Bolts as they came.
        {"most_used", {"b1", "b3", "e1", "a1", "b2", "e3", "e2"}},
        {"az", {"a1", "b2", "b1", "b3", "e3", "e1", "e2"}},
        {"za", {"e2", "e1", "e3", "b2", "b1", "b3", "a1"}},
        {"stock_asc", {"a1", "b1", "e2", "b2", "e1", "e3", "b3"}},
        {"stock_desc", {"b2", "e1", "e3", "b3", "b1", "e2", "a1"}},
    };
    // Descending orders are not the ascending list turned round. Under "za" the eclairs come
    // before the Bolts, yet the Bolts stay b2, b1, b3. Likewise the four items with quantity 4
    // keep the sequence b2, e1, e3, b3 in both stock orders. Reversing a sorted list would break
    // this.
    for (const Case& c : cases) EXPECT_EQ(idsOf(sortStockForPicking(items, c.sort, uses)), c.ids) << c.sort;
}

// Adds history rows and an opened picker to the inventory fixture. The page's close callback only
// appends to picked, so a test can pick several times and read each result by its position.
class SelectStockTest : public test::InventoryUiTest {
protected:
    // Each row gets a fresh id from entries. Without the inbound argument the link is bound as SQL
    // null, which matters because removals tied to an inbound order are not counted as uses.
    void history(const QString& item, const char* type, const QVariant& inbound = {}) {
        exec(
            "INSERT INTO inventory_history (id, item_id, user_id, type, linked_inbound_order_id) VALUES (?, ?, ?, ?, ?)",
            {QStringLiteral("h%1").arg(++entries), item, userId, QString::fromLatin1(type),
             inbound.isValid() ? SqlValue(inbound.toString()) : SqlValue()});
    }
    SelectStockPage* open(bool allowOutOfStock) {
        SelectStockPage::Deps d;
        d.repo = repo();
        d.close = [this](const QVariantMap& result) { picked << result; };
        auto* page = new SelectStockPage(allowOutOfStock, d);
        layout->addWidget(page);
        page->show();
        // The items and the use counts are waited for separately: the default order depends on
        // both, and a check made before the counts arrive would see the wrong order. EXPECT is
        // used because an ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return !page->loading() && page->useCountsLoaded(); }));
        settle();
        return page;
    }
    int entries = 0;
    QList<QVariantMap> picked;
};

TEST_F(SelectStockTest, UseCountsAndTheSearchResolver) {
    const QString jobs = addItem({{"name", "Job blank"}});
    const QString other = addItem({{"name", "Other blank"}});
    const QString never = addItem({{"name", "Never used"}});
    // Three removals for jobs and one booked by an inbound order count 3; additions count nothing.
    for (int i = 0; i < 3; ++i) history(jobs, "remove");
    // The fourth removal is tied to an order and drops out, so four removals and one addition
    // still count 3.
    history(jobs, "remove", QStringLiteral("order-1"));
    history(jobs, "add");
    history(other, "remove");
    const QMap<QString, qint64> counts = await(repo().usageCounts());
    EXPECT_EQ(counts.value(jobs), 3);
    EXPECT_EQ(counts.value(other), 1);
    EXPECT_EQ(counts.value(never, 0), 0);
    // An item that was never used is missing from the map instead of being listed with 0, so
    // callers have to read with a default.
    EXPECT_FALSE(counts.contains(never));

    const struct {
        const char* query;
        QSet<QString> ids;
    } searches[] = {{"blank", {jobs, other}}, {"never", {never}}, {"no such thing", {}}};
    for (const auto& s : searches) EXPECT_EQ(await(searchInventoryIds(repo(), s.query)), s.ids) << s.query;

    // Signed out, both calls give empty results and not an error.
    await(client->signOut());
    EXPECT_TRUE(await(repo().usageCounts()).isEmpty());
    EXPECT_TRUE(await(searchInventoryIds(repo(), "blank")).isEmpty());
}

// Another user's removals of the same item, or of an item only they use, count for nothing.
TEST_F(SelectStockTest, UseCountsAreTheSignedInUsersOwn) {
    const QString shared = addItem({{"name", "Shared blank"}});
    const QString mine = addItem({{"name", "My blank"}});
    history(shared, "remove");
    history(mine, "remove");
    history(mine, "remove");
    history(mine, "edit");
    // The other user's rows are inserted directly, since history writes under the signed-in user.
    // They share the entries counter, so their ids stay unique: after four calls of history they
    // are o5, o6 and o7.
    for (const QString& item : {shared, QStringLiteral("theirs"), QStringLiteral("theirs")})
        exec("INSERT INTO inventory_history (id, item_id, user_id, type) VALUES (?, ?, ?, 'remove')",
             {QStringLiteral("o%1").arg(++entries), item, QStringLiteral("someone-else")});
    const QMap<QString, qint64> counts = await(repo().usageCounts());
    // Comparing the whole map also proves that "theirs" is absent and that the edit of mine adds
    // nothing: three rows, two uses.
    EXPECT_EQ(counts, (QMap<QString, qint64>{{shared, 1}, {mine, 2}}));
}

// The names run against the use counts: Zeta has five uses, Yale two and Abus none. Most used
// first is thus the exact reverse of "az", and the two orders cannot be confused.
TEST_F(SelectStockTest, MostUsedFirstSearchAndTheOutOfStockRefusal) {
    const QString most = addItem({{"name", "Zeta blank"}, {"quantity", 4}});
    const QString some = addItem({{"name", "Yale blank"}, {"quantity", 2}});
    const QString empty = addItem({{"name", "Abus blank"}, {"quantity", 0}});
    for (int i = 0; i < 5; ++i) history(most, "remove");
    for (int i = 0; i < 2; ++i) history(some, "remove");

    SelectStockPage* page = open(false);
    EXPECT_EQ(page->sort(), "most_used");
    EXPECT_EQ(idsOf(page->shown()), QStringList({most, some, empty}));
    ASSERT_TRUE(page->rows());
    EXPECT_EQ(page->rows()->itemCount(), 3);
    page->setSort("az");
    EXPECT_EQ(idsOf(page->shown()), QStringList({empty, some, most}));

    page->pickItem(page->shown().front());  // no stock
    settle();
    EXPECT_EQ(test::shownToast(), en("inventory.out_of_stock"));
    EXPECT_TRUE(picked.isEmpty());

    page->searchField()->input()->setText("yale");
    // The search result arrives later than the typed text, so the list is polled here and not read
    // at once.
    ASSERT_TRUE(waitUntil([&] { return idsOf(page->shown()) == QStringList({some}); }));
    page->searchField()->input()->setText("nothing like it");
    ASSERT_TRUE(waitUntil([&] { return page->shown().empty(); }));
    // With nothing to show the page has no row list at all, so rows() must be checked for null
    // before use.
    EXPECT_FALSE(page->rows());

    // A stock change elsewhere shows at once.
    await(repo().restock(empty, 3));
    page->searchField()->input()->setText("");
    // Waits for the id and the new quantity together. The sort is still "az", so Abus leads as
    // soon as the search is cleared, possibly before the restocked quantity of 3 has arrived.
    ASSERT_TRUE(waitUntil([&] {
        return !page->shown().empty() && page->shown().front().id == empty && page->shown().front().quantity == 3;
    }));
    page->pickItem(page->shown().front());
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].value("id").toString(), empty);
    EXPECT_EQ(picked[0].value("currentQty").toLongLong(), 3);
    delete page;

    // Allowed, an item without stock is picked.
    dismissToast();
    SelectStockPage* allowing = open(true);
    allowing->setSort("stock_asc");
    ASSERT_FALSE(allowing->shown().empty());
    const InventoryItem lowest = allowing->shown().front();
    // The stored row and the item handed to pickItem are both set to zero, so the result does not
    // depend on which of them the page reads.
    exec("UPDATE inventory SET quantity = 0 WHERE id = ?", {lowest.id});
    InventoryItem none = lowest;
    none.quantity = 0;
    allowing->pickItem(none);
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[1].value("currentQty").toLongLong(), 0);
}

TEST_F(SelectStockTest, TheTilesAreReachedWithTheKeyboardAndEnterOrSpacePicks) {
    const QString first = addItem({{"name", "Abus blank"}, {"quantity", 4}});
    const QString second = addItem({{"name", "Yale blank"}, {"quantity", 2}});
    SelectStockPage* page = open(false);
    page->setSort("az");
    ASSERT_EQ(idsOf(page->shown()), QStringList({first, second}));
    settle();
    // The id of the tile holding the keyboard focus, if one does.
    const auto focusedTile = [page]() -> QString {
        QWidget* focus = QApplication::focusWidget();
        for (StockItemTile* t : page->findChildren<StockItemTile*>())
            if (focus && (t == focus || t->isAncestorOf(focus))) return t->item().id;
        return {};
    };
    // Tab from the search field goes on until the first tile has the focus.
    page->searchField()->input()->setFocus();
    // The focus widget is asked for again on every press, as Tab moves it. The limit of eight
    // makes a focus chain that never reaches a tile fail at the assertion below instead of looping
    // for ever.
    for (int i = 0; i < 8 && focusedTile().isEmpty(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focusedTile(), first) << "Tab never reached a tile";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The exact count matters: one key press must pick once, even if both the tile and a widget
    // inside it react to keys.
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].value("id").toString(), first);

    // Tab goes on to the next tile, and Space picks it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focusedTile(), second);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[1].value("id").toString(), second);
}

}  // namespace
}  // namespace qw
