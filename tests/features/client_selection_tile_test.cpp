// The client tile of the selection sheet: what its phone chip shows, its hover flag and its tap.
#include "features/clients/client_selection_tile.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Checks the tile in two ways: a table of phone lists read back from tiles that are never shown,
// and one shown tile driven by hover, click, press and release events. The table compares the
// chip's number and its count of further numbers separately. The pointer test uses the fixture's
// window and counts taps through the callback given to the tile.
TEST(ClientSelectionTile, PhoneChipShowsTheFirstNumberAndHowManyMore) {
    struct Case {
        const char* name;
        QString phone;
        QStringList extra;
        // Empty only when the client has no number at all: without a main number the first extra
        // one takes its place and is not counted again in more.
        std::optional<QString> number;
        QString more;
    };
    // In the last case a blank and a repeat of the main number drop out of three extras, which
    // leaves one and so "+1".
    const std::vector<Case> cases{
        {"three numbers", "+49 30 1111", {"+49 30 2222", "+49 30 3333"}, QStringLiteral("+49 30 1111"), "+2"},
        {"one number", "+49 30 1111", {}, QStringLiteral("+49 30 1111"), ""},
        {"none", "", {}, std::nullopt, ""},
        {"only an extra number", "", {"+49 30 2222"}, QStringLiteral("+49 30 2222"), ""},
        {"blank and repeated numbers are not counted",
         "+49 30 1111",
         {" ", "+49 30 1111", "+49 30 2222"},
         QStringLiteral("+49 30 1111"),
         "+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        client.name = QStringLiteral("Anna Keller");
        client.phone = c.phone;
        for (const QString& p : c.extra) client.extraPhones << ExtraPhone{p, {}};
        ClientSelectionTile tile(client, {});
        EXPECT_EQ(tile.chipNumber(), c.number);
        EXPECT_EQ(tile.chipMore(), c.more);
        EXPECT_EQ(tile.avatarColor(), avatarColorFor(client.name));
    }
}

class ClientSelectionTileTest : public test::UiFixture {};

TEST_F(ClientSelectionTileTest, HoverFlagFollowsThePointerAndATapTakesTheClient) {
    Client client;
    client.name = QStringLiteral("Anna Keller");
    int taps = 0;
    auto* tile = new ClientSelectionTile(
        client, [&] { ++taps; }, window.get());
    tile->resize(tile->sizeHint());
    tile->show();
    test::hover(tile, false);  // the offscreen pointer may start over it
    EXPECT_FALSE(tile->hovered());
    test::hover(tile, true);
    EXPECT_TRUE(tile->hovered());
    test::hover(tile, false);
    EXPECT_FALSE(tile->hovered());
    test::mouseClick(tile);
    EXPECT_EQ(taps, 1);
    // Let go outside: the press is cancelled.
    test::mousePress(tile, QRectF(tile->rect()).center());
    // The tile's own rect starts at (0, 0), so (-50, -50) lies outside it and the count stays at
    // the 1 from the click above.
    test::mouseRelease(tile, QPointF(-50, -50));
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace qw
