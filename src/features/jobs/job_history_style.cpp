/*
 * Builds a table that gives each job history entry type its icon, its accent colour and a function
 * turning the entry's details into one sentence. Some of these functions ignore the details,
 * others read a count, an amount or a payment method from them. The table is built once, on the
 * first call, and shared from then on; translation happens when a sentence function runs, so the
 * cached table holds no translated text.
 */
#include "features/jobs/job_history_style.h"

#include "core/job.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/records/payment_text.h"
#include "ui/style/palette.h"

namespace qw {

namespace {

QString money(const Json& details, const char* key) { return formatMoney(detailsNumber(details, key)); }

// Absent, null and non-object details give the empty text, which callers test with isEmpty(). The
// contains check has to come before the lookup: reading a missing key of a const JSON object is
// undefined behaviour.
QString detailText(const Json& details, const char* key) {
    if (!details.is_object() || !details.contains(key) || details[key].is_null()) return {};
    return textFormOf(details[key]);
}

// The photo and PDF sentences take the count as text, "1" when it is missing.
std::function<QString(const Json&)> counted(const char* key) {
    // The lambda keeps the bare pointer, not a copy of the text, and lives as long as the table,
    // so the key must be a string literal or last equally long.
    return [key](const Json& details) {
        QString count = detailText(details, "count");
        if (count.isEmpty()) count = QStringLiteral("1");
        return translate(QString::fromLatin1(key), {{QStringLiteral("count"), count}});
    };
}

std::function<QString(const Json&)> fixed(const char* key) {
    return [key](const Json&) { return translate(QString::fromLatin1(key)); };
}

QString paymentClearedText(const Json& details) {
    QStringList parts = {translateArgs(QStringLiteral("jobs.history_payment_cleared"), {money(details, "amount")})};
    // An extra part appears for an amount above 0: with an amount of 50, a provider amount of 30
    // and a link amount of 0, the text has two parts joined by " · ".
    if (detailsNumber(details, "provider_amount") > 0)
        parts << translateArgs(QStringLiteral("payments.provider_part"), {money(details, "provider_amount")});
    if (detailsNumber(details, "sumup_link_amount") > 0)
        parts << translateArgs(QStringLiteral("payments.link_part"), {money(details, "sumup_link_amount")});
    return parts.join(QStringLiteral(" · "));
}

// The type test guards get<bool>(), which throws on other JSON types; a missing flag, or 1 or
// "true" in its place, reads as a partial refund.
QString refundText(const Json& details) {
    const bool full = details.is_object() && details.contains("fully_refunded") &&
                      details["fully_refunded"].is_boolean() && details["fully_refunded"].get<bool>();
    return translateArgs(full ? QStringLiteral("jobs.history_refunded")
                              : QStringLiteral("jobs.history_refunded_partial"),
                         {money(details, "gross")});
}

}  // namespace

const QHash<QString, HistoryEntryStyle>& jobHistoryStyles() {
    // A function-local static is initialised once, even when threads race for it, and the returned
    // reference stays valid until the program ends. A type outside the table has no entry, so a
    // caller must cope with a failed lookup.
    static const QHash<QString, HistoryEntryStyle> styles = [] {
        // Fixed accents: the same in both themes.
        const QColor green = Palette::success.light;
        const QColor blue = Palette::primary.light;
        const QColor amber = Palette::warning.light;
        const QColor red = Palette::danger.light;
        const QColor cyan = Palette::jobHistoryRestore.light;
        QHash<QString, HistoryEntryStyle> s;
        s.insert(QStringLiteral("created"),
                 {QStringLiteral("add_circle_outline"), green, fixed(QW_TR_KEY("jobs.history_created"))});
        s.insert(QStringLiteral("updated"), {QStringLiteral("edit"), blue, fixed(QW_TR_KEY("jobs.history_updated"))});
        s.insert(QStringLiteral("refund"), {QStringLiteral("assignment_return_outlined"), amber, refundText});
        s.insert(QStringLiteral("warning"), {QStringLiteral("warning"), amber, fixed(QW_TR_KEY("common.warning"))});
        s.insert(QStringLiteral("payment_method_aligned"),
                 {QStringLiteral("swap_horiz"), cyan, [](const Json& details) {
                      auto label = [&](const char* key) {
                          // A side without a method stays empty and skips the label lookup; the
                          // sentence still gets both arguments, in the order from, to.
                          const QString method = detailText(details, key);
                          return method.isEmpty() ? QString() : paymentMethodLabel(method);
                      };
                      return translateArgs(QStringLiteral("jobs.history_method_aligned"), {label("from"), label("to")});
                  }});
        s.insert(QStringLiteral("payment_cleared"), {QStringLiteral("money_off"), amber, paymentClearedText});
        s.insert(QStringLiteral("payment"), {QStringLiteral("point_of_sale"), green, paymentHistoryText});
        s.insert(QStringLiteral("refund_undone"),
                 {QStringLiteral("settings_backup_restore"), cyan, [](const Json& details) {
                      return translateArgs(QStringLiteral("jobs.history_refund_undone"), {money(details, "gross")});
                  }});
        s.insert(QStringLiteral("status_change"),
                 {QStringLiteral("sync"), amber, fixed(QW_TR_KEY("jobs.status_changed"))});
        s.insert(QStringLiteral("photo_added"),
                 {QStringLiteral("add_photo_alternate"), green, counted(QW_TR_KEY("attachments.photo_added"))});
        s.insert(QStringLiteral("photo_removed"),
                 {QStringLiteral("hide_image"), red, counted(QW_TR_KEY("attachments.photo_removed"))});
        s.insert(QStringLiteral("pdf_added"),
                 {QStringLiteral("picture_as_pdf"), green, counted(QW_TR_KEY("attachments.pdf_added"))});
        // Shares its icon with "pdf_added"; the red accent and the sentence tell the two apart.
        s.insert(QStringLiteral("pdf_removed"),
                 {QStringLiteral("picture_as_pdf"), red, counted(QW_TR_KEY("attachments.pdf_removed"))});
        s.insert(QStringLiteral("signature_added"),
                 {QStringLiteral("draw"), green, fixed(QW_TR_KEY("jobs.history_signature_added"))});
        s.insert(QStringLiteral("signature_replaced"),
                 {QStringLiteral("gesture"), blue, fixed(QW_TR_KEY("jobs.history_signature_replaced"))});
        s.insert(QStringLiteral("signature_removed"),
                 {QStringLiteral("backspace_outlined"), red, fixed(QW_TR_KEY("jobs.history_signature_removed"))});
        return s;
    }();
    return styles;
}

}  // namespace qw
