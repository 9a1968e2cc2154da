#include "features/lists/record_pickers.h"
#include "features/properties/property_selection_page.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

void wirePropertiesHooks() {
    // The job form picks one of its client's properties.
    setRecordPicker(RecordPickKind::property, [](AppRouter& router, RecordPickArgs args) {
        return PropertySelectionPage::open(router, std::move(args.clientId));
    });
}

}  // namespace qw::wiring
