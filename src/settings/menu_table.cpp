/*
 * Supplies the sidebar's entries and filters them by the module switches in the onboarding state.
 * visibleMenuItems passes the current state from the settings service to visibleMenuItemsFor,
 * which tests each entry of the fixed table by the last part of its label key.
 */
#include "settings/menu_table.h"

#include "core/json.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"

namespace qw {

const QList<MenuItem>& menuTable() {
    // The last part of a label key doubles as the module id handed to AppModules, so renaming a
    // label can detach the entry from its switch.
    static const QList<MenuItem> table = {
        {"menu.dashboard", "dashboard_outlined", "/dashboard", true},
        {"menu.inventory", "inventory_2_outlined", "/inventory", false},
        {"menu.pos", "point_of_sale_rounded", "/pos", false},
        {"menu.inbound", "local_shipping_outlined", "/inbound", false},
        {"menu.clients", "people_outline", "/clients", false},
        {"menu.vehicles", "directions_car_outlined", "/vehicles", false},
        {"menu.properties", "business_outlined", "/properties", false},
        {"menu.job_records", "work_outline", "/jobs", false},
        {"menu.invoices", "receipt_long_rounded", "/invoices", false},
        {"menu.expenses", "payment_outlined", "/expenses", false},
        {"menu.todo", "check_circle_outline", "/todo", false},
        {"menu.vault", "security_outlined", "/vault", false},
        {"menu.tv", "tv_rounded", "/tv-management", false},
        {"menu.calendar", "calendar_month_outlined", "/calendar", false},
        {"menu.reports", "analytics_outlined", "/reports", false},
    };
    return table;
}

QString menuItemKeyTail(const MenuItem& item) {
    // "menu.pos" has its last dot at index 4 and gives "pos"; a key without a dot is returned
    // whole.
    const int dot = item.labelKey.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? item.labelKey : item.labelKey.mid(dot + 1);
}

QList<MenuItem> visibleMenuItemsFor(const Json& onboarding) {
    QList<MenuItem> out;
    for (const MenuItem& item : menuTable())
        if (AppModules::isEnabledIn(onboarding, menuItemKeyTail(item))) out << item;
    return out;
}

QList<MenuItem> visibleMenuItems() { return visibleMenuItemsFor(SettingsService::instance().onboardingState()); }

}  // namespace qw
