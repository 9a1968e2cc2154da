#include "features/records/record_kinds.h"

#include "core/translations.h"

namespace qw {

namespace {

struct LinkKind {
    TodoLinkType type;
    const char* table;  // none for todo
    const char* menuLabel;
    const char* icon;
    const char* route;
};

// The order matters in one place: kindOf falls back to the first row, so an enum value without a
// row would take the client's table, label, icon and route.
const LinkKind kLinkKinds[] = {
    {TodoLinkType::client, "clients", "menu.clients", "people_outline", "/clients/"},
    {TodoLinkType::job, "jobs", "menu.job_records", "work_outline", "/jobs/"},
    {TodoLinkType::invoice, "invoices", "menu.invoices", "receipt_long_rounded", "/invoices/"},
    {TodoLinkType::vehicle, "vehicles", "menu.vehicles", "directions_car_outlined", "/vehicles/"},
    {TodoLinkType::property, "properties", "menu.properties", "business_outlined", "/properties/"},
    {TodoLinkType::inventory, "inventory", "menu.inventory", "inventory_2_outlined", "/inventory/"},
    {TodoLinkType::expense, "expenses", "menu.expenses", "payment_outlined", "/expenses/"},
    {TodoLinkType::inbound, "inbound_orders", "menu.inbound", "local_shipping_outlined", "/inbound/"},
    {TodoLinkType::vault, "vault", "menu.vault", "security_outlined", "/vault/"},
    {TodoLinkType::todo, nullptr, "menu.todo", "check_circle_outline", "/todo/"},
};

const LinkKind& kindOf(TodoLinkType type) {
    for (const LinkKind& k : kLinkKinds)
        if (k.type == type) return k;
    return kLinkKinds[0];
}

}  // namespace

std::optional<TodoLinkType> linkTypeForTable(const std::optional<QString>& table) {
    if (!table) return std::nullopt;
    for (const LinkKind& k : kLinkKinds)
        if (k.table && *table == QLatin1String(k.table)) return k.type;
    return std::nullopt;
}

std::optional<QString> linkTypeTable(TodoLinkType type) {
    const LinkKind& k = kindOf(type);
    if (!k.table) return std::nullopt;
    return QString::fromLatin1(k.table);
}

QString linkTypeMenuLabel(TodoLinkType type, const std::function<QString(const QString&)>& translate) {
    const QString key = QString::fromLatin1(kindOf(type).menuLabel);
    // An empty function tests false and selects the global lookup. The qw:: prefix is needed
    // because the parameter hides the function of the same name.
    return translate ? translate(key) : qw::translate(key);
}

QString linkTypeIconName(TodoLinkType type) { return QString::fromLatin1(kindOf(type).icon); }

// The id is appended as it is, so an empty one gives just the prefix, such as "/jobs/".
QString linkTypeRoute(TodoLinkType type, const QString& id) { return QString::fromLatin1(kindOf(type).route) + id; }

}  // namespace qw
