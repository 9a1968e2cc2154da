#pragma once
// The payment road of the modules above invoices, as the document page uses it. The wiring sets
// it at start.
#include "core/enums.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_repo.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

// Records a confirmed payment taken by hand for the job, with its history entry, and closes the
// job once it is paid.
using ManualJobPaymentRecorder =
    std::function<QCoro::Task<void>(PaymentRepo payments, JobRepo jobs, QString currency, QString jobId,
                                    PaymentMethod method, double amount, std::optional<QString> note)>;

void setManualJobPaymentRecorder(ManualJobPaymentRecorder record);
// Throws StateError while none is set.
QCoro::Task<void> recordManualJobPayment(PaymentRepo payments, JobRepo jobs, QString currency, QString jobId,
                                         PaymentMethod method, double amount, std::optional<QString> note);

}  // namespace qw
