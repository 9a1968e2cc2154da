// The stock picker over the real job repository: what pending jobs hold back from an item, the
// items it offers and in what order, and the quantities read again when a job changes while it
// is open.
#include "features/attachments/attachment_tile.h"
#include "features/jobs/stock_picker.h"
#include "job_repo_fixture.h"
#include "search/secici_arama.h"
#include "settings/settings_service.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/search_input.h"
#include "ui/style/metrics.h"

namespace qw::jobtest {
namespace {

class StockPickerTest : public JobRepoTest {
public:
    StockPickerState::Deps deps() {
        StockPickerState::Deps d;
        FeatureRepo::Deps fd;
        fd.client = client.get();
        fd.database = db.get();
        d.inventory = InventoryRepo(fd);
        d.jobs = *repo;
        d.database = db.get();
        return d;
    }
    static QStringList ids(const std::vector<InventoryItem>& items) {
        QStringList out;
        for (const InventoryItem& i : items) out << i.id;
        return out;
    }
};

// Pending jobs hold their quantities; started or finished ones have taken theirs out already.
TEST_F(StockPickerTest, WhatPendingJobsHoldBackIsNotOffered) {
    item("six", 6);
    item("four", 4);
    item("none", 0);
    job("p1", Json{{"used_items", usedItems({{"six", 2}, {"four", 5}})}});
    job("p2", Json{{"used_items", usedItems({{"six", 3}})}});
    job("a1", Json{{"status", "ACTIVE"}, {"used_items", usedItems({{"six", 6}})}});
    job("d1", Json{{"status", "DONE"}, {"used_items", usedItems({{"four", 4}})}});
    StockPickerState state({}, deps());
    ASSERT_TRUE(test::waitUntil([&] { return state.loaded() && !state.reserved().isEmpty(); }));
    struct Case {
        const char* item;
        qint64 available;
    };
    for (const Case& c : {Case{"six", 1}, Case{"four", 0}, Case{"none", 0}}) {
        qint64 stock = 0;
        for (const InventoryItem& i : state.items())
            if (i.id == c.item) stock = i.quantity;
        EXPECT_EQ(availableQuantity(stock, state.reserved(), c.item), c.available) << c.item;
    }
    EXPECT_EQ(ids(state.offered()), QStringList{"six"});
    const UsedItemLine line = state.lineFor(state.offered().front());
    EXPECT_EQ(line.availableQuantity, 1);
    EXPECT_EQ(line.quantity, 1);

    // Starting a pending job while the picker is open frees nothing it took, but what it held
    // back is read again: p2's three units are now out of stock, not reserved.
    await(repo->changeStatus("p2", "ACTIVE"));
    ASSERT_TRUE(test::waitUntil([&] { return state.reserved().value("six") == 2; }));
}

// A reading of the reserved quantities that fails is logged and leaves the last map in place, so
// the offer does not suddenly count held-back units as free.
TEST_F(StockPickerTest, AFailedReadOfWhatJobsHoldKeepsTheLastOne) {
    item("six", 6);
    job("p1", Json{{"used_items", usedItems({{"six", 4}})}});
    StockPickerState state({}, deps());
    ASSERT_TRUE(test::waitUntil([&] { return state.loaded() && state.reserved().value("six") == 4; }));
    exec("ALTER TABLE jobs RENAME TO jobs_away");
    synctest::LogCapture log;
    db->notifyTablesUpdated({QStringLiteral("jobs")});
    ASSERT_TRUE(test::waitUntil([&] { return log.count("[StockPicker] ") > 0; }));
    exec("ALTER TABLE jobs_away RENAME TO jobs");
    const QStringList lines = log.matching("[StockPicker] ");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QString::fromUtf8("[StockPicker] ayrılmış adetler okunamadı: ")))
        << lines.first().toStdString();
    EXPECT_EQ(state.reserved().value("six"), 4);
    ASSERT_EQ(state.offered().size(), 1u);
    EXPECT_EQ(state.lineFor(state.offered().front()).availableQuantity, 2);
}

// The search runs over the stock table: an item is found by its SKU, and an item added while a
// search is open joins the offer when it matches.
TEST_F(StockPickerTest, TheSearchFindsCodesAndFollowsTheStock) {
    item("a", 3);
    item("b", 3);
    exec("UPDATE inventory SET sku = 'CYL-3' WHERE id = 'b'");
    StockPickerState state({}, deps());
    ASSERT_TRUE(test::waitUntil([&] { return state.loaded() && state.offered().size() == 2; }));
    state.setQuery("CYL-3");
    ASSERT_TRUE(test::waitUntil([&] { return ids(state.offered()) == QStringList{"b"}; }))
        << ids(state.offered()).join(',').toStdString();
    state.setQuery("cyl");
    item("c", 2);
    exec("UPDATE inventory SET sku = 'CYL-9' WHERE id = 'c'");
    db->notifyTablesUpdated({QStringLiteral("inventory")});
    EXPECT_TRUE(test::waitUntil([&] { return ids(state.offered()).size() == 2; }))
        << ids(state.offered()).join(',').toStdString();
    QStringList found = ids(state.offered());
    found.sort();
    EXPECT_EQ(found, (QStringList{"b", "c"}));
    state.setQuery(QString());
    EXPECT_EQ(state.offered().size(), 3u) << "no search: every free item";
}

// An item with a photo shows it in the picker's row; one without keeps the stock tile.
TEST_F(StockPickerTest, ARowShowsTheItemsPhotoWhereItHasOne) {
    item("plain", 3);
    item("pictured", 3);
    exec("UPDATE inventory SET image_url = 'https://files.example/cyl.jpg' WHERE id = 'pictured'");
    StockPickerState state({}, deps());
    ASSERT_TRUE(test::waitUntil([&] { return state.loaded() && state.offered().size() == 2; }));
    StockPicker picker(&state, [](UsedItemLine) {});
    QMap<QString, QString> photos;
    for (const StockPickerTile* tile : picker.tiles())
        photos.insert(tile->accessibleName(), tile->photo() ? tile->photo()->source() : QStringLiteral("none"));
    const QMap<QString, QString> expected = {{"Item pictured", "https://files.example/cyl.jpg"},
                                             {"Item plain", "none"}};
    EXPECT_EQ(photos, expected);
}

// The photo sits inside the 44-unit stock tile with 8 units on every side, centred on the row.
TEST_F(StockPickerTest, APhotoSitsInsideTheStockTile) {
    item("pictured", 3);
    exec("UPDATE inventory SET image_url = 'https://files.example/cyl.jpg' WHERE id = 'pictured'");
    StockPickerState state({}, deps());
    ASSERT_TRUE(test::waitUntil([&] { return state.loaded() && state.offered().size() == 1; }));
    StockPicker picker(&state, [](UsedItemLine) {});
    ASSERT_EQ(picker.tiles().size(), 1);
    picker.resize(360, 600);
    picker.show();
    StockPickerTile* tile = picker.tiles().first();
    ASSERT_TRUE(tile->photo());
    // The layout settles over posted events; on a loaded machine one pass may not be enough.
    const auto expected = [&] { return QRect(Spacing::md + 8, (tile->height() - 44) / 2 + 8, 28, 28); };
    test::waitUntil([&] { return tile->photo()->geometry() == expected(); });
    EXPECT_EQ(tile->photo()->geometry(), expected());
}

// Until the stock is read the body is a progress indicator alone, without the search field.
TEST_F(StockPickerTest, OnlyProgressUntilTheStockIsRead) {
    item("a", 3);
    StockPickerState state({}, deps());
    ASSERT_FALSE(state.loaded());
    StockPicker picker(&state, [](UsedItemLine) {});
    EXPECT_TRUE(picker.findChild<SpinnerView*>());
    EXPECT_TRUE(picker.searchField()->isHidden());
    EXPECT_FALSE(picker.findChild<AppText*>());

    ASSERT_TRUE(test::waitUntil([&] { return picker.tiles().size() == 1; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(picker.findChild<SpinnerView*>());
    EXPECT_FALSE(picker.searchField()->isHidden());
}

// A change of the money format while the picker is open shows at once in its rows.
TEST_F(StockPickerTest, TheRowsFollowTheMoneyFormat) {
    item("a", 3);
    exec("UPDATE inventory SET price = 12.5 WHERE id = 'a'");
    // As the started service does: money texts read the service's settings.
    setInvoiceSettingsProvider([] { return SettingsService::instance().invoiceSettingsShared(); });
    await(SettingsService::instance().updateSetting(QStringLiteral("currency_symbol"), Json("$")));
    StockPickerState state({}, deps());
    ASSERT_TRUE(test::waitUntil([&] { return state.loaded(); }));
    StockPicker picker(&state, [](UsedItemLine) {});
    const auto priceLine = [&] {
        QStringList lines;
        for (const AppText* t : picker.findChildren<AppText*>())
            if (t->text().contains(QStringLiteral("12"))) lines << t->text();
        return lines.join('|');
    };
    ASSERT_TRUE(priceLine().contains(QStringLiteral("$"))) << priceLine().toStdString();
    await(SettingsService::instance().updateSetting(QStringLiteral("currency_symbol"), Json("£")));
    EXPECT_TRUE(test::waitUntil([&] { return priceLine().contains(QStringLiteral("£")); }))
        << priceLine().toStdString();
    await(SettingsService::instance().updateSetting(QStringLiteral("currency_symbol"), Json("$")));
    setInvoiceSettingsProvider({});
}

TEST(StockOffer, ChosenSearchedAndTheFirstEight) {
    std::vector<InventoryItem> items;
    for (int i = 0; i < 10; ++i) {
        InventoryItem it;
        it.id = QStringLiteral("i%1").arg(i);
        it.name = i == 7 ? QStringLiteral("Door cylinder") : QStringLiteral("Key blank %1").arg(i);
        it.sku = i == 3 ? QStringLiteral("CYL-3") : QString();
        it.quantity = 2;
        items.push_back(it);
    }
    const QMap<QString, qint64> reserved{{"i0", 2}, {"i1", 1}};
    // The search's ids stand in for the stock table's: a fully reserved item stays out.
    SeciciArama search(
        [](const QString&) -> QCoro::Task<QSet<QString>> {
            co_return QSet<QString>{"i0", "i3", "i7"};
        },
        {});
    QStringList firstEight;
    for (const InventoryItem& i : offeredStock(items, reserved, {"i2"}, search)) firstEight << i.id;
    EXPECT_EQ(firstEight, (QStringList{"i1", "i3", "i4", "i5", "i6", "i7", "i8", "i9"}));
    search.setQuery("cyl");
    ASSERT_TRUE(test::waitUntil([&] { return search.isActive(); }));
    QStringList searched;
    for (const InventoryItem& i : offeredStock(items, reserved, {}, search)) searched << i.id;
    EXPECT_EQ(searched, (QStringList{"i7", "i3"})) << "a word of the name counts more than the start of a code";
    EXPECT_EQ(usedItemIds(Json::array({Json{{"id", "i1"}}, Json{{"id", ""}}, Json{{"name", "loose"}}, Json("x")})),
              QSet<QString>{"i1"});
    EXPECT_TRUE(usedItemIds(Json()).isEmpty());
    EXPECT_EQ(availableQuantity(4, {{"x", 9}}, "x"), 0);
    EXPECT_EQ(availableQuantity(4, {}, "x"), 4);
}

}  // namespace
}  // namespace qw::jobtest
