#pragma once
#include "core/enum_names.h"

namespace qw {

// The order matters: the call wrapper picks its time-out by position.
QW_ENUM(ConnectivityState, online, limited, offline)

}  // namespace qw
