/*
 * Keeps one process-wide state and works on it in three steps: a sweep checks the pending rows,
 * the interrupted payment's outcome is shown, then the arrivals are announced. onResume stores the
 * marker of the interrupted payment and starts a run, and run fixes the order of the steps. The
 * sweep goes first because the outcome is read from a payment row it may have settled, and the
 * notice from the list it leaves behind. The later steps empty the marker and the list before
 * their first wait, so overlapping runs do not show them twice.
 */
#include "features/payment_collection/payment_recovery.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "core/translations.h"
#include "data/queries/job_payments_dao.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payments/payment_gate.h"
#include "features/payments/sumup_provider.h"
#include "features/records/arrived_payments.h"
#include "features/records/job_row.h"
#include "features/records/payment_records.h"
#include "settings/currency_lock.h"
#include "settings/settings_service.h"

#include <QDateTime>
#include <QWidget>

namespace qw {

namespace {

struct RecoveryState {
    PaymentRecovery::Deps deps;
    // Set by onResume; cleared by showInflightOutcome, a silent run or reset.
    std::optional<InflightPayment> inflight;
    // The id of the interrupted payment, noted by the sweep for the arrival notice, which runs
    // after inflight has been cleared.
    std::optional<QString> skippedPayment;
};

RecoveryState& state() {
    static RecoveryState s;
    return s;
}

TimerSource& timers() { return state().deps.timers ? *state().deps.timers : TimerSource::real(); }

std::optional<qint64> nowMs() {
    if (state().deps.nowMs) return state().deps.nowMs();
    return std::nullopt;
}

bool routeDecided() {
    return state().deps.startRouteDecided ? state().deps.startRouteDecided() : isStartRouteDecided();
}

QSettings* preferences() { return SettingsService::instance().preferencesStore(); }

// Looks at most 24 times, 120 ms apart, then goes on even if no route was chosen. The 350 ms pause
// follows in either case, so the wait takes 350 ms when the route is already decided and 2880 +
// 350 = 3230 ms at the longest.
QCoro::Task<void> waitForStartRoute() {
    for (int i = 0; i < PaymentRecovery::kRouteLooks && !routeDecided(); ++i) {
        QCoro::Task<void> pause = pauseOn(timers(), PaymentRecovery::kRouteLookEvery);
        co_await std::move(pause);
    }
    QCoro::Task<void> pause = pauseOn(timers(), PaymentRecovery::kAfterRoute);
    co_await std::move(pause);
}

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

}  // namespace

void PaymentRecovery::configure(Deps deps) { state().deps = std::move(deps); }

// The configured deps stay. The list returned by take() is dropped, since the call is made only to
// empty it.
void PaymentRecovery::reset() {
    state().inflight.reset();
    state().skippedPayment.reset();
    ArrivedPaymentsToAnnounce::take();
}

QCoro::Task<void> PaymentRecovery::onResume(JobRepo jobs) {
    try {
        QCoro::Task<void> pause = pauseOn(timers(), kResumeWait);
        co_await std::move(pause);
        // Read after the pause, so a marker that was dealt with in the meantime ends the work
        // here, without a sweep or a notice.
        const std::optional<InflightPayment> peeked = readPaymentInflight(false, preferences(), nowMs());
        if (!peeked) co_return;
        if (peeked->provider.startsWith(QLatin1String("terminal_"))) {
            debugLog(QString::fromUtf8("[PaymentRecovery] sıcak dönüş atlandı: terminal turu uygulamanın içinde, "
                                       "sonucu dönüş yolu getirecek"));
            co_return;
        }
        // The taking read comes after the terminal check, so a terminal payment's marker is not
        // taken here and its own return path can still bring the result.
        const std::optional<InflightPayment> taken = readPaymentInflight(true, preferences(), nowMs());
        if (!taken) co_return;
        // Must be set before run: the sweep copies its payment id, and showInflightOutcome returns
        // at once without it.
        state().inflight = taken;
        debugLog(QString::fromUtf8("[PaymentRecovery] callbacksiz dönüş — ") + memberName(taken->origin) +
                 QLatin1Char('/') + taken->jobId);
        QCoro::Task<void> running = run(jobs, false);
        co_await std::move(running);
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8("[PaymentRecovery] callbacksiz dönüş atlandı: ") + errorText(e));
    }
}

QCoro::Task<void> PaymentRecovery::run(JobRepo jobs, bool silent) {
    QCoro::Task<void> sweeping = sweep(jobs);
    co_await std::move(sweeping);
    // A silent run shows nothing now or later for the interrupted payment, but the arrived list
    // stays stored until it is taken or replaced.
    if (silent) {
        state().inflight.reset();
        co_return;
    }
    // Each step has its own catch, so an outcome that cannot be shown does not hold back the
    // arrival notice.
    try {
        QCoro::Task<void> showing = showInflightOutcome(jobs);
        co_await std::move(showing);
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8("[PaymentRecovery] sonuç gösterilemedi: ") + errorText(e));
    }
    try {
        QCoro::Task<void> announcing = announceArrivedPayments(jobs);
        co_await std::move(announcing);
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8("[PaymentRecovery] duyuru yapılamadı: ") + errorText(e));
    }
}

// Returns early without a connected account, pending rows or an affiliate key; the arrived list
// and the skipped id then keep their earlier values. Exceptions are logged and swallowed here,
// which lets run go on to the next steps.
QCoro::Task<void> PaymentRecovery::sweep(JobRepo jobs) {
    try {
        const PaymentRepo repository = jobs.payments();
        QCoro::Task<std::optional<PaymentConnectionsTableData>> connecting = repository.getConnection();
        const std::optional<PaymentConnectionsTableData> connection = co_await std::move(connecting);
        if (!connection || connection->status != QLatin1String("connected")) co_return;
        // Not waited for: the rows are checked in the meantime.
        PaymentConnectionInfo info{connection->status, connection->accountCurrency};
        detach(applyCurrencyLock([info]() -> QCoro::Task<std::optional<PaymentConnectionInfo>> { co_return info; }),
               nullptr, QStringLiteral("[PaymentRecovery]"));
        QCoro::Task<std::vector<JobPaymentsTableData>> reading = repository.pendingPayments();
        const std::vector<JobPaymentsTableData> pending = co_await std::move(reading);
        if (pending.empty()) co_return;
        QCoro::Task<std::optional<QString>> keying = PaymentGate::instance().affiliateKey();
        const QString key = (co_await std::move(keying)).value_or(QString());
        if (key.isEmpty()) co_return;
        PaymentCollection collection(std::make_shared<SumUpProvider>(key, repository), repository, jobs);
        QCoro::Task<PendingResolution> resolving = collection.resolvePendingPayments();
        const PendingResolution resolution = co_await std::move(resolving);
        debugLog(QStringLiteral("[PaymentRecovery] ") + QString::number(pending.size()) +
                 QStringLiteral(" bekleyen, ") + QString::number(resolution.resolved) +
                 QString::fromUtf8(" tanesi çözüldü"));
        ArrivedPaymentsToAnnounce::replace(resolution.arrived);
        // Copied now because showInflightOutcome clears inflight before the notice is built. With
        // no interrupted payment this also wipes an id left by an earlier sweep.
        state().skippedPayment = state().inflight ? std::optional<QString>(state().inflight->paymentId) : std::nullopt;
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8("[PaymentRecovery] atlandı: ") + errorText(e));
    }
}

QCoro::Task<void> PaymentRecovery::showInflightOutcome(JobRepo jobs) {
    // Copied and cleared before the first wait, so a second run started meanwhile finds no marker.
    const std::optional<InflightPayment> marker = state().inflight;
    state().inflight.reset();
    if (!marker) co_return;
    QCoro::Task<void> waiting = waitForStartRoute();
    co_await std::move(waiting);
    // A counter sale is handed to the configured hook and never reaches the job lookup below;
    // without a hook nothing is shown.
    if (marker->origin == PaymentOrigin::pos) {
        if (state().deps.resumeInflightSale) {
            QCoro::Task<void> resuming = state().deps.resumeInflightSale(*marker, jobs);
            co_await std::move(resuming);
        }
        co_return;
    }
    QCoro::Task<std::optional<Job>> reading = jobs.getJob(marker->jobId);
    const std::optional<Job> job = co_await std::move(reading);
    if (!job) co_return;
    const PaymentRepo repository = jobs.payments();
    std::optional<JobPaymentsTableData> row;
    if (const std::optional<QString> userId = repository.currentUserId()) {
        QCoro::Task<std::optional<JobPaymentsTableData>> finding =
            repository.database().dao<JobPaymentsDao>().findById(*userId, marker->paymentId);
        row = co_await std::move(finding);
    }
    // A missing row, or no signed-in user, gives the text "null". It matches neither "confirmed"
    // nor "pending", so the outcome is presented with both flags false and an amount of 0.
    const QString status = row ? row->status : QStringLiteral("null");
    debugLog(QString::fromUtf8("[PaymentRecovery] gösterilen satır ") +
             (status == QLatin1String("confirmed") ? QString::fromUtf8("onaylı") : QString::fromUtf8("onaysız")) +
             QStringLiteral(" (") + status + QLatin1Char(')'));
    // Without a row the provider falls back to "sumup"; with one, its stored key is passed on
    // unchanged.
    QCoro::Task<std::optional<PaymentCollection>> making = PaymentCollection::collectionForProvider(
        jobs, repository, row ? row->provider : std::optional<QString>(QStringLiteral("sumup")));
    const std::optional<PaymentCollection> collection = co_await std::move(making);
    if (!collection) co_return;
    const bool terminal = isTerminalProviderKey(collection->provider()->providerKey());
    QCoro::Task<void> presenting = PaymentCollection::presentOutcome(
        job->toMap(), jobs, marker->origin, marker->paymentId, repository, *collection, row ? row->amount : 0,
        status == QLatin1String("confirmed"), terminal, status == QLatin1String("pending"), {});
    co_await std::move(presenting);
}

QCoro::Task<void> PaymentRecovery::announceArrivedPayments(JobRepo jobs) {
    // Taken before the wait for the route, so the same arrivals are not announced by another run.
    const QList<ArrivedPayment> arrived = ArrivedPaymentsToAnnounce::take();
    if (arrived.isEmpty()) co_return;
    QCoro::Task<void> waiting = waitForStartRoute();
    co_await std::move(waiting);
    const QString skipped = state().skippedPayment.value_or(QString());
    state().skippedPayment.reset();
    const AmountsByKey sums = sumPositiveAmountsByKey(arrived, skipped);
    const InvoiceSettings settings = SettingsService::instance().invoiceSettings();
    QStringList lines;
    QStringList jobIds;
    // One line per job, not per payment. A job that can no longer be read is left out, and lines
    // and jobIds grow together, so their sizes stay equal.
    for (const auto& [jobId, sum] : sums) {
        QCoro::Task<std::optional<Job>> reading = jobs.getJob(jobId);
        const std::optional<Job> job = co_await std::move(reading);
        if (!job) continue;
        const QString title = job->title.isEmpty() ? tx("common.unknown") : jobTitleLabel(job->title);
        const QString client = job->clientName.isEmpty() ? tx("jobs.no_client") : job->clientName;
        lines << translateArgs(QStringLiteral("payments.arrived_body"), {client, title, settings.formatMoney(sum)});
        jobIds << jobId;
    }
    if (lines.isEmpty()) co_return;
    PaymentFlowUi& ui = PaymentFlowUi::instance();
    // The root window can be destroyed while the question is open, so the guarded pointer is
    // tested again after the answer.
    QPointer<QWidget> root(ui.root());
    if (!root) co_return;
    PaymentQuestion q;
    q.title = tx("payments.arrived_title");
    q.message = lines.join(QLatin1Char('\n'));
    q.confirmLabel = lines.size() == 1 ? tx("payments.go_to_job") : tx("payments.go_to_jobs");
    q.cancelLabel = tx("common.close");
    QCoro::Task<bool> asking = ui.ask(root, q);
    const bool go = co_await std::move(asking);
    if (!go || !root) co_return;
    // One line opens that job, for example "/jobs/" followed by its id; two or more open the whole
    // list at "/jobs".
    ui.openLocation(lines.size() == 1 ? QStringLiteral("/jobs/") + jobIds.first() : QStringLiteral("/jobs"));
}

}  // namespace qw
