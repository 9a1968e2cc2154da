// The document screens' small tiles: which react to taps and show a chevron.
#include "ui/display/app_text.h"
#include "ui/display/detail_tiles.h"
#include "ui/display/info_tile.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(DetailTiles, OnlyTilesWithAnActionReactAndShowAChevron) {
    int taps = 0;
    ReferenceTile linked("receipt_long", "Job", "Lockout", [&] { ++taps; });
    ReferenceTile plain("receipt_long", "Job", "Lockout");
    InfoTile info("payments", "Payment method", "Cash", [&] { ++taps; });
    InfoTile fixed("payments", "Payment method", "Cash");
    ChoiceTile choice("list", "Detailed lines", [&] { ++taps; });
    DateFieldTile date("Invoice date", Instant::utc(2024, 3, 5), [&] { ++taps; });
    for (QWidget* w : std::initializer_list<QWidget*>{&linked, &plain, &info, &fixed, &choice, &date}) {
        // These tiles have no parent or layout to size them, so each is given an area and shown
        // before the click is sent to it.
        w->resize(360, 72);
        w->show();
        test::mouseClick(w);
    }
    // Six tiles get one click each, but only linked, info, choice and date were built with a
    // callback on the shared counter. A total of 4 therefore also shows that no callback ran
    // twice.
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
