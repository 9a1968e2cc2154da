// The small steps the record forms share: handed-in values, set-up clamps and the invoice
// form's credit and discount conversions.
#include "core/money.h"
#include "core/quick_form_memory.h"
#include "features/forms/form_helpers.h"
#include "features/records/todo.h"
#include "ui/style/vehicle_swatches.h"

#include <QSet>
#include <gtest/gtest.h>

namespace qw {
namespace {

// The prefix writes day, month and year as two digits each, in the order in which the format names
// them: 9 December 2024 gives 120924 with the month first, 241209 with the year first and 091224
// with the day first. A single-letter format such as d.M.yyyy still pads, so 5 March 2025 is
// 050325. An empty format falls back to day first.
TEST(FormHelpersTest, InboundNumberPrefixFollowsTheDateFormat) {
    const struct {
        QDate date;
        const char* format;
        const char* prefix;
    } cases[] = {
        {QDate(2024, 12, 9), "MM/dd/yyyy", "INB-120924-"}, {QDate(2024, 12, 9), "yyyy-MM-dd", "INB-241209-"},
        {QDate(2024, 12, 9), "dd/MM/yyyy", "INB-091224-"}, {QDate(2025, 3, 5), "dd/MM/yyyy", "INB-050325-"},
        {QDate(2025, 3, 5), "d.M.yyyy", "INB-050325-"},    {QDate(2000, 1, 2), "", "INB-020100-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inboundNumberPrefix(c.date, QString::fromLatin1(c.format)), QString::fromLatin1(c.prefix))
            << c.format << " " << c.date.toString(Qt::ISODate).toStdString();
}

// A credit note takes over the quantity that earlier credits left, looked up by line id, and a
// line with nothing left yields no value. The amount is worked out anew from quantity and unit
// price: 1.5 of 3 at 10.01 is 15.015, stored as 15.02.
TEST(FormHelpersTest, RemainingCreditLineTakesWhatIsLeft) {
    InvoiceLineItem line;
    line.id = QStringLiteral("l1");
    line.description = QStringLiteral("Key cut");
    line.unit = QStringLiteral("pcs");
    line.quantity = 3;
    line.unitPrice = 10.01;
    line.taxRate = 20;
    line.amount = 30.03;
    // 30.03 plus 20 percent tax is 36.036, so 36.04. It differs from the amount on purpose of the
    // checks below, which tell a kept line total from one replaced by the amount.
    line.lineTotal = 36.04;
    InvoiceLineItem small = line;
    // The copied amount of 30.03 no longer fits this quantity. The expected 2 therefore comes from
    // 0.2 times 10.01, which is 2.002 before rounding, and not from a share of the stored amount.
    small.quantity = 0.3;
    const struct {
        const char* name;
        InvoiceLineItem line;
        // Quantities already credited, keyed by the id of the invoice line; an entry for another
        // id must leave this line whole.
        QHash<QString, double> credited;
        std::optional<double> quantity;  // nothing: the line is dropped
        double amount;
    } cases[] = {
        {"nothing credited yet", line, {}, 3, 30.03},
        {"other lines credited", line, {{QStringLiteral("l2"), 3}}, 3, 30.03},
        {"3 of 3 credited", line, {{QStringLiteral("l1"), 3}}, std::nullopt, 0},
        {"more than all credited", line, {{QStringLiteral("l1"), 4}}, std::nullopt, 0},
        {"1.5 of 3 credited", line, {{QStringLiteral("l1"), 1.5}}, 1.5, 15.02},
        {"remainder rounded to 6 places", small, {{QStringLiteral("l1"), 0.1}}, 0.2, 2},
        {"a speck left is nothing", line, {{QStringLiteral("l1"), 2.9999999}}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto out = remainingCreditLine(c.line, c.credited, 2);
        // Has to be fatal: past this point a value in `out` means that c.quantity holds one too,
        // and the next comparison dereferences it.
        ASSERT_EQ(out.has_value(), c.quantity.has_value()) << c.name;
        if (!out) continue;
        // Compared exactly, which makes the rounding to six places visible: 0.3 - 0.1 is
        // 0.19999999999999998 in doubles and would fail here, while EXPECT_DOUBLE_EQ would let it
        // pass.
        EXPECT_EQ(out->quantity, *c.quantity) << c.name;
        EXPECT_DOUBLE_EQ(out->amount, c.amount) << c.name;
        // The first two keep the stored line total; a reduced line's total is its amount.
        EXPECT_DOUBLE_EQ(out->lineTotal, c.credited.value(QStringLiteral("l1")) > 0 ? c.amount : line.lineTotal)
            << c.name;
        EXPECT_EQ(out->id, line.id) << c.name;
        EXPECT_EQ(out->description, line.description) << c.name;
        EXPECT_EQ(out->unitPrice, line.unitPrice) << c.name;
        EXPECT_EQ(out->taxRate, line.taxRate) << c.name;
    }
}

// The share of the sum is tried with more and more decimals until the discount function gives the
// wanted amount back. For 10 on 90 the share is 11.111...: 11.1 gives 9.99, 11.11 gives 9.999 and
// so 10.00. For 10.004 it is 11.1155...: 11.12 gives 10.01, but 11.116 gives 10.00, which is
// 10.004 in cents.
TEST(FormHelpersTest, FixedDiscountFindsTheShortestExactPercentage) {
    // The form's discount: a share of the line amounts rounded to cents.
    const DiscountForPercent discount = [](const QList<InvoiceLineItem>& lines, double percent) {
        double sum = 0;
        for (const auto& l : lines) sum += l.amount;
        // Rounding here is what lets a short percentage stand for a fixed amount, since a whole
        // range of percentages ends at the same cents.
        return roundTo(sum * percent / 100, 2);
    };
    const auto linesOf = [](QList<double> amounts) {
        QList<InvoiceLineItem> lines;
        for (double a : amounts) {
            InvoiceLineItem l;
            l.amount = a;
            lines << l;
        }
        return lines;
    };
    const struct {
        const char* name;
        QList<double> amounts;
        double discount;
        // Nothing when no percentage fits. For 0.01 on 90000 even 0.00001 percent would do (0.009,
        // rounded to 0.01), so the expected nothing also says that the search gives up before a
        // fifth decimal. Lines that sum to zero have no share to start from.
        std::optional<double> percent;
    } cases[] = {
        {"10 on 90", {90}, 10, 11.11},
        {"a round share", {60, 30}, 9, 10},
        {"one decimal is enough", {90}, 9.99, 11.1},
        {"amount beyond the cents is matched rounded", {90}, 10.004, 11.116},
        {"no percentage gives it", {90000}, 0.01, std::nullopt},
        {"no discount", {90}, 0, std::nullopt},
        {"no lines", {}, 10, std::nullopt},
        {"lines add up to nothing", {50, -50}, 10, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixedDiscountAsPercent(linesOf(c.amounts), c.discount, 2, discount), c.percent) << c.name;
}

// The text is the shortest one that reads back as the same double, written without an exponent:
// 1e-7 becomes 0,0000001 and 0.1 + 0.2 keeps its long tail. Whole numbers get no decimals, and
// negative zero loses its sign.
TEST(FormHelpersTest, QuantityTextUsesTheDecimalSeparator) {
    const struct {
        double value;
        const char* separator;
        const char* text;
    } cases[] = {
        {7.5, ",", "7,5"},
        {7.5, ".", "7.5"},
        {12, ",", "12"},
        {20.0, ".", "20"},
        {0.1 + 0.2, ".", "0.30000000000000004"},
        {1e-7, ",", "0,0000001"},
        {-0.0, ".", "0"},
        {-2.25, ",", "-2,25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatQuantityForSeparator(c.value, QString::fromLatin1(c.separator)), QString::fromLatin1(c.text))
            << c.text;
}

// Rounding goes by the given number of decimals, and a half goes up: 12.5 with none is 13, not the
// even 12. No amount stays no amount instead of turning into 0. The two texts do not fit the
// amounts here, which shows that they are passed through and not formatted again.
TEST(FormHelpersTest, DeductibleAmountIsRoundedAndKeepsTheFieldTexts) {
    const QString amountText = QStringLiteral("120,00");
    const QString percentText = QStringLiteral("20");
    EXPECT_EQ(setDeductibleAmount(12.3456, 2, amountText, percentText),
              (DeductibleAmount{12.35, amountText, percentText}));
    EXPECT_EQ(setDeductibleAmount(12.5, 0, amountText, percentText), (DeductibleAmount{13, amountText, percentText}));
    EXPECT_EQ(setDeductibleAmount(std::nullopt, 2, amountText, percentText),
              (DeductibleAmount{std::nullopt, amountText, percentText}));
}

// Switching off properties hides locks, electronic access and the house and padlock key blanks;
// switching off vehicles hides automotive. What the item already has stays visible, category and
// subcategory alike, so that opening an old item does not lose its value: with padlock blanks
// chosen, house blanks go and padlock blanks stay.
TEST(FormHelpersTest, InventoryCategoriesFollowTheModules) {
    const auto cat = [](const char* name, QStringList subs = {}) {
        return InventoryCategory{QString::fromLatin1(name), subs};
    };
    const QString house = QStringLiteral("inventory.subcat_house_key_blanks");
    const QString padlock = QStringLiteral("inventory.subcat_padlock_key_blanks");
    const QString car = QStringLiteral("inventory.subcat_car_keys");
    const struct {
        const char* name;
        QStringList off;
        std::vector<InventoryCategory> structure;
        const char* category;
        QString subcategory;
        std::vector<InventoryCategory> visible;
        // The category a new item moves to. Nothing means no change: its own category is still
        // among the visible ones, or there is no visible one to take.
        std::optional<QString> newItemCategory;
    } cases[] = {
        {"properties off",
         {QStringLiteral("properties")},
         {cat("inventory.cat_locks"), cat("inventory.cat_keys")},
         "",
         {},
         {cat("inventory.cat_keys")},
         QStringLiteral("inventory.cat_keys")},
        {"vehicles off hides automotive",
         {QStringLiteral("vehicles")},
         {cat("inventory.cat_automotive"), cat("inventory.cat_tools")},
         "inventory.cat_tools",
         {},
         {cat("inventory.cat_tools")},
         std::nullopt},
        {"the current category stays",
         {QStringLiteral("vehicles")},
         {cat("inventory.cat_automotive"), cat("inventory.cat_tools")},
         "inventory.cat_automotive",
         {},
         {cat("inventory.cat_automotive"), cat("inventory.cat_tools")},
         std::nullopt},
        {"properties off hides key blanks but the current one",
         {QStringLiteral("properties")},
         {cat("inventory.cat_keys", {house, padlock, car}), cat("inventory.cat_electronic_access")},
         "inventory.cat_keys",
         padlock,
         {cat("inventory.cat_keys", {padlock, car})},
         std::nullopt},
        {"all modules on",
         {},
         {cat("inventory.cat_locks", {house}), cat("inventory.cat_automotive")},
         "inventory.cat_gone",
         {},
         {cat("inventory.cat_locks", {house}), cat("inventory.cat_automotive")},
         QStringLiteral("inventory.cat_locks")},
        {"nothing visible", {QStringLiteral("vehicles")}, {cat("inventory.cat_automotive")}, "", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto moduleOn = [&](const QString& module) { return !c.off.contains(module); };
        const auto visible =
            visibleInventoryStructure(c.structure, QString::fromLatin1(c.category), c.subcategory, moduleOn);
        EXPECT_EQ(visible, c.visible) << c.name;
        // Works on the filtered list, so a hidden category cannot become the default; the first
        // visible one is taken, as with cat_gone, which gives cat_locks.
        EXPECT_EQ(categoryForNewItem(visible, QString::fromLatin1(c.category)), c.newItemCategory) << c.name;
    }
}

// A cost of 10 with a rate of 20 shows as 12 on the gross basis. On the net basis, or without a
// rate, it shows unchanged.
TEST(FormHelpersTest, StockFormShowsGrossCostOnTheGrossBasis) {
    EXPECT_DOUBLE_EQ(shownPurchaseCost(QStringLiteral("gross"), 2, 20, 10), 12);
    EXPECT_DOUBLE_EQ(shownPurchaseCost(QStringLiteral("net"), 2, 20, 10), 10);
    EXPECT_DOUBLE_EQ(shownPurchaseCost(QStringLiteral("gross"), 2, std::nullopt, 10), 10);
}

TEST(FormHelpersTest, SmallChoices) {
    const struct {
        int requested;
        int tab;
    } tabs[] = {{9, 6}, {-1, 0}, {0, 0}, {3, 3}, {6, 6}};
    // Requests outside 0 to 6 land on the nearest end: 9 opens tab 6 and -1 opens tab 0.
    for (const auto& c : tabs) EXPECT_EQ(documentSettingsTab(c.requested), c.tab) << c.requested;

    const struct {
        const char* text;
        bool key;
    } tasks[] = {{"todo.call_back", true}, {"todo.", true}, {"Todo.call", false}, {" todo.x", false}, {"todo", false}};
    for (const auto& c : tasks) EXPECT_EQ(isTodoTemplateKey(QString::fromLatin1(c.text)), c.key) << c.text;

    const QStringList scan = receiptScanCategories();
    EXPECT_EQ(scan.size(), 14);
    // A set drops repeats, so an equal size means that no category is listed twice.
    EXPECT_EQ(QSet<QString>(scan.begin(), scan.end()).size(), 14);
    EXPECT_TRUE(isReceiptScanCategory(QStringLiteral("expenses.cat_commission")));
    EXPECT_FALSE(isReceiptScanCategory(QStringLiteral("expenses.cat_inventory")));
    EXPECT_FALSE(isReceiptScanCategory(QStringLiteral("cat_food")));
}

TEST(FormHelpersTest, VehiclePaletteHasSixteenDistinctSwatchesInPickerOrder) {
    const QList<VehicleSwatch>& palette = vehicleSwatches();
    // Stops the test on a short palette, because the access by position further down needs the
    // entries to exist.
    ASSERT_EQ(palette.size(), 16);
    QSet<QString> keys;
    QSet<QRgb> colors;
    for (const VehicleSwatch& e : palette) {
        keys.insert(QString::fromLatin1(e.key));
        colors.insert(e.color.rgb());
    }
    EXPECT_EQ(keys.size(), 16);
    EXPECT_EQ(colors.size(), 16);
    EXPECT_STREQ(palette.first().key, "colors.black");
    // Index 7 is the eighth swatch. fromRgb ignores the alpha part of its value and gives an
    // opaque colour, so the palette entry must be opaque as well to compare equal.
    EXPECT_EQ(palette.at(7).color, QColor::fromRgb(0x001F5B));
    EXPECT_STREQ(palette.last().key, "colors.bronze");
}

// JSON integers and fractions are read as numbers. The text "20", a flag and a null are not
// converted and read the same as a key that was never handed in.
TEST(FormHelpersTest, HandedInNumbersAreTakenWholeOrNot) {
    QuickFormMemory memory;
    memory.absorb(
        Json{{"manual_cost_tax_rate", 20}, {"half", 20.5}, {"text", "20"}, {"flag", true}, {"none", nullptr}});
    const struct {
        const char* key;
        std::optional<double> value;
    } cases[] = {
        {"manual_cost_tax_rate", 20}, {"half", 20.5},         {"text", std::nullopt},
        {"flag", std::nullopt},       {"none", std::nullopt}, {"absent", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(memory.readNumber(QString::fromLatin1(c.key)), c.value) << c.key;
    EXPECT_EQ(QuickFormMemory{}.readNumber(QStringLiteral("manual_cost_tax_rate")), std::nullopt);
}

}  // namespace
}  // namespace qw
