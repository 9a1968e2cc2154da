// Shots of the stock item screens' pieces: the item form (new, an edited gross item, an
// automotive item), the duplicate block, the stock add and remove sheets, history tiles and an
// entry's details sheet, and the label type sheet.
#include "gallery_shots.h"

#include "core/async.h"

#include "features/inventory/add_inventory_screen.h"
#include "features/inventory/inventory_history_tile.h"
#include "features/inventory/inventory_label_print.h"
#include "features/inventory/inventory_stock_sheets.h"
#include "ui/form_text_field.h"

#include <QVBoxLayout>

namespace {

using namespace qw;

// Returned by value, so a shot can change its own copy, as the automotive one does, without
// touching the others. The id is the one the stock sheets below pass to StockDialogs, and the name
// and sku are typed again in the label sheet shot, so change them together.
InventoryItem sampleItem() {
    InventoryItem it;
    it.id = QStringLiteral("gallery-item");
    it.name = QStringLiteral("Euro cylinder 30/30");
    it.sku = QStringLiteral("CYL-3030");
    it.category = QStringLiteral("inventory.cat_locks");
    it.subcategory = QStringLiteral("inventory.subcat_cylinders");
    it.location = QStringLiteral("Shelf B2");
    it.quantity = 12;
    it.criticalQuantity = 5;
    it.costPrice = 10;
    it.price = 29.9;
    it.taxRate = 20;
    it.purchaseBasis = QStringLiteral("gross");
    it.purchaseTaxRate = 20;
    it.posEnabled = true;
    it.notes = QStringLiteral("Keyed alike with the front door set");
    return it;
}

// One builder for both uses of the form: std::nullopt opens it for a new item, a value opens it
// for editing that item. The item is captured by copy, so the lambda does not depend on the
// caller's argument.
QWidget* form(std::optional<InventoryItem> item) {
    QWidget* w = gallery::page(QSize(1300, 1500));
    return gallery::settled([w, item] {
        InventoryFormDeps deps;
        // No tour counts as active and every module counts as on, whatever name is asked for, so
        // the shot does not depend on stored settings.
        deps.tour.isTourActive = [](const QString&) { return false; };
        deps.moduleOn = [](const QString&) { return true; };
        // The id and the item come from the same optional, so they are either both set or both
        // empty. The id is read only when there is an item.
        auto* screen = new AddInventoryScreen(item ? std::optional<QString>(item->id) : std::nullopt, item, deps);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(screen);
        // Only a new item gets typed text. An edited item already brings its values in through the
        // constructor, and typing here would replace them.
        if (!item) {
            screen->form()->nameField()->setText(QStringLiteral("Padlock 40 mm"));
            screen->form()->quantityField()->setText(QStringLiteral("3"));
            screen->form()->costField()->setText(QStringLiteral("8.50"));
            screen->form()->priceField()->setText(QStringLiteral("19.90"));
        }
        return w;
    });
}

// Registrations are namespace-scope objects, so their constructors run during static
// initialization, when no QApplication exists yet. Build widgets only inside the lambda, never in
// the constructor's arguments.
gallery::GalleryShotRegistration newForm(QStringLiteral("inventory-form-new"),
                                         [](QWidget*) -> QWidget* { return form(std::nullopt); });
gallery::GalleryShotRegistration grossForm(QStringLiteral("inventory-form-edit-gross"),
                                           [](QWidget*) -> QWidget* { return form(sampleItem()); });
// Still an edit, since the copy keeps the sample's id. It differs in its category, a second price
// of 24.5 beside 29.9, a net purchase basis, and a quantity of 2, which lies below the critical
// quantity of 5 kept from the sample.
gallery::GalleryShotRegistration carForm(QStringLiteral("inventory-form-automotive"), [](QWidget*) -> QWidget* {
    InventoryItem it = sampleItem();
    it.name = QStringLiteral("Remote key shell, 3 buttons");
    it.category = QStringLiteral("inventory.cat_automotive");
    it.subcategory = QStringLiteral("inventory.subcat_key_shells");
    it.price2 = 24.5;
    it.purchaseBasis = QStringLiteral("net");
    it.quantity = 2;
    return form(it);
});

// Sheet shots open over the host they are given and return that host, where the form shots ignore
// it and return a page of their own.
gallery::GalleryShotRegistration addSheet(QStringLiteral("inventory-stock-add-sheet"), [](QWidget* host) -> QWidget* {
    auto* dialogs = new StockDialogs(host, InventoryRepo::instance(), QStringLiteral("gallery-item"));
    // The call returns a task that is detached instead of awaited, so the lambda can return the
    // host while the sheet is still open.
    detach(dialogs->showStockAddDialog(sampleItem()), host, QStringLiteral("gallery"));
    return host;
});

gallery::GalleryShotRegistration
removeSheet(QStringLiteral("inventory-stock-remove-sheet"), [](QWidget* host) -> QWidget* {
    auto* dialogs = new StockDialogs(host, InventoryRepo::instance(), QStringLiteral("gallery-item"));
    // This sheet gets just a number, not the item. The 12 equals the quantity in sampleItem(),
    // which keeps the add and remove shots on the same stock.
    detach(dialogs->showStockRemoveDialog(12), host, QStringLiteral("gallery"));
    return host;
});

// The quantities form one running history that starts from the sample's stock: 12 + 5 = 17, then
// 17 - 2 = 15, and the edit leaves 15. The order matters too, because the details sheet shot picks
// its entry by index.
QList<HistoryEntry> entries() {
    // A fixed local time shared by all three entries, so the tiles' time does not change with the
    // day the shots are taken.
    const Instant base = Instant::local(2026, 3, 14, 9, 41, 7);
    HistoryEntry add;
    add.type = QStringLiteral("add");
    add.change = 5;
    add.newQuantity = 17;
    add.unitCost = 9.8;
    add.orderNumber = QStringLiteral("INB-260314-002");
    add.linkedInboundOrderId = QStringLiteral("o1");
    add.userEmail = QStringLiteral("front.desk@hartley.test");
    add.createdAt = base;
    HistoryEntry remove;
    remove.type = QStringLiteral("remove");
    remove.change = -2;
    remove.newQuantity = 15;
    // The removal carries an average cost and a linked job, while the addition carries a unit cost
    // and a linked inbound order, so the two tiles cover different sets of fields.
    remove.avgCost = 9.9;
    remove.jobTitle = QStringLiteral("Lockout, 12 Mill Lane");
    remove.linkedJobId = QStringLiteral("j1");
    remove.userName = QStringLiteral("Ada Hartley");
    remove.createdAt = base;
    HistoryEntry edit;
    edit.type = QStringLiteral("edit");
    // An edit moves no stock, so change is left unset and only the resulting quantity is given.
    edit.newQuantity = 15;
    // The adjacent raw literals join into one JSON object, so each split must keep it valid. In a
    // raw literal \n stays a backslash and an n, and becomes a line break only when the JSON is
    // parsed. The notes line has nothing before its arrow, which covers a field that was empty
    // before the edit.
    edit.details = QStringLiteral(R"({"key":"inventory.history_fields_updated","namedArgs":{"fields":)"
                                  R"("inventory.field_price, inventory.field_notes","details":)"
                                  R"("inventory.field_price: 27.90 → 29.90\ninventory.field_notes:  → Keyed alike"}})");
    edit.userName = QStringLiteral("Ada Hartley");
    edit.createdAt = base;
    return {add, remove, edit};
}

gallery::GalleryShotRegistration tiles(QStringLiteral("inventory-history-tiles"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(520, 640));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(8);
    // The list returned by entries() is a temporary that lives until the loop ends, so the
    // reference is valid in each pass.
    for (const HistoryEntry& e : entries()) v->addWidget(new InventoryHistoryTile(e, true, {}, w));
    // The stretch takes the height left over, so the tiles stay together at the top instead of
    // spreading over the page.
    v->addStretch(1);
    return w;
});

gallery::GalleryShotRegistration entrySheet(QStringLiteral("inventory-history-details-sheet"),
                                            [](QWidget* host) -> QWidget* {
                                                // Index 2 is the edit entry, the only one with JSON
                                                // details. Reordering entries() would change what
                                                // this sheet shows.
                                                auto* tile = new InventoryHistoryTile(entries()[2], false, {}, host);
                                                // The tile is needed only to open its sheet. It is a
                                                // child of the host outside any layout, so without
                                                // an explicit hide it would appear in the host's
                                                // corner as soon as the host is shown.
                                                tile->hide();
                                                tile->showDetails();
                                                return host;
                                            });

gallery::GalleryShotRegistration
labelSheet(QStringLiteral("inventory-label-type-sheet"), [](QWidget* host) -> QWidget* {
    detach(showLabelTypeSheet(
               host, labelTypeOptions(QString(), QStringLiteral("Euro cylinder 30/30"), QStringLiteral("CYL-3030")),
               LabelPrinterBle::instance()),
           host, QStringLiteral("gallery"));
    return host;
});

}  // namespace
