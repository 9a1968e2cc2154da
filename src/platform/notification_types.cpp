/*
 * Keeps one constant table that ties each notification type to its code, text keys, click route
 * and optional preference switch, and answers lookups on it. Lookups by type and by payload both
 * scan the table from its first row. It is built on first use and not changed afterwards, so the
 * references handed out stay valid while the program runs. The id function stands apart: it needs
 * no table, only a hash of the caller's key.
 */
#include "platform/notification_types.h"

#include "core/translations.h"

#include <QCryptographicHash>

namespace qw {

namespace {
// Leaving out the last two arguments marks a type that names no switch of its own;
// notificationPreferenceType then falls back on its code. channelId is not set here and keeps the
// struct's default.
NotificationTypeInfo entry(const char* code, const char* title, const char* body, const char* route,
                           std::optional<QString> pref = std::nullopt, std::optional<QString> label = std::nullopt) {
    NotificationTypeInfo i;
    // The literals must stay within Latin-1: a UTF-8 character of several bytes would turn into
    // several wrong characters.
    i.code = QString::fromLatin1(code);
    i.titleKey = QString::fromLatin1(title);
    i.bodyKey = QString::fromLatin1(body);
    i.route = QString::fromLatin1(route);
    i.preferenceType = std::move(pref);
    i.preferenceLabelKey = std::move(label);
    return i;
}
}  // namespace

// The table is a function-local static, so C++ initialises it once, at the first call, even when
// several threads make that call together.
const std::vector<std::pair<NotificationType, NotificationTypeInfo>>& notificationRegistry() {
    using T = NotificationType;
    // The three invoice types share the preference type "invoice_notifications", so one switch
    // governs them all. The row order is not the enum's order: feedbackReply stands before
    // adminFeedback here but after adminSuggestion in the enum, so a row must not be picked by
    // enum value. A new enum member needs a row of its own, or notificationTypeInfo answers with
    // the last one.
    static const std::vector<std::pair<NotificationType, NotificationTypeInfo>> registry = {
        {T::invoiceOverdue,
         entry("invoice_overdue", QW_TR_KEY("notifications.invoice_overdue_title"),
               QW_TR_KEY("notifications.invoice_overdue_body"), "/invoices", QStringLiteral("invoice_notifications"),
               QStringLiteral(QW_TR_KEY("notifications.pref_invoice")))},
        {T::invoiceDueSoon,
         entry("invoice_due_soon", QW_TR_KEY("notifications.invoice_due_soon_title"),
               QW_TR_KEY("notifications.invoice_due_soon_body"), "/invoices", QStringLiteral("invoice_notifications"),
               QStringLiteral(QW_TR_KEY("notifications.pref_invoice")))},
        {T::lowStock,
         entry("low_stock", QW_TR_KEY("notifications.low_stock_title"), QW_TR_KEY("notifications.low_stock_body"),
               "/inventory", QStringLiteral("low_stock"), QStringLiteral(QW_TR_KEY("notifications.pref_low_stock")))},
        {T::formSubmission,
         entry("form_submission", QW_TR_KEY("notifications.form_received_title"),
               QW_TR_KEY("notifications.form_received_body"), "/clients?action=form-links",
               QStringLiteral("form_submission"), QStringLiteral(QW_TR_KEY("notifications.pref_form_submission")))},
        {T::calendarJobReminder,
         entry("calendar_job_reminder", QW_TR_KEY("notifications.reminder_title"),
               QW_TR_KEY("notifications.reminder_job_body"), "/calendar", QStringLiteral("calendar_job_reminder"),
               QStringLiteral(QW_TR_KEY("notifications.pref_calendar_job")))},
        {T::calendarTodoReminder,
         entry("calendar_todo_reminder", QW_TR_KEY("notifications.reminder_title"),
               QW_TR_KEY("notifications.reminder_todo_body"), "/todo", QStringLiteral("calendar_todo_reminder"),
               QStringLiteral(QW_TR_KEY("notifications.pref_calendar_todo")))},
        {T::calendarInvoiceReminder,
         entry("calendar_invoice_reminder", QW_TR_KEY("notifications.reminder_title"),
               QW_TR_KEY("notifications.reminder_invoice_body"), "/invoices", QStringLiteral("invoice_notifications"),
               QStringLiteral(QW_TR_KEY("notifications.pref_invoice")))},
        {T::calendarExpenseReminder, entry("calendar_expense_reminder", QW_TR_KEY("notifications.reminder_title"),
                                           QW_TR_KEY("notifications.reminder_expense_body"), "/calendar",
                                           QStringLiteral("calendar_expense_reminder"),
                                           QStringLiteral(QW_TR_KEY("notifications.pref_calendar_expense")))},
        {T::calendarInboundReminder, entry("calendar_inbound_reminder", QW_TR_KEY("notifications.reminder_title"),
                                           QW_TR_KEY("notifications.reminder_inbound_body"), "/inbound",
                                           QStringLiteral("calendar_inbound_reminder"),
                                           QStringLiteral(QW_TR_KEY("notifications.pref_calendar_inbound")))},
        {T::feedbackReply, entry("feedback_reply", QW_TR_KEY("notifications.feedback_reply_title"),
                                 QW_TR_KEY("notifications.feedback_reply_body"), "/settings?action=my-feedback")},
        {T::adminFeedback, entry("admin_feedback", QW_TR_KEY("notifications.admin_feedback_title"),
                                 QW_TR_KEY("notifications.admin_feedback_body"), "/settings?action=admin-feedback")},
        {T::adminSuggestion,
         entry("admin_suggestion", QW_TR_KEY("notifications.admin_suggestion_title"),
               QW_TR_KEY("notifications.admin_suggestion_body"), "/settings?action=admin-suggestions")},
        {T::test, entry("test", QW_TR_KEY("notifications.test_title"), QW_TR_KEY("notifications.test_body"), "/")},
    };
    return registry;
}

const NotificationTypeInfo& notificationTypeInfo(NotificationType type) {
    // The loop binds by reference into the static table, so the returned reference does not
    // dangle.
    for (const auto& [t, info] : notificationRegistry())
        if (t == type) return info;
    return notificationRegistry().back().second;  // unreachable: every member is registered
}

// Two types can give the same answer: invoiceOverdue and invoiceDueSoon both give
// "invoice_notifications". adminFeedback has no preference type and gives "admin_feedback".
QString notificationPreferenceType(NotificationType type) {
    const NotificationTypeInfo& info = notificationTypeInfo(type);
    return info.preferenceType.value_or(info.code);
}

std::optional<QString> routeForPayload(const std::optional<QString>& payload) {
    if (!payload || payload->isEmpty()) return std::nullopt;
    // A payload that is already a route keeps its query part, as in "/clients?action=form-links".
    if (payload->startsWith(QLatin1Char('/'))) return *payload;
    // Codes are compared whole and case-sensitively: "low_stock" gives "/inventory", "Low_Stock"
    // gives none.
    for (const auto& [t, info] : notificationRegistry())
        if (info.code == *payload) return info.route;
    // No row has this code, so the loop above cannot find it and it needs its own case.
    if (*payload == QLatin1String("calendar_reminder")) return QStringLiteral("/calendar");
    return std::nullopt;
}

int notificationIdFor(const QString& key) {
    const QByteArray d = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    // Each byte goes through quint8 first: where char is signed, a byte of 0x80 or more would
    // otherwise widen to a negative number and set all the higher bits.
    const quint32 v = (quint32(quint8(d[0])) << 24) | (quint32(quint8(d[1])) << 16) | (quint32(quint8(d[2])) << 8) |
                      quint32(quint8(d[3]));
    // Clearing the top bit keeps the int from being negative: bytes FF 00 00 01 give 0x7F000001,
    // which is 2130706433. Different keys can still meet in one id, since only 31 bits remain.
    return int(v & 0x7fffffffu);
}

}  // namespace qw
