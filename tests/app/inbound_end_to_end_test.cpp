// An inbound order's road in the real window against the in-process stand-in: created on the
// form with a line from stock and a line typed in on its own page with a photo, delivered on its
// page (the receipt confirmed) so that stock and history follow, its expense made from it with
// the amount filled in, the expense's page showing the linked order, back to pending with the
// receipt reversed, and deleted. And the form's stock page: items that have run out are offered, each
// pick adds a line, leaving adds none.
#include "app_end_to_end_fixture.h"
#include "core/money.h"
#include "features/expenses/add_expense_screen.h"
#include "features/expenses/expense_detail_screen.h"
#include "features/inbound/inbound_manual_item_screen.h"
#include "features/inbound/inbound_order_detail_screen.h"
#include "features/inbound/inbound_order_form_screen.h"
#include "features/inbound/inbound_repo.h"
#include "features/inventory/inventory_repo.h"
#include "features/inventory/select_stock_page.h"
#include "features/inventory/stock_item_tile.h"
#include "ui/app_router.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/surface_card.h"
#include "ui/form_text_field.h"
#include "ui/tappable_surface.h"

#include <QBuffer>
#include <QImage>

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

class InboundEndToEndTest : public test::AppEndToEndTest {
protected:
    void resetServices() override {
        InboundRepo::resetInstance();
        InventoryRepo::resetInstance();
    }
    // The primary answer of whichever question sheet is shown.
    AppButton* shownSheetAnswer() const {
        for (QWidget* body : root->findChildren<QWidget*>("confirmSheetBody"))
            if (body->isVisible())
                if (auto* b = body->findChild<AppButton*>("primaryAction"); b && b->isVisible()) return b;
        return nullptr;
    }
    // The first tile of the stock picking page, once the page shows its items.
    StockItemTile* shownStockTile() {
        auto* page = waitShown<SelectStockPage>();
        if (!page) return nullptr;
        StockItemTile* tile = nullptr;
        waitUntil(
            [&] {
                const auto tiles = page->findChildren<StockItemTile*>();
                tile = nullptr;
                for (StockItemTile* t : tiles)
                    if (t->isVisible()) tile = tile ? tile : t;
                return tile != nullptr;
            },
            kWaitMs);
        return tile;
    }
    // The way on of a shown information sheet ("Continue", then "OK").
    QWidget* shownInfoSheetButton() const {
        for (GradientPillButton* b : root->findChildren<GradientPillButton*>())
            if (b->isVisible()) return b;
        return nullptr;
    }
    // Answers the question and information sheets that come up until the condition holds.
    bool answerUntil(const std::function<bool()>& done) {
        return waitUntil(
            [&] {
                if (done()) return true;
                QWidget* yes = shownSheetAnswer();
                if (!yes) yes = shownInfoSheetButton();
                if (yes) QTest::mouseClick(yes, Qt::LeftButton, {}, yes->rect().center());
                return done();
            },
            kWaitMs);
    }
    static QByteArray photo() {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "JPG");
        return bytes;
    }
};

TEST_F(InboundEndToEndTest, CreateDeliverExpenseReverseAndDeleteAnOrder) {
    finishSetupAndDeclineTours();
    storePulled("inventory", {{"id", "itm-1"},
                              {"name", "Blank Key"},
                              {"search_name", "blank_key"},
                              {"sku", "BK-1"},
                              {"quantity", 3},
                              {"cost_price", 2.0},
                              {"critical_quantity", 1},
                              {"updated_at", "2026-01-01T00:00:00.000Z"}});
    const auto quantityOf = [](const QString& where) {
        return AppDatabase::instance()
            .selectBlocking("SELECT COALESCE(SUM(quantity), -1) AS q FROM inventory WHERE deleted_at IS NULL AND " +
                            where)
            .value(0, u"q")
            .toText();
    };

    // The form: a line from stock and one typed in on its own page.
    root->navigator()->go("/inbound?action=create");
    auto* form = waitShown<InboundOrderFormScreen>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitUntil([&] { return form->ready(); }, kWaitMs));
    type(form->supplierField(), "Keys Ltd");
    click(form->stockButton());
    StockItemTile* tile = shownStockTile();
    ASSERT_NE(tile, nullptr);
    click(tile->card()->surface());
    ASSERT_TRUE(answerUntil([&] { return form->form().lines().size() == 1; }));

    click(form->manualButton());
    auto* page = waitShown<ManualInboundItemScreen>();
    ASSERT_NE(page, nullptr);
    type(page->nameField(), "Garage remote");
    page->quantityField()->setText("2");
    type(page->unitCostField(), "5");
    page->setPhoto(photo());
    click(page->addButton());
    ASSERT_TRUE(waitUntil([&] { return form->form().lines().size() == 2; }, kWaitMs));
    click(form->saveButton());
    ASSERT_TRUE(answerUntil([&] { return shown<InboundOrderFormScreen>() == nullptr; }));
    const QString id = cell("SELECT id FROM inbound_orders WHERE deleted_at IS NULL");
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(cell("SELECT json_array_length(items) FROM inbound_orders"), "2");
    EXPECT_TRUE(cell("SELECT items FROM inbound_orders").contains("inbound_img_")) << "the photo was uploaded";

    // Delivered on its page: the stock item gains the line, the typed item is created.
    root->navigator()->go("/inbound/" + id);
    auto* detail = waitShown<InboundOrderDetailScreen>();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return detail->order().has_value(); }, kWaitMs));
    // (The database is read only once the page is done: a receipt holds its transaction meanwhile.)
    const auto settledAt = [&](const char* status) {
        return [&, status] { return detail->order() && detail->order()->status == status && !detail->busy(); };
    };
    detach(detail->changeStatus("delivered"), detail, QStringLiteral("test"));
    ASSERT_TRUE(answerUntil(settledAt("delivered")));
    EXPECT_EQ(quantityOf("sku = 'BK-1'"), "4");
    EXPECT_EQ(quantityOf("name = 'Garage remote'"), "2");
    EXPECT_EQ(cell("SELECT status FROM inbound_orders WHERE id = '" + id + "'"), "delivered");
    ASSERT_TRUE(waitUntil(
        [&] { return cell("SELECT COUNT(*) FROM inbound_order_history WHERE type = 'received'") == "1"; }, kWaitMs));

    // Its expense, made from the order with the amount filled in.
    // (The page draws its cards again after the receipt: the shown button is looked up.)
    AppButton* expenseButton = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto* b : detail->findChildren<AppButton*>("inboundExpenseButton"))
                if (b->isVisible()) expenseButton = b;
            return expenseButton != nullptr;
        },
        kWaitMs));
    click(expenseButton);
    ASSERT_TRUE(answerUntil([&] { return shown<AddExpenseScreen>() != nullptr; }));
    auto* expenseForm = shown<AddExpenseScreen>();
    ASSERT_TRUE(waitUntil([&] { return !expenseForm->form()->amountField()->text().isEmpty(); }, kWaitMs));
    EXPECT_EQ(parseAmount(expenseForm->form()->amountField()->text()).value_or(0), 12.0) << "1 x 2.00 + 2 x 5.00";
    click(expenseForm->form()->saveButton());
    ASSERT_TRUE(answerUntil([&] { return shown<AddExpenseScreen>() == nullptr; }));
    EXPECT_EQ(cell("SELECT COUNT(*) FROM expenses WHERE deleted_at IS NULL"), "1");
    EXPECT_EQ(cell("SELECT linked_inbound_order_id FROM expenses"), id);
    const QString expenseId = cell("SELECT id FROM expenses");

    // The expense's page names the order.
    root->navigator()->go("/expenses/" + expenseId);
    ASSERT_TRUE(waitUntil([&] { return shown<LinkedInboundOrderCard>() != nullptr; }, kWaitMs));

    // Back to pending: the receipt is reversed (the typed item goes again), then deleted.
    root->navigator()->go("/inbound/" + id);
    detail = waitShown<InboundOrderDetailScreen>();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return detail->order().has_value(); }, kWaitMs));
    detach(detail->changeStatus("pending"), detail, QStringLiteral("test"));
    ASSERT_TRUE(answerUntil(settledAt("pending")));
    EXPECT_EQ(quantityOf("sku = 'BK-1'"), "3");
    EXPECT_EQ(quantityOf("name = 'Garage remote'"), "-1");
    detach(detail->confirmDelete(), detail, QStringLiteral("test"));
    ASSERT_TRUE(answerUntil([&] { return QUrl(location()).path() == "/inbound"; })) << location().toStdString();
    EXPECT_EQ(cell("SELECT COUNT(*) FROM inbound_orders WHERE deleted_at IS NULL"), "0");
    ASSERT_TRUE(waitUntil(
        [&] {
            return server->store().select("inbound_orders", dev::Caller{"authenticated", userId}).empty();
        },
        kWaitMs));
}

TEST_F(InboundEndToEndTest, TheFormsStockPageOffersWhatHasRunOutAndEachPickAddsALine) {
    finishSetupAndDeclineTours();
    storePulled("inventory", {{"id", "itm-0"},
                              {"name", "Sold-out fob"},
                              {"search_name", "sold_out_fob"},
                              {"sku", "SF-1"},
                              {"quantity", 0},
                              {"cost_price", 4.0},
                              {"price", 9.0},
                              {"critical_quantity", 1},
                              {"updated_at", "2026-01-01T00:00:00.000Z"}});
    root->navigator()->go("/inbound?action=create");
    auto* form = waitShown<InboundOrderFormScreen>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitUntil([&] { return form->ready(); }, kWaitMs));
    const auto lines = [&] { return form->form().lines().size(); };

    click(form->stockButton());
    StockItemTile* tile = shownStockTile();
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->dimmed()) << "an order may bring in an item that has run out";
    click(tile->card()->surface());
    // The quantity sheet says the item is out of stock and takes the quantity typed on it.
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            sheet = nullptr;
            for (QWidget* body : root->findChildren<QWidget*>("confirmSheetBody"))
                if (body->isVisible() && !body->findChildren<FormTextField*>().isEmpty()) sheet = body;
            return sheet != nullptr;
        },
        kWaitMs));
    QStringList texts;
    for (AppText* t : sheet->findChildren<AppText*>()) texts << t->text();
    EXPECT_TRUE(texts.contains("0 " + translate("inbound.in_stock"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Sold-out fob")) << texts.join(" | ").toStdString();
    sheet->findChildren<FormTextField*>().front()->setText("3");
    click(sheet->findChild<AppButton*>("primaryAction"));
    ASSERT_TRUE(waitUntil([&] { return lines() == 1; }, kWaitMs));
    const InboundItemDraft first = *form->form().lines()[0];
    EXPECT_EQ(first.inventoryId.value_or(QString()), "itm-0");
    EXPECT_EQ(first.name, "Sold-out fob");
    EXPECT_EQ(first.sku.value_or(QString()), "SF-1");
    EXPECT_EQ(first.quantity, 3);
    EXPECT_DOUBLE_EQ(first.price.value_or(-1), 9.0);

    // The item already on the order is still offered; picking it again adds a second line.
    ASSERT_TRUE(waitUntil([&] { return shown<SelectStockPage>() == nullptr; }, kWaitMs));
    click(form->stockButton());
    tile = shownStockTile();
    ASSERT_NE(tile, nullptr);
    click(tile->card()->surface());
    ASSERT_TRUE(answerUntil([&] { return lines() == 2; }));
    EXPECT_EQ(form->form().lines()[1]->inventoryId.value_or(QString()), "itm-0");
    EXPECT_EQ(form->form().lines()[1]->quantity, 1);

    // Leaving the page without a pick asks nothing and adds nothing. The quantity sheet just
    // answered may still be closing: it is gone first, so a sheet seen below is a new one.
    ASSERT_TRUE(
        waitUntil([&] { return shown<SelectStockPage>() == nullptr && shownSheetAnswer() == nullptr; }, kWaitMs));
    click(form->stockButton());
    auto* page = waitShown<SelectStockPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(root->router()->currentPage(), page);
    root->router()->popWithoutValue();
    ASSERT_TRUE(waitUntil([&] { return shown<SelectStockPage>() == nullptr; }, kWaitMs));
    synctest::pumpEvents();
    EXPECT_EQ(shownSheetAnswer(), nullptr);
    EXPECT_EQ(lines(), 2u);
}

}  // namespace
}  // namespace qw
