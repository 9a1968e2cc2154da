/*
 * Words a payment for the user from its method code and a JSON details object. paymentHistoryText
 * reads that object defensively, so missing or mistyped fields fall back to defaults instead of
 * throwing.
 */
#include "features/records/payment_text.h"

#include "core/json.h"

#include "core/money.h"
#include "core/translations.h"

namespace qw {

QString paymentMethodLabel(const QString& method) {
    const QString m = method.toUpper();
    if (m == QLatin1String("CASH")) return translate(QStringLiteral("jobs.payment_cash"));
    if (m == QLatin1String("CARD")) return translate(QStringLiteral("jobs.payment_card"));
    if (m == QLatin1String("TRANSFER")) return translate(QStringLiteral("jobs.payment_transfer"));
    return method;
}

// Accepts a number or its text form, so 12.5 and "12.5" both give 12.5; unreadable text gives 0,
// the same as a missing key.
double detailsNumber(const Json& details, const char* key) {
    if (!details.is_object()) return 0;
    const auto it = details.find(key);
    if (it == details.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) return QString::fromStdString(it->get<std::string>()).toDouble();
    return 0;
}

QString paymentHistoryText(const Json& details) {
    auto flag = [&](const char* key) {
        // The type is checked before get<bool>(), which throws on a non-boolean; "true" as text
        // therefore counts as not set.
        return details.is_object() && details.contains(key) && details[key].is_boolean() && details[key].get<bool>();
    };
    QString method = QStringLiteral("CASH");
    if (details.is_object() && details.contains("method") && details["method"].is_string())
        method = QString::fromStdString(details["method"].get<std::string>());
    const QStringList args = {formatMoney(detailsNumber(details, "amount")), paymentMethodLabel(method)};
    // Failed wins over refunded when both are set, and both return before the tip is added.
    if (flag("failed")) return translateArgs(QStringLiteral("jobs.history_payment_failed"), args);
    if (flag("refunded")) return translateArgs(QStringLiteral("jobs.history_payment_refunded"), args);
    QString text = translateArgs(QStringLiteral("jobs.history_payment"), args);
    const double tip = detailsNumber(details, "tip");
    if (tip > 0) text += QStringLiteral(" · ") + translateArgs(QStringLiteral("payments.tip_is"), {formatMoney(tip)});
    return text;
}

}  // namespace qw
