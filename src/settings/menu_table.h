#pragma once
// The sidebar's menu table and the part of it the module switches leave on. It lives below
// the screens because the dashboard's dock keeps menu entries too.
#include "core/json_fwd.h"

#include <QList>
#include <QString>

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

}  // namespace qw
