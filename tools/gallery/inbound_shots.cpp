// Shots of the inbound order screens that the program's routes cannot show by themselves: the
// order tiles as one column, the stock item tiles, the quantity and cost sheet of a picked item,
// and the order form new with lines and locked as a delivered order.
#include "gallery_shots.h"

#include "core/async.h"
#include "features/inbound/inbound_list_pieces.h"
#include "features/inbound/inbound_manual_item_screen.h"
#include "features/inbound/inbound_order_form_screen.h"
#include "features/inventory/stock_item_tile.h"
#include "settings/settings_service.h"
#include "ui/form_text_field.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Fills the inbound widgets with made-up orders, lines and stock items, so no stored order is
// needed. sampleOrder() feeds the tiles and sampleLine() the order form. Both form shots go
// through formIn(), which puts a new form on the page, and then fillForm(), which runs from a
// timer so that the form's own defaults do not come after the sample values. The locked shot goes
// one step further and changes the state of the filled form. The form pages are built inside
// gallery::settled(), while the tile pages are built and shown directly.
InboundOrder sampleOrder(const char* number, const char* supplier, const char* status, double total, qint64 items) {
    InboundOrder o;
    o.id = QString::fromLatin1(number);
    o.orderNumber = QString::fromLatin1(number);
    o.supplierName = QString::fromLatin1(supplier);
    o.status = QString::fromLatin1(status);
    o.totalCost = total;
    o.totalItems = items;
    return o;
}

// Every line has a purchase tax rate of 19. A linked line also gets an inventory id, while any
// other line leaves it unset, as for an item that is not in stock records.
InboundItemDraft sampleLine(const char* name, const char* sku, qint64 quantity, double cost, bool linked) {
    InboundItemDraft d;
    // Names are read as UTF-8, so they may hold letters outside ASCII. The SKU is read as Latin-1
    // and should stay plain ASCII.
    d.name = QString::fromUtf8(name);
    d.sku = QString::fromLatin1(sku);
    d.quantity = quantity;
    d.unitCost = cost;
    d.purchaseTaxRate = 19;
    if (linked) d.inventoryId = QStringLiteral("gallery-item");
    return d;
}

static gallery::GalleryShotRegistration tiles(QStringLiteral("inbound-tiles-list"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(760, 560));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    v->setSpacing(Spacing::md);
    const InvoiceSettings settings = SettingsService::instance().invoiceSettings();
    // One order for each of four statuses. The third has no number, no supplier and no items,
    // which shows how a tile looks when its texts are empty.
    const InboundOrder orders[] = {
        sampleOrder("INB-261219-001", "Keyline Distribution", "delivered", 92.0, 20),
        sampleOrder("INB-261210-002", "Silca Parts", "in_transit", 148.5, 30),
        sampleOrder("", "", "pending", 0, 0),
        sampleOrder("INB-261201-004", "Lockparts Ltd", "cancelled", 36.0, 6),
    };
    for (const InboundOrder& o : orders) {
        // Both callbacks are empty, so using the tile's actions does nothing here.
        auto* tile = new InboundOrderTile(
            o, settings, [] {}, [] {}, w);
        // The column would give each tile its own preferred height, so the list's tile height is
        // set by hand.
        tile->setFixedHeight(ListMetrics::moduleTileHeight);
        v->addWidget(tile);
    }
    v->addStretch(1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration stock(QStringLiteral("inbound-stock-tiles"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(640, 420));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    v->setSpacing(Spacing::md);
    // Leaves all other fields of the item at their defaults. The last two numbers are the quantity
    // in stock and the quantity at which it counts as critical.
    auto item = [](const char* name, const char* sku, const char* category, qint64 quantity, qint64 critical) {
        InventoryItem i;
        i.name = QString::fromUtf8(name);
        i.sku = QString::fromLatin1(sku);
        i.category = QString::fromLatin1(category);
        i.quantity = quantity;
        i.criticalQuantity = critical;
        return i;
    };
    // The quantities cover the cases around the critical value of 5: 14 lies above it, 3 below it,
    // and 0 means none left.
    v->addWidget(new StockItemTile(item("Transponder key blank HU66", "HU66-T", "inventory.cat_keys", 14, 5), {}));
    v->addWidget(new StockItemTile(item("Padlock 40 mm", "PL-40", "inventory.cat_locks", 3, 5), {}));
    v->addWidget(new StockItemTile(item("Remote shell 3 buttons", "RS-3B", "", 0, 5), {}));
    // Same stock as the tile above. Only the name and the last argument differ, so the two can be
    // compared directly.
    v->addWidget(new StockItemTile(item("Remote shell 3 buttons (picking)", "RS-3B", "", 0, 5), {}, true));
    v->addStretch(1);
    w->show();
    return w;
});

// The quantity and cost sheet of a gross item picked from stock, with its basis selector.
static gallery::GalleryShotRegistration
stockSheet(QStringLiteral("inbound-stock-sheet"), [](QWidget* host) -> QWidget* {
    InventoryItem item;
    item.name = QStringLiteral("Transponder key blank HU66");
    item.sku = QStringLiteral("HU66-T");
    item.quantity = 14;
    InboundStockEntry start;
    // The cost is passed as text, so it is written with the number format of the invoice settings,
    // as the sheet would show it to a user.
    start.costText = SettingsService::instance().invoiceSettings().formatNumber(5.0);
    start.basis = QStringLiteral("gross");
    start.rate = 19;
    // The builder does not wait for the sheet's result. It hands the running call to detach() and
    // returns the host straight away.
    detach(showInboundStockSheet(host, item, start), host, QStringLiteral("gallery"));
    return host;
});

// Puts an order form without an existing order on w and returns it for filling. The default basis
// comes from a fixed function, so it does not depend on the settings. The zero margins let the
// screen fill the whole page.
InboundOrderFormScreen* formIn(QWidget* w) {
    InboundFormDeps deps;
    deps.defaultBasis = [] { return QStringLiteral("net"); };
    auto* screen = new InboundOrderFormScreen(std::nullopt, deps);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(screen);
    return screen;
}

void fillForm(InboundOrderFormScreen* f) {
    f->orderNumberField()->setText(QStringLiteral("INB-261219-005"));
    f->supplierField()->setText(QStringLiteral("Keyline Distribution"));
    f->trackingField()->setText(QStringLiteral("1Z999AA10123456784"));
    // One line linked to stock and one free line, both net: 10 × 4.20 is 42.00 and 4 × 4.95 is
    // 19.80, together 61.80 before tax.
    f->form().addLine(sampleLine("Transponder key blank HU66", "HU66-T", 10, 4.2, true), QStringLiteral("net"), 2);
    f->form().addLine(sampleLine("Flip key VW HAA", "FK-HAA", 4, 4.95, false), QStringLiteral("net"), 2);
    f->selectCarrier(QStringLiteral("UPS"));
}

static gallery::GalleryShotRegistration formNew(QStringLiteral("inbound-form-new"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1300, 1000));
    return gallery::settled([w] {
        InboundOrderFormScreen* f = formIn(w);
        // Nobody is signed in here: the number is filled once the form has read its defaults.
        QTimer::singleShot(150, f, [f] { fillForm(f); });
        return w;
    });
});

static gallery::GalleryShotRegistration formLocked(QStringLiteral("inbound-form-locked"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1300, 1000));
    return gallery::settled([w] {
        InboundOrderFormScreen* f = formIn(w);
        // The form is the timer's context, so the call is dropped if the form is destroyed within
        // the 150 ms.
        QTimer::singleShot(150, f, [f] {
            // Filled first, while the form is still that of an open new order. The steps that lock
            // it come after.
            fillForm(f);
            // As an order stored as delivered opens.
            f->form().editing = true;
            f->form().storedStatus = QStringLiteral("delivered");
            // Selected last, when the form already counts as editing a stored, delivered order.
            f->selectStatus(QStringLiteral("delivered"));
        });
        return w;
    });
});

}  // namespace

namespace {

static gallery::GalleryShotRegistration manualItem(QStringLiteral("inbound-manual-item"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1300, 1000));
    return gallery::settled([w] {
        ManualItemDeps d;
        // Stands in for the stored categories. Only the first one has subcategories, and the one
        // chosen below must be among them.
        d.structure = [] {
            return std::vector<InventoryCategory>{{"inventory.cat_keys", {"Transponder", "Mechanical"}},
                                                  {"inventory.cat_locks", {}},
                                                  {"inventory.cat_tools", {}},
                                                  {"inventory.cat_supplies", {}}};
        };
        // Every module counts as switched on, whichever name is asked for.
        d.moduleOn = [](const QString&) { return true; };
        auto* page = new ManualInboundItemScreen(d);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(page);
        page->chooseSubcategory(QStringLiteral("Transponder"));
        page->nameField()->setText(QStringLiteral("HU66 transponder blank"));
        page->skuField()->setText(QStringLiteral("HU66-T"));
        page->quantityField()->setText(QStringLiteral("12"));
        // Typed as a user would enter it, with a decimal comma.
        page->unitCostField()->setText(QStringLiteral("3,40"));
        page->locationField()->setText(QStringLiteral("Drawer 4"));
        return w;
    });
});

}  // namespace
