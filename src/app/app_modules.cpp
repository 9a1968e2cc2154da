#include "app/app_modules.h"

#include "settings/onboarding_state.h"
#include "settings/settings_service.h"

namespace qw {

namespace AppModules {

const QStringList& optionalModules() {
    static const QStringList ids = {"pos", "tv", "inbound", "vault", "vehicles", "properties"};
    return ids;
}

namespace {
// Switched off means exactly the boolean false; anything else leaves it on.
bool switchedOff(const Json& modules, const QString& id) {
    const std::string key = id.toStdString();
    return modules.is_object() && modules.contains(key) && modules[key].is_boolean() &&
           !modules[key].get<bool>();
}
}  // namespace

bool isEnabledIn(const Json& onboarding, const QString& moduleId) {
    if (!optionalModules().contains(moduleId)) return true;
    if (!isSetupDoneIn(onboarding)) return true;
    const Json modules = setupModulesOf(onboarding);
    if (!switchedOff(modules, moduleId)) return true;
    if (moduleId != QLatin1String("vehicles") && moduleId != QLatin1String("properties")) return false;
    // One of the two asset modules always stays: with both off, vehicles counts as on.
    const QString other = moduleId == QLatin1String("vehicles") ? QStringLiteral("properties")
                                                                 : QStringLiteral("vehicles");
    if (!switchedOff(modules, other)) return false;
    return moduleId == QLatin1String("vehicles");
}

bool isEnabled(const QString& moduleId) {
    return isEnabledIn(SettingsService::instance().onboardingState(), moduleId);
}

std::optional<QString> moduleOfNotificationKey(const QString& key) {
    if (key == QLatin1String("notifications.pref_calendar_inbound")) return QStringLiteral("inbound");
    const int dot = key.indexOf(QLatin1Char('.'));
    if (dot <= 0) return std::nullopt;
    const QString head = key.left(dot);
    if (optionalModules().contains(head)) return head;
    const QString rest = key.mid(dot + 1);
    if (optionalModules().contains(rest)) return rest;
    return std::nullopt;
}

}  // namespace AppModules

const QList<MenuItem>& menuTable() {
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
    const int dot = item.labelKey.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? item.labelKey : item.labelKey.mid(dot + 1);
}

QList<MenuItem> visibleMenuItemsFor(const Json& onboarding) {
    QList<MenuItem> out;
    for (const MenuItem& item : menuTable())
        if (AppModules::isEnabledIn(onboarding, menuItemKeyTail(item))) out << item;
    return out;
}

QList<MenuItem> visibleMenuItems() {
    return visibleMenuItemsFor(SettingsService::instance().onboardingState());
}

int menuIndexForRoute(const QString& location, const QList<MenuItem>& visible) {
    for (int i = 0; i < visible.size(); ++i)
        if (location.startsWith(visible[i].route)) return i;
    if (location.startsWith(QLatin1String("/settings"))) return -1;
    for (const MenuItem& item : menuTable())
        if (location.startsWith(item.route)) return -1;
    return 0;
}

}  // namespace qw
