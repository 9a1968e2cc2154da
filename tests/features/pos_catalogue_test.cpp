// The counter's product side and keypad rules: categories, the visible
// products, the grid's columns, codes, the typed amounts, suggested cash,
// the discount's limits, the typed quantity, and parked sales read back.
#include "core/translations.h"
#include "features/pos/pos_amount_entry.h"
#include "features/pos/pos_catalogue.h"
#include "features/pos/pos_catalogue_widgets.h"
#include "features/pos/pos_parked_sales.h"
#include "search/secici_arama.h"
#include "support/await_task.h"
#include "ui/style/palette.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

InventoryItem product(const QString& id, const QString& name, const QString& category = {}, const QString& sku = {}) {
    InventoryItem item;
    item.id = id;
    item.name = name;
    item.category = category;
    item.sku = sku;
    item.quantity = 5;
    item.price = 10;
    return item;
}

QStringList idsOf(const std::vector<InventoryItem>& items) {
    QStringList out;
    for (const InventoryItem& i : items) out << i.id;
    return out;
}

// A category shared by several products appears once. Plain text order would put cat_other between
// cat_keys and cat_tools, so its last place is a rule of its own.
TEST(PosCatalogue, CategoriesInTextOrderWithOtherLast) {
    const std::vector<InventoryItem> products = {
        product("1", "a", "inventory.cat_tools"),
        product("2", "b"),
        product("3", "c", "Blanks"),
        product("4", "d", "inventory.cat_keys"),
        product("5", "e", "inventory.cat_other"),
        product("6", "f", "inventory.cat_keys"),
    };
    EXPECT_EQ(posCategoriesOf(products),
              QStringList({"Blanks", "inventory.cat_keys", "inventory.cat_tools", "inventory.cat_other"}));
    EXPECT_TRUE(posCategoriesOf({}).isEmpty());
}

TEST(PosCatalogue, VisibleProductsKeepTheCategoryAndTheMatchesInNameOrder) {
    const std::vector<InventoryItem> products = {
        product("z", "Zinc padlock", "inventory.cat_locks"),
        product("e", "Éclair blank", "inventory.cat_keys"),
        product("a", "almond key", "inventory.cat_keys"),
        product("o", "Oil"),
    };
    const PosCatalogueIndex index(products);
    // Names are sorted as a reader would expect: in code point order Oil and Zinc would come
    // before almond, and É after them.
    EXPECT_EQ(idsOf(index.visible(std::nullopt, nullptr)), QStringList({"a", "e", "o", "z"}));
    EXPECT_EQ(idsOf(index.visible(QStringLiteral("inventory.cat_keys"), nullptr)), QStringList({"a", "e"}));
    // Product o has no category of its own; a product like that is found under
    // inventory.cat_other.
    EXPECT_EQ(idsOf(index.visible(QStringLiteral("inventory.cat_other"), nullptr)), QStringList({"o"}));

    // The search function returns z and o without suspending, so the test can read the hits
    // without waiting. The order z, o is the reverse of the name order, which shows that the
    // ranking of an active search replaces it.
    SeciciArama search([](const QString&) -> QCoro::Task<QSet<QString>> { co_return QSet<QString>{"z", "o"}; }, {});
    search.setQuery(QStringLiteral("zinc"));
    ASSERT_TRUE(search.isActive());
    // Ranked by the search: the padlock's name holds the word, so it leads.
    EXPECT_EQ(idsOf(index.visible(std::nullopt, &search)), QStringList({"z", "o"}));
    EXPECT_TRUE(index.visible(QStringLiteral("inventory.cat_keys"), &search).empty());
}

TEST(PosCatalogue, TheStockBadgeSaysHowMuchIsLeftInItsColour) {
    // The two flags after the quantity pick the colour: the first gives danger, the second
    // warning, neither success. The expected texts go through the translations too, so the test
    // holds in whichever language is loaded.
    const struct {
        PosStockBadge badge;
        QColor color;
        QString text;
    } cases[] = {
        {{0, true, false}, Palette::danger(), translate(QStringLiteral("pos.out_of_stock"))},
        {{3, false, true}, Palette::warning(), translateArgs(QStringLiteral("pos.in_stock"), {QStringLiteral("3")})},
        {{12, false, false}, Palette::success(), translateArgs(QStringLiteral("pos.in_stock"), {QStringLiteral("12")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badge.quantity);
        EXPECT_EQ(c.badge.color(), c.color);
        EXPECT_EQ(c.badge.text(), c.text);
    }
}

TEST(PosCatalogue, GridColumns) {
    struct Case {
        int width;
        bool touch;
        int columns;
    };
    // At the same width of 1000, touch gives one column less. The count stays between 2 and 4 at
    // the extremes, with 2 for a width of 0 and 4 for 2400; 705 checks the step in between.
    for (const Case& c : {Case{1000, false, 4}, Case{1000, true, 3}, Case{400, false, 2}, Case{400, true, 2},
                          Case{2400, false, 4}, Case{0, false, 2}, Case{705, false, 3}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(posGridColumns(c.width, c.touch), c.columns);
    }
}

TEST(PosCatalogue, ACodeNamesTheSkuBeforeAnyName) {
    const std::vector<InventoryItem> products = {
        product("n", "ab-12"),
        product("s", "Blank", {}, "ab-12"),
        product("t", "Turbo", {}, ""),
    };
    // Blanks around the code and its case do not count. Product n comes first in the list and its
    // name matches too, so getting s shows that a SKU found later still beats a name found
    // earlier.
    EXPECT_EQ(posProductForCode(products, QStringLiteral("  AB-12 "))->id, "s");
    EXPECT_EQ(posProductForCode(products, QStringLiteral("turbo"))->id, "t");
    EXPECT_FALSE(posProductForCode(products, QStringLiteral("   ")));
    // An empty SKU never matches an empty code or any other.
    EXPECT_FALSE(posProductForCode(products, QStringLiteral("x")));
}

TEST(PosCatalogue, TaxRateChoices) {
    // The configured rates are sorted and their duplicates kept. A current rate that is not among
    // them, here 7.5, goes to the end and not into its sorted place, so the choices still hold it.
    EXPECT_EQ(posTaxRateOptions({0, 10, 20}, 7.5), (std::vector<double>{0, 10, 20, 7.5}));
    EXPECT_EQ(posTaxRateOptions({20, 20, 0}, 20), (std::vector<double>{0, 20, 20}));
    EXPECT_EQ(posTaxRateOptions({}, 0), (std::vector<double>{0}));
    EXPECT_EQ(defaultFreeLineRate({0, 0}), 0);
    // The first rate that is not 0 is proposed; 0 is left for a list with nothing else.
    EXPECT_EQ(defaultFreeLineRate({0, 8, 20}), 8);
}

// ---------------------------------------------------------------- amounts

PosAmountEntry typed(int decimals, const QString& keys) {
    // The typing methods return the changed entry, so the result has to be assigned back. '.'
    // stands for the point key and '<' for backspace.
    PosAmountEntry e(decimals);
    for (const QChar k : keys) {
        if (k == QLatin1Char('.'))
            e = e.typePoint();
        else if (k == QLatin1Char('<'))
            e = e.backspace();
        else
            e = e.typeDigit(QString(k));
    }
    return e;
}

TEST(PosAmountEntry, Typing) {
    struct Case {
        int decimals;
        const char* keys;
        const char* text;
    };
    // Keys that do not fit are ignored and the text stays as it was: a third decimal, a second
    // point, a point when there are no decimals (1.5 becomes 15), a tenth digit. A leading 0 is
    // replaced by the next digit, and a point typed first brings its own 0, so deleting the point
    // leaves "0".
    const Case cases[] = {
        {2, "12.345", "12.34"}, {2, "07", "7"},   {2, ".", "0."},
        {2, ".<", "0"},         {2, "00", "0"},   {2, "0.05", "0.05"},
        {2, "1..2", "1.2"},     {0, "1.5", "15"}, {2, "1234567890", "123456789"},
        {2, "<", ""},           {2, "9.<<", ""},  {3, "1.2345", "1.234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(typed(c.decimals, QString::fromLatin1(c.keys)).text(), QString::fromLatin1(c.text));
    }
    // A call takes one digit; a letter or a pair of digits is ignored.
    EXPECT_EQ(PosAmountEntry(2).typeDigit(QStringLiteral("a")).text(), "");
    EXPECT_EQ(PosAmountEntry(2).typeDigit(QStringLiteral("12")).text(), "");
    EXPECT_DOUBLE_EQ(typed(2, QStringLiteral("12.5")).value(), 12.5);
    EXPECT_DOUBLE_EQ(typed(2, QStringLiteral("0.")).value(), 0);
    EXPECT_DOUBLE_EQ(PosAmountEntry(2).value(), 0);
}

TEST(PosAmountEntry, FromAmount) {
    struct Case {
        int decimals;
        double amount;
        const char* text;
    };
    // No zeros are padded, so 100 stays "100". An amount of 0 or less gives an empty entry, but
    // 0.001 gives "0", so emptiness is decided before rounding. Negative decimals count as 0.
    for (const Case& c : {Case{2, 37.5, "37.5"}, Case{2, 100, "100"}, Case{2, 0, ""}, Case{0, 100, "100"},
                          Case{2, 12.345, "12.35"}, Case{2, -3, ""}, Case{-1, 7.4, "7"}, Case{2, 0.001, "0"}}) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(PosAmountEntry::fromAmount(c.decimals, c.amount).text(), QString::fromLatin1(c.text));
    }
}

TEST(PosAmountEntry, QuickCashAmounts) {
    struct Case {
        double due;
        std::vector<double> amounts;
    };
    // The exact amount comes first, then three larger round sums in rising order without repeats:
    // a due of 100 goes on with 200. With nothing due there is nothing to suggest.
    const Case cases[] = {
        {37.40, {37.40, 40, 50, 100}},
        {120, {120, 150, 200, 500}},
        {100, {100, 200, 500, 1000}},
        {8500, {8500, 10000, 20000, 50000}},
        {0, {}},
        {-5, {}},
        {3, {3, 5, 10, 20}},
        {12000, {12000, 15000, 20000, 50000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.due);
        EXPECT_EQ(quickCashAmounts(2, c.due), c.amounts);
    }
    EXPECT_DOUBLE_EQ(posChangeDue(2, 37.40, 50), 12.60);
    EXPECT_DOUBLE_EQ(posChangeDue(2, 37.40, 30), 0);
}

TEST(PosDiscountEntry, TheLimitStopsTheDigitAndWarns) {
    // A digit that would pass the limit is refused and sets the warning: with a maximum of 80, 9
    // stays and 90 does not. Percent stops at 100, so 125 is held at 12 and the discount is 12 %
    // of 80 = 9.60.
    PosDiscountEntry fixed(80, 2, QStringLiteral("fixed"), 0);
    fixed.typeDigit(QStringLiteral("9"));
    fixed.typeDigit(QStringLiteral("0"));
    EXPECT_EQ(fixed.entry().text(), "9");
    EXPECT_TRUE(fixed.overMaximum());
    EXPECT_DOUBLE_EQ(fixed.maximum(), 80);
    fixed.backspace();
    EXPECT_FALSE(fixed.overMaximum());
    EXPECT_EQ(fixed.entry().text(), "");

    PosDiscountEntry percent(80, 2, QStringLiteral("percent"), 0);
    for (const char* k : {"1", "2", "5"}) percent.typeDigit(QString::fromLatin1(k));
    EXPECT_EQ(percent.entry().text(), "12");
    EXPECT_TRUE(percent.overMaximum());
    EXPECT_DOUBLE_EQ(percent.discount(), 9.60);
    // The point keeps the warning; a fitting digit clears it.
    percent.typePoint();
    EXPECT_TRUE(percent.overMaximum());
    percent.typeDigit(QStringLiteral("5"));
    EXPECT_FALSE(percent.overMaximum());
    EXPECT_EQ(percent.entry().text(), "12.5");

    PosDiscountEntry switching(80, 2, QStringLiteral("fixed"), 5);
    EXPECT_EQ(switching.entry().text(), "5");
    // Choosing the type already set keeps the text. A change of type empties it, since 5 as an
    // amount and 5 as a percentage are different discounts, and going back does not restore the
    // old value.
    switching.chooseType(QStringLiteral("fixed"));
    EXPECT_EQ(switching.entry().text(), "5");
    switching.chooseType(QStringLiteral("percent"));
    EXPECT_EQ(switching.entry().text(), "");
    EXPECT_EQ(switching.type(), "percent");
    switching.typeDigit(QStringLiteral("5"));
    switching.chooseType(QStringLiteral("fixed"));
    EXPECT_EQ(switching.entry().text(), "");
    EXPECT_DOUBLE_EQ(switching.discount(), 0);
    // A stored percent opens with its own type and value.
    EXPECT_EQ(PosDiscountEntry(80, 2, QStringLiteral("percent"), 12.5).entry().text(), "12.5");
}

TEST(PosDialogRules, SetQuantityAndPriceDifference) {
    struct Case {
        const char* text;
        std::optional<qint64> quantity;
    };
    // Blanks around the number are fine, but it must be a whole decimal number of at least 1, so
    // 1.5 and 0x10 are refused and not read as 1 or 16.
    for (const Case& c :
         {Case{"12", 12}, Case{" 3 ", 3}, Case{"0", std::nullopt}, Case{"-2", std::nullopt}, Case{"", std::nullopt},
          Case{"abc", std::nullopt}, Case{"1.5", std::nullopt}, Case{"0x10", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePosQuantity(QString::fromLatin1(c.text)), c.quantity);
    }
    EXPECT_DOUBLE_EQ(posPriceDifference(10, 12), -2);
    EXPECT_DOUBLE_EQ(posPriceDifference(15, 12), 3);
    EXPECT_DOUBLE_EQ(posPriceDifference(0, 12), 0);
}

// ---------------------------------------------------------------- parked sales

TEST(ParkedSale, AnOddStoredMapReadsBackWithItsDefaults) {
    // A number as id becomes text, and a line entry that is not a map is dropped, which leaves two
    // of three. The item count cuts fractions: 2 and 1.9 count as 2 + 1 = 3.
    const Json stored = Json::parse(R"({"id":17,"lines":[{"qty":2},"plain text",{"qty":1.9}]})");
    const ParkedSale sale = ParkedSale::fromJson(stored);
    EXPECT_EQ(sale.id, "17");
    EXPECT_EQ(sale.at, "");
    EXPECT_EQ(sale.lines.size(), 2u);
    EXPECT_TRUE(sale.taxOn);
    EXPECT_EQ(sale.discountValue, 0);
    EXPECT_EQ(sale.discountType, "fixed");
    EXPECT_EQ(sale.note, "");
    EXPECT_EQ(sale.saleNote, "");
    EXPECT_EQ(parkedSaleItemCount(sale), 3);

    // A missing key gets its default, but a key of the wrong type throws. ParkedSalesStore relies
    // on telling such entries apart, as its tests below show.
    for (const char* broken : {R"({"lines":"x"})", R"({"tax_on":"yes"})", R"({"discount_value":"5"})"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(ParkedSale::fromJson(Json::parse(broken)), std::exception);
    }
}

TEST(ParkedSale, ACartParksWithItsLabelAndKeysInOrder) {
    InventoryItem a = product("a", "  Yale blank ");
    PosCart cart;
    cart.lines = {PosCartLine{a, 2, 20, std::nullopt}};
    cart.note = QStringLiteral("for the van");
    cart.discountValue = 5;
    const Instant at = Instant::local(2026, 12, 19, 10, 4, 5, 123456);
    // The parked sale's note is the label made from the first item's trimmed name and the number
    // of further lines, not the cart's own note. Its id is the moment of parking in microseconds.
    ParkedSale one = ParkedSale::ofCart(cart, at);
    EXPECT_EQ(one.note, "Yale blank");
    EXPECT_EQ(one.at, "2026-12-19T10:04:05.123456");
    EXPECT_EQ(one.id, QString::number(at.microsSinceEpoch()));
    // The fraction has three digits when the microseconds are whole milliseconds (7000 gives .007)
    // and six in the case above.
    EXPECT_EQ(localIsoWithoutZone(Instant::local(2026, 1, 2, 3, 4, 5, 7000)), "2026-01-02T03:04:05.007");
    cart.lines << PosCartLine{product("b", "b"), 1, 0, std::nullopt} << PosCartLine{product("c", "c"), 1, 0, 4.0};
    const ParkedSale three = ParkedSale::ofCart(cart, at);
    EXPECT_EQ(three.note, "Yale blank +2");
    const Json json = three.toJson();
    QStringList keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys,
              QStringList({"id", "at", "lines", "tax_on", "discount_value", "discount_type", "note", "sale_note"}));
    EXPECT_EQ(ParkedSale::fromJson(json).toJson(), json);
    EXPECT_FALSE(parkedSaleTimeText(three).isEmpty());
    ParkedSale undated = three;
    undated.at = QStringLiteral("yesterday");
    EXPECT_EQ(parkedSaleTimeText(undated), "");
}

TEST(ParkedSalesStore, NewestFirstTwentyKeptAndAnUnreadableListIsEmpty) {
    QTemporaryDir dir;
    QSettings prefs(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    const ParkedSalesStore store([&prefs] { return &prefs; });
    for (int i = 0; i < 22; ++i) {
        ParkedSale s;
        s.id = QString::number(i);
        // The line is needed, because add() refuses a sale without lines.
        s.lines.push_back(Json{{"id", "a"}, {"qty", 1}});
        EXPECT_TRUE(store.add(s));
    }
    std::vector<ParkedSale> loaded = store.load();
    // 22 sales were added and 20 are kept, so the two oldest, 0 and 1, have fallen off the end.
    ASSERT_EQ(loaded.size(), 20u);
    EXPECT_EQ(loaded.front().id, "21");
    EXPECT_EQ(loaded.back().id, "2");
    store.remove(QStringLiteral("21"));
    EXPECT_EQ(store.load().front().id, "20");

    prefs.setValue(ParkedSalesStore::kKey, QStringLiteral("[{\"tax_on\":3}]"));
    EXPECT_TRUE(store.load().empty());
    // The unreadable text stays until the next write replaces it.
    EXPECT_EQ(prefs.value(ParkedSalesStore::kKey).toString(), "[{\"tax_on\":3}]");
    prefs.setValue(ParkedSalesStore::kKey, QStringLiteral("{\"id\":\"1\"}"));
    EXPECT_TRUE(store.load().empty()) << "not a list";
}

// One unreadable entry is left out alone, so parking another sale keeps the rest.
TEST(ParkedSalesStore, AnUnreadableEntryIsSkippedAndTheOthersSurviveTheNextPark) {
    QTemporaryDir dir;
    QSettings prefs(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    const ParkedSalesStore store([&prefs] { return &prefs; });
    prefs.setValue(ParkedSalesStore::kKey,
                   QStringLiteral(R"([{"id":"a","lines":[{"id":"x","qty":1}]},{"id":"b","tax_on":"yes"},)"
                                  R"("text",{"id":"c","lines":[{"id":"y","qty":2}]}])"));
    std::vector<ParkedSale> loaded = store.load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].id, "a");
    EXPECT_EQ(loaded[1].id, "c");
    ParkedSale next;
    next.id = QStringLiteral("d");
    next.lines.push_back(Json{{"id", "z"}, {"qty", 1}});
    // If one bad entry made the whole list unreadable, this write would replace it and lose a and
    // c.
    ASSERT_TRUE(store.add(next));
    QStringList ids;
    for (const ParkedSale& s : store.load()) ids << s.id;
    EXPECT_EQ(ids, QStringList({"d", "a", "c"}));
}

// A parked sale is only worth keeping with its lines, and a park that did not
// reach the file must say so, or the cart it came from is emptied for nothing.
TEST(ParkedSalesStore, ASaleIsStoredOnlyWithItsLinesAndOnlyWhenTheListIsWritten) {
    QTemporaryDir dir;
    QSettings prefs(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    const ParkedSalesStore store([&prefs] { return &prefs; });
    ParkedSale kept;
    kept.id = QStringLiteral("1");
    kept.lines.push_back(Json{{"id", "a"}, {"qty", 2}, {"rate", 20}, {"ovr", 9.5}});
    kept.lines.push_back(Json{{"id", "pos_free_1"}, {"qty", 1}, {"rate", 0}, {"name", "Key cutting"}, {"price", 6}});
    ASSERT_TRUE(store.add(kept));
    ParkedSale empty;
    empty.id = QStringLiteral("2");
    EXPECT_FALSE(store.add(empty));
    const std::vector<ParkedSale> loaded = store.load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].lines, kept.lines);

    // A store whose file cannot be written: the parent of its path is a file.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A directory cannot be made below a regular file, so writing these settings fails whatever
    // rights the test runs with.
    QSettings unwritable(dir.filePath(QStringLiteral("blocker/prefs.ini")), QSettings::IniFormat);
    const ParkedSalesStore broken([&unwritable] { return &unwritable; });
    EXPECT_FALSE(broken.add(kept));
    // QSettings keeps a value in memory even when its file cannot be written, so a failed add has
    // to take the sale back out for the list to read as empty.
    EXPECT_TRUE(broken.load().empty());
    const ParkedSalesStore none([] { return static_cast<QSettings*>(nullptr); });
    EXPECT_FALSE(none.add(kept));
}

}  // namespace
}  // namespace qw
