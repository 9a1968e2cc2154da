// The counter-sale screen with a sample catalogue and a cart of three lines
// (one free, one with its price changed, a low-stock item), in both densities,
// and its dialogs over the window.
#include "core/async.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_dialogs.h"
#include "features/pos/pos_screen.h"
#include "features/pos/pos_screen_state.h"
#include "gallery_shots.h"

#include <QVBoxLayout>

namespace {

using namespace qw;

InventoryItem sample(const char* id, const char* name, const char* sku, const char* category, qint64 quantity,
                     double price, qint64 critical = 3) {
    InventoryItem i;
    i.id = QString::fromLatin1(id);
    i.name = QString::fromUtf8(name);
    i.sku = QString::fromLatin1(sku);
    i.category = QString::fromLatin1(category);
    i.quantity = quantity;
    i.criticalQuantity = critical;
    i.price = price;
    i.taxRate = 20;
    i.posEnabled = true;
    return i;
}

std::vector<InventoryItem> sampleCatalogue() {
    return {
        sample("k1", "Yale KE1 blank", "YL-KE1", "inventory.cat_keys", 48, 2.40),
        sample("k2", "Transponder ID46 chip", "TP-46", "inventory.cat_automotive", 2, 14.90),
        sample("k3", "Euro cylinder 35/35", "EC-3535", "inventory.cat_locks", 12, 24.50),
        sample("k4", "Padlock 40 mm brass", "PL-40", "inventory.cat_locks", 0, 9.80),
        sample("k5", "Remote shell 3 buttons", "RS-3B", "inventory.cat_automotive", 7, 11.00),
        sample("k6", "CR2032 battery", "CR2032", "", 60, 1.50),
        sample("k7", "Graphite lubricant", "GL-1", "inventory.cat_supplies", 9, 4.20),
        sample("k8", "Mortice lock 5 lever", "ML-5L", "inventory.cat_locks", 4, 39.00),
    };
}

QWidget* posShot(bool touch) {
    PosScreenState::instance().setTouchMode(touch);
    PosCartStore& cart = PosCartStore::instance();
    const std::vector<InventoryItem> items = sampleCatalogue();
    QList<PosCartLine> lines = {
        PosCartLine{items[0], 3, 20, std::nullopt},
        PosCartLine{items[1], 2, 20, 12.50},
        PosCartLine{newFreePosItem(QStringLiteral("Key cutting service"), 6.00, 0), 1, 0, std::nullopt},
    };
    cart.restoreCartFromParked(lines, QStringLiteral("fixed"), {}, true, 0);
    QWidget* w = gallery::page(QSize(1400, 900));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    PosScreen::Deps d;
    d.watchItems = [items] { return ListStream<InventoryItem>::just(items); };
    d.search = [](const QString&) -> QCoro::Task<QSet<QString>> { co_return QSet<QString>{}; };
    d.actions.restoreOpenCart = [](QWidget*, std::function<bool()>) -> QCoro::Task<void> { co_return; };
    column->addWidget(new PosScreen(d, w));
    w->show();
    return w;
}

gallery::GalleryShotRegistration screen("pos-screen", [](QWidget*) { return posShot(false); });
gallery::GalleryShotRegistration touch("pos-screen-touch", [](QWidget*) { return posShot(true); });

gallery::GalleryShotRegistration cash("pos-cash-dialog", [](QWidget* host) -> QWidget* {
    PosScreenState::instance().setTouchMode(false);
    detach(showCashDialog(host, 37.40), host, QStringLiteral("[Gallery] cash"));
    return host;
});
gallery::GalleryShotRegistration discount("pos-discount-dialog", [](QWidget* host) -> QWidget* {
    detach(showDiscountSheet(host, 80, 12, QStringLiteral("percent")), host, QStringLiteral("[Gallery] discount"));
    return host;
});
gallery::GalleryShotRegistration freeLine("pos-free-line-dialog", [](QWidget* host) -> QWidget* {
    detach(showFreeLineSheet(host, {0, 5, 20}, 20), host, QStringLiteral("[Gallery] free line"));
    return host;
});
gallery::GalleryShotRegistration linePrice("pos-line-price-dialog", [](QWidget* host) -> QWidget* {
    detach(showLinePriceSheet(host, QStringLiteral("Transponder ID46 chip"), 14.90, 12.50), host,
           QStringLiteral("[Gallery] line price"));
    return host;
});

}  // namespace
