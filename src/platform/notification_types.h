#pragma once
// The fixed registry of notification types: code, texts, click route and the
// preference switch that governs each type.
#include "core/enum_names.h"

#include <QString>
#include <optional>
#include <vector>

namespace qw {

QW_ENUM(NotificationType, invoiceOverdue, invoiceDueSoon, lowStock, formSubmission, calendarJobReminder,
        calendarTodoReminder, calendarInvoiceReminder, calendarExpenseReminder, calendarInboundReminder, adminFeedback,
        adminSuggestion, feedbackReply, test)
QW_ENUM(BildirimIzni, verildi)

struct NotificationTypeInfo {
    QString code;
    QString titleKey;
    QString bodyKey;
    QString route;
    QString channelId = QStringLiteral("quillworth_channel");
    std::optional<QString> preferenceType;
    std::optional<QString> preferenceLabelKey;
};

// In registry order.
const std::vector<std::pair<NotificationType, NotificationTypeInfo>>& notificationRegistry();
const NotificationTypeInfo& notificationTypeInfo(NotificationType type);
// The entry's preference type, else its code.
QString notificationPreferenceType(NotificationType type);
// A click payload to a route: "/..." as it is, a type code to its route,
// "calendar_reminder" to "/calendar"; anything else to none.
std::optional<QString> routeForPayload(const std::optional<QString>& payload);
// A stable non-negative 31-bit id for a key, the same in every run (the
// first four bytes of its SHA-256, not Qt's per-process seeded hash).
int notificationIdFor(const QString& key);

}  // namespace qw
