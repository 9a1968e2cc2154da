#pragma once
// What the job form's files share: its translations, field readers and stock picker.
#include "core/json.h"
#include "features/jobs/add_job_screen.h"

#include <QString>
#include <optional>

namespace qw::add_job {

// The stock picker the form opens; tests set their own with setJobStockPicker.
JobPagePicker& stockPicker();

QString tx(const char* key);
std::optional<QString> textOrNone(const Json& map, const char* key);
double itemNumber(const Json& item, const char* key);

}  // namespace qw::add_job
