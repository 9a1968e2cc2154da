#include "features/lists/vehicle_key_sheets.h"
#include "features/vehicle_keys/key_suggestion_sheets.h"
#include "features/vehicle_keys/vehicle_key_helper_sheet.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

void wireVehicleKeysHooks() {
    // The vehicle form reports a vehicle the key base lacks; the quick vehicle form opens its
    // key helper page.
    VehicleKeySheets sheets;
    sheets.suggestVehicle = [](QWidget* context, QString make, QString model, QString year) {
        return showSuggestVehicleSheet(context, std::move(make), std::move(model), std::move(year));
    };
    sheets.openHelper = [](AppRouter& router, QString make, QString model, std::optional<int> year) {
        openVehicleKeyHelper(router, KeyHelperVehicle{std::move(make), std::move(model), year});
    };
    setVehicleKeySheets(std::move(sheets));
}

}  // namespace qw::wiring
