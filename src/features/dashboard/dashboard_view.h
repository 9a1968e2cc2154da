#pragma once
// What the dashboard's sections show, as plain values: the quick actions and the modules
// they need, the alert rows, and the masking of amounts and counts.
#include "features/dashboard/dashboard_data.h"
#include "ui/style/palette.h"

#include <QList>
#include <QString>
#include <functional>

namespace qw {

// One entry of the quick-action table; the screen gives it its action.
struct QuickActionEntry {
    QString labelKey;
    QString icon;
    ColorRole color;
    QString route;  // the list the new record belongs to
};

// The ten actions in their fixed order.
const QList<QuickActionEntry>& quickActions();
// An action is shown unless its label names an optional module that is switched off.
bool isQuickActionVisible(const QuickActionEntry& action, const std::function<bool(const QString&)>& moduleEnabled);
QList<QuickActionEntry> visibleQuickActions(const std::function<bool(const QString&)>& moduleEnabled);
// Rows of five: how many rows n actions take.
inline int quickActionRows(int n) { return (n + 4) / 5; }

struct DashboardAlert {
    QString icon;
    QString text;
    ColorRole color;
    QString route;
};

bool hasAlerts(const DashboardData& d);
// Overdue jobs, overdue invoices, the three most critical stock items and how many more.
QList<DashboardAlert> dashboardAlerts(const DashboardData& d, bool hidden,
                                      const std::function<QString(const QString&, const QStringList&)>& translate);

// "••••" while amounts are hidden; else the money text, or the count as a whole number.
QString formatMaskedMoney(double amount, bool hidden);
QString formatMaskedCount(double value, bool hidden);
inline const QString kMaskedFigure = QStringLiteral("••••");
inline const QString kMaskedCountInText = QStringLiteral("•");

}  // namespace qw
