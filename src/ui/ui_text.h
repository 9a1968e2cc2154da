#pragma once
#include "core/translations.h"

namespace qw {
// User-visible text of the UI components.
inline QString uiText(const QString& key) { return translate(key); }
}  // namespace qw
