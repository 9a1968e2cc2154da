/*
 * Asks the payment provider about detached card payments and sorts each answer into one of three
 * outcomes. prefetchDetachedPayments reads the candidates, narrows them to one row per job, drops
 * jobs that already have confirmed money, then asks about the rest one after another. A successful
 * find goes into the shared verdict cache, which cachedDetachedRecovery reads later and which also
 * keeps that job out of later runs. One process-wide flag keeps runs from overlapping.
 */
#include "features/jobs/detached_prefetch.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "features/payments/card_route.h"
#include "features/records/job_status.h"

#include <QHash>

namespace qw {

namespace {
// Hands out a reference, so the same accessor both reads and sets the flag.
bool& prefetchRunning() {
    static bool running = false;
    return running;
}

// Optional values that are missing leave their key out instead of writing null. The "amount" key
// is the one cachedDetachedRecovery looks up again.
Json answerJson(const CardTransactionStatus& a) {
    Json j = Json::object();
    j["found"] = a.found;
    j["successful"] = a.successful;
    if (a.amount) j["amount"] = *a.amount;
    if (a.tipAmount) j["tip_amount"] = *a.tipAmount;
    if (a.transactionCode) j["transaction_code"] = a.transactionCode->toStdString();
    if (a.cardLast4) j["card_last4"] = a.cardLast4->toStdString();
    if (a.cardBrand) j["card_brand"] = a.cardBrand->toStdString();
    return j;
}
}  // namespace

// Retryable is tested first: an answer that is retryable, found and successful at once is still
// only asked again later.
DetachedVerdict detachedVerdictOf(const CardTransactionStatus& answer) {
    if (answer.retryable) return DetachedVerdict::sonraTekrarSor;
    if (answer.found && answer.successful) return DetachedVerdict::geriBagla;
    return DetachedVerdict::birDahaSorma;
}

// Rows A 10:00, B 09:00, A 12:00 give A 12:00, B 09:00: the later A replaces the earlier one in
// its old place. A row without a creation time compares as empty text, so it loses to a dated one.
std::vector<JobPaymentsTableData> detachedPrefetchPicks(const std::vector<JobPaymentsTableData>& candidates,
                                                        const std::function<bool(const QString& jobId)>& known) {
    std::vector<JobPaymentsTableData> picks;
    QHash<QString, size_t> at;
    for (const JobPaymentsTableData& row : candidates) {
        if (row.jobId.isEmpty() || (known && known(row.jobId))) continue;
        const auto it = at.constFind(row.jobId);
        if (it == at.constEnd()) {
            at.insert(row.jobId, picks.size());
            picks.push_back(row);
        } else if (row.createdAt.value_or(QString()) > picks[*it].createdAt.value_or(QString())) {
            picks[*it] = row;
        }
    }
    return picks;
}

bool detachedPrefetchRunningForTest() { return prefetchRunning(); }

std::optional<CachedRecovery> cachedDetachedRecovery(const QString& jobId) {
    const auto it = detachedVerdictCache().constFind(jobId);
    if (it == detachedVerdictCache().constEnd()) return std::nullopt;
    CachedRecovery cached;
    cached.payment = it->payment;
    // The amount counts only when it is stored as a number; otherwise the recovery is returned
    // without a verified amount.
    const auto amount = it->context.find("amount");
    if (amount != it->context.end() && amount->is_number()) cached.verifiedAmount = amount->get<double>();
    return cached;
}

QCoro::Task<void> prefetchDetachedPayments(PaymentRepo repo, DetachedPrefetchDeps deps) {
    if (prefetchRunning()) co_return;
    prefetchRunning() = true;
    try {
        QCoro::Task<std::vector<JobPaymentsTableData>> read = repo.loadDetachedPaymentCandidates();
        const std::vector<JobPaymentsTableData> candidates = co_await std::move(read);
        const std::vector<JobPaymentsTableData> picks = detachedPrefetchPicks(
            candidates, [](const QString& jobId) { return detachedVerdictCache().contains(jobId); });
        std::vector<JobPaymentsTableData> jobs;
        for (const JobPaymentsTableData& row : picks) {
            QCoro::Task<double> paid = repo.confirmedPaidForJob(row.jobId);
            // Paid jobs are skipped before the limit is counted, so they take none of the ten
            // places.
            if (co_await std::move(paid) > 0) continue;
            jobs.push_back(row);
            if (int(jobs.size()) == kDetachedPrefetchJobs) break;
        }
        for (const JobPaymentsTableData& row : jobs) {
            const QString ourRef = row.ourRef.value_or(QString()).trimmed();
            const QString providerRef = row.providerRef.value_or(QString()).trimmed();
            // With neither reference there is nothing to ask the provider for, and the row stays
            // as it is.
            if (ourRef.isEmpty() && providerRef.isEmpty()) continue;
            const QString key = row.provider.value_or(QString());
            std::shared_ptr<PaymentProvider> provider;
            if (deps.resolveProvider) {
                QCoro::Task<std::shared_ptr<PaymentProvider>> resolving = deps.resolveProvider(key);
                provider = co_await std::move(resolving);
            } else {
                QCoro::Task<std::shared_ptr<PaymentProvider>> resolving = resolvePaymentProvider(key, repo);
                provider = co_await std::move(resolving);
            }
            // No provider means no verdict: the row is neither cached nor declined.
            if (!provider) continue;
            QCoro::Task<CardTransactionStatus> asking = provider->checkStatus(
                ourRef, providerRef.isEmpty() ? std::nullopt : std::optional<QString>(providerRef));
            const CardTransactionStatus answer = co_await std::move(asking);
            switch (detachedVerdictOf(answer)) {
            case DetachedVerdict::geriBagla:
                detachedVerdictCache().insert(row.jobId, DetachedCardPayment{row, answerJson(answer)});
                break;
            case DetachedVerdict::birDahaSorma: {
                QCoro::Task<void> decline = repo.declineRecovery(row.id);
                co_await std::move(decline);
                break;
            }
            case DetachedVerdict::sonraTekrarSor: break;
            }
        }
    } catch (...) {
        // One failure ends the whole run, but verdicts cached before it stay.
        debugLog(QStringLiteral("[DetachedPrefetch] ") + errorText(std::current_exception()));
    }
    // Reached after success and after a caught error alike; if it stayed set, each later run would
    // return at once.
    prefetchRunning() = false;
}

}  // namespace qw
