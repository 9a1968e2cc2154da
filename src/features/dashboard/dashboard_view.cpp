/*
 * Turns the loaded figures into plain values the dashboard can draw: the quick actions to offer,
 * the alert rows and the masked texts. The module check and the translation are passed in as
 * functions, so the code here holds no state beyond one constant table. The hidden flag is applied
 * while the texts are made, so masked rows carry no figures.
 */
#include "features/dashboard/dashboard_view.h"

#include "core/money.h"
#include "settings/app_modules.h"
#include "ui/style/dashboard_palette.h"

#include <cmath>

namespace qw {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QList<QuickActionEntry>& quickActions() {
    static const QList<QuickActionEntry> actions{
        {"inventory.add_item", "inventory_2", DashboardPalette::cyan, "/inventory"},
        {"inbound.add_order", "local_shipping", Palette::primary, "/inbound"},
        {"clients.add_client", "person_add", Palette::brandViolet, "/clients"},
        {"vehicles.add_vehicle", "directions_car", Palette::warning, "/vehicles"},
        {"properties.add_property", "business", Palette::success, "/properties"},
        {"jobs.create_job", "work", DashboardPalette::cyan, "/jobs"},
        {"invoices.create", "receipt_long", Palette::primary, "/invoices"},
        {"expenses.add_expense", "payment", Palette::danger, "/expenses"},
        {"todo.add_task", "check_circle", Palette::success, "/todo"},
        {"vault.add_entry", "security", Palette::warning, "/vault"},
    };
    return actions;
}

bool isQuickActionVisible(const QuickActionEntry& action, const std::function<bool(const QString&)>& moduleEnabled) {
    // The module is derived from the label key, so renaming a label can change which switch
    // governs its action. An action without a module, or a caller without a check, means visible.
    // The empty check is tested before the call because calling an empty std::function throws.
    const std::optional<QString> module = AppModules::moduleOfNotificationKey(action.labelKey);
    return !module || !moduleEnabled || moduleEnabled(*module);
}

QList<QuickActionEntry> visibleQuickActions(const std::function<bool(const QString&)>& moduleEnabled) {
    QList<QuickActionEntry> out;
    for (const QuickActionEntry& a : quickActions())
        if (isQuickActionVisible(a, moduleEnabled)) out << a;
    return out;
}

// True when dashboardAlerts has a row for an overdue job, an overdue invoice or a listed stock
// item.
bool hasAlerts(const DashboardData& d) {
    return !d.lowStockItems.isEmpty() || d.overdueJobCount >= 1 || d.overdueInvoiceCount >= 1;
}

QList<DashboardAlert> dashboardAlerts(const DashboardData& d, bool hidden,
                                      const std::function<QString(const QString&, const QStringList&)>& translate) {
    // Inside a sentence a hidden count becomes the short mask rather than the four-dot one.
    const auto count = [hidden](int n) { return hidden ? kMaskedCountInText : QString::number(n); };
    QList<DashboardAlert> out;
    if (d.overdueJobCount > 0)
        out << DashboardAlert{"warning", translate("dashboard.overdue_jobs_alert", {count(d.overdueJobCount)}),
                              Palette::danger, "/jobs"};
    if (d.overdueInvoiceCount > 0)
        out << DashboardAlert{"receipt_long",
                              translate("dashboard.overdue_invoices_alert", {count(d.overdueInvoiceCount)}),
                              Palette::warning, "/invoices"};
    // The list is read from its front, so its order decides which three items get a row. Item
    // names are masked along with their quantities.
    for (int i = 0; i < std::min<qsizetype>(3, d.lowStockItems.size()); ++i) {
        const LowStockItem& item = d.lowStockItems.at(i);
        out << DashboardAlert{
            "inventory_2",
            translate("dashboard.low_stock_alert", {hidden ? kMaskedFigure : item.name, count(item.quantity)}),
            Palette::warningText, "/inventory"};
    }
    // The remainder comes from the full count, not from the list: seven low items give three rows
    // and "4" here.
    if (d.lowStockCount > 3)
        out << DashboardAlert{"more_vert", translate("dashboard.more_low_stock", {count(d.lowStockCount - 3)}),
                              Palette::textSecondary, "/inventory"};
    return out;
}

QString formatMaskedMoney(double amount, bool hidden) { return hidden ? kMaskedFigure : formatMoney(amount); }

// Rounds to the nearest whole number, halves away from zero, so a figure that is still counting up
// at 2.5 reads 3.
QString formatMaskedCount(double value, bool hidden) {
    return hidden ? kMaskedFigure : QString::number(qint64(std::llround(value)));
}

}  // namespace qw
