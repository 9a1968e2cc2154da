#pragma once
// What the counter screen asks of the point of sale: adding by a typed or
// scanned code, the free-line flow, putting a stored or parked cart back,
// parking the sale, the history, and the line editors. One small set of
// calls, so the screen's tests stand in for any of them.
#include "features/pos/pos_cart.h"
#include "features/pos/pos_parked_sales.h"
#include "features/records/inventory_item.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class InventoryRepo;
struct PosSaleActionsDeps;
class PosCartStore;

struct PosSaleActions {
    // The code among the counter's products; messages for what it cannot add.
    std::function<QCoro::Task<void>(QWidget* context, QString code, std::vector<InventoryItem> products)> addByCode;
    // The free-line dialog, then the line into the cart.
    std::function<QCoro::Task<void>(QWidget* context)> addFreeLine;
    // The stored open cart back into an empty cart while `stillShown` holds.
    std::function<QCoro::Task<void>(QWidget* context, std::function<bool()> stillShown)> restoreOpenCart;
    std::function<void(QWidget* context)> parkCurrentSale;
    // Asks before replacing a cart with lines; true when the sale came back.
    std::function<QCoro::Task<bool>(QWidget* context, ParkedSale sale)> restoreParkedSale;
    // The sales history above the screen; completes when it is closed.
    std::function<QCoro::Task<void>(QWidget* context)> openHistory;
    std::function<QCoro::Task<void>(QWidget* context, PosCartLine line)> editLinePrice;
    std::function<QCoro::Task<void>(QWidget* context, PosCartLine line)> editFreeLine;

    // The program's own: the process-wide cart, stock and parked sales unless given.
    using Deps = struct PosSaleActionsDeps;
    static PosSaleActions standard(PosSaleActionsDeps deps);
};

struct PosSaleActionsDeps {
    PosCartStore* cart = nullptr;
    InventoryRepo* inventory = nullptr;
    std::function<QSettings*()> preferences;
    // Pushes a location above the screen and completes when it closes.
    std::function<QCoro::Task<void>(const QString& location)> push;
};

// What adding by code said, for the toasts: the message key and its argument.
struct PosAddByCodeOutcome {
    enum class Kind { added, stockLimit, outOfStock, notInPos, notFound, blank };
    Kind kind = Kind::blank;
    QString name;  // the product's name, or the code for "not found"
};
// Adds the product the code names (one unit); `allItems` answers whether any
// stock item (also one not offered at the counter) has that SKU or name.
QCoro::Task<PosAddByCodeOutcome> posAddByCode(PosCartStore& cart, QString code, std::vector<InventoryItem> products,
                                              std::function<QCoro::Task<std::vector<InventoryItem>>()> allItems);
void showAddByCodeToast(QWidget* context, const PosAddByCodeOutcome& outcome);

// Puts the stored open cart back. It stays stored unless it is applied (or
// can never be): a cart the user started meanwhile or a screen closed
// meanwhile leaves it for the next opening. Returns the lines dropped, or
// none when nothing was applied.
QCoro::Task<std::optional<int>> posRestoreOpenCart(PosCartStore& cart, const InventoryRepo& inventory,
                                                   std::function<bool()> stillShown);

}  // namespace qw
