/*
 * Keeps one process-wide payment function, which setManualJobPaymentRecorder replaces and
 * recordManualJobPayment runs.
 */
#include "features/invoices/invoice_payment_hooks.h"

#include "core/state_error.h"

namespace qw {

namespace {

ManualJobPaymentRecorder recorder;

}  // namespace

void setManualJobPaymentRecorder(ManualJobPaymentRecorder record) { recorder = std::move(record); }

QCoro::Task<void> recordManualJobPayment(PaymentRepo payments, JobRepo jobs, QString currency, QString jobId,
                                         PaymentMethod method, double amount, std::optional<QString> note) {
    // The copy lives in the coroutine frame, so the callable survives the await even if the
    // recorder is replaced meanwhile.
    const ManualJobPaymentRecorder record = recorder;
    if (!record) throw StateError(QStringLiteral("No manual payment road"));
    QCoro::Task<void> recording = record(std::move(payments), std::move(jobs), std::move(currency), std::move(jobId),
                                         method, amount, std::move(note));
    co_await std::move(recording);
}

}  // namespace qw
