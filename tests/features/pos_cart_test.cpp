// The counter cart: its figures against the documents' arithmetic, its stored
// line maps and payment title, the store's operations, and the open-cart save
// driven by a manual clock.
#include "core/timer.h"
#include "features/pos/pos_cart.h"
#include "features/pos/pos_cart_store.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

InventoryItem stockItem(const QString& id, double price, qint64 quantity, std::optional<double> rate = {}) {
    InventoryItem item;
    item.id = id;
    item.name = QStringLiteral("Item ") + id;
    item.price = price;
    item.quantity = quantity;
    item.taxRate = rate;
    return item;
}

// Stock is fixed at 100, far above the quantities used here. The rate belongs to the line while
// the item keeps none, and without an override the item's price counts.
PosCartLine line(const QString& id, double price, qint64 quantity, double rate,
                 std::optional<double> override = std::nullopt) {
    return {stockItem(id, price, 100), quantity, rate, override};
}

// The worked example: 10.00 x 2 at 20 % and 5.00 x 1 at 10 %.
PosCart example(double discount, const char* type = "fixed") {
    PosCart cart;
    cart.lines = {line("a", 10, 2, 20), line("b", 5, 1, 10)};
    cart.discountValue = discount;
    cart.discountType = QString::fromLatin1(type);
    return cart;
}

// The first member is the number of decimals; the second says whether prices already hold the tax.
const PosMoneyRules kExclusive{2, QStringLiteral("exclusive")};
const PosMoneyRules kInclusive{2, QStringLiteral("inclusive")};

TEST(PosCartFigures, TotalsAsTheDocumentComputesThem) {
    PosCart taxOff = example(5);
    taxOff.taxOn = false;
    PosCart overridden;
    overridden.lines = {line("a", 10, 3, 0, 7.5)};
    struct Case {
        const char* name;
        PosCart cart;
        PosMoneyRules rules;
        // The subtotal is taken before the discount, and in both tax modes total = subtotal -
        // discount + tax. Exclusive: 25 - 5 + 3.60 = 23.60. Inclusive prices first give up their
        // tax, 25 - 3.03 = 21.97, and then 21.97 - 5 + 3.03 = 20.00.
        double discount, tax, subtotal, total;
        qint64 minor;
    };
    // The discount is spread over the lines before tax. In the exclusive example 5 off 25 leaves
    // 80 %: 16.00 at 20 % gives 3.20 and 4.00 at 10 % gives 0.40, together 3.60. Inclusive prices
    // hold the tax, so it is 16 - 16/1.2 = 2.67 and 4 - 4/1.1 = 0.36, together 3.03. Without
    // decimals the taxes 4 and 0.5 become 4 and 1, which makes 5 and a total of 30.
    const Case cases[] = {
        {"empty", PosCart{}, kExclusive, 0, 0, 0, 0, 0},
        {"exclusive worked example", example(5), kExclusive, 5, 3.60, 25, 23.60, 2360},
        {"inclusive worked example", example(5), kInclusive, 5, 3.03, 21.97, 20.00, 2000},
        {"ten percent", example(10, "percent"), kExclusive, 2.5, 4.05, 25, 26.55, 2655},
        {"fixed discount above the lines is capped", example(40), kExclusive, 25, 0, 25, 0, 0},
        {"percent above 100 counts as 100", example(150, "percent"), kInclusive, 25, 0, 25, 0, 0},
        {"tax off, exclusive", taxOff, kExclusive, 5, 0, 25, 20, 2000},
        {"tax off, inclusive", taxOff, kInclusive, 5, 0, 25, 20, 2000},
        {"an override prices the line", overridden, kExclusive, 0, 0, 22.5, 22.5, 2250},
        {"no decimals", example(0), PosMoneyRules{0, QStringLiteral("exclusive")}, 0, 5, 25, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.cart.discountAmount(c.rules), c.discount, 1e-9);
        EXPECT_NEAR(c.cart.tax(c.rules), c.tax, 1e-9);
        EXPECT_NEAR(c.cart.subtotal(c.rules), c.subtotal, 1e-9);
        EXPECT_NEAR(c.cart.grandTotal(c.rules), c.total, 1e-9);
        const Json print = c.cart.fingerprint(c.rules);
        // Comparing the dumped text is stricter than comparing Json values: 2360 and 2360.0 are
        // equal as numbers but not as text. q is the sum of the quantities, 2 + 1 = 3 in the
        // worked example.
        EXPECT_EQ(print.dump(), Json({{"n", c.cart.lines.size()}, {"q", c.cart.itemCount()}, {"t", c.minor}}).dump());
    }
}

// The line taxes are rounded one by one and their sum once more, so the stored tax is the
// figure the receipt prints and not 0.1 + 0.2 in binary.
TEST(PosCartFigures, TheTaxIsARoundedFigure) {
    PosCart cart;
    cart.lines = {line("a", 1, 1, 10), line("b", 2, 1, 10)};
    // EXPECT_EQ on doubles is exact, so 0.30000000000000004 would fail here. A tolerance as in the
    // test above would not notice that the last rounding is missing.
    EXPECT_EQ(cart.tax(kExclusive), 0.3);
    EXPECT_EQ(cart.grandTotal(kExclusive), 3.3);
}

// The text is compared as a whole, which fixes key order, number form and optional keys. A free
// line also carries its name and price, since its id belongs to no stock item they could be looked
// up from.
TEST(PosCartFigures, LineMapsKeepTheirOrderAndTheOverrideOnlyWhenItDiffers) {
    const InventoryItem free = newFreePosItem(QStringLiteral("Key cut"), 4.5, 20);
    const QList<PosCartLine> lines = {
        line("a", 10, 2, 20, 10.0),  // override equal to the price: no "ovr"
        line("b", 10, 1, 0, 8.0),
        {free, 3, 20, std::nullopt},
    };
    const std::string want = R"([{"id":"a","qty":2,"rate":20.0},{"id":"b","qty":1,"rate":0.0,"ovr":8.0},)"
                             R"({"id":")" +
                             free.id.toStdString() + R"(","qty":3,"rate":20.0,"name":"Key cut","price":4.5}])";
    EXPECT_EQ(posCartLinesJson(lines).dump(), want);
}

TEST(PosCartFigures, FreeItemsAreNeverTheSameAndNeverStopForStock) {
    const InventoryItem first = newFreePosItem(QStringLiteral("A"), 1, 0);
    const InventoryItem second = newFreePosItem(QStringLiteral("A"), 1, 0);
    EXPECT_NE(first.id, second.id);
    EXPECT_TRUE(isFreePosItemId(first.id));
    EXPECT_EQ(first.quantity, 9999);
    EXPECT_EQ(first.criticalQuantity, 0);
    const QStringList parts = first.id.split(QLatin1Char('_'));
    ASSERT_EQ(parts.size(), 4);
    // The id has four parts between underscores and the last is a running number, so ids made in
    // the same moment still differ. The + 1 holds because no other free item is made between the
    // two calls.
    EXPECT_EQ(parts[3].toLongLong() + 1, second.id.split(QLatin1Char('_'))[3].toLongLong());
}

TEST(PosCartFigures, SaleSummaryLabelFitsInAHundredCharacters) {
    const QString number = QStringLiteral("POS-0042");
    PosCartLine longName = line("a", 1, 1, 0);
    longName.item.name = QString(150, QLatin1Char('x'));
    PosCartLine blank = line("b", 1, 1, 0);
    blank.item.name = QStringLiteral("   ");
    // 97 digits and the three characters of the separator fill the 100, which leaves no room for a
    // name, so the number stands alone.
    const QString n97(97, QLatin1Char('9'));
    struct Case {
        const char* name;
        QList<PosCartLine> lines;
        QString text;
        QString want;
    };
    // 100 - 8 for the number - 3 for the separator - 1 for the ellipsis leaves 88 characters of
    // the name. The number is kept whole; the name gives way.
    const QString cut = QString(100 - number.size() - 3 - 1, QLatin1Char('x')) + QChar(0x2026);
    const Case cases[] = {
        {"no lines", {}, number, number},
        {"a blank first name", {blank}, number, number},
        {"one line", {line("a", 1, 1, 0)}, number, QStringLiteral("Item a \u00B7 POS-0042")},
        {"three lines",
         {line("a", 1, 1, 0), line("b", 1, 1, 0), line("c", 1, 1, 0)},
         number,
         QStringLiteral("Item a +2 \u00B7 POS-0042")},
        {"a 97-character number", {line("a", 1, 1, 0)}, n97, n97},
        {"a long name is cut", {longName}, number, cut + QStringLiteral(" \u00B7 POS-0042")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString label = saleSummaryLabel(c.lines, c.text);
        EXPECT_EQ(label, c.want);
        EXPECT_LE(label.size(), 100);
    }
    EXPECT_EQ(saleSummaryLabel({longName}, number).size(), 100);
}

// Blanks alone give nullopt and not an empty note. The long note has 304 characters, and a cut at
// 300 would leave the blank before "tail" at its end, so trimming has to follow the cut as well.
TEST(PosCartFigures, SaleNotesAreTrimmedAndCut) {
    EXPECT_EQ(normalizeSaleNote(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(normalizeSaleNote(QStringLiteral("  paid in coins ")), QStringLiteral("paid in coins"));
    const QString longNote = QString(299, QLatin1Char('a')) + QStringLiteral(" tail");
    EXPECT_EQ(normalizeSaleNote(longNote), QString(299, QLatin1Char('a')));
}

// The store runs on a real settings file in a temporary directory and on two clocks the test moves
// itself: timers_ decides when a waiting save fires, while now_ is the time stamped into the
// stored cart and used for its age. Moving one does not move the other.
class PosCartStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        PosCartStore::Deps deps;
        deps.timers = &timers_;
        deps.preferences = [this] { return prefs_.get(); };
        deps.nowMs = [this] { return now_; };
        store_ = std::make_unique<PosCartStore>(deps);
    }

    Json stored() const {
        const QString text = prefs_->value(QString::fromLatin1(kPosOpenCartKey)).toString();
        return text.isEmpty() ? Json() : Json::parse(text.toStdString());
    }
    bool hasStored() const { return prefs_->contains(QString::fromLatin1(kPosOpenCartKey)); }

    // The order of the members matters, since they are destroyed in reverse: the store goes before
    // the timers and settings it points to, and the settings, which write to their file on
    // destruction, go before the directory is removed.
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> prefs_;
    ManualTimerSource timers_;
    qint64 now_ = 1'700'000'000'000;
    std::unique_ptr<PosCartStore> store_;
};

// A change starts the 400 ms wait afresh. The changes come at 0, 150 and 300 ms, so at 699 ms
// nothing is stored and at 700 ms one write holds the final state: quantity 2 from two adds of the
// same item, and the trimmed note.
TEST_F(PosCartStoreTest, ABurstOfChangesStoresOnlyItsLastCart) {
    store_->addItem(stockItem(QStringLiteral("a"), 10, 5, 20));
    timers_.advance(std::chrono::milliseconds(150));
    store_->addItem(stockItem(QStringLiteral("a"), 10, 5, 20));
    timers_.advance(std::chrono::milliseconds(150));
    store_->setNote(QStringLiteral("  for the van "));
    timers_.advance(std::chrono::milliseconds(399));
    EXPECT_FALSE(hasStored()) << "nothing before 400 ms after the last change";
    timers_.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(hasStored());
    // "at" is still the start value of now_, because advancing the timers leaves the wall clock
    // alone.
    EXPECT_EQ(stored().dump(), R"({"at":1700000000000,"lines":[{"id":"a","qty":2,"rate":20.0}],"tax_on":true,)"
                               R"("discount_value":0.0,"discount_type":"fixed","note":"for the van"})");
    EXPECT_EQ(timers_.activeCount(), 0) << "one write, nothing more waiting";
}

// A save still waiting when the cart is cleared would bring the removed cart back 400 ms later, so
// clear() has to stop the timer as well as remove the key. The second add is there to have such a
// save waiting.
TEST_F(PosCartStoreTest, AClearLeavesNoSavePendingAndRemovesTheStoredCart) {
    store_->addItem(stockItem(QStringLiteral("a"), 10, 5));
    timers_.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(hasStored());
    store_->addItem(stockItem(QStringLiteral("a"), 10, 5));
    timers_.advance(std::chrono::milliseconds(100));
    store_->clear();
    EXPECT_FALSE(hasStored());
    EXPECT_EQ(timers_.activeCount(PosCartStore::kSaveDelay), 0) << "no save waits";
    timers_.advance(std::chrono::seconds(5));
    EXPECT_FALSE(hasStored());
    EXPECT_TRUE(store_->cart() == PosCart{});
}

TEST_F(PosCartStoreTest, AScreenGoingAwayFlushesTheWaitingSaveAndGetsTheCartBack) {
    store_->addFreeLine(QStringLiteral(" Cut key "), 4.5, 20);
    store_->setDiscount(QStringLiteral("percent"), 10);
    store_->setTaxOn(false);
    ASSERT_EQ(timers_.activeCount(PosCartStore::kSaveDelay), 1) << "one save waits";
    store_->flushSave();
    EXPECT_EQ(timers_.activeCount(PosCartStore::kSaveDelay), 0);
    ASSERT_TRUE(hasStored());
    now_ += 60'000;
    const std::optional<OpenCartSnapshot> back = store_->readOpenCart();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->lines.size(), 1u);
    EXPECT_EQ(back->lines[0]["name"], "Cut key");
    EXPECT_FALSE(back->taxOn);
    EXPECT_EQ(back->discountType, QStringLiteral("percent"));
    EXPECT_DOUBLE_EQ(back->discountValue, 10);

    // Older than 12 hours: not offered.
    store_->saveOpenCart(store_->cart());
    // saveOpenCart() has just stamped the cart with the present now_, so the age starts there and
    // not at the flush a minute earlier; one millisecond above the limit is enough.
    now_ += PosCartStore::kOpenCartMaxAgeMs + 1;
    EXPECT_FALSE(store_->readOpenCart().has_value());
    prefs_->setValue(QString::fromLatin1(kPosOpenCartKey), QStringLiteral("{not json"));
    EXPECT_FALSE(store_->readOpenCart().has_value());
}

TEST_F(PosCartStoreTest, ReadingTheStoredCartKeepsItUntilItCanNeverApply) {
    store_->addFreeLine(QStringLiteral("Cut key"), 4.5, 20);
    store_->flushSave();
    ASSERT_TRUE(store_->readOpenCart().has_value());
    EXPECT_TRUE(hasStored()) << "a readable cart stays until the user acts on it";
    ASSERT_TRUE(store_->readOpenCart().has_value());

    struct Case {
        const char* name;
        QString text;
        qint64 ageMs;
    };
    // Taken before the loop, because a rejected read removes the key and would leave nothing to
    // copy.
    const QString fresh = QString::fromStdString(stored().dump());
    // The "no lines" text carries the start value of now_, so its age is not what gets it
    // rejected: a list entry that is not a map counts as no line.
    const Case gone[] = {
        {"too old", fresh, PosCartStore::kOpenCartMaxAgeMs + 1},
        {"unreadable", QStringLiteral("{not json"), 0},
        {"not an object", QStringLiteral("[1]"), 0},
        {"no lines", QStringLiteral(R"({"at":1700000000000,"lines":[7]})"), 0},
        {"no time", QStringLiteral(R"({"lines":[{"id":"a","qty":1}]})"), 0},
    };
    for (const Case& c : gone) {
        SCOPED_TRACE(c.name);
        prefs_->setValue(QString::fromLatin1(kPosOpenCartKey), c.text);
        now_ += c.ageMs;
        EXPECT_FALSE(store_->readOpenCart().has_value());
        EXPECT_FALSE(hasStored());
        now_ -= c.ageMs;
    }
}

TEST_F(PosCartStoreTest, AddingStopsAtTheStock) {
    EXPECT_FALSE(store_->addItem(stockItem(QStringLiteral("none"), 3, 0)));
    EXPECT_TRUE(store_->addItem(stockItem(QStringLiteral("two"), 3, 2, 10)));
    EXPECT_TRUE(store_->addItem(stockItem(QStringLiteral("two"), 3, 2, 10)));
    EXPECT_FALSE(store_->addItem(stockItem(QStringLiteral("two"), 3, 2, 10)));
    ASSERT_EQ(store_->cart().lines.size(), 1);
    EXPECT_EQ(store_->cart().lines[0].quantity, 2);
    EXPECT_DOUBLE_EQ(store_->cart().lines[0].taxRate, 10);
    store_->addFreeLine(QStringLiteral("   "), 5, 0);
    store_->addFreeLine(QStringLiteral("x"), 0, 0);
    EXPECT_EQ(store_->cart().lines.size(), 1);
}

TEST_F(PosCartStoreTest, LineOperations) {
    const QString a = QStringLiteral("a");
    // The cases start from quantity 2, stock 5, rate 20 and no override. clear() comes first,
    // since the adds would otherwise raise the line left by the case before.
    auto reset = [&] {
        store_->clear();
        store_->addItem(stockItem(a, 10, 5, 20));
        store_->addItem(stockItem(a, 10, 5, 20));
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        std::optional<qint64> quantity;  // none: the line is gone
        double rate;
        std::optional<double> override;
    };
    // Values above a limit are pulled down to it and not refused: 12 becomes the stock of 5, 150 %
    // becomes 100 %. A 0 means removal, of the line when it is a quantity and of the override when
    // it is a price.
    const Case cases[] = {
        {"quantity above the stock is the stock", [&] { store_->setQuantity(a, 12); }, 5, 20, {}},
        {"quantity 0 removes", [&] { store_->setQuantity(a, 0); }, {}, 0, {}},
        {"minus at 2", [&] { store_->decrementLine(a); }, 1, 20, {}},
        {"minus at 1 removes",
         [&] {
             store_->decrementLine(a);
             store_->decrementLine(a);
         },
         {},
         0,
         {}},
        {"rate 150 is 100", [&] { store_->setLineTaxRate(a, 150); }, 2, 100, {}},
        {"a price sets the override", [&] { store_->setLinePrice(a, 8); }, 2, 20, 8.0},
        {"price 0 removes the override",
         [&] {
             store_->setLinePrice(a, 8);
             store_->setLinePrice(a, 0);
         },
         2,
         20,
         {}},
        {"an unknown id does nothing", [&] { store_->setQuantity(QStringLiteral("zz"), 1); }, 2, 20, {}},
        {"a stock line is not renamed", [&] { store_->updateFreeLine(QStringLiteral("New"), a, 3); }, 2, 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.act();
        if (!c.quantity) {
            EXPECT_TRUE(store_->cart().lines.isEmpty());
            continue;
        }
        ASSERT_EQ(store_->cart().lines.size(), 1);
        const PosCartLine& l = store_->cart().lines[0];
        EXPECT_EQ(l.quantity, *c.quantity);
        EXPECT_DOUBLE_EQ(l.taxRate, c.rate);
        EXPECT_EQ(l.priceOverride, c.override);
        EXPECT_EQ(l.item.name, QStringLiteral("Item a"));
    }
}

// An edit changes the name and the base price under the same id. The override of 3.50 has to go
// with the old price, since it would otherwise keep hiding the new price of 6.
TEST_F(PosCartStoreTest, AFreeLineEditKeepsQuantityAndRateAndDropsTheOverride) {
    store_->addFreeLine(QStringLiteral("Cut"), 4, 20);
    const QString id = store_->cart().lines[0].item.id;
    store_->setQuantity(id, 3);
    store_->setLinePrice(id, 3.5);
    store_->updateFreeLine(QStringLiteral("  "), id, 6);
    store_->updateFreeLine(QStringLiteral("Cut"), id, 0);
    EXPECT_EQ(store_->cart().lines[0].item.price, 4);
    store_->updateFreeLine(QStringLiteral(" Cut twice "), id, 6);
    const PosCartLine& l = store_->cart().lines[0];
    EXPECT_EQ(l.item.id, id);
    EXPECT_EQ(l.item.name, QStringLiteral("Cut twice"));
    EXPECT_DOUBLE_EQ(l.item.price, 6);
    EXPECT_EQ(l.quantity, 3);
    EXPECT_DOUBLE_EQ(l.taxRate, 20);
    EXPECT_EQ(l.priceOverride, std::nullopt);
}

// An unknown discount type falls back to "fixed" and a negative value to 0, and such a call still
// publishes a cart: three calls, three signals.
TEST_F(PosCartStoreTest, EveryChangePublishesANewCartAndKeepsTheRest) {
    QSignalSpy spy(store_.get(), &PosCartStore::cartChanged);
    store_->addItem(stockItem(QStringLiteral("a"), 10, 5));
    store_->setNote(QStringLiteral("n"));
    const PosCart discounted = store_->setDiscount(QStringLiteral("weird"), -3);
    EXPECT_EQ(discounted.discountType, QStringLiteral("fixed"));
    EXPECT_DOUBLE_EQ(discounted.discountValue, 0);
    EXPECT_EQ(discounted.note, QStringLiteral("n"));
    EXPECT_EQ(discounted.lines.size(), 1);
    EXPECT_EQ(spy.count(), 3);
}

// A parked sale or a stored cart may carry a note written before the rules or by hand:
// it comes back as a note typed now would be kept.
TEST_F(PosCartStoreTest, ARestoredSaleKeepsItsNoteAsTheNoteRulesWould) {
    const QString words(295, QLatin1Char('a'));
    struct Case {
        const char* name;
        QString note;
        QString kept;
    };
    const Case cases[] = {
        {"305 characters, blanks before the cut", words + QStringLiteral("     vwxyz"), words},
        {"blanks only", QStringLiteral("   "), QString()},
        {"blanks around", QStringLiteral(" ok "), QStringLiteral("ok")},
        {"none", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_->restoreCartFromParked({}, QStringLiteral("fixed"), c.note, true, 0);
        EXPECT_EQ(store_->cart().note, c.kept);
    }
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

class PosPendingMarkerTest : public PosCartStoreTest {
protected:
    QString marker() const { return prefs_->value(QString::fromLatin1(kPosPendingSaleKey)).toString(); }
    bool hasMarker() const { return prefs_->contains(QString::fromLatin1(kPosPendingSaleKey)); }
};

// A marker ties a document id to a cart through the line count n, the item count q, the total t in
// minor units and a digest l of the lines. Consuming succeeds when id and cart both match, and
// then removes the marker; a mismatch or unreadable text gives false and leaves it in place.
TEST_F(PosPendingMarkerTest, TheMarkerBelongsOnlyToTheCartItWasWrittenFor) {
    PosCart cart;
    cart.lines = {line("a", 10, 2, 20), line("b", 5, 1, 10)};
    store_->savePendingSaleMarker(QStringLiteral("doc1"), cart, 2);
    const Json written = Json::parse(marker().toStdString());
    EXPECT_EQ(written["id"], "doc1");
    EXPECT_EQ(written["n"], 2);
    EXPECT_EQ(written["q"], 3);
    EXPECT_EQ(written["t"], minorUnits(cart.grandTotal(), 2));
    ASSERT_TRUE(written["l"].is_string());

    PosCart moreOfOne = cart;
    moreOfOne.lines[0].quantity = 3;
    PosCart otherItems = cart;  // same counts and total, another item
    // n, q and t are the same with b or c at 5.00, so l alone tells these two carts apart. That is
    // why a marker without l is refused even for the right cart.
    otherItems.lines[1] = line("c", 5, 1, 10);
    Json realTotal = written;
    // A total off by 0.4 of a minor unit still matches, so t is compared as a whole number and not
    // bit by bit.
    realTotal["t"] = written["t"].get<double>() + 0.4;
    Json noDigest = written;
    noDigest.erase("l");
    struct Case {
        const char* name;
        QString stored;
        QString documentId;
        PosCart cart;
        bool consumed;
    };
    const QString same = marker();
    const Case cases[] = {
        {"the same cart", same, "doc1", cart, true},
        {"the total stored as a real number", QString::fromStdString(realTotal.dump()), "doc1", cart, true},
        {"another document", same, "doc2", cart, false},
        {"another quantity", same, "doc1", moreOfOne, false},
        {"other items of the same counts and total", same, "doc1", otherItems, false},
        {"no digest of the lines", QString::fromStdString(noDigest.dump()), "doc1", cart, false},
        {"an empty cart", same, "doc1", PosCart{}, false},
        {"not JSON", QStringLiteral("{broken"), "doc1", cart, false},
        {"not an object", QStringLiteral("[1,2]"), "doc1", cart, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs_->setValue(QString::fromLatin1(kPosPendingSaleKey), c.stored);
        EXPECT_EQ(store_->consumePendingSaleMarker(c.documentId, c.cart, 2), c.consumed);
        EXPECT_EQ(hasMarker(), !c.consumed) << "a marker that does not match stays";
    }
    // The last case left its marker in place, so there is something here for the clear to remove.
    store_->clearPendingSaleMarker();
    EXPECT_FALSE(hasMarker());
    EXPECT_FALSE(store_->consumePendingSaleMarker(QStringLiteral("doc1"), cart, 2));
}

// now_ keeps growing over the two cases, which does no harm: flushSave() stamps the new cart with
// the present time, so its age is 11 or 13 hours and not the sum of both.
TEST_F(PosCartStoreTest, AStoredCartOfElevenHoursIsOfferedAndOneOfThirteenIsGone) {
    struct Case {
        const char* name;
        qint64 hours;
        bool offered;
    };
    for (const Case& c : {Case{"11 h", 11, true}, Case{"13 h", 13, false}}) {
        SCOPED_TRACE(c.name);
        store_->addFreeLine(QStringLiteral("Cut key"), 4.5, 20);
        store_->flushSave();
        now_ += c.hours * 3'600'000;
        EXPECT_EQ(store_->readOpenCart().has_value(), c.offered);
        EXPECT_EQ(hasStored(), c.offered);
        store_->clear();
    }
}

}  // namespace
}  // namespace qw
