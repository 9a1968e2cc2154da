/*
 * Turns failures of the auth service into translation keys by looking for known fragments in their
 * messages, and checks, masks and counts phone numbers. A failure's type is looked at before its
 * text, and normalizePhone either returns a valid number or throws.
 */
#include "app/auth/auth_errors.h"

#include "core/log.h"
#include "core/translations.h"

#include <QRegularExpression>

namespace qw {

QString authErrorKeyFor(const QString& message) {
    // The message is lowered first, so the fragments below must be written in lower case to match.
    const QString m = message.toLower();
    auto has = [&m](const char* fragment) { return m.contains(QLatin1String(fragment)); };
    if (has("invalid login credentials")) return QStringLiteral(QW_TR_KEY("auth.invalid_credentials"));
    if (has("email not confirmed")) return QStringLiteral(QW_TR_KEY("auth.email_not_confirmed"));
    if (has("user not found")) return QStringLiteral(QW_TR_KEY("auth.user_not_found"));
    if (has("invalid email")) return QStringLiteral(QW_TR_KEY("auth.invalid_email"));
    // Has to stand before the next test: "Phone number already registered" contains both fragments
    // and would otherwise be reported as an e-mail address in use.
    if (has("phone") && has("already")) return QStringLiteral(QW_TR_KEY("auth.phone_in_use"));
    if (has("already registered")) return QStringLiteral(QW_TR_KEY("auth.email_in_use"));
    if (has("weak password")) return QStringLiteral(QW_TR_KEY("auth.weak_password"));
    if (has("rate limit") || has("too many requests")) return QStringLiteral(QW_TR_KEY("auth.too_many_requests"));
    if (has("token has expired") || has("otp expired") || has("token is invalid"))
        return QStringLiteral(QW_TR_KEY("auth.otp_expired"));
    // Tested before the provider rule, so "Invalid phone provider" gives phone_invalid, while
    // "Unsupported phone provider" falls through to the next one.
    if (has("phone") && has("invalid")) return QStringLiteral(QW_TR_KEY("auth.phone_invalid"));
    if (has("phone") && (has("not supported") || has("provider")))
        return QStringLiteral(QW_TR_KEY("auth.phone_provider_not_enabled"));
    return QStringLiteral(QW_TR_KEY("auth.auth_error_generic"));
}

QString authErrorKeyFor(const AuthError& error) {
    // Recognised by type, since the wording of a connection failure matches none of the service's
    // messages reliably.
    if (dynamic_cast<const AuthRetryableError*>(&error)) return kNoConnectionKey;
    return authErrorKeyFor(error.message());
}

QString normalizePhone(const QString& phone) {
    const QString cleaned = cleanPhoneNumber(phone);
    if (isValidPhoneNumber(cleaned)) return cleaned;
    debugLog(QStringLiteral("[AuthController] _normalizePhone: invalid format after cleanup: ") + cleaned);
    throw PhoneFormatError(cleaned);
}

QString maskPhoneNumber(const QString& phone) {
    if (phone.size() <= 4) return phone;
    // "+49123456" has nine characters and becomes "*****3456".
    return QString(phone.size() - 4, QLatin1Char('*')) + phone.right(4);
}

int phoneDigitCount(const QString& text) {
    int n = 0;
    // Only ASCII digits count: "+49 (0)30" gives 5, and digits of other scripts are ignored.
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ++n;
    return n;
}

}  // namespace qw
