// The stock item's details over the real tables and the in-process stand-in: what the page
// shows for each kind of item, the stock sheets (a gross cost, a removal, too much, a double
// press), the history tiles, the delete, an unknown id, and the label flow with a fake printer
// and a fake Bluetooth adapter.
#include "features/framework/deleted_record_guard.h"
#include "features/inventory/inventory_details_screen.h"
#include "features/inventory/inventory_history_tile.h"
#include "features/inventory/inventory_label_print.h"
#include "features/inventory/inventory_stock_sheets.h"
#include "inventory_ui_fixture.h"
#include "platform/printing/ble_scanner.h"
#include "ui/app_button.h"
#include "ui/display/app_text.h"
#include "ui/display/stat_tiles.h"
#include "ui/display/tile_pieces.h"
#include "ui/form_text_field.h"
#include "ui/history/history_tile.h"
#include "ui/motion.h"

#include <QLineEdit>

namespace qw {
namespace {

using namespace synctest;
using test::en;
using test::shownToast;

// Expected amounts go through the same invoice settings service that supplies the app's format, so
// no currency sign or decimal mark is fixed in the tests.
QString money(double v) { return SettingsService::instance().invoiceSettings().formatMoney(v); }

// Puts one details page at a time into the fixture's window and records what the page asks of its
// surroundings: locations to open go to went, requests to leave the page are counted in left.
class InventoryDetailsTest : public test::InventoryUiTest {
protected:
    // Returns once the page reports that it has loaded. The wait is an EXPECT because a fatal
    // ASSERT cannot be used in a function that returns a value, so after a timeout the caller
    // still gets the page. A test that opens several pages deletes the earlier one first.
    InventoryDetailsScreen* open(const QString& id) {
        InventoryDetailsDeps deps;
        deps.repo = repo();
        deps.todos = todos();
        deps.go = [this](const QString& location) { went << location; };
        deps.leave = [this] { ++left; };
        auto* screen = new InventoryDetailsScreen(id, std::nullopt, deps);
        layout->addWidget(screen);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return screen->loaded(); }));
        settle();
        return screen;
    }
    // Types into a field of the sheet on top.
    // The sheet opens after the dialog has read the item, which a loaded machine can take longer for.
    void type(const char* field, const QString& text) {
        // Filled in by the polling lambda, which looks for the sheet and its field in one go. The
        // ASSERT leaves this helper when the field never appears, so the line after it does not
        // use a null pointer.
        FormTextField* f = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            BottomSheet* s = sheet();
            return s && (f = s->findChild<FormTextField*>(QString::fromLatin1(field))) != nullptr;
        })) << field;
        // Replaces the whole text, so a prefilled field needs no clearing first and an empty
        // string empties it.
        f->input()->setText(text);
    }

    QStringList went;
    int left = 0;
};

// Each row names the columns of one item and the parts the page must show for it. The rows run on
// the default tax mode, where the price includes the tax; the part after the loop switches to
// prices without tax.
TEST_F(InventoryDetailsTest, ThePageShowsWhatTheItemHas) {
    const struct {
        const char* name;
        Json columns;
        const char* status;
        bool costCard, priceCard;
        // An empty tax or margin means that the page must have no such text. An empty price only
        // skips the comparison of the value, because priceCard already says whether the card is
        // there.
        std::optional<QString> price, tax, margin;
        bool sku, notes, sale;
    } cases[] = {
        {"out of stock, bare",
         {{"quantity", 0}, {"critical_quantity", 0}},
         "inventory.out_of_stock",
         false,
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false,
         false,
         false},
        {"low at the threshold, price only",
         {{"quantity", 5}, {"price", 10.0}, {"price_2", 10.0}, {"sku", "CYL-1"}, {"sale_location", ""}},
         "inventory.low_stock",
         false,
         true,
         money(10),
         std::nullopt,
         std::nullopt,
         true,
         false,
         false},
        {"in stock with everything",
         {{"quantity", 6},
          {"price", 120.0},
          {"price_2", 100.0},
          {"cost_price", 80.0},
          {"tax_rate", 20.0},
          {"notes", "fits most doors"},
          {"sale_location", "Counter"}},
         "inventory.in_stock",
         true,
         true,
         money(100) + "-" + money(120),
         SettingsService::instance().formatTaxRate(20),
         money(20) + " (" + SettingsService::instance().formatPercent("20") + ")",
         false,
         true,
         true},
        {"negative stock, rate 0",
         {{"quantity", -2}, {"price", 10.0}, {"cost_price", 12.0}, {"tax_rate", 0.0}},
         "inventory.low_stock",
         true,
         true,
         money(10),
         SettingsService::instance().formatTaxRate(0),
         money(-2) + " (" + SettingsService::instance().formatPercent("-20") + ")",
         false,
         false,
         false},
    };
    // Quantity 5 counts as low and 6 as in stock, which holds the boundary from both sides; -2 is
    // low, not out of stock. Equal prices of 10 and 10 show one amount, while 120 and 100 show a
    // range with the lower first. An empty sale location gives no row, but a tax rate of 0 is
    // still shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InventoryDetailsScreen* s = open(addItem(c.columns));
        ASSERT_TRUE(s->statusText());
        EXPECT_EQ(s->statusText()->text(), en(c.status));
        EXPECT_EQ(s->costCard() != nullptr, c.costCard);
        EXPECT_EQ(s->priceCard() != nullptr, c.priceCard);
        // In the full row the margin comes from the first price without its tax: 120 / 1.2 - 80 =
        // 20, which is 20 % of the net 100. At rate 0 a price of 10 and a cost of 12 give -2, or
        // -20 %.
        if (c.price) {
            EXPECT_EQ(s->priceCard()->value(), *c.price);
        }
        // A missing widget is turned into an empty optional, so one comparison covers both whether
        // the text is there and what it says.
        EXPECT_EQ(s->taxText() ? std::optional<QString>(s->taxText()->text()) : std::nullopt, c.tax);
        EXPECT_EQ(s->marginText() ? std::optional<QString>(s->marginText()->text()) : std::nullopt, c.margin);
        EXPECT_EQ(s->skuRow() != nullptr, c.sku);
        EXPECT_EQ(s->notesCard() != nullptr, c.notes);
        EXPECT_EQ(s->saleLocationRow() != nullptr, c.sale);
        // Without a photo the small box shows the category icon and does not open a viewer.
        EXPECT_EQ(s->photoBox()->width(), 80);
        EXPECT_FALSE(s->photoBox()->findChild<QWidget*>("inventoryPhotoTap"));
        // Without this the pages of earlier rows would stay in the layout beside the next one.
        delete s;
    }

    // Prices without tax: the whole price is the net price (120 - 80 = 40, 33 %).
    await(SettingsService::instance().updateSetting("tax_mode", "exclusive"));
    InventoryDetailsScreen* s = open(addItem({{"price", 120.0}, {"cost_price", 80.0}, {"tax_rate", 20.0}}));
    // The same price, cost and rate gave a margin of 20 in the table above, so this fails if the
    // page ignores the tax mode. The share is 40 / 120 = 33.3 %, shown without decimals.
    EXPECT_EQ(s->marginText()->text(), money(40) + " (" + SettingsService::instance().formatPercent("33") + ")");
    // A category of the user's own shows as stored; a photo gets the large box with a viewer.
    delete s;
    const QString withPhoto = addItem({{"category", "Padlocks of mine"}, {"image_url", "https://cdn.test/p.jpg"}});
    s = open(withPhoto);
    EXPECT_EQ(s->categoryText()->text(), "Padlocks of mine");
    EXPECT_EQ(s->photoBox()->width(), 160);
    EXPECT_TRUE(s->photoBox()->findChild<QWidget*>("inventoryPhotoTap"));
    // The photo flies from the list's tile and on to the form (the same tag there).
    auto* hero = s->photoBox()->findChild<HeroThumbnail*>();
    // Fatal, because the tag is read through this pointer on the next line.
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->tag(), stockPhotoHeroTag(withPhoto));
    delete s;
    // The counterpart to the user's own category: a stored built-in key is shown as its
    // translation, not as the key itself.
    s = open(addItem({{"category", "inventory.cat_keys"}}));
    EXPECT_EQ(s->categoryText()->text(), en("inventory.cat_keys"));
}

// The cost and the price are figure tiles: each shows its label over its value and sits on a
// faint fill of its own colour (red for the cost, green for the price).
// A photo added grows the box from 80 to 160 over 300 ms, a photo removed shrinks it back; with
// reduced motion the box takes its new size at once.
TEST_F(InventoryDetailsTest, ThePhotoBoxGrowsAndShrinksWithThePhoto) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "animated");
        // The lambda copies the flag, so the source stays valid after this round's variable is
        // gone.
        Motion::setReducedSource([reduced] { return reduced; });
        const QString id = addItem();
        // Frees the page at the end of the round, also when an ASSERT leaves the test early.
        std::unique_ptr<InventoryDetailsScreen> s(open(id));
        ASSERT_EQ(s->photoBox()->width(), 80);
        // One page goes through both changes in order: a photo arrives (80 to 160), then an empty
        // address takes it away (160 to 80).
        for (const auto& [url, side] : {std::pair{"https://cdn.test/p.jpg", 160}, std::pair{"", 80}}) {
            Json changes = {{"image_url", url}};
            await(repo().updateItem(id, changes));
            // The tap target exists just while there is a photo, so its coming or going shows that
            // the page has taken up the stored change. The clock may move only after that, or the
            // 100 ms would pass before the resize has begun.
            ASSERT_TRUE(waitUntil(
                [&] { return bool(s->photoBox()->findChild<QWidget*>("inventoryPhotoTap")) == (side == 160); }));
            // The test moves the animation clock itself: 100 ms lands inside the 300 ms resize,
            // and the 300 ms added further down bring the total to 400, past its end.
            clock->advance(100);
            const int partway = s->photoBox()->width();
            if (reduced) {
                EXPECT_EQ(partway, side);
            } else {
                // Both bounds are strict and serve both directions, so a box that jumped to its
                // new size or had not moved at all fails here.
                EXPECT_GT(partway, 80);
                EXPECT_LT(partway, 160);
            }
            clock->advance(300);
            EXPECT_EQ(s->photoBox()->width(), side) << url;
            EXPECT_EQ(s->photoBox()->height(), side) << url;
        }
    }
    // The source is shared by the whole process; an empty function takes the test's own away, so
    // later tests do not inherit reduced motion.
    Motion::setReducedSource({});
}

// Checks the two tiles by what is on screen: the visible texts in order, then a pixel of the
// rendered tile.
TEST_F(InventoryDetailsTest, CostAndPriceShowAsFigureTilesInTheirColours) {
    InventoryDetailsScreen* s = open(addItem({{"quantity", 3}, {"price", 120.0}, {"cost_price", 80.0}}));
    const struct {
        const char* what;
        InventoryStatTile* tile;
        const char* label;
        QString value;
        bool red;
    } tiles[] = {{"cost", s->costCard(), "common.cost", money(80), true},
                 {"price", s->priceCard(), "common.price", money(120), false}};
    for (const auto& t : tiles) {
        SCOPED_TRACE(t.what);
        ASSERT_TRUE(t.tile);
        // A Qt widget counts as visible only when its parents are, so a hidden tile would make the
        // list of texts below come out empty.
        ASSERT_TRUE(t.tile->isVisible());
        QStringList shown;
        for (AppText* text : t.tile->findChildren<AppText*>())
            if (text->isVisible()) shown << text->text();
        // Comparing the whole list also proves that the tile shows no third text.
        EXPECT_EQ(shown, (QStringList{en(t.label), t.value}));
        const QImage shot = t.tile->grab().toImage();
        // Samples a point near the left edge at half height. Only the red and green channels are
        // compared, so the exact shade may change as long as the cost stays reddish and the price
        // greenish.
        const QColor fill = shot.pixelColor(6, shot.height() / 2);
        if (t.red) {
            EXPECT_GT(fill.red(), fill.green()) << fill.name().toStdString();
        } else {
            EXPECT_GT(fill.green(), fill.red()) << fill.name().toStdString();
        }
    }
    delete s;
}

// One item goes through a chain of sheets, and each step builds on the stock left by the one
// before: 5 + 3 = 8, then 8 - 2 = 6, after which every refused entry must leave 6.
TEST_F(InventoryDetailsTest, TheStockSheetsAddAtAGrossCostAndRemove) {
    // 10 net at 20 % purchase tax is shown as 12 gross; 3 units typed at 12 are bought at 10 net.
    const QString id =
        addItem({{"quantity", 5}, {"cost_price", 10.0}, {"purchase_basis", "gross"}, {"purchase_tax_rate", 20.0}});
    InventoryDetailsScreen* s = open(id);
    // The dialog's task ends only after the sheet has been answered, so it is tracked rather than
    // awaited; awaiting it here would block before anything could be typed. The argument 1 opens
    // the adding sheet, -1 the removing one.
    auto adding = test::track(s->openStockDialog(1));
    settle(20);
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    auto* cost = sheet()->findChild<FormTextField*>("stockCostField");
    ASSERT_TRUE(cost);
    EXPECT_EQ(cost->text(), SettingsService::instance().invoiceSettings().formatNumber(12));
    // A second press while the sheet is up opens nothing.
    auto again = test::track(s->openStockDialog(1));
    settle();
    // The second task has ended while the first is still waiting for its sheet, so the sheet
    // filled in next belongs to the first press.
    EXPECT_TRUE(again->done);
    type("stockQuantityField", "3");
    confirmSheet();
    ASSERT_TRUE(waitUntil([&] { return adding->done; }));
    EXPECT_EQ(shownToast(), translateArgs("inventory.quantity_increased", {"3", "8"}));
    EXPECT_EQ(stored(id)->quantity, 8);
    // The typed 12 becomes 12 / 1.2 = 10 net, equal to the cost already stored, so the item's cost
    // does not move. Taking the gross figure as net would show up as a unit cost of 12 in the
    // history row read below.
    EXPECT_DOUBLE_EQ(stored(id)->costPrice, 10);
    EXPECT_EQ(stored(id)->purchaseBasis, "gross") << "the entry's basis is its own";
    EXPECT_EQ(
        query("SELECT unit_cost FROM inventory_history WHERE item_id = ? AND type = 'add'", {id}).at(0, 0).toReal(),
        10);
    // The page learns of the new stock on its own, possibly after the dialog's task has ended, so
    // this polls. The text is checked for null on each try.
    ASSERT_TRUE(waitUntil([&] { return s->quantityText() && s->quantityText()->text() == "8"; }))
        << "the watch shows the new stock";

    // Remove 2, then more than there is: refused, nothing changes.
    auto removing = test::track(s->openStockDialog(-1));
    settle(20);
    type("stockQuantityField", "2");
    confirmSheet();
    ASSERT_TRUE(waitUntil([&] { return removing->done; }));
    EXPECT_EQ(shownToast(), translateArgs("inventory.quantity_decreased", {"2", "6"}));
    EXPECT_EQ(stored(id)->quantity, 6);
    // 7 is a valid number but more than the 6 in stock; 1.5 is not whole and 0 moves nothing, so
    // those two are refused as quantities. Every try needs a new sheet.
    for (const char* text : {"7", "1.5", "0"}) {
        auto tooMuch = test::track(s->openStockDialog(-1));
        settle(20);
        type("stockQuantityField", text);
        confirmSheet();
        ASSERT_TRUE(waitUntil([&] { return tooMuch->done; }));
        EXPECT_EQ(shownToast(),
                  en(std::string_view(text) == "7" ? "inventory.insufficient_stock" : "inventory.invalid_quantity"))
            << text;
        EXPECT_EQ(stored(id)->quantity, 6);
    }
    // A cost the add sheet cannot read is refused after the sheet has gone.
    auto badCost = test::track(s->openStockDialog(1));
    settle(20);
    type("stockQuantityField", "1");
    // The quantity is valid here, so the refusal can only come from the emptied cost: an empty
    // field is not read as a cost of 0.
    type("stockCostField", "");
    confirmSheet();
    ASSERT_TRUE(waitUntil([&] { return badCost->done; }));
    EXPECT_EQ(shownToast(), en("inventory.invalid_cost"));
    EXPECT_EQ(stored(id)->quantity, 6);
    // One entry for the accepted addition and one for the accepted removal; the four refused
    // attempts have left no trace.
    EXPECT_EQ(historyTypes(id), (QStringList{"add", "remove"}));
}

// Works on hand-made entries first, to cover combinations of fields that the repository calls
// below do not produce, then checks a page whose history comes from real stock movements.
TEST_F(InventoryDetailsTest, HistoryTilesShowTheMovementAndLeadToItsRecord) {
    HistoryEntry add;
    add.type = "add";
    add.change = 5;
    add.unitCost = 4;
    add.orderNumber = "INB-1";
    add.linkedInboundOrderId = "o1";
    // With no user name the label is built from the part before the @: dots and underscores become
    // spaces and each word gets one capital, giving "Front Desk Team". Two dots in a row leave two
    // spaces, as in "Store  One".
    add.userEmail = "front.desk_TEAM@shop.test";
    HistoryEntry remove;
    remove.type = "remove";
    remove.change = -2;
    // A job title without a linked job id gives no chip, since there is no record to open; further
    // down the same entry gets its chip once the id is set.
    remove.jobTitle = "Lockout";
    remove.avgCost = 3;
    remove.userName = "Ada";
    HistoryEntry edit;
    edit.type = "edit";
    edit.newQuantity = 12;
    edit.userEmail = "store..one@x";
    HistoryEntry photo;
    photo.type = "photo_added";
    photo.details = "inventory.history_type_photo_changed";
    photo.newQuantity = 3;
    HistoryEntry odd;
    // A type the tile does not know takes the label of an edit. With neither a change nor a new
    // quantity it has no badge, and its cost comes from newCost.
    odd.type = "surprise";
    odd.newCost = 7;
    const struct {
        const char* name;
        HistoryEntry entry;
        const char* label;
        QString badge;
        std::optional<double> cost;
        QString user;
        bool job, order;
    } cases[] = {
        {"add", add, "inventory.history_type_add", "+5", 4.0, "Front Desk Team", false, true},
        {"remove without job id", remove, "inventory.history_type_remove", "-2", 3.0, "Ada", false, false},
        {"edit", edit, "inventory.history_type_edit", "12", std::nullopt, "Store  One", false, false},
        {"photo", photo, "inventory.history_type_photo_added", "3", std::nullopt, "", false, false},
        {"unknown type", odd, "inventory.history_type_edit", "", 7.0, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InventoryHistoryTile::lookOf(c.entry.type).labelKey, c.label);
        const InventoryEntryBadge badge = InventoryHistoryTile::tileBadge(c.entry);
        // An absent badge is turned into an empty string, so the table can write "" for it.
        EXPECT_EQ(badge.kind == InventoryEntryBadge::none ? QString() : badge.text(), c.badge);
        EXPECT_EQ(InventoryHistoryTile::shownCost(c.entry), c.cost);
        EXPECT_EQ(InventoryHistoryTile::userLabel(c.entry), c.user);
        InventoryHistoryTile tile(c.entry, false, {});
        EXPECT_EQ(tile.jobChip() != nullptr, c.job);
        EXPECT_EQ(tile.orderChip() != nullptr, c.order);
        EXPECT_EQ(tile.costLine() != nullptr, c.cost.has_value());
    }
    // Without a change the sheet's badge falls back to the quantity, 3. Once a change of 1 is set,
    // the sheet shows +1 while the tile keeps the quantity.
    EXPECT_EQ(InventoryHistoryTile::sheetBadge(photo).text(), "3");
    HistoryEntry photoMoved = photo;
    photoMoved.change = 1;
    EXPECT_EQ(InventoryHistoryTile::tileBadge(photoMoved).text(), "3") << "an edit or photo shows its quantity";
    EXPECT_EQ(InventoryHistoryTile::sheetBadge(photoMoved).text(), "+1") << "the sheet shows the change";

    // The note shows only in the full list; the order chip opens the order.
    QString opened;
    InventoryHistoryTile small(photo, false, {});
    EXPECT_FALSE(small.noteBox());
    InventoryHistoryTile full(photo, true, {});
    ASSERT_TRUE(full.noteBox());
    EXPECT_EQ(full.noteBox()->text(), en("inventory.history_type_photo_changed"));
    // This tile is clicked, so it has to be in the window and is owned by it; the tiles on the
    // stack are only inspected.
    auto* tile = new InventoryHistoryTile(add, false, [&](const QString& l) { opened = l; });
    layout->addWidget(tile);
    settle();
    test::mouseClick(tile->orderChip());
    settle();
    // The location is built from the linked order's id, o1, not from the order number INB-1 that
    // the entry also carries.
    EXPECT_EQ(opened, "/inbound/o1");
    HistoryEntry job = remove;
    job.linkedJobId = "j1";
    InventoryHistoryTile withJob(job, false, {});
    EXPECT_TRUE(withJob.jobChip());

    // On the page: the newest entry of the item, with its badge.
    const QString id = addItem({{"quantity", 4}});
    await(repo().restock(id, 2, 3.0));
    // The first argument is the stock at that moment, 4 + 2 = 6; taking 3 leaves the 3 expected as
    // newQuantity below.
    await(repo().deductStock(6, id, 3));
    InventoryDetailsScreen* s = open(id);
    // Two entries are exactly the restock and the deduction: the item made by addItem brings none
    // of its own.
    ASSERT_TRUE(waitUntil([&] { return !s->history()->waiting() && s->history()->entries().size() == 2; }));
    auto* latest = qobject_cast<InventoryHistoryTile*>(s->history()->latestRow());
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->entry().type, "remove");
    EXPECT_EQ(latest->entry().newQuantity, 3);
    EXPECT_EQ(InventoryHistoryTile::tileBadge(latest->entry()).text(), "-3");
    EXPECT_TRUE(s->history()->fullHistoryButton());
}

TEST_F(InventoryDetailsTest, DeletingClosesThePageAndAnUnknownIdIsNotFound) {
    const QString id = addItem({{"sku", "CYL-9"}});
    InventoryDetailsScreen* s = open(id);
    s->copySku();
    EXPECT_EQ(shownToast(), translateArgs("common.copied", {en("common.sku")}));
    auto deleting = test::track(s->confirmDelete());
    settle(20);
    confirmSheet();
    ASSERT_TRUE(waitUntil([&] { return deleting->done; }));
    EXPECT_EQ(shownToast(), en("inventory.delete_success"));
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(stored(id));
    // The delete is complete in the local table at once; the server's row is checked only after
    // the pending changes have been drained.
    drain();
    EXPECT_FALSE(serverRow("inventory", id));
    // Within the own delete's grace the page shows that the item is gone.
    settle();
    EXPECT_FALSE(s->item().has_value());
    delete s;

    // An unknown id still finishes loading, as open() expects, and ends with the not-found text
    // and no edit button.
    InventoryDetailsScreen* unknown = open("no-such-item");
    EXPECT_FALSE(unknown->item());
    EXPECT_TRUE(unknown->notFoundText()->isVisible());
    EXPECT_FALSE(unknown->editButton());
}

// An adapter that reports its state at once.
class FakeAdapter : public BleScanner {
public:
    bool supported() const override { return true; }
    // Reads the member at the time of the call, so a test can switch Bluetooth off between two
    // runs.
    QCoro::Task<std::optional<bool>> adapterOn(std::chrono::milliseconds) override { co_return on; }
    QCoro::Task<void> scan(std::chrono::milliseconds, QStringList,
                           std::function<void(const BleAdvertisement&)>) override {
        // Ends without reporting a device; the label test scripts the printer picker instead.
        co_return;
    }
    bool scanning() const override { return false; }
    QCoro::Task<void> stop() override { co_return; }
    std::optional<bool> on = true;
};

// Runs the whole label flow again and again with a scripted printer, picker and type chooser.
// State carries over between runs: the disclaimer already shown and the printer remembered in the
// preferences decide what the next run asks.
TEST_F(InventoryDetailsTest, LabelsAskOnceRememberThePrinterAndTellTheOutcome) {
    FakeAdapter adapter;
    LabelPrinterBle::resetInstance();
    LabelPrinterBle::Deps bd;
    bd.scanner = &adapter;
    LabelPrinterBle::instance().configure(bd);
    struct Printed {
        QString device, code, text;
        PrinterKind kind;
    };
    QList<Printed> printed;
    QSet<QString> reachable{"dymo-1", "niim-2"};
    std::optional<LabelPrintResult> answer = LabelPrintResult{true, 0, false};
    int picks = 0;
    std::optional<FoundLabelPrinter> pick = FoundLabelPrinter{"dymo-1", "DYMO LW", -50, PrinterKind::dymo};
    int chosenIndex = 0;
    // The callbacks capture the variables above by reference, so changing pick, answer,
    // chosenIndex or reachable is enough to script the next run.
    LabelPrintDeps deps;
    deps.print = [&](QString device, PrinterKind kind, QString code,
                     QString text) -> QCoro::Task<std::optional<LabelPrintResult>> {
        if (!reachable.contains(device)) co_return std::nullopt;
        // Recorded only after the reachability check, so a failed connection adds no entry.
        printed << Printed{device, code, text, kind};
        co_return answer;
    };
    deps.pickPrinter = [&](QWidget*) -> QCoro::Task<std::optional<FoundLabelPrinter>> {
        ++picks;
        co_return pick;
    };
    deps.chooseType = [&](QWidget*,
                          std::vector<LabelTypeOption> options) -> QCoro::Task<std::optional<LabelTypeOption>> {
        // The index picks from the options the flow offers: 0 is the location as code and text, 3
        // the SKU as a code without text, 4 the name as text without a code.
        co_return options[size_t(chosenIndex)];
    };
    auto* screen = new QWidget;
    layout->addWidget(screen);
    auto run = [&] {
        auto flow = test::track(labelPrintOptions(screen, " Shelf B2 ", "Euro cylinder", "CYL-1", deps));
        settle(20);
        // The disclaimer is confirmed only if it is up, so the same helper serves the first run
        // and the later ones without it.
        if (BottomSheet* s = sheet(); s && s->findChild<QWidget*>("confirmTitle")) confirmSheet();
        EXPECT_TRUE(waitUntil([&] { return flow->done; }));
    };

    // First label: the disclaimer, then no printer yet, so the picker; the choice is kept.
    run();
    EXPECT_TRUE(SettingsService::instance().labelDisclaimerShown());
    EXPECT_EQ(picks, 1);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].device, "dymo-1");
    EXPECT_EQ(printed[0].code, "Shelf B2");
    EXPECT_EQ(printed[0].text, "Shelf B2");
    EXPECT_EQ(shownToast(), en("inventory.label_printed"));
    EXPECT_EQ(prefs->value("label_printer_id").toString(), "dymo-1");

    // Then the remembered printer, no disclaimer; the outcomes as toasts.
    const struct {
        const char* name;
        int option;
        std::optional<LabelPrintResult> answer;
        const char* toast;
        const char* code;
        const char* text;
    } cases[] = {
        {"low battery", 3, LabelPrintResult{true, 3, true}, "inventory.label_printed_low_battery", "CYL-1", ""},
        {"refused", 4, LabelPrintResult{false, 5, false}, "inventory.label_failed", "", "Euro cylinder"},
    };
    for (const auto& c : cases) {
        printed.clear();
        chosenIndex = c.option;
        answer = c.answer;
        run();
        // Still 1: even a refused label does not bring the picker back, because the remembered
        // printer was reached.
        EXPECT_EQ(picks, 1) << c.name;
        ASSERT_EQ(printed.size(), 1) << c.name;
        EXPECT_EQ(printed[0].code, c.code) << c.name;
        EXPECT_EQ(printed[0].text, c.text) << c.name;
        EXPECT_EQ(shownToast(), en(c.toast)) << c.name;
    }

    // The remembered printer is off: the picker; a NIIMBOT chosen there prints and is kept.
    reachable.remove("dymo-1");
    pick = FoundLabelPrinter{"niim-2", "B1", -60, PrinterKind::niimbot};
    answer = LabelPrintResult{true, 0, false};
    printed.clear();
    run();
    EXPECT_EQ(picks, 2);
    // One entry, not two: the try at the remembered printer failed before it was recorded.
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].kind, PrinterKind::niimbot);
    EXPECT_EQ(prefs->value("label_printer_kind").toString(), "niimbot");
    // A picked printer that cannot be reached, then a cancelled pick (nothing shown), then
    // Bluetooth off.
    reachable.clear();
    // Clears the toast of the run before, so the next check cannot pass on an old message; before
    // the cancelled pick it is what makes an empty toast mean that nothing was shown.
    dismissToast();
    run();
    EXPECT_EQ(shownToast(), en("inventory.label_connect_failed"));
    pick.reset();
    dismissToast();
    run();
    EXPECT_EQ(shownToast(), std::nullopt);
    adapter.on = false;
    run();
    EXPECT_EQ(shownToast(), en("inventory.label_bluetooth_off"));
    // Nothing to print is said before Bluetooth is asked.
    auto nothing = test::track(printInventoryLabel(screen, QString(), QString(), deps));
    // The adapter is still off here, so a flow that asked for Bluetooth first would show that
    // message instead.
    ASSERT_TRUE(waitUntil([&] { return nothing->done; }));
    EXPECT_EQ(shownToast(), en("inventory.label_nothing_to_print"));
    // The shared instance was given a pointer to the adapter on this test's stack, so it has to be
    // dropped before the test returns.
    LabelPrinterBle::resetInstance();
}

}  // namespace
}  // namespace qw
