#pragma once
// Auth failures as translation keys, and the phone number rules of the auth screens.
#include "core/errors.h"

#include <QString>
#include <optional>

namespace qw {

// The translation key for a message of the auth service (first matching fragment wins).
QString authErrorKeyFor(const QString& message);

// A phone number that is not valid after clean-up.
class PhoneFormatError : public AppException {
public:
    explicit PhoneFormatError(QString cleaned)
        : AppException(QStringLiteral("Invalid phone number format: ") + cleaned) {}
};

// Spaces, dashes, dots and brackets removed, "+" put in front.
QString cleanPhoneNumber(const QString& phone);
bool isValidPhoneNumber(const std::optional<QString>& phone);
// The international form the backend expects; throws PhoneFormatError.
QString normalizePhone(const QString& phone);
// All but the last 4 characters as stars; 4 or fewer shown unchanged.
QString maskPhoneNumber(const QString& phone);
// The digits of a text (everything else removed).
int phoneDigitCount(const QString& text);

}  // namespace qw
