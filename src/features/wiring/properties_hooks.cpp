#include "features/lists/record_pickers.h"
#include "features/properties/add_property_screen.h"
#include "features/properties/property_selection_page.h"
#include "features/properties/quick_property_form.h"
#include "features/wiring/module_hooks.h"
#include "features/wiring/quick_form_hooks.h"

namespace qw::wiring {

void wirePropertiesHooks() {
    // The job form picks one of its client's properties.
    setRecordPicker(RecordPickKind::property, [](AppRouter& router, RecordPickArgs args) {
        return PropertySelectionPage::open(router, std::move(args.clientId));
    });
    // The quick-add chain and the job sheet's asset picker make a property in its quick form and,
    // from there, in its full form.
    setQuickAndFullForms<QuickPropertyFormState, PropertyRepo>(RecordOpenKind::property, &AddPropertyScreen::open,
                                                               &quickPropertySheetPage);
}

}  // namespace qw::wiring
