/*
 * Brings the app's currency into line with that of a connected payment account. A reader supplies
 * the connection, connectedAccountCurrency reduces it to an upper-case code or nothing, and
 * applyCurrencyLock looks that code up in the currency list and stores the match. Failures caught
 * on the way are logged and end as an empty result.
 */
#include "settings/currency_lock.h"

#include "core/errors.h"
#include "core/log.h"
#include "data/app_database.h"
#include "data/database_accessor.h"
#include "settings/currencies.h"
#include "settings/settings_service.h"

namespace qw {

PaymentConnectionReader storedPaymentConnection(QString userId) {
    // The user id lives in the returned closure, not in the task it starts, so the closure must
    // outlive that task. connectedAccountCurrency meets this by holding the reader by value while
    // it awaits.
    return [userId]() -> QCoro::Task<std::optional<PaymentConnectionInfo>> {
        const QString sql =
            QStringLiteral("SELECT status, account_currency FROM payment_connections WHERE user_id = ? AND "
                           "deleted_at IS NULL ORDER BY updated_at DESC LIMIT 1");
        auto read = selectFirstRowOrNull(AppDatabase::instance(), sql, {userId});
        const std::optional<SqlResult> r = co_await std::move(read);
        if (!r) co_return std::nullopt;
        const QString statusColumn = QStringLiteral("status");
        const QString currencyColumn = QStringLiteral("account_currency");
        PaymentConnectionInfo info;
        info.status = r->value(0, statusColumn).toText();
        const SqlValue currency = r->value(0, currencyColumn);
        // A null column stays an empty optional, which later counts as no currency to lock to.
        if (!currency.isNull()) info.accountCurrency = currency.toText();
        co_return info;
    };
}

QCoro::Task<std::optional<QString>> connectedAccountCurrency(PaymentConnectionReader reader) {
    if (!reader) co_return std::nullopt;
    std::exception_ptr failure;
    std::optional<PaymentConnectionInfo> connection;
    try {
        connection = co_await reader();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("[CurrencyLock] okunamadı: %1").arg(errorText(failure)));
        co_return std::nullopt;
    }
    if (!connection || connection->status != QLatin1String("connected")) co_return std::nullopt;
    // Trimmed and upper-cased so that " eur " compares equal to "EUR"; a code of blanks ends up
    // empty and locks nothing.
    const QString code = connection->accountCurrency.value_or(QString()).trimmed().toUpper();
    if (code.isEmpty()) co_return std::nullopt;
    co_return code;
}

// Returns the code only when this call changed the setting. An empty result covers the rest: no
// connected account, a currency that already matches, a code missing from the list, or a failed or
// refused write.
QCoro::Task<std::optional<QString>> applyCurrencyLock(PaymentConnectionReader reader) {
    const auto locked = co_await connectedAccountCurrency(std::move(reader));
    if (!locked) co_return std::nullopt;
    SettingsService& settings = SettingsService::instance();
    const QString current = settings.currencyCode().toUpper();
    if (current == *locked) co_return std::nullopt;
    std::exception_ptr failure;
    bool found = false;
    bool stored = false;
    try {
        const auto list = co_await SettingsService::loadCurrencies();
        for (const auto& entry : list) {
            if (entry.code.toUpper() != *locked) continue;
            found = true;
            // Symbol, code and places come from the same entry, so the three settings stay
            // consistent. The code is stored as the list spells it, which is why both comparisons
            // upper-case their side.
            stored = co_await settings.setCurrency(entry.symbol, entry.code, entry.decimals);
            break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("[CurrencyLock] hizalanamadı: %1").arg(errorText(failure)));
        co_return std::nullopt;
    }
    // A refused write puts the old currency back: the lock did not take hold.
    if (found && !stored) {
        debugLog(QStringLiteral("[CurrencyLock] hizalanamadı: %1 kaydedilemedi").arg(*locked));
        co_return std::nullopt;
    }
    if (!found) {
        debugLog(QStringLiteral("[CurrencyLock] %1 sözlükte yok, ayar değiştirilmedi").arg(*locked));
        co_return std::nullopt;
    }
    debugLog(QStringLiteral("[CurrencyLock] para birimi %1 → %2").arg(current, *locked));
    co_return locked;
}

}  // namespace qw
