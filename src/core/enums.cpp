/*
 * Turns enumerations into stored text and back, and filter chips into translation keys. Payment
 * methods have their own table of upper-case words, which the reverse lookup searches. Payment
 * statuses and tax modes are stored under their member names, so renaming such a member changes
 * the stored word and old records no longer read back.
 */
#include "core/enums.h"

#include "core/translations.h"

namespace qw {

QString storedValue(PaymentMethod method) {
    switch (method) {
    case PaymentMethod::cash: return QStringLiteral("CASH");
    case PaymentMethod::card: return QStringLiteral("CARD");
    case PaymentMethod::transfer: return QStringLiteral("TRANSFER");
    }
    return {};
}

std::optional<PaymentMethod> paymentMethodFromCode(const std::optional<QString>& code) {
    if (!code) return std::nullopt;
    // Only the input is folded, since the table is already upper case: "Card" becomes "CARD" and
    // matches. Surrounding spaces are kept and prevent a match.
    const QString upper = code->toUpper();
    for (PaymentMethod m : enumValues<PaymentMethod>()) {
        if (storedValue(m) == upper) return m;
    }
    return std::nullopt;
}

QString storedValue(PaymentStatus status) { return memberName(status); }

std::optional<PaymentStatus> paymentStatusFromCode(const QString& code) { return enumFromName<PaymentStatus>(code); }

QString storedValue(TaxMode mode) { return memberName(mode); }

std::optional<TaxMode> taxModeFromStored(const QString& stored) { return enumFromName<TaxMode>(stored); }

QString labelKey(PosSaleFilter filter) {
    switch (filter) {
    case PosSaleFilter::none: return QStringLiteral(QW_TR_KEY("common.all"));
    case PosSaleFilter::pending: return QStringLiteral(QW_TR_KEY("pos.filter_pending"));
    case PosSaleFilter::unpaid: return QStringLiteral(QW_TR_KEY("pos.filter_unpaid"));
    case PosSaleFilter::refund: return QStringLiteral(QW_TR_KEY("pos.filter_refund"));
    case PosSaleFilter::cash: return QStringLiteral(QW_TR_KEY("jobs.payment_cash"));
    case PosSaleFilter::card: return QStringLiteral(QW_TR_KEY("jobs.payment_card"));
    }
    return {};
}

}  // namespace qw
