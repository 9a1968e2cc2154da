#include "core/enums.h"

#include "core/translations.h"

namespace qw {

namespace enum_detail {
QStringList splitMembers(const char* list) {
    QStringList out;
    for (const QString& part : QString::fromUtf8(list).split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) out << name;
    }
    return out;
}
}  // namespace enum_detail

QString storedValue(PaymentMethod method) {
    switch (method) {
    case PaymentMethod::cash: return QStringLiteral("CASH");
    case PaymentMethod::card: return QStringLiteral("CARD");
    case PaymentMethod::transfer: return QStringLiteral("TRANSFER");
    }
    return {};
}

std::optional<PaymentMethod> paymentMethodFromStored(const QString& stored) {
    for (PaymentMethod m : enumValues<PaymentMethod>()) {
        if (storedValue(m) == stored) return m;
    }
    return std::nullopt;
}

QString storedValue(PaymentStatus status) { return memberName(status); }

std::optional<PaymentStatus> paymentStatusFromStored(const QString& stored) {
    return enumFromName<PaymentStatus>(stored);
}

QString storedValue(TaxMode mode) { return memberName(mode); }

std::optional<TaxMode> taxModeFromStored(const QString& stored) { return enumFromName<TaxMode>(stored); }

QString keyLetter(InfoSheetKind kind) {
    switch (kind) {
    case InfoSheetKind::productCost: return QStringLiteral("a");
    case InfoSheetKind::expenseSwitches: return QStringLiteral("b");
    case InfoSheetKind::createExpense: return QStringLiteral("c");
    }
    return {};
}

QString iconName(InfoSheetKind kind) {
    switch (kind) {
    case InfoSheetKind::productCost: return QStringLiteral("shopping_cart");
    case InfoSheetKind::expenseSwitches: return QStringLiteral("receipt");
    case InfoSheetKind::createExpense: return QStringLiteral("add_card");
    }
    return {};
}

int pageCount(InfoSheetKind kind) {
    switch (kind) {
    case InfoSheetKind::productCost: return 6;
    case InfoSheetKind::expenseSwitches: return 4;
    case InfoSheetKind::createExpense: return 4;
    }
    return 0;
}

static QString infoKey(InfoSheetKind kind, const QString& rest) {
    return QStringLiteral("info_sheets.") + keyLetter(kind) + rest;
}

QString titleKey(InfoSheetKind kind) { return infoKey(kind, QStringLiteral("_title")); }
QString subtitleKey(InfoSheetKind kind) { return infoKey(kind, QStringLiteral("_subtitle")); }

QString pageTitleKey(InfoSheetKind kind, int page) {
    return infoKey(kind, QString::number(page) + QStringLiteral("_title"));
}

QString pageBodyKey(InfoSheetKind kind, int page) {
    return infoKey(kind, QString::number(page) + QStringLiteral("_body"));
}

std::optional<InfoSheetKind> infoSheetKindFromLetter(const QString& letter) {
    for (InfoSheetKind k : enumValues<InfoSheetKind>()) {
        if (keyLetter(k) == letter) return k;
    }
    return std::nullopt;
}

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
