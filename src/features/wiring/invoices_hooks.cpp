#include "features/invoices/invoice_payment_hooks.h"
#include "features/payment_collection/payment_collection.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

void wireInvoicesHooks() {
    setManualJobPaymentRecorder([](PaymentRepo payments, JobRepo jobs, QString currency, QString jobId,
                                   PaymentMethod method, double amount,
                                   std::optional<QString> note) -> QCoro::Task<void> {
        PaymentCollection collection(nullptr, std::move(payments), std::move(jobs));
        QCoro::Task<void> recording =
            collection.recordManualPayment(std::move(currency), std::move(jobId), method, amount, std::move(note));
        co_await std::move(recording);
    });
}

}  // namespace qw::wiring
