// What the stock item screens show and check, as tables: the stock status, prices and margins
// (prices with and without tax), the stock bar, the label choices, the form's checks and lines,
// the net cost of an untouched gross cost, and the values of an edit note.
#include "core/translations.h"
#include "features/inventory/inventory_item_view.h"
#include "settings/settings_service.h"
#include "support/qt_print.h"
#include "ui/history/history_text.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Expected labels come from the same lookup as the note texts, so the tests compare against
// whatever language is loaded and hard-code no wording.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }
// Its address is passed to inventoryPriceText as the formatter, and the expected texts use it too,
// so the price checks hold whatever money format the settings carry.
QString money(double v) { return SettingsService::instance().invoiceSettings().formatMoney(v); }

// Only a quantity of exactly 0 is out, whatever the critical value. Any other quantity at or below
// the critical one is low, so 5 of 5 is low and so is -2. With a critical quantity of 0, a single
// piece is already in stock.
TEST(InventoryItemView, StockStatusByQuantityAndCriticalQuantity) {
    const struct {
        qint64 quantity, critical;
        StockStatus status;
    } cases[] = {
        {0, 0, StockStatus::out}, {0, 5, StockStatus::out},  {5, 5, StockStatus::low},
        {6, 5, StockStatus::in},  {-2, 5, StockStatus::low}, {1, 0, StockStatus::in},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stockStatusOf(c.quantity, c.critical), c.status) << c.quantity << "/" << c.critical;
    EXPECT_EQ(stockStatusLook(StockStatus::out).labelKey, "inventory.out_of_stock");
    // The color is a pointer to a member of Palette, so a look names a palette entry and carries
    // no color value of its own.
    EXPECT_EQ(stockStatusLook(StockStatus::low).color, &Palette::warning);
    EXPECT_EQ(stockStatusLook(StockStatus::in).icon, "check_circle");

    // The form reads its texts: unreadable quantities count as 0, an unreadable critical one as 5.
    const struct {
        const char* quantity;
        const char* critical;
        StockStatus status;
        // The suffix appears for low stock with a positive quantity. At -1 the status is still low
        // but nothing is appended. For a blank critical text the default 5 both decides the status
        // and is printed: "4" gives " (4 / 5)".
        const char* suffix;
    } lines[] = {
        {"0", "5", StockStatus::out, ""},         {"3", "5", StockStatus::low, " (3 / 5)"},
        {"5", "5", StockStatus::low, " (5 / 5)"}, {"6", "5", StockStatus::in, ""},
        {"4", "", StockStatus::low, " (4 / 5)"},  {"abc", "5", StockStatus::out, ""},
        {"-1", "5", StockStatus::low, ""},
    };
    for (const auto& c : lines) {
        const FormStockLine l = formStockLine(c.quantity, c.critical);
        EXPECT_EQ(l.status, c.status) << c.quantity;
        EXPECT_EQ(l.suffix, QString::fromLatin1(c.suffix)) << c.quantity;
    }
}

// A second price that is missing or equal to the first gives a single price. Otherwise the text is
// a range with the lower price first, whichever argument held it, so 10 with 8 and 8 with 10 read
// the same.
TEST(InventoryItemView, PricesAndMargins) {
    EXPECT_EQ(inventoryPriceText(10, std::nullopt, &money), money(10));
    EXPECT_EQ(inventoryPriceText(10, 10.0, &money), money(10));
    EXPECT_EQ(inventoryPriceText(10, 8.0, &money), money(8) + "-" + money(10));
    EXPECT_EQ(inventoryPriceText(8, 10.0, &money), money(8) + "-" + money(10));

    // The percentage is a share of the net price, not of the cost. With tax included at 20 %, 120
    // / 1.2 = 100, less 80 leaves 20, which is 20 % of 100. Without tax taken out the margin is
    // 40, and 40 / 120 is 33.3 %. A loss turns both values negative: -30 on 50 is -60 %. A price
    // of 0 reports 0 % instead of dividing by zero.
    const struct {
        const char* name;
        double price, cost;
        std::optional<double> rate;
        bool inclusive;
        double margin, percent;
    } cases[] = {
        {"prices with tax", 120, 80, 20.0, true, 20, 20},   {"prices without tax", 120, 80, 20.0, false, 40, 100.0 / 3},
        {"a rate of 0", 120, 80, 0.0, true, 40, 100.0 / 3}, {"no rate", 120, 80, std::nullopt, true, 40, 100.0 / 3},
        {"a loss", 50, 80, std::nullopt, false, -30, -60},  {"no price", 0, 5, std::nullopt, true, -5, 0},
    };
    for (const auto& c : cases) {
        const ItemMargin m = itemMargin(c.price, c.cost, c.rate, c.inclusive);
        // Quotients such as 100 / 3 have no exact binary form, so the amounts are compared within
        // a small tolerance.
        EXPECT_NEAR(m.amount, c.margin, 1e-9) << c.name;
        EXPECT_NEAR(m.percent, c.percent, 1e-9) << c.name;
    }
    // The boxes write the percentage without decimals: 33.3 as 33.
    EXPECT_EQ(wholePercentText(100.0 / 3), SettingsService::instance().formatPercent("33"));
    EXPECT_EQ(wholePercentText(28.04), SettingsService::instance().formatPercent("28"));
}

// The line is hidden while neither cost nor price has a value. Two rows share net cost 0 and price
// 10 and differ only in the typed cost: a blank text means the cost is unknown (noCost), while a
// typed "0" is a real cost and gives a margin of 10, or 100 %. This is why the function takes the
// text as well as the net cost.
TEST(InventoryItemView, TheFormsMarginLine) {
    const struct {
        const char* name;
        const char* cost;
        double netCost;
        const char* price;
        std::optional<double> rate;
        FormMarginLine::Kind kind;
        double margin, percent;
    } cases[] = {
        {"both blank", "", 0, "", std::nullopt, FormMarginLine::hidden, 0, 0},
        {"both zero", "0", 0, "0", std::nullopt, FormMarginLine::hidden, 0, 0},
        {"no cost typed", "", 0, "10", std::nullopt, FormMarginLine::noCost, 0, 0},
        {"a cost of 0", "0", 0, "10", std::nullopt, FormMarginLine::margin, 10, 100},
        {"no price", "5", 5, "", std::nullopt, FormMarginLine::margin, -5, 0},
        {"tax taken out", "60", 60, "100", 20.0, FormMarginLine::margin, 100 / 1.2 - 60,
         (100 / 1.2 - 60) / (100 / 1.2) * 100},
    };
    for (const auto& c : cases) {
        const FormMarginLine l = formMarginLine(c.cost, c.netCost, c.price, c.rate, true);
        EXPECT_EQ(l.kind, c.kind) << c.name;
        // The value is compared only for the margin kind, so the zeros in the hidden and noCost
        // rows are never checked.
        if (l.kind != FormMarginLine::margin) continue;
        EXPECT_NEAR(l.value.amount, c.margin, 1e-9) << c.name;
        EXPECT_NEAR(l.value.percent, c.percent, 1e-9) << c.name;
    }
    // 100 / 1.2 is 83.33, less 60 leaves 23.33, which is 28 % of the net price and prints without
    // decimals.
    EXPECT_EQ(wholePercentText(formMarginLine("60", 60, "100", 20.0, true).value.percent),
              SettingsService::instance().formatPercent("28"));
}

// Converting net to gross text and back loses digits, so the stored net cost is reused as long as
// text, basis and rate all match what was loaded. Otherwise saving an edit of some other field
// would move 10.004 to 10.
TEST(InventoryItemView, TheNetCostOfAnUntouchedGrossCostIsTheStoredOne) {
    // 10.004 net at 20 % shows as 12.00 gross; read back from the text it would be 10.
    const LoadedCost loaded{QStringLiteral("12.00"), 10.004, QStringLiteral("gross"), 20.0};
    // Once an input differs, or nothing was loaded, the net cost is worked out from the text and
    // rounded: 12.01 / 1.2 = 10.008 becomes 10.01, and 12.00 / 1.1 = 10.909 becomes 10.91. A gross
    // cost with no rate has no tax to remove and stays 120. A blank text counts as 0.
    const struct {
        const char* name;
        const char* text;
        const char* basis;
        std::optional<double> rate;
        std::optional<LoadedCost> loaded;
        double net;
    } cases[] = {
        {"an edit left as loaded", "12.00", "gross", 20.0, loaded, 10.004},
        {"the text changed", "12.01", "gross", 20.0, loaded, 10.01},
        {"the rate changed", "12.00", "gross", 10.0, loaded, 10.91},
        {"switched to net", "12.00", "net", 20.0, loaded, 12},
        {"a new gross item", "120", "gross", 20.0, std::nullopt, 100},
        {"a new net item", "120", "net", 20.0, std::nullopt, 120},
        {"gross without a rate", "120", "gross", std::nullopt, std::nullopt, 120},
        {"blank", "", "gross", 20.0, std::nullopt, 0},
    };
    // The last argument is the number of decimals a calculated cost is rounded to. The stored
    // 10.004 comes back with all three of its decimals, so it skips that rounding.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(inventoryNetCost(c.text, c.basis, c.rate, c.loaded, 2), c.net) << c.name;
    const LoadedCost net{QStringLiteral("5"), 5, QStringLiteral("net"), 20.0};
    EXPECT_EQ(inventoryNetCost("5", "net", 7.0, net, 2), 5) << "a net basis ignores the rate";
    // The text is the same in these three calls. A different basis alone, or a rate that has gone,
    // is enough to count as a change.
    EXPECT_FALSE(costInputsChanged("12.00", "gross", 20.0, loaded));
    EXPECT_TRUE(costInputsChanged("12.00", "net", 20.0, loaded));
    EXPECT_TRUE(costInputsChanged("12.00", "gross", std::nullopt, loaded));
}

// Each validator returns the translation key of its error, or no value when the text is accepted.
TEST(InventoryItemView, TheFormsChecksAndThePhotoLimit) {
    const struct {
        // The validators share one signature, so a function pointer lets a single table drive all
        // of them.
        std::optional<QString> (*check)(const QString&);
        const char* text;
        // The two quantity checks differ on purpose-built rows: a blank quantity is an error but a
        // blank critical one passes, and "-1" gives the general key for the quantity but a key of
        // its own for the critical quantity. Surrounding blanks are ignored, so " 12 " passes, and
        // a name of blanks only counts as missing.
        std::optional<QString> error;
    } cases[] = {
        {&validateName, "  ", "inventory.name_required"},
        {&validateName, " Cylinder ", std::nullopt},
        {&validateQuantity, "", "inventory.qty_required"},
        {&validateQuantity, "-1", "inventory.invalid_qty"},
        {&validateQuantity, "1.5", "inventory.invalid_qty"},
        {&validateQuantity, "0", std::nullopt},
        {&validateQuantity, " 12 ", std::nullopt},
        {&validateCriticalQuantity, "", std::nullopt},
        {&validateCriticalQuantity, "abc", "inventory.invalid_qty"},
        {&validateCriticalQuantity, "-1", "inventory.critical_qty_negative"},
        {&validateCriticalQuantity, "0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.check(c.text), c.error) << c.text;
    // The limit is 60 * 1024 * 1024 bytes and is inclusive: a photo of exactly that size passes,
    // one byte more does not.
    EXPECT_FALSE(inventoryPhotoTooLarge(62'914'560));
    EXPECT_TRUE(inventoryPhotoTooLarge(62'914'561));

    // The lengths are given explicitly to control how much of the signature is present. Three
    // bytes are too few to be recognized, while the four bytes passed to inventoryPhotoPath below
    // are enough for a ".png" ending.
    EXPECT_TRUE(isPngBytes(QByteArray("\x89PNG\r\n", 6)));
    EXPECT_FALSE(isPngBytes(QByteArray("\x89PN", 3)));
    EXPECT_FALSE(isPngBytes(QByteArray("\xFF\xD8\xFF\xE0", 4)));
    // In the user's folder, named by kind, time and index, then the item's name and the type.
    const QString named = inventoryPhotoPath("u1", " Euro Cylinder ", QByteArray("\x89PNG", 4), 1700000000123);
    // Only the start and the end are checked, which leaves open how the blank inside the name is
    // written. The leading blank must be gone, as "Euro" follows the two underscores directly.
    EXPECT_TRUE(named.startsWith("u1/inventory_img_1700000000123_0__Euro")) << named.toStdString();
    EXPECT_TRUE(named.endsWith(".png")) << named.toStdString();
    // An empty name falls back to "item", and bytes that are not PNG get the ".jpg" ending.
    EXPECT_EQ(inventoryPhotoPath("u1", "", QByteArray("\xFF\xD8", 2), 5).toStdString(),
              "u1/inventory_img_5_0__item.jpg");
    EXPECT_EQ(stockPhotoHeroTag("abc"), "stok-foto-abc");
}

// The bar is full at three times the critical quantity, so 5 of 5 fills 5 / 15, a third, with the
// marker shown. The fraction stays within 0 and 1: 30 of 5 is still 1 and -3 is 0. With a critical
// quantity of 0 there is no scale to divide by, so the marker goes and the bar is full with stock
// and empty without.
TEST(InventoryItemView, StockBarFraction) {
    const struct {
        qint64 quantity, critical;
        double fraction;
        bool marker;
    } cases[] = {
        {15, 5, 1, true}, {5, 5, 1.0 / 3, true}, {0, 5, 0, true},  {30, 5, 1, true},
        {-3, 5, 0, true}, {0, 0, 0, false},      {1, 0, 1, false}, {7, 0, 1, false},
    };
    for (const auto& c : cases) {
        const StockLevel l = stockLevelOf(c.quantity, c.critical);
        EXPECT_DOUBLE_EQ(l.fraction, c.fraction) << c.quantity << "/" << c.critical;
        EXPECT_EQ(l.marker, c.marker) << c.quantity << "/" << c.critical;
    }
}

// The order of the options matters, as the digits and the indexes below rely on it. The first
// three need a location, the fourth a SKU, the fifth a name, and the last either a name or a SKU.
// A location of blanks counts as missing.
TEST(InventoryItemView, LabelChoicesFollowWhatTheItemHas) {
    // Packs the enabled flags into one string, a digit per option in list order, so a failure
    // shows the whole pattern at once.
    const auto enabled = [](const std::vector<LabelTypeOption>& options) {
        QString out;
        for (const auto& o : options) out += o.enabled ? '1' : '0';
        return out;
    };
    const struct {
        const char* location;
        const char* name;
        const char* sku;
        const char* enabled;
    } cases[] = {
        {"B2", "Cylinder", "CYL-1", "111111"}, {"", "Cylinder", "CYL-1", "000111"},
        {" ", "Cylinder", "", "000011"},       {"B2", "", "", "111000"},
        {"", "", "CYL-1", "000101"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enabled(labelTypeOptions(c.location, c.name, c.sku)), c.enabled) << c.location << c.name << c.sku;
    // All three inputs are padded to show that the texts and codes on the labels come out trimmed.
    const std::vector<LabelTypeOption> all = labelTypeOptions(" B2 ", " Cylinder ", " CYL-1 ");
    // Stops the test on a wrong size, because the lines below index up to 5.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0].titleKey, "inventory.label_type_shelf_full");
    EXPECT_EQ(all[0].text, "B2");
    EXPECT_EQ(all[0].code, "B2");
    EXPECT_EQ(all[1].text, std::nullopt);
    EXPECT_EQ(all[2].code, std::nullopt);
    EXPECT_EQ(all[3].code, "CYL-1");
    EXPECT_EQ(all[4].text, "Cylinder");
    EXPECT_EQ(all[5].titleKey, "inventory.label_type_product_full");
    EXPECT_EQ(all[5].text, "Cylinder");
    EXPECT_EQ(all[5].code, "CYL-1");
    // A product label without SKU prints the name alone.
    EXPECT_EQ(labelTypeOptions("", "Cylinder", "")[5].code, std::nullopt);
}

TEST(InventoryItemView, EditNoteValuesAndTheirLinesOnScreen) {
    const SettingsService& s = SettingsService::instance();
    const struct {
        // The JSON number type matters: an integer 5 prints as "5", a double 5.0 as "5.00". The
        // field name decides whether a number is money or a tax rate. A null and the text "null"
        // both give an empty text, and a category key passes through untranslated.
        Json value;
        const char* field;
        QString text;
    } cases[] = {
        {nullptr, "notes", ""},
        {true, "pos_enabled", "true"},
        {12.0, "price", s.invoiceSettings().formatMoney(12)},
        {7.5, "price_2", s.invoiceSettings().formatMoney(7.5)},
        {19.0, "tax_rate", s.formatTaxRate(19)},
        {20, "purchase_tax_rate", s.formatTaxRate(20)},
        {5, "critical_quantity", "5"},
        {5.0, "critical_quantity", "5.00"},
        {"null", "sku", ""},
        {"inventory.cat_keys", "category", "inventory.cat_keys"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatChangeValue(c.value, c.field), c.text) << c.field;

    // Only the notes changed: one field, its line, read back translated on screen.
    const Json before = {
        {"name", "Cylinder"}, {"notes", "old"}, {"quantity", 10}, {"cost_price", 4.0}, {"updated_at", "a"}};
    // The name and cost are unchanged, and the changed quantity, search name and update time must
    // not show up as edited fields.
    const Json changes = {{"name", "Cylinder"}, {"search_name", "cylinder"}, {"notes", "new"},
                          {"quantity", 12},     {"cost_price", 4.0},         {"updated_at", "b"}};
    const std::optional<QString> note = inventoryEditNote(before, changes, true);
    ASSERT_TRUE(note);
    EXPECT_EQ(inventoryHistoryNoteText(note),
              translate("inventory.history_fields_updated", {{"fields", en("inventory.field_notes")}}) + "\n" +
                  en("inventory.field_notes") + ": old → new");
    // The quantity differs here (10 to 3), yet on its own it produces no note.
    EXPECT_FALSE(inventoryEditNote(before, Json{{"notes", "old"}, {"quantity", 3}}, false)) << "nothing shown changed";
    // The cost counts only when the quantity stayed.
    const Json costChanged = {{"cost_price", 5.0}};
    // The same change from 4.0 to 5.0 is passed twice, so the flag alone decides whether there is
    // a note.
    EXPECT_FALSE(inventoryEditNote(before, costChanged, true));
    EXPECT_TRUE(inventoryEditNote(before, costChanged, false));
    // The category and purchase basis read back in the user's words.
    const std::optional<QString> cat =
        inventoryEditNote(Json{{"category", "inventory.cat_keys"}, {"purchase_basis", "net"}},
                          Json{{"category", "inventory.cat_tools"}, {"purchase_basis", "gross"}}, false);
    ASSERT_TRUE(cat);
    const QString shown = inventoryHistoryNoteText(cat);
    // Looks for each pair inside the text, so the order of the two lines is left open.
    EXPECT_TRUE(shown.contains(en("inventory.cat_keys") + " → " + en("inventory.cat_tools"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(en("settings.purchase_basis_net") + " → " + en("settings.purchase_basis_gross")))
        << shown.toStdString();
}

}  // namespace
}  // namespace qw
