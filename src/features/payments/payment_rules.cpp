/*
 * Makes the small decisions of the payment flows: comparing amounts and currencies, turning a
 * provider's status into an action, choosing between two method sums and wording the invoice
 * question. askInvoiceAmountDiffers is the one that waits: it takes its texts from
 * invoiceAmountDiffersSheet, shows them and reduces the reply to a bool. The others return at once
 * and keep no state between calls.
 */
#include "features/payments/payment_rules.h"

#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "ui/confirm_sheet.h"

#include <cmath>

namespace qw {

namespace {

bool inSet(const QString& word, std::initializer_list<const char*> set) {
    for (const char* w : set)
        if (word == QLatin1String(w)) return true;
    return false;
}

}  // namespace

// Rounding first hides noise below the last decimal: with 2 decimals 10.004 and 10.00 both become
// 10.00 and agree, while 10.01 and 10.00 stay 0.01 apart. Comparing with half a unit instead of
// zero absorbs binary error in the subtraction.
bool amountsDiffer(int decimals, double a, double b) {
    const double d = std::fabs(roundTo(a, decimals) - roundTo(b, decimals));
    return d >= halfMoneyUnit(decimals);
}

// The order matters: a retryable answer wins even over found and successful, and the words are
// read only for a found, unsuccessful one.
SettlementAction settlementVerdict(PaymentResult result, const CardTransactionStatus& status, bool keepWhenNotFound) {
    if (status.retryable) return SettlementAction::keepPending;
    if (status.found && status.successful) return SettlementAction::confirm;
    if (status.found) {
        const QString word = status.statusText.value_or(QString()).toUpper().trimmed();
        if (inSet(word, {"REFUNDED", "CHARGE_BACK", "CHARGEBACK"})) return SettlementAction::refunded;
        if (inSet(word, {"FAILED", "CANCELLED", "CANCELED"})) return SettlementAction::fail;
        return SettlementAction::keepPending;
    }
    if (keepWhenNotFound) return SettlementAction::keepPending;
    return result == PaymentResult::success ? SettlementAction::keepPending : SettlementAction::fail;
}

bool currencyMatches(const CardTransactionStatus& status, const QString& settingsCurrency) {
    const QString theirs = status.currency.value_or(QString());
    if (theirs.isEmpty()) return true;
    if (theirs.toUpper() == settingsCurrency.toUpper()) return true;
    debugLog(QStringLiteral("[PaymentCollection] tutar yazılmadı: para birimi ") + theirs + QStringLiteral(" ≠ ") +
             settingsCurrency);
    return false;
}

void logProviderRowLeft(const QString& paymentId) {
    debugLog(QStringLiteral("[PaymentCollection] ") + paymentId +
             QStringLiteral(" sağlayıcı satırı olduğu gibi bırakıldı; pending ise kurtarma çözecek"));
}

// Returns a reference to one of its arguments, so neither may be a temporary if the result is
// kept. A tie goes to the first.
const MethodSum& dominantMethodEntry(const MethodSum& first, const MethodSum& second) {
    return first.second >= second.second ? first : second;
}

QString arrivedSaleLine(const QString& documentNumber) {
    return translateArgs(QStringLiteral("pos.sale_completed"), {documentNumber});
}

InvoiceAmountQuestion invoiceAmountDiffersSheet(double invoiceTotal, double jobAmount,
                                                const InvoiceSettings& settings) {
    return InvoiceAmountQuestion{translate(QStringLiteral("payments.invoice_amount_differs_title")),
                                 translateArgs(QStringLiteral("payments.invoice_amount_differs_body"),
                                               {settings.formatMoney(invoiceTotal), settings.formatMoney(jobAmount)}),
                                 translate(QStringLiteral("common.yes")), translate(QStringLiteral("common.no"))};
}

QCoro::Task<bool> askInvoiceAmountDiffers(QWidget* context, double invoiceTotal, double jobAmount,
                                          InvoiceSettings settings) {
    // Held in the coroutine's frame, so the texts outlive the wait for the answer.
    const InvoiceAmountQuestion q = invoiceAmountDiffersSheet(invoiceTotal, jobAmount, settings);
    ConfirmOptions options;
    options.confirmLabel = q.yesLabel;
    options.showCancel = true;
    options.cancelLabel = q.noLabel;
    auto asking = showConfirmSheet(context, q.message, q.title, options);
    const std::optional<bool> answer = co_await std::move(asking);
    co_return answer.value_or(false);
}

}  // namespace qw
