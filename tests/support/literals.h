#pragma once
// Short forms for the literals in tables of cases: j("{...}") is a JSON value, u("ü") UTF-8 text.
#include "core/json.h"

#include <QString>

namespace qw {

inline Json j(const char* text) { return Json::parse(text); }
inline QString u(const char* text) { return QString::fromUtf8(text); }

}  // namespace qw
