// The shared figure tiles: the export tile runs its action and draws its gradient from the
// first colour to the second, the section card puts the caller's body under its header, and
// the stock figure tile shows its value in its own colour over a faint fill of it.
#include "ui/app_colors.h"
#include "ui/display/app_text.h"
#include "ui/display/stat_tiles.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

const ColorRole kRed{"testRed", QColor(0xEF4444), QColor(0xEF4444)};
const ColorRole kDeep{"testDeep", QColor(0x7F1D1D), QColor(0x7F1D1D)};

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST(StatTiles, TheExportTileRunsItsActionOverItsGradient) {
    int taps = 0;
    ReportStatTile tile("picture_as_pdf", "PDF report", "All figures", kRed, kRed, kDeep, [&] { ++taps; });
    tile.resize(320, 96);
    tile.show();
    test::mouseClick(&tile);
    EXPECT_EQ(taps, 1);
    const QImage shot = tile.grab().toImage();
    // Sampled inside the box, clear of the icon and the texts: the near end is the first colour.
    const int y = 14;
    const QColor left = shot.pixelColor(10, y), right = shot.pixelColor(shot.width() - 10, y);
    EXPECT_LT(distance(left, kRed()), distance(left, kDeep())) << left.name().toStdString();
    EXPECT_LT(distance(right, kDeep()), distance(right, kRed())) << right.name().toStdString();
}

TEST(StatTiles, TheSectionCardAndTheFigureTile) {
    auto* body = new QWidget;
    body->setMinimumHeight(40);
    ReportSectionCard card("download", kRed, kDeep, "Export", body);
    card.resize(400, 160);
    card.show();
    EXPECT_EQ(card.title(), "Export");
    EXPECT_EQ(body->parentWidget(), &card);
    EXPECT_GT(body->y(), 20 + 16) << "under the header, after its gap";

    InventoryStatTile figure("inventory_2", kRed, "In stock", "24");
    figure.resize(160, 120);
    figure.show();
    figure.setValue("25");
    EXPECT_EQ(figure.value(), "25");
    EXPECT_EQ(figure.label(), "In stock");
    const QImage shot = figure.grab().toImage();
    const QColor fill = shot.pixelColor(6, shot.height() / 2);
    // A tenth of the red over whatever is behind: a faint tint, not the colour itself.
    EXPECT_GT(fill.red() - fill.blue(), 8) << fill.name().toStdString();
    EXPECT_LT(fill.red() - fill.blue(), 60) << fill.name().toStdString();
}

}  // namespace
}  // namespace qw
