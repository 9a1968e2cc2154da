/*
 * Supplies the counter screen with its cart operations as a set of closures, and holds the two
 * longer flows, adding by code and restoring the open cart, as free functions that take the cart
 * as an argument. A closure shows its sheet or reads stock, waits, and then writes to the shared
 * cart store or shows a toast. Since the screen may be destroyed during a wait, widgets are held
 * through QPointer and checked afterwards. Closures that work on the cart look it up at each call,
 * so they all change the same one.
 */
#include "features/pos/pos_sale_actions.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/inventory/inventory_repo.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_catalogue.h"
#include "features/pos/pos_dialogs.h"
#include "features/pos/pos_screen_state.h"
#include "ui/app_router.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

namespace qw {

// Looks among the counter's products first and reads the whole inventory when that finds nothing,
// so a normal scan costs no inventory read. The cart is held by reference across that wait and
// must outlive the task.
QCoro::Task<PosAddByCodeOutcome> posAddByCode(PosCartStore& cart, QString code, std::vector<InventoryItem> products,
                                              std::function<QCoro::Task<std::vector<InventoryItem>>()> allItems) {
    PosAddByCodeOutcome out;
    const QString text = code.trimmed();
    // Blank input leaves with the default kind, for which no toast is shown.
    if (text.isEmpty()) co_return out;
    const std::optional<InventoryItem> found = posProductForCode(products, text);
    if (!found) {
        bool elsewhere = false;
        try {
            QCoro::Task<std::vector<InventoryItem>> reading = allItems();
            const std::vector<InventoryItem> all = co_await std::move(reading);
            for (const InventoryItem& i : all) {
                // The whole SKU or name must match, ignoring case: " ab12 " is trimmed to "ab12"
                // and matches the SKU "AB12", but not "AB123".
                if ((!i.sku.isEmpty() && i.sku.compare(text, Qt::CaseInsensitive) == 0) ||
                    i.name.compare(text, Qt::CaseInsensitive) == 0) {
                    elsewhere = true;
                    break;
                }
            }
        } catch (const std::exception& e) {
            // A failed read is logged and not passed on; the answer then falls to "not found",
            // because nothing proved that the item exists elsewhere.
            debugLog(QStringLiteral("[POS] envanter aramasi basarisiz: ") + errorText(e));
        }
        out.kind = elsewhere ? PosAddByCodeOutcome::Kind::notInPos : PosAddByCodeOutcome::Kind::notFound;
        out.name = text;
        co_return out;
    }
    out.name = found->name;
    // Checked before the cart is touched, so an item with no stock gets its own message instead of
    // the limit one. A quantity below zero counts as none.
    if (found->quantity <= 0) {
        out.kind = PosAddByCodeOutcome::Kind::outOfStock;
        co_return out;
    }
    // A false from the cart is reported as the stock limit.
    out.kind = cart.addItem(*found) ? PosAddByCodeOutcome::Kind::added : PosAddByCodeOutcome::Kind::stockLimit;
    co_return out;
}

void showAddByCodeToast(QWidget* context, const PosAddByCodeOutcome& outcome) {
    using K = PosAddByCodeOutcome::Kind;
    switch (outcome.kind) {
    case K::added: showSuccessToast(context, translateArgs(QStringLiteral("pos.added"), {outcome.name})); break;
    case K::stockLimit:
        showWarningToast(context, translateArgs(QStringLiteral("pos.stock_limit"), {outcome.name}));
        break;
    case K::outOfStock: showErrorToast(context, translate(QStringLiteral("pos.out_of_stock"))); break;
    case K::notInPos: showErrorToast(context, translate(QStringLiteral("pos.not_in_pos"))); break;
    case K::notFound: showErrorToast(context, translateArgs(QStringLiteral("pos.not_found"), {outcome.name})); break;
    case K::blank: break;
    }
}

// The empty-cart check is made twice because rebuilding the lines waits on the inventory, and the
// cart can gain lines meanwhile. stillShown is called after that wait and must hold a callable, as
// an empty std::function throws.
QCoro::Task<std::optional<int>> posRestoreOpenCart(PosCartStore& cart, const InventoryRepo& inventory,
                                                   std::function<bool()> stillShown) {
    if (!cart.cart().isEmpty()) co_return std::nullopt;
    const std::optional<OpenCartSnapshot> stored = cart.readOpenCart();
    if (!stored) co_return std::nullopt;
    QCoro::Task<RestoredCartLines> rebuilding = restoreParkedLines(stored->lines, inventory);
    const RestoredCartLines restored = co_await std::move(rebuilding);
    // The user's own cart, or a closed screen, wins: the stored cart waits for the next opening.
    if (!stillShown() || !cart.cart().isEmpty()) co_return std::nullopt;
    // Nothing of it can be sold any more: it would only come back at every opening.
    if (restored.lines.isEmpty()) {
        cart.clearStoredOpenCart();
        // The count is returned although the cart stays empty, so the caller can still warn about
        // the lost lines.
        co_return restored.dropped;
    }
    // With two lines left and one dropped, the cart takes the two and the caller gets 1; with none
    // dropped it gets 0, which differs from the empty result for "nothing applied".
    cart.restoreCartFromParked(restored.lines, stored->discountType, stored->note, stored->taxOn,
                               stored->discountValue);
    co_return restored.dropped;
}

// The closures copy the pointers in deps, not what they point to, so a given cart or inventory
// must outlive them. Those that are coroutines read their captures from the closure itself, so the
// returned object must also stay alive until running calls finish.
PosSaleActions PosSaleActions::standard(PosSaleActionsDeps deps) {
    auto cartOf = [cart = deps.cart]() -> PosCartStore& { return cart ? *cart : PosCartStore::instance(); };
    auto inventoryOf = [inventory = deps.inventory]() -> InventoryRepo& {
        return inventory ? *inventory : InventoryRepo::instance();
    };
    const ParkedSalesStore parked(deps.preferences);
    PosSaleActions a;
    a.addByCode = [cartOf, inventoryOf](QWidget* context, QString code,
                                        std::vector<InventoryItem> products) -> QCoro::Task<void> {
        // Becomes null if the widget is destroyed during the wait; the raw pointer must not be
        // used after a co_await.
        const QPointer<QWidget> ctx(context);
        auto all = [inventoryOf]() { return inventoryOf().listItems(); };
        QCoro::Task<PosAddByCodeOutcome> adding = posAddByCode(cartOf(), code, std::move(products), all);
        const PosAddByCodeOutcome outcome = co_await std::move(adding);
        if (ctx) showAddByCodeToast(ctx, outcome);
    };
    a.addFreeLine = [cartOf](QWidget* context) -> QCoro::Task<void> {
        const QPointer<QWidget> ctx(context);
        // Lives until the coroutine ends, so it spans the whole time the sheet is awaited.
        const PosSheetOpenScope open;
        const std::vector<double> rates = posTaxRatesOf();
        QCoro::Task<std::optional<PosFreeLineInput>> asking =
            showFreeLineSheet(context, rates, defaultFreeLineRate(rates));
        const std::optional<PosFreeLineInput> input = co_await std::move(asking);
        // A dismissed sheet, or a screen destroyed while it was open, adds nothing.
        if (ctx && input) cartOf().addFreeLine(input->name, input->price, input->rate);
    };
    a.restoreOpenCart = [cartOf, inventoryOf](QWidget* context, std::function<bool()> shown) -> QCoro::Task<void> {
        const QPointer<QWidget> ctx(context);
        QCoro::Task<std::optional<int>> restoring = posRestoreOpenCart(cartOf(), inventoryOf(), shown);
        const std::optional<int> dropped = co_await std::move(restoring);
        // Silent both when nothing was applied and when every line came back.
        if (ctx && dropped && *dropped > 0)
            showWarningToast(ctx,
                             translateArgs(QStringLiteral("pos.parked_dropped_items"), {QString::number(*dropped)}));
    };
    a.parkCurrentSale = [cartOf, parked](QWidget* context) {
        PosCartStore& cart = cartOf();
        if (cart.cart().isEmpty()) return;
        // The cart is emptied only once its lines are stored: a failed park keeps the sale.
        if (!parked.add(ParkedSale::ofCart(cart.cart(), Clock::now()))) {
            showErrorToast(context, translate(QStringLiteral("pos.park_failed")));
            return;
        }
        cart.clear();
        showSuccessToast(context, translate(QStringLiteral("pos.park_done")));
    };
    a.restoreParkedSale = [cartOf, inventoryOf, parked](QWidget* context, ParkedSale sale) -> QCoro::Task<bool> {
        const QPointer<QWidget> ctx(context);
        if (!cartOf().cart().isEmpty()) {
            ConfirmOptions options;
            options.showCancel = true;
            QCoro::Task<std::optional<bool>> asking =
                showConfirmSheet(context, translate(QStringLiteral("pos.parked_replace_confirm")),
                                 translate(QStringLiteral("pos.parked_sales")), options);
            const std::optional<bool> yes = co_await std::move(asking);
            // Dismissing the sheet without an answer counts as no; cart and parked sale both stay
            // as they are.
            if (!yes.value_or(false)) co_return false;
        }
        QCoro::Task<RestoredCartLines> rebuilding = restoreParkedLines(sale.lines, inventoryOf());
        const RestoredCartLines restored = co_await std::move(rebuilding);
        cartOf().restoreCartFromParked(restored.lines, sale.discountType, sale.saleNote, sale.taxOn,
                                       sale.discountValue);
        // Removed after the cart has taken the lines over, so an exception while rebuilding them
        // leaves the sale parked.
        parked.remove(sale.id);
        // Guards the toast alone: the cart has already been replaced, so the result is true even
        // if the screen is gone.
        if (ctx) {
            if (restored.dropped == 0)
                showSuccessToast(ctx, translate(QStringLiteral("pos.parked_restored")));
            else
                showWarningToast(ctx, translateArgs(QStringLiteral("pos.parked_dropped_items"),
                                                    {QString::number(restored.dropped)}));
        }
        co_return true;
    };
    a.openHistory = [push = deps.push](QWidget*) -> QCoro::Task<void> {
        const QString location = QStringLiteral("/pos/history");
        // A given push takes the place of the root router; with neither, the call completes at
        // once without opening anything.
        if (push) {
            QCoro::Task<void> pushing = push(location);
            co_await std::move(pushing);
            co_return;
        }
        AppRouter* router = rootNavigatorKey().router;
        if (!router) co_return;
        QCoro::Task<std::optional<QVariant>> pushing = router->push(location);
        co_await std::move(pushing);
    };
    a.editLinePrice = [cartOf](QWidget* context, PosCartLine line) -> QCoro::Task<void> {
        const QPointer<QWidget> ctx(context);
        const PosSheetOpenScope open;
        QCoro::Task<std::optional<double>> asking =
            showLinePriceSheet(context, line.item.name, line.item.price, line.unitPrice());
        const std::optional<double> price = co_await std::move(asking);
        // The line is a copy from before the sheet opened, so the change goes by item id to
        // whatever the cart holds now.
        if (ctx && price) cartOf().setLinePrice(line.item.id, *price);
    };
    a.editFreeLine = [cartOf](QWidget* context, PosCartLine line) -> QCoro::Task<void> {
        const QPointer<QWidget> ctx(context);
        const PosSheetOpenScope open;
        // The sheet opens with the line's present rate, name and price, so fields left alone
        // return unchanged.
        QCoro::Task<std::optional<PosFreeLineInput>> asking =
            showFreeLineSheet(context, posTaxRatesOf(), line.taxRate, line.item.name, line.item.price);
        const std::optional<PosFreeLineInput> input = co_await std::move(asking);
        if (!ctx || !input) co_return;
        PosCartStore& cart = cartOf();
        // Name and price go in one call and the tax rate in a second; both are needed to apply the
        // whole input.
        cart.updateFreeLine(input->name, line.item.id, input->price);
        cart.setLineTaxRate(line.item.id, input->rate);
    };
    return a;
}

}  // namespace qw
