#include "features/lists/record_pickers.h"
#include "features/vehicles/vehicle_selection_page.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

void wireVehiclesHooks() {
    // The job form picks one of its client's vehicles.
    setRecordPicker(RecordPickKind::vehicle, [](AppRouter& router, RecordPickArgs args) {
        return VehicleSelectionSheet::open(router, std::move(args.clientId));
    });
}

}  // namespace qw::wiring
