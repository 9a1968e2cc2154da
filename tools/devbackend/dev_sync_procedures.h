#pragma once
// The stock and job procedures of the stand-in: stock movements by a delta,
// job status changes and job stock adjustments, each applied at most once per
// operation id, and the stock give-back of a job.
namespace qw::dev {

class DevBackend;

// Registers add_stock_to_inventory, remove_stock_from_inventory,
// change_job_status, adjust_job_inventory and restore_inventory_for_job.
void registerSyncProcedures(DevBackend& backend);

}  // namespace qw::dev
