// The shared figure tiles: the section card puts the caller's body under its header, and the
// stock figure tile shows its value in its own colour over a faint fill of it.
#include "ui/app_colors.h"
#include "ui/display/app_text.h"
#include "ui/display/stat_tiles.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

const ColorRole kRed{"testRed", QColor(0xEF4444), QColor(0xEF4444)};
const ColorRole kDeep{"testDeep", QColor(0x7F1D1D), QColor(0x7F1D1D)};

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
    EXPECT_EQ(figure.value(), "24");
    EXPECT_EQ(figure.label(), "In stock");
    const QImage shot = figure.grab().toImage();
    const QColor fill = shot.pixelColor(6, shot.height() / 2);
    // A tenth of the red over whatever is behind: a faint tint, not the colour itself.
    EXPECT_GT(fill.red() - fill.blue(), 8) << fill.name().toStdString();
    EXPECT_LT(fill.red() - fill.blue(), 60) << fill.name().toStdString();
}

}  // namespace
}  // namespace qw
