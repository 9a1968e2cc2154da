#pragma once
#include "core/enum_names.h"

namespace qw {

// What the sync engine is doing, as the status indicator shows it.
QW_ENUM(SyncStatus, idle, syncing, error, offline, limited)

}  // namespace qw
