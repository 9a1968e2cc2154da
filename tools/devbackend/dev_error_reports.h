#pragma once
// The error-report intake of the stand-in: the procedure report_app_errors
// stores uploaded events in app_error_events and folds them by fingerprint
// into app_error_groups. Neither table is open to users over REST.
namespace qw::dev {

class DevBackend;

// Registers the two tables and report_app_errors.
void registerErrorReportProcedures(DevBackend& backend);

}  // namespace qw::dev
