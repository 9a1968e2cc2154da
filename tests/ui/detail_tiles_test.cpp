// The document screens' small tiles: the line's detail text and amount, and which tiles
// react to taps and show a chevron.
#include "ui/display/app_text.h"
#include "ui/display/detail_tiles.h"
#include "ui/display/info_tile.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

QString money(double v) { return QStringLiteral("€") + QString::number(v, 'f', 2); }
QString percent(double v) { return QString::number(v) + QLatin1Char('%'); }

TEST(DetailTiles, TheLineShowsQuantityUnitPriceTaxAndItsAmount) {
    const struct {
        double quantity;
        const char* unit;
        double price;
        double tax;
        const char* detail;
        const char* amount;
    } cases[] = {
        {1.5, "hrs", 40, 0, "1.5 hrs  •  €40.00", "€60.00"},
        {2, "pcs", 12.5, 20, "2 pcs  •  €12.50  •  20%", "€25.00"},
        {0.33333, "", 3, 7, "0.3333  •  €3.00  •  7%", "€1.00"},
    };
    for (const auto& c : cases) {
        InvoiceLineRow row("Blank key", c.quantity, QString::fromUtf8(c.unit), c.price, c.tax, money, percent, {});
        EXPECT_EQ(row.detailText()->text(), QString::fromUtf8(c.detail));
        EXPECT_EQ(row.amountText()->text(), QString::fromUtf8(c.amount));
    }
}

TEST(DetailTiles, OnlyTilesWithAnActionReactAndShowAChevron) {
    int taps = 0;
    ReferenceTile linked("receipt_long", "Job", "Lockout", [&] { ++taps; });
    ReferenceTile plain("receipt_long", "Job", "Lockout");
    InfoTile info("payments", "Payment method", "Cash", [&] { ++taps; });
    InfoTile fixed("payments", "Payment method", "Cash");
    ChoiceTile choice("list", "Detailed lines", [&] { ++taps; });
    DateFieldTile date("Invoice date", Instant::utc(2024, 3, 5), [&] { ++taps; });
    for (QWidget* w : std::initializer_list<QWidget*>{&linked, &plain, &info, &fixed, &choice, &date}) {
        w->resize(360, 72);
        w->show();
        test::mouseClick(w);
    }
    EXPECT_EQ(taps, 4);
    EXPECT_TRUE(linked.hasChevron());
    EXPECT_FALSE(plain.hasChevron());
    EXPECT_FALSE(plain.tappable());
    EXPECT_TRUE(info.hasChevron());
    EXPECT_FALSE(fixed.hasChevron());
    EXPECT_FALSE(date.dateText()->text().isEmpty());
}

}  // namespace
}  // namespace qw
