#pragma once
// The details column of a history entry row: a map as its JSON text, a text
// as it is, anything else (or no value) null. The backend receives the map itself.
#include "core/json_fwd.h"
#include "data/sql_value.h"

namespace qw {

inline Value<QString> historyDetailsColumn(const Json* details) {
    if (details && details->is_object()) return Value<QString>(QString::fromStdString(details->dump()));
    if (details && details->is_string()) return Value<QString>(QString::fromStdString(details->get<std::string>()));
    return Value<QString>::null();
}

}  // namespace qw
