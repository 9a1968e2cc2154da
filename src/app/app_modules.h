#pragma once
// Which optional modules are on, and the sidebar's menu table filtered by them.
#include "core/json_fwd.h"
#include "settings/app_modules.h"
#include "settings/menu_table.h"

#include <QList>
#include <QString>
#include <optional>

namespace qw {

// The highlighted entry of the visible ones for a location, or -1.
int menuIndexForRoute(const QString& location, const QList<MenuItem>& visible);

}  // namespace qw
