/*
 * Reads what a document's confirmed payments leave open, and books a rest as one more confirmed
 * payment. The two steps are separate: the amount to book is handed in, so recording neither
 * recomputes nor checks it.
 */
#include "features/invoices/document_rest.h"

#include "features/invoices/invoice_detail_rules.h"
#include "settings/settings_service.h"

namespace qw {

QCoro::Task<double> documentRestAmount(Invoice document, PaymentRepo payments, int decimals) {
    QCoro::Task<double> summing = payments.confirmedPaidForInvoice(document.id);
    const double paid = co_await std::move(summing);
    co_return documentRestFrom(document.total, paid, decimals);
}

QCoro::Task<void> recordDocumentRestPayment(Invoice document, PaymentMethod method, double amount,
                                            PaymentRepo payments) {
    RecordPaymentOptions o;
    o.invoiceId = document.id;
    o.note = QStringLiteral("invoice_marked_paid");
    // The document's own currency wins; the settings' currency is only read when the document
    // carries none.
    const QString currency =
        document.currencyCode.isEmpty() ? payments.settings().currencyCode() : document.currencyCode;
    QCoro::Task<QString> recording = payments.recordPayment(currency, method, PaymentStatus::confirmed, amount, o);
    co_await std::move(recording);
}

}  // namespace qw
