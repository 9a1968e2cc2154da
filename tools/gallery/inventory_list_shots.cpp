// Shots of the stock list and the stock picker over a small local database of their own: the
// list as rows with the summary card, the grid at 1280 px, the error view, the picker in its
// most-used order, and the document screens' small tiles.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "features/inventory/inventory_screen.h"
#include "features/inventory/select_stock_page.h"
#include "settings/settings_service.h"
#include "ui/display/detail_tiles.h"
#include "ui/display/info_tile.h"
#include "ui/lists/list_status_views.h"

#include <QVBoxLayout>

namespace {

using namespace qw;

// Eight items: two low, one out of stock; the cylinders are the most used.
const gallery::SampleDatabase& sample() {
    // A function-local static is built on the first call, so nothing touches the database during
    // static initialization. The list and the picker shots share this one instance, and the
    // filling lambda is handed over once, so the fixed ids are not inserted twice.
    static const gallery::SampleDatabase data([](SqlConnection& c) {
        const QString user = gallery::SampleDatabase::userId();
        // All eight items share this one creation time, so it cannot decide their order in a list.
        const QString now = gallery::SampleDatabase::utc(-1);
        // Every row is stored with a critical quantity of 5. That makes the padlock (3) and the
        // door closer (2) low and the blank key (0) out of stock, while 8, the next larger
        // quantity, stays above the limit.
        const struct {
            const char* name;
            const char* sku;
            const char* category;
            const char* location;
            int quantity;
            double price;
        } items[] = {{"Euro cylinder 30/30", "CYL-3030", "inventory.cat_locks", "Shelf B2", 12, 29.9},
                     {"Padlock 40 mm", "PAD-40", "inventory.cat_locks", "Shelf A1", 3, 19.9},
                     {"Blank key HU66", "HU66", "inventory.cat_keys", "Drawer 4", 0, 4.5},
                     {"Transponder ID46", "ID46", "inventory.cat_automotive", "Drawer 7", 25, 12.0},
                     {"Door closer", "DC-2", "inventory.cat_tools", "Back room", 2, 64.0},
                     {"Mortise lock", "ML-55", "inventory.cat_locks", "Shelf B4", 8, 38.5},
                     {"Battery CR2032", "CR2032", "Eigene", "Counter", 40, 1.5},
                     {"Key ring tags", "TAG-10", "Eigene", "", 120, 0.9}};
        int i = 0;
        // Ids follow the order of the array, from g0 for the cylinder to g7 for the tags. The cost
        // price is half the selling price, so 29.9 is stored with 14.95.
        for (const auto& it : items)
            c.execute(
                QStringLiteral("INSERT INTO inventory (id, user_id, name, sku, category, location, quantity, "
                               "critical_quantity, price, cost_price, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                {QStringLiteral("g%1").arg(i++), user, QString::fromUtf8(it.name), QString::fromUtf8(it.sku),
                 QString::fromUtf8(it.category), QString::fromUtf8(it.location), qint64(it.quantity), qint64(5),
                 it.price, it.price / 2, now});
        // The first four removals (n from 0 to 3) go to g0 and the last two to g3, so the cylinder
        // has four uses, the transponder two and the other items none. The ids are positions in
        // the array above, so moving a row there moves its uses to another item.
        for (int n = 0; n < 6; ++n)
            c.execute(QStringLiteral("INSERT INTO inventory_history (id, item_id, user_id, type) VALUES (?,?,?,?)"),
                      {QStringLiteral("h%1").arg(n), n < 4 ? QStringLiteral("g0") : QStringLiteral("g3"), user,
                       QStringLiteral("remove")});
    });
    return data;
}

QWidget* listScreen(QSize size, bool grid) {
    QWidget* w = gallery::page(size);
    return gallery::settled([w, grid] {
        // The state and the provider are static because the screen gets plain pointers to them and
        // outlives this lambda. Locals would leave those pointers dangling once the widget is
        // returned.
        static InventoryListState state;
        // The state is shared by the row shot and the grid shot, so the mode is set on each call.
        // Otherwise a shot would inherit the mode of the one taken before it.
        state.update([grid](InventoryListValues& v) { v.gridMode = grid; });
        // Built on the first call only, and its factory captures nothing from that call. It asks
        // sample() for the database each time it makes a controller, so the later shot can reuse
        // it.
        static ListProvider<InventoryListFilter, InventoryItem> provider(
            [](const InventoryListFilter& f) { return inventoryListController(f, InventoryRepo(sample().deps())); });
        InventoryScreen::Deps deps;
        deps.body.repo = InventoryRepo(sample().deps());
        deps.body.state = &state;
        deps.body.provider = &provider;
        deps.isTourActive = [](const QString&) { return false; };
        deps.moduleOn = [](const QString&) { return true; };
        // Stands in for a live feed: it hands over the categories once, during the call itself,
        // and returns no feed object, so no later update arrives.
        deps.watchStructure =
            [](std::function<void(const std::vector<InventoryCategory>&)> onTree) -> std::unique_ptr<SettingFeed> {
            onTree(InventoryRepo(sample().deps()).inventoryStructure());
            return nullptr;
        };
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new InventoryScreen(std::nullopt, std::nullopt, deps));
        // Settle only after the screen is in the page's layout, so that the wait covers the
        // screen's own loading and not an empty page.
        gallery::settleFor(1200);
        return w;
    });
}

// The two list shots use the same size and the same data and differ only in the grid flag, so they
// can be compared directly.
gallery::GalleryShotRegistration rows(QStringLiteral("inventory-list-rows"),
                                      [](QWidget*) -> QWidget* { return listScreen(QSize(1280, 900), false); });
gallery::GalleryShotRegistration grid(QStringLiteral("inventory-list-grid-1280"),
                                      [](QWidget*) -> QWidget* { return listScreen(QSize(1280, 900), true); });

gallery::GalleryShotRegistration error(QStringLiteral("inventory-list-error"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(640, 360));
    auto* v = new QVBoxLayout(w);
    // The view is built directly with a callback that does nothing, so no failing load has to be
    // staged. With no stretch in the layout it gets the whole page inside the margins.
    v->addWidget(new ListLoadErrorView([] {}, w));
    return w;
});

gallery::GalleryShotRegistration picker(QStringLiteral("stock-picker"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(900, 820));
    return gallery::settled([w] {
        SelectStockPage::Deps deps;
        // The same database as the list shots, so the history rows in sample() decide the
        // most-used order seen here. Whichever shot runs first creates it.
        deps.repo = InventoryRepo(sample().deps());
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new SelectStockPage(false, deps));
        gallery::settleFor(800);
        return w;
    });
});

gallery::GalleryShotRegistration tiles(QStringLiteral("detail-tiles"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(520, 620));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(12);
    // A fixed date keeps the tile's text the same on every run.
    v->addWidget(new DateFieldTile(QStringLiteral("Invoice date"), Instant::utc(2024, 3, 5), [] {}));
    v->addWidget(
        new ReferenceTile(QStringLiteral("receipt_long"), QStringLiteral("Job"), QStringLiteral("Lockout"), [] {}));
    // The same texts as the tile above but without a callback, so the two forms of the tile can be
    // compared one under the other.
    v->addWidget(new ReferenceTile(QStringLiteral("receipt_long"), QStringLiteral("Job"), QStringLiteral("Lockout")));
    v->addWidget(
        new InfoTile(QStringLiteral("payments"), QStringLiteral("Payment method"), QStringLiteral("Cash"), [] {}));
    v->addWidget(new ChoiceTile(QStringLiteral("list"), QStringLiteral("Detailed lines"), [] {}));
    v->addStretch(1);
    return w;
});

}  // namespace
