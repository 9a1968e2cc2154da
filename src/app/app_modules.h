#pragma once
// Which optional modules are on, and the sidebar's menu table filtered by them.
#include "core/json_fwd.h"
#include "settings/app_modules.h"

#include <QList>
#include <QString>
#include <optional>

namespace qw {

struct MenuItem {
    QString labelKey;
    QString icon;
    QString route;
    bool isHome = false;
    bool operator==(const MenuItem& o) const { return labelKey == o.labelKey; }
};

// The whole menu, in display order.
const QList<MenuItem>& menuTable();
// The part of the label key after its last ".".
QString menuItemKeyTail(const MenuItem& item);
QList<MenuItem> visibleMenuItemsFor(const Json& onboarding);
QList<MenuItem> visibleMenuItems();

// The highlighted entry of the visible ones for a location, or -1.
int menuIndexForRoute(const QString& location, const QList<MenuItem>& visible);

}  // namespace qw
