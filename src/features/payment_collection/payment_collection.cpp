/*
 * Takes payments from a provider's answer to their final state in the job's records. A returned
 * payment, a sweep over pending rows and a cancellation all ask the provider for the transaction's
 * status before they settle a row that carries a reference, while a manual payment is written as
 * confirmed straight away. Once money is confirmed the same steps follow in the same order: settle
 * the row, write the history entry, then align the job's payment method and finish the job if it
 * is fully paid. The order matters because the later steps read the payment rows again and act on
 * the status stored there.
 */
#include "features/payment_collection/payment_collection.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "data/queries/job_payments_dao.h"
#include "features/invoices/invoice_repo.h"
#include "features/payments/card_route.h"
#include "features/payments/payment_inflight.h"
#include "features/payments/payment_rules.h"
#include "settings/settings_service.h"

#include <QList>

namespace qw {

// `provider_` is used without a null check wherever a status is asked for, so it must be set for
// those methods; collectionForProvider returns none rather than build an object around a null one.
// recordManualPayment never touches it.
PaymentCollection::PaymentCollection(std::shared_ptr<PaymentProvider> provider, PaymentRepo repository, JobRepo jobs)
    : provider_(std::move(provider)), repository_(std::move(repository)), jobs_(std::move(jobs)) {}

// Read from the settings at each call, not kept, so a long-lived object does not hold on to an old
// value.
int PaymentCollection::decimals() const { return repository_.settings().decimalPlaces(); }

QString PaymentCollection::currency() const { return repository_.settings().currencyCode(); }

// Looks the row up under the current user's id. With no user it gives none, and then
// writePaymentHistory and closeJobOfPayment quietly do nothing.
QCoro::Task<std::optional<JobPaymentsTableData>> PaymentCollection::findPayment(QString paymentId) const {
    const std::optional<QString> userId = repository_.currentUserId();
    if (!userId) co_return std::nullopt;
    QCoro::Task<std::optional<JobPaymentsTableData>> read =
        repository_.database().dao<JobPaymentsDao>().findById(*userId, paymentId);
    co_return co_await std::move(read);
}

// Settles one payment after the card app hands control back. The returned map alone does not
// decide: it is weighed together with a fresh status from the provider. An `unknown` result means
// the row was left pending, so resolvePendingPayments can pick it up later.
QCoro::Task<PaymentResult> PaymentCollection::verifyReturn(QString ourRef, PaymentReturnMap result, QString paymentId) {
    // Cleared before the first wait, so the in-flight mark is gone whatever the verdict is and
    // even if the status check throws.
    clearPaymentInflight(repository_.settings().preferencesStore());
    const CardReaderReturn parsed = provider_->parseReturn(result);
    QCoro::Task<CardTransactionStatus> asking = provider_->checkStatus(ourRef, std::nullopt);
    const CardTransactionStatus status = co_await std::move(asking);
    switch (settlementVerdict(parsed.result, status)) {
    case SettlementAction::confirm: {
        QCoro::Task<bool> settling = settleConfirmed(paymentId, status, parsed.transactionCode);
        // The provider reports a payment but settleConfirmed refused it: the row is still pending,
        // so neither history nor job may be touched.
        if (!co_await std::move(settling)) co_return PaymentResult::unknown;
        QCoro::Task<void> history = writePaymentHistory(paymentId);
        co_await std::move(history);
        // Only the payment id is known here, so the job is found through the row.
        QCoro::Task<void> closing = closeJobOfPayment(paymentId);
        co_await std::move(closing);
        co_return PaymentResult::success;
    }
    case SettlementAction::fail: {
        QCoro::Task<void> settling = repository_.settlePayment(paymentId, PaymentStatus::failed);
        co_await std::move(settling);
        // The row is stored as failed in both cases; only the caller learns whether the user
        // backed out or the payment was declined.
        co_return parsed.result == PaymentResult::cancelled ? PaymentResult::cancelled : PaymentResult::failed;
    }
    case SettlementAction::refunded: {
        SettlePaymentOptions o;
        o.providerRef = status.transactionCode ? status.transactionCode : parsed.transactionCode;
        QCoro::Task<void> settling = repository_.settlePayment(paymentId, PaymentStatus::refunded, o);
        co_await std::move(settling);
        QCoro::Task<void> history = writePaymentHistory(paymentId);
        co_await std::move(history);
        // The caller gets `failed` because a refunded payment leaves nothing collected, even
        // though the row itself says refunded.
        co_return PaymentResult::failed;
    }
    case SettlementAction::keepPending: break;
    }
    co_return PaymentResult::unknown;
}

// Confirms a row with what the provider reported: amount, tip and card details. Returns false
// without writing anything when the currency check refuses the status, since an amount in another
// currency must not be added to this job's sums. Callers must treat false as still pending.
QCoro::Task<bool> PaymentCollection::settleConfirmed(QString paymentId, CardTransactionStatus status,
                                                     std::optional<QString> fallbackReference) {
    if (!currencyMatches(status, currency())) {
        debugLog(QStringLiteral("[PaymentCollection] tutar bilinemedi — satır bekleyen kaldı: ") + paymentId);
        co_return false;
    }
    SettlePaymentOptions o;
    // The provider's own code wins; the code from the app's return is used only when the status
    // has none. The pending sweep and the cancellation pass no fallback.
    o.providerRef = status.transactionCode ? status.transactionCode : fallbackReference;
    o.amount = status.amount;
    o.tipAmount = status.tipAmount;
    o.cardLast4 = status.cardLast4;
    o.cardBrand = status.cardBrand;
    QCoro::Task<void> settling = repository_.settlePayment(paymentId, PaymentStatus::confirmed, o);
    co_await std::move(settling);
    co_return true;
}

// Goes through the pending rows that belong to this object's provider and settles those with a
// clear answer. `resolved` and `arrived` grow only for confirmed rows, and `stillPending` counts
// refused confirmations and retryable answers. Rows that turn out failed or refunded are settled
// but appear in none of these.
QCoro::Task<PendingResolution> PaymentCollection::resolvePendingPayments(bool includeOld) {
    QCoro::Task<std::vector<JobPaymentsTableData>> reading = repository_.pendingPayments();
    const std::vector<JobPaymentsTableData> rows = co_await std::move(reading);
    PendingResolution out;
    const Instant oldest = Clock::now() - std::chrono::hours(24 * kPendingCheckDays);
    const QString ownKey = provider_->providerKey();
    for (const JobPaymentsTableData& row : rows) {
        const QString ourRef = row.ourRef.value_or(QString());
        const QString providerRef = row.providerRef.value_or(QString()).trimmed();
        // Without either reference there is nothing to ask the provider about, so the row stays as
        // it is.
        if (ourRef.isEmpty() && providerRef.isEmpty()) continue;
        // Another provider would not know this transaction, and its "not found" must not decide
        // the row.
        if (storedProviderKey(row.provider) != ownKey) continue;
        if (!includeOld) {
            const std::optional<Instant> created = storedTime(row.createdAt);
            // A row whose creation time is missing or unreadable is still checked; only a time
            // known to be too old skips it.
            if (created && created->isBefore(oldest)) continue;
        }
        QCoro::Task<CardTransactionStatus> asking = provider_->checkStatus(ourRef, row.providerRef);
        const CardTransactionStatus status = co_await std::move(asking);
        // No app return exists in a sweep, so the first argument is `unknown` and the verdict
        // rests on the status and on whether the row has a provider reference.
        switch (settlementVerdict(PaymentResult::unknown, status, !providerRef.isEmpty())) {
        case SettlementAction::confirm: {
            QCoro::Task<bool> settling = settleConfirmed(row.id, status);
            if (!co_await std::move(settling)) {
                ++out.stillPending;
                // Leaves the switch, not the loop: the next row is still handled.
                break;
            }
            QCoro::Task<void> history = writePaymentHistory(row.id);
            co_await std::move(history);
            QCoro::Task<void> closing = closeJobIfPaid(row.jobId);
            co_await std::move(closing);
            // A job's terminal payment confirmed late still gets its slip; a counter sale's
            // slip goes with the sale's receipt.
            if (isTerminalProviderKey(ownKey) && !row.jobId.isEmpty())
                detach(printCardSlip(repository_, ourRef), nullptr, QStringLiteral("[PaymentCollection]"));
            // Reports the amount the provider charged, falling back to the row's amount when the
            // status carries none.
            out.arrived.append(ArrivedPayment{row.jobId, row.id, status.amount.value_or(row.amount)});
            ++out.resolved;
            break;
        }
        case SettlementAction::fail: {
            QCoro::Task<void> settling = repository_.settlePayment(row.id, PaymentStatus::failed);
            co_await std::move(settling);
            break;
        }
        case SettlementAction::refunded: {
            SettlePaymentOptions o;
            o.providerRef = status.transactionCode;
            QCoro::Task<void> settling = repository_.settlePayment(row.id, PaymentStatus::refunded, o);
            co_await std::move(settling);
            QCoro::Task<void> history = writePaymentHistory(row.id);
            co_await std::move(history);
            break;
        }
        case SettlementAction::keepPending:
            // An answer that keeps the row pending but is not retryable is left out of the count.
            if (status.retryable) ++out.stillPending;
            break;
        }
    }
    co_return out;
}

// Returns {cancelled, confirmed}. Example: of three pending rows, one has no reference, one is
// reported paid and one is reported paid but refused by the currency check. The first is marked
// failed, the second confirmed, the third stays pending and uncounted, giving {1, 1}.
QCoro::Task<std::pair<int, int>> PaymentCollection::cancelPendingPayments(QString jobId) {
    QCoro::Task<std::vector<JobPaymentsTableData>> reading = repository_.jobPayments(jobId);
    const std::vector<JobPaymentsTableData> rows = co_await std::move(reading);
    int cancelled = 0;
    int confirmed = 0;
    for (const JobPaymentsTableData& row : rows) {
        if (paymentStatusFromCode(row.status) != PaymentStatus::pending) continue;
        const QString ourRef = row.ourRef.value_or(QString());
        const QString providerRef = row.providerRef.value_or(QString()).trimmed();
        if (!ourRef.isEmpty() || !providerRef.isEmpty()) {
            std::optional<QString> code;
            if (!providerRef.isEmpty()) code = providerRef;
            QCoro::Task<CardTransactionStatus> asking = provider_->checkStatus(ourRef, code);
            const CardTransactionStatus status = co_await std::move(asking);
            // The customer may have paid since the row was last looked at, so a successful
            // transaction is confirmed instead of cancelled.
            if (status.found && status.successful) {
                QCoro::Task<bool> settling = settleConfirmed(row.id, status);
                if (co_await std::move(settling)) {
                    QCoro::Task<void> history = writePaymentHistory(row.id);
                    co_await std::move(history);
                    QCoro::Task<void> closing = closeJobIfPaid(jobId);
                    co_await std::move(closing);
                    ++confirmed;
                }
                // Reached also when settleConfirmed refused: a row the provider calls paid must
                // never fall through to the cancellation below.
                continue;
            }
        }
        SettlePaymentOptions o;
        o.note = QStringLiteral("user_cancelled_pending");
        QCoro::Task<void> failing = repository_.settlePayment(row.id, PaymentStatus::failed, o);
        co_await std::move(failing);
        ++cancelled;
    }
    co_return std::pair{cancelled, confirmed};
}

// Nothing is asked of a provider. The new row's id is needed for its history entry, and closing
// comes last so that the summary includes this payment.
QCoro::Task<void> PaymentCollection::recordManualPayment(QString currency, QString jobId, PaymentMethod method,
                                                         double amount, std::optional<QString> note) {
    RecordPaymentOptions o;
    o.jobId = jobId;
    o.note = std::move(note);
    QCoro::Task<QString> recording =
        repository_.recordPayment(std::move(currency), method, PaymentStatus::confirmed, amount, o);
    const QString id = co_await std::move(recording);
    QCoro::Task<void> history = writePaymentHistory(id);
    co_await std::move(history);
    QCoro::Task<void> closing = closeJobIfPaid(jobId);
    co_await std::move(closing);
}

// Brings the job in line with its payments. Exceptions are logged and not passed on, because the
// payment is already stored and a job that could not be closed must not make it look failed.
QCoro::Task<void> PaymentCollection::closeJobIfPaid(QString jobId) {
    try {
        QCoro::Task<std::optional<Job>> reading = jobs_.getJob(jobId);
        const std::optional<Job> job = co_await std::move(reading);
        if (!job) co_return;  // a document row carries no job
        QCoro::Task<JobPaymentSummary> summing = repository_.summaryForJob(decimals(), jobId, job->price);
        const JobPaymentSummary summary = co_await std::move(summing);
        // Runs before the paid check, so a part payment also updates the job's method.
        QCoro::Task<void> aligning = alignJobPaymentMethod(jobId, job->paymentMethod);
        co_await std::move(aligning);
        if (!summary.isFullyPaid()) co_return;
        const QString status = job->status.toUpper();
        // Makes repeated calls harmless, for example when a second payment is confirmed on a
        // finished job.
        if (status == QLatin1String("DONE")) co_return;
        // A pending job passes through ACTIVE first. If that change throws, DONE is not attempted.
        if (status == QLatin1String("PENDING")) {
            QCoro::Task<void> starting = jobs_.changeStatus(jobId, QStringLiteral("ACTIVE"));
            co_await std::move(starting);
        }
        QCoro::Task<void> finishing = jobs_.changeStatus(jobId, QStringLiteral("DONE"));
        co_await std::move(finishing);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentCollection] job DONE failed: ") + errorText(e));
    }
}

QCoro::Task<void> PaymentCollection::closeJobOfPayment(QString paymentId) {
    QCoro::Task<std::optional<JobPaymentsTableData>> reading = findPayment(paymentId);
    const std::optional<JobPaymentsTableData> row = co_await std::move(reading);
    if (!row) co_return;
    QCoro::Task<void> closing = closeJobIfPaid(row->jobId);
    co_await std::move(closing);
}

// Sets the job's payment method to the one that dominates its confirmed payments. Rows of "cash"
// 40, "CARD" 60 and "CASH" 30 give the sums CASH 70 and CARD 60, which dominantMethodEntry then
// compares pair by pair.
QCoro::Task<void> PaymentCollection::alignJobPaymentMethod(QString jobId, QString currentMethod) {
    try {
        QCoro::Task<std::vector<JobPaymentsTableData>> reading = repository_.jobPayments(jobId);
        const std::vector<JobPaymentsTableData> rows = co_await std::move(reading);
        QList<MethodSum> sums;  // in the order the methods were first met
        for (const JobPaymentsTableData& row : rows) {
            if (row.status != QLatin1String("confirmed")) continue;
            const QString method = row.method.toUpper();
            auto it = std::find_if(sums.begin(), sums.end(), [&](const MethodSum& s) { return s.first == method; });
            if (it == sums.end())
                sums.append({method, row.amount});
            else
                it->second += row.amount;
        }
        // Also guards `first()` below, which needs a non-empty list.
        if (sums.isEmpty()) co_return;
        MethodSum best = sums.first();
        for (qsizetype i = 1; i < sums.size(); ++i) best = dominantMethodEntry(best, sums.at(i));
        const QString from = currentMethod.toUpper();
        // Both sides are upper-cased, so a difference in case alone causes no write and no history
        // entry.
        if (best.first == from) co_return;
        Json changes{{"payment_method", best.first.toStdString()}};
        JobUpdateOptions options;
        options.skipStamp = true;  // follows the payments, not an edit of the job
        QCoro::Task<void> updating = jobs_.updateJob(jobId, changes, options);
        co_await std::move(updating);
        // The job is already updated at this point, so a failed history entry is caught apart and
        // not logged as a failed alignment.
        try {
            JobHistoryOptions entry;
            entry.details = Json{{"from", from.toStdString()}, {"to", best.first.toStdString()}};
            QCoro::Task<void> writing = jobs_.addHistory(jobId, QStringLiteral("payment_method_aligned"), entry);
            co_await std::move(writing);
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[PaymentCollection] yöntem izi yazılamadı: ") + errorText(e));
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentCollection] payment_method align failed: ") + errorText(e));
    }
}

// Call it after the row is settled: the status is read back from the database, and a pending row
// writes nothing. Errors are only logged, so a missing entry never undoes or blocks the payment.
QCoro::Task<void> PaymentCollection::writePaymentHistory(QString paymentId) {
    try {
        QCoro::Task<std::optional<JobPaymentsTableData>> reading = findPayment(paymentId);
        const std::optional<JobPaymentsTableData> row = co_await std::move(reading);
        if (!row) co_return;
        const bool refunded = row->status == QLatin1String("refunded");
        const bool failed = row->status == QLatin1String("failed");
        if (row->status != QLatin1String("confirmed") && !refunded && !failed) co_return;
        Json details{{"amount", row->amount}, {"method", row->method.toStdString()}};
        if (row->tipAmount.value_or(0) > 0) details["tip"] = *row->tipAmount;
        if (refunded) details["refunded"] = true;
        if (failed) details["failed"] = true;
        // The job comes first: a row with both a job and an invoice is noted on the job alone, and
        // a row with neither leaves no entry.
        if (!row->jobId.isEmpty()) {
            JobHistoryOptions entry;
            entry.details = details;
            QCoro::Task<void> writing = jobs_.addHistory(row->jobId, QStringLiteral("payment"), entry);
            co_await std::move(writing);
        } else if (row->invoiceId && !row->invoiceId->isEmpty()) {
            // The document's history is written the way the job's is: same client, database and queue.
            InvoiceRepo invoices(jobs_.deps());
            invoices.setSyncEngine(&jobs_.syncEngine());
            invoices.setOfflineQueue(&jobs_.offlineQueue());
            QCoro::Task<void> writing = invoices.addHistory(*row->invoiceId, QStringLiteral("payment"), std::nullopt,
                                                            std::nullopt, std::nullopt, details);
            co_await std::move(writing);
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentCollection] tarihçe yazılamadı: ") + errorText(e));
    }
}

// Stores the provider's code while the row stays pending, which gives resolvePendingPayments a
// reference to ask with. A blank code is ignored so that it cannot replace a stored one.
QCoro::Task<void> PaymentCollection::markPendingWithReference(QString paymentId, QString code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) co_return;
    SettlePaymentOptions o;
    o.providerRef = trimmed;
    QCoro::Task<void> settling = repository_.settlePayment(paymentId, PaymentStatus::pending, o);
    co_await std::move(settling);
}

QCoro::Task<std::optional<PaymentCollection>>
PaymentCollection::collectionForProvider(JobRepo jobs, PaymentRepo repository, std::optional<QString> key) {
    // `repository` is passed here without a move because the returned object still needs it below.
    QCoro::Task<std::shared_ptr<PaymentProvider>> resolving = providerForCollection(std::move(key), repository);
    std::shared_ptr<PaymentProvider> provider = co_await std::move(resolving);
    if (!provider) co_return std::nullopt;
    co_return PaymentCollection(std::move(provider), std::move(repository), std::move(jobs));
}

}  // namespace qw
