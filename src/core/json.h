#pragma once
// The project's JSON value type for data: keeps key order and the difference
// between 2 and 2.0, which record maps, payloads and JSON columns depend on.
#include <nlohmann/json.hpp>

namespace qw {
using Json = nlohmann::ordered_json;
}
