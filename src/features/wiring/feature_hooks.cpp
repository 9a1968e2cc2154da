/*
 * Runs the twelve wire functions of the wiring namespace one after another; the conflict value
 * labels are left out, as they have an installer of their own.
 */
#include "features/wiring/feature_hooks.h"
#include "features/wiring/module_hooks.h"

namespace qw {

void registerFeatureHooks() {
    wiring::wireOnboardingHooks();
    wiring::wireSyncHooks();
    wiring::wireTodosHooks();
    wiring::wireExpensesHooks();
    wiring::wireClientsHooks();
    wiring::wireJobsHooks();
    wiring::wireInvoicesHooks();
    wiring::wireVehiclesHooks();
    wiring::wirePropertiesHooks();
    wiring::wireQuickFormHooks();
    wiring::wireInventoryHooks();
    wiring::wireVehicleKeysHooks();
}

}  // namespace qw
