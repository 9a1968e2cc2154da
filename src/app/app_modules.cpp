/*
 * Finds the first visible entry whose route begins the location; settings pages and menu routes
 * not visible give -1, other locations 0.
 */
#include "app/app_modules.h"

namespace qw {

int menuIndexForRoute(const QString& location, const QList<MenuItem>& visible) {
    for (int i = 0; i < visible.size(); ++i)
        if (location.startsWith(visible[i].route)) return i;
    if (location.startsWith(QLatin1String("/settings"))) return -1;
    for (const MenuItem& item : menuTable())
        if (location.startsWith(item.route)) return -1;
    return 0;
}

}  // namespace qw
