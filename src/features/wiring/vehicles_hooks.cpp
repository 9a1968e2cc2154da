#include "features/lists/record_pickers.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/quick_vehicle_form.h"
#include "features/vehicles/vehicle_selection_page.h"
#include "features/wiring/module_hooks.h"
#include "features/wiring/quick_form_hooks.h"

namespace qw::wiring {

void wireVehiclesHooks() {
    // The job form picks one of its client's vehicles.
    setRecordPicker(RecordPickKind::vehicle, [](AppRouter& router, RecordPickArgs args) {
        return VehicleSelectionSheet::open(router, std::move(args.clientId));
    });
    // The quick-add chain and the job sheet's asset picker make a vehicle in its quick form and,
    // from there, in its full form.
    setQuickAndFullForms<QuickVehicleFormState, VehicleRepo>(RecordOpenKind::vehicle, &AddVehicleScreen::open,
                                                             &quickVehicleSheetPage);
}

}  // namespace qw::wiring
