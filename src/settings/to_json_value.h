#pragma once
#include "core/json_fwd.h"

#include <QVariant>

namespace qw {

// A JSON-safe form of any value: texts, numbers and flags unchanged, date-times
// as UTC timestamp text, lists and maps element by element (map keys as text),
// anything else as its text form. An invalid or null value gives null.
Json toJsonValue(const QVariant& value);

}  // namespace qw
