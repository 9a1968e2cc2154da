// A product slide made for an in-store display in the real window against the in-process
// stand-in: the display's page offers the slide kinds, the product kind opens the slide editor,
// its product tile opens the stock selection page, the picked item fills the slide, and the
// saved slide is a row of the backend that names the item.
#include "app_end_to_end_fixture.h"
#include "features/inventory/inventory_repo.h"
#include "features/inventory/select_stock_page.h"
#include "features/tv/tv_display_screen.h"
#include "features/tv/tv_slide_editor.h"
#include "ui/tappable_surface.h"

namespace qw {
namespace {

using synctest::waitUntil;

class TvSlideEndToEndTest : public test::AppEndToEndTest {
protected:
    void resetServices() override { InventoryRepo::resetInstance(); }
    void tap(const QString& name) {
        TappableSurface* surface = waitShown<TappableSurface>(name);
        ASSERT_NE(surface, nullptr) << name.toStdString();
        click(surface);
    }
    std::vector<Json> slides() { return server->store().select("tv_slides", dev::Caller{"authenticated", userId}); }
};

TEST_F(TvSlideEndToEndTest, AProductSlideTakesItsItemFromTheStockPageAndReachesTheBackend) {
    finishSetupAndDeclineTours();
    server->store().insert(
        "tv_displays", dev::Caller{QStringLiteral("service_role"), QString()},
        Json::array({Json{{"id", "d1"}, {"user_id", userId.toStdString()}, {"name", "Window"}, {"code", "AB12CD"}}}));
    storePulled("inventory", {{"id", "inv-1"},
                              {"name", "Flip key"},
                              {"search_name", "flip key"},
                              {"sku", "FK-1"},
                              {"quantity", 3},
                              {"price", 45},
                              {"created_at", nowUtcIso()}});

    root->navigator()->go("/tv-management/display/d1");
    auto* page = waitShown<TvDisplayScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !page->loading() && page->display().has_value(); }, kWaitMs));
    click(waitShown<QWidget>("tv_add_slide"));
    tap("tv_preset_product");

    auto* editor = waitShown<TvSlideEditor>();
    ASSERT_NE(editor, nullptr);
    tap("tv_pick_product");
    auto* stock = waitShown<SelectStockPage>();
    ASSERT_NE(stock, nullptr) << "the product tile opens the stock selection page";
    ASSERT_TRUE(waitUntil([&] { return !stock->loading() && stock->shown().size() == 1; }, kWaitMs));
    stock->pickItem(stock->shown().front());
    ASSERT_TRUE(waitUntil([&] { return shown<SelectStockPage>() == nullptr; }, kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return editor->values().title == QStringLiteral("Flip key"); }, kWaitMs));

    click(editor->saveButton());
    ASSERT_TRUE(waitUntil([&] { return slides().size() == 1; }, kWaitMs));
    const Json slide = slides().front();
    EXPECT_EQ(slide["display_id"], "d1");
    EXPECT_EQ(slide["inventory_item_id"], "inv-1");
    EXPECT_EQ(slide["title"], "Flip key");
    ASSERT_TRUE(waitUntil([&] { return shown<TvSlideEditor>() == nullptr; }, kWaitMs)) << "the editor closes";
    ASSERT_TRUE(waitUntil([&] { return page->slides().size() == 1; }, kWaitMs)) << "the display lists the slide";
}

}  // namespace
}  // namespace qw
