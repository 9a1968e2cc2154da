#pragma once
#include <QString>
#include <cstdint>
#include <variant>

namespace qw {

// One value bound to a "?" placeholder. Every value that reaches SQL travels
// this way; only identifiers from our own fixed lists are ever spliced in.
using SqlParam = std::variant<std::nullptr_t, std::int64_t, double, QString>;

}  // namespace qw
