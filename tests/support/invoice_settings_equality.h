#pragma once
// Two settings records are the same stored record when their JSON forms are equal (unknown keys
// and their order included). Only tests compare whole records.
#include "core/invoice_settings.h"

namespace qw {

inline bool operator==(const InvoiceSettings& a, const InvoiceSettings& b) { return a.toJson() == b.toJson(); }

}  // namespace qw
