#pragma once
// Auth failures as translation keys, and the phone number rules of the auth screens.
#include "backend/backend_errors.h"
#include "core/errors.h"
#include "ui/inputs/phone_text.h"

#include <QString>
#include <optional>

namespace qw {

// The translation key for a message of the auth service (first matching fragment wins).
QString authErrorKeyFor(const QString& message);
// The same for a failure of the auth service; one that never reached the
// server (refused, silent, timed out) says so instead of a generic text.
QString authErrorKeyFor(const AuthError& error);

// A phone number that is not valid after clean-up.
class PhoneFormatError : public AppException {
public:
    explicit PhoneFormatError(QString cleaned)
        : AppException(QStringLiteral("Invalid phone number format: ") + cleaned) {}
};

// The international form the backend expects; throws PhoneFormatError.
QString normalizePhone(const QString& phone);
// All but the last 4 characters as stars; 4 or fewer shown unchanged.
QString maskPhoneNumber(const QString& phone);
// The digits of a text (everything else removed).
int phoneDigitCount(const QString& text);

}  // namespace qw
