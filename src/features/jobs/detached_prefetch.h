#pragma once
// The jobs list's background look-up of detached card payments: a card, terminal or link
// payment taken off its job by the payment unlock may still have reached the provider. The
// provider is asked ahead of time, so that the job's detail screen can offer to re-attach the
// payment as soon as the job is opened.
#include "data/tables/job_payments_table.h"
#include "features/payments/job_payment_recovery.h"
#include "features/payments/payment_provider.h"
#include "features/payments/payment_repo.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace qw {

enum class DetachedVerdict { geriBagla, birDahaSorma, sonraTekrarSor };
// Retryable: ask later; found and successful: re-attach; else never ask again.
DetachedVerdict detachedVerdictOf(const CardTransactionStatus& answer);

// At most this many jobs are looked up in one run.
inline constexpr int kDetachedPrefetchJobs = 10;

// One candidate per job in the order of first appearance: of two of the same job the later
// created_at text wins (the first on equal texts); an empty job id, or a job `known` already
// holds, is left out.
std::vector<JobPaymentsTableData> detachedPrefetchPicks(const std::vector<JobPaymentsTableData>& candidates,
                                                        const std::function<bool(const QString& jobId)>& known);

struct DetachedPrefetchDeps {
    // The provider of a stored provider key, or none; resolvePaymentProvider when unset.
    std::function<QCoro::Task<std::shared_ptr<PaymentProvider>>(QString key)> resolveProvider;
};

// One run over the signed-in user's detached payments: a found and successful payment goes
// into detachedVerdictCache, one the provider does not know loses its detached mark, a
// retryable answer leaves it for a later run. A second start while one runs returns at once;
// errors are logged, never thrown.
QCoro::Task<void> prefetchDetachedPayments(PaymentRepo repo, DetachedPrefetchDeps deps = {});
// Whether a run is going on now.
bool detachedPrefetchRunningForTest();
// What a run found for the job, as the job detail's recovery check takes it: the payment and
// the amount the provider answered (none when it gave none).
std::optional<CachedRecovery> cachedDetachedRecovery(const QString& jobId);

}  // namespace qw
