#pragma once
// One function per module whose hooks the wiring fills, each in a file of its own.

namespace qw::wiring {

void wireOnboardingHooks();
void wireSyncHooks();
void wireTodosHooks();
void wireExpensesHooks();
void wireClientsHooks();
void wireJobsHooks();
void wireInvoicesHooks();
void wireVehiclesHooks();
void wirePropertiesHooks();
void wireQuickFormHooks();
void wireInventoryHooks();
void wireVehicleKeysHooks();

}  // namespace qw::wiring
