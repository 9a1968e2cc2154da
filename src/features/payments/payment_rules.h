#pragma once
// The small rules the payment flows share: when two amounts differ, what a
// provider's status answer means for a pending payment row, which method a
// job's payments were mostly made in, and the question asked when a job's
// invoice and the job disagree on the amount.
#include "core/enum_names.h"
#include "core/enums.h"
#include "core/invoice_settings.h"
#include "features/payments/payment_provider.h"

#include <QCoroTask>
#include <QString>
#include <utility>

class QWidget;

namespace qw {

QW_ENUM(SettlementAction, confirm, fail, refunded, keepPending)

// The two amounts, rounded to the decimals, are half a minor unit or more apart.
bool amountsDiffer(int decimals, double a, double b);

// What to do with a pending row after the provider answered `status` about it;
// `result` is what the card route reported (unknown when checking pending rows).
// keepWhenNotFound: the row carries its own provider reference, so a provider
// that does not know the transaction yet decides nothing.
SettlementAction settlementVerdict(PaymentResult result, const CardTransactionStatus& status,
                                   bool keepWhenNotFound = false);

// A missing or empty status currency matches; otherwise both upper-cased must be
// equal. A mismatch is logged and answers false.
bool currencyMatches(const CardTransactionStatus& status, const QString& settingsCurrency);

// The line logged when an outcome leaves the provider's row as it is.
void logProviderRowLeft(const QString& paymentId);

// (method code, confirmed sum): the first entry unless the second's sum is greater.
using MethodSum = std::pair<QString, double>;
const MethodSum& dominantMethodEntry(const MethodSum& first, const MethodSum& second);

// "pos.sale_completed" with the document number.
QString arrivedSaleLine(const QString& documentNumber);

// The question asked before collecting for a job whose invoice total differs
// from the job amount: "common.yes" closes with true, "common.no" with false.
struct InvoiceAmountQuestion {
    QString title;
    QString message;
    QString yesLabel;
    QString noLabel;
};
InvoiceAmountQuestion invoiceAmountDiffersSheet(double invoiceTotal, double jobAmount, const InvoiceSettings& settings);
// Shows it over `context`; dismissing it counts as no.
QCoro::Task<bool> askInvoiceAmountDiffers(QWidget* context, double invoiceTotal, double jobAmount,
                                          InvoiceSettings settings);

}  // namespace qw
