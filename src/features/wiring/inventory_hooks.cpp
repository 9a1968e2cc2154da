#include "features/inventory/select_stock_page.h"
#include "features/lists/record_pickers.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

void wireInventoryHooks() {
    // An inbound order adds a line from a picked stock item.
    setRecordPicker(RecordPickKind::stock, [](AppRouter& router, RecordPickArgs args) {
        const InventoryRepo* repo = std::any_cast<InventoryRepo>(&args.repo);
        return SelectStockPage::open(router, args.allowOutOfStock, repo ? *repo : InventoryRepo::instance());
    });
}

}  // namespace qw::wiring
