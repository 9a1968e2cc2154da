#pragma once
// Reading a change map (snake_case keys) into the slots of a partial row:
// a key that is absent keeps the stored value, a key present with null writes
// NULL, a value is converted to the column's type.
#include "core/job.h"
#include "core/json.h"
#include "data/sql_value.h"

#include <QString>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace qw::changemap {

// A change map's value under a key: absent, null, or a value.
struct ChangedField {
    const Json* value = nullptr;
    bool present = false;
    bool isNull() const { return !value || value->is_null(); }
};

inline ChangedField changeAt(const Json& changes, const char* key) {
    if (!changes.is_object()) return {};
    const auto it = changes.find(key);
    if (it == changes.end()) return {};
    return {&*it, true};
}

inline double realOf(const char* key, const Json& v) {
    if (!v.is_number())
        throw TypeError(std::string("type '") + v.type_name() + "' is not a number under '" + key + "'");
    return v.get<double>();
}

// A whole-number column takes a real cut towards zero (3.0 -> 3).
inline qint64 integerOf(const char* key, const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    return qint64(std::trunc(realOf(key, v)));
}

// The map's text id; a missing or non-text one throws `message`, since a row
// without its key would be written under an empty one.
inline QString requiredTextId(const Json& map, const char* message) {
    const ChangedField id = changeAt(map, "id");
    if (id.isNull() || !id.value->is_string()) throw std::invalid_argument(message);
    return QString::fromStdString(id.value->get<std::string>());
}

// Present: the change's text or null; absent: the row's.
inline Value<QString> nullableText(const Json& changes, const char* key, const std::optional<QString>& stored) {
    const ChangedField c = changeAt(changes, key);
    if (!c.present) return Value<QString>(stored);
    if (c.isNull()) return Value<QString>::null();
    return Value<QString>(textFormOf(*c.value));
}

// Present: the change's number or null; absent: the row's.
inline Value<double> nullableReal(const Json& changes, const char* key, const std::optional<double>& stored) {
    const ChangedField c = changeAt(changes, key);
    if (!c.present) return Value<double>(stored);
    if (c.isNull()) return Value<double>::null();
    return Value<double>(realOf(key, *c.value));
}

}  // namespace qw::changemap
