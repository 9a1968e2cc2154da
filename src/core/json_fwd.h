#pragma once
// For headers that only pass JSON along: the name without the parser behind it, which most
// translation units never need to compile.
#include <nlohmann/json_fwd.hpp>

namespace qw {
using Json = nlohmann::ordered_json;
}
