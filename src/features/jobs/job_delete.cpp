// Deleting a job: the soft delete with its stock and the queued DELETE, the
// capabilities a job has, the delete check, the payment unlock and the delete
// action of the detail screen.
#include "features/jobs/job_delete.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/job_history_dao.h"
#include "data/queries/job_payments_dao.h"
#include "data/queries/jobs_dao.h"
#include "features/jobs/job_repo_parts.h"
#include "features/payments/payment_repo.h"
#include "features/records/invoice_figures.h"
#include "features/records/job_row.h"
#include "settings/settings_service.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

#include <stdexcept>

namespace qw {

namespace {

// Falls back to the shared repository when the caller passed none.
JobRepo& repoOf(const JobActionDeps& deps) { return deps.repo ? *deps.repo : JobRepo::instance(); }

// Marks the job deleted and queues the server's DELETE on the caller's transaction, so the local
// mark and the queued request belong to the same unit of work. The parameters other than the
// transaction are taken by value because the coroutine still needs them after its first wait.
QCoro::Task<void> softDeleteJobIn(Transaction& tx, QString id, QString userId, QString time, Json payload) {
    QCoro::Task<int> mark = JobsDao(tx.database(), &tx).softDelete(id, userId, time);
    co_await std::move(mark);
    QCoro::Task<void> queued =
        OfflineQueue::enqueueIn(tx, QStringLiteral("DELETE"), payload, id, QStringLiteral("jobs"), userId);
    co_await std::move(queued);
}

}  // namespace

// Asks through the caller's own confirm function when one is set, otherwise through the standard
// sheet.
QCoro::Task<bool> askJobQuestion(JobActionDeps deps, QWidget* context, QString title, QString message,
                                 QString confirmLabel) {
    if (deps.confirm) {
        QCoro::Task<bool> asked = deps.confirm(context, title, message, confirmLabel);
        const bool yes = co_await std::move(asked);
        co_return yes;
    }
    ConfirmOptions options;
    options.confirmLabel = confirmLabel;
    options.showCancel = true;
    QCoro::Task<std::optional<bool>> asked = showConfirmSheet(context, message, title, options);
    const std::optional<bool> answer = co_await std::move(asked);
    // A sheet closed without an answer counts as no.
    co_return answer.value_or(false);
}

void showJobActionToast(const JobActionDeps& deps, QWidget* context, bool error, const QString& text) {
    // Callers pass a guarded pointer, which turns null once the screen is destroyed; the toast is
    // then dropped.
    if (!context) return;
    if (deps.toast)
        deps.toast(context, error, text);
    else if (error)
        showErrorToast(context, text);
    else
        showSuccessToast(context, text);
}

// The order decides which reason is reported when several apply. A job with both a payment and an
// invoice is reported as having a payment, and the invoice comes up only when the gate is asked
// again after the payments are cleared.
JobGate jobDeleteGate(const JobCaps& caps) {
    if (caps.refunded) return JobGate::blocked(JobBlockReason::refunded);
    if (caps.hasPayment) return JobGate::blocked(JobBlockReason::hasPayment);
    if (caps.hasInvoice) return JobGate::blocked(JobBlockReason::hasInvoice);
    return JobGate::allow();
}

// Collects what the delete gate needs. The invoice and the payments are read in separate try
// blocks, so a failure in one is logged and the other is still read.
QCoro::Task<JobCaps> JobCaps::forJob(Job job, const JobRepo* repo, QString logTag) {
    const JobRepo& r = repo ? *repo : JobRepo::instance();
    const std::optional<QString> user = r.currentUserId();
    // Without a signed-in user there is nothing to look up, so the job gets an empty payment
    // summary and no invoice number.
    if (!user) co_return JobCaps::fromJob(job, JobPaymentSummary{});
    std::optional<QString> invoiceNo;
    try {
        QCoro::Task<std::optional<InvoicesTableData>> read =
            r.database().dao<InvoicesDao>().primaryInvoiceForJob(*user, job.id);
        const std::optional<InvoicesTableData> invoice = co_await std::move(read);
        if (invoice) invoiceNo = invoice->invoiceNo;
    } catch (...) {
        debugLog(logTag + QStringLiteral("fatura okunamadı: ") + errorText(std::current_exception()));
    }
    const int decimals = r.settings().decimalPlaces();
    // The starting value is the summary of a job with no payment rows; it stays in use when the
    // read below fails.
    JobPaymentSummary summary = summarizePayments(decimals, {}, job.price);
    try {
        // The repository outlives the call: the coroutine keeps a pointer to it.
        const PaymentRepo payments = r.payments();
        QCoro::Task<JobPaymentSummary> read = payments.summaryForJob(decimals, job.id, job.price);
        summary = co_await std::move(read);
    } catch (...) {
        debugLog(logTag + QStringLiteral("tahsilat okunamadı: ") + errorText(std::current_exception()));
    }
    co_return JobCaps::fromJob(job, summary, invoiceNo);
}

// Clears a job's payments after asking the user. True means that no open payment was found or that
// the clearing went through; false means nobody is signed in, the screen went away or the user
// declined. Nothing is written before the confirmation.
QCoro::Task<bool> unlockJobPayments(QPointer<QWidget> context, QString jobId, UnlockSonrasi after, JobActionDeps deps) {
    JobRepo& repo = repoOf(deps);
    const std::optional<QString> user = repo.currentUserId();
    if (!user) co_return false;
    const PaymentRepo payments = repo.payments();
    QCoro::Task<bool> open = payments.hasOpenPayment(jobId);
    const bool hasOpen = co_await std::move(open);
    // With no open payment there is nothing to unlock, so the caller goes on without a question.
    if (!hasOpen) co_return true;

    QCoro::Task<std::optional<InvoicesTableData>> readInvoice =
        repo.database().dao<InvoicesDao>().primaryInvoiceForJob(*user, jobId);
    const std::optional<InvoicesTableData> invoice = co_await std::move(readInvoice);
    // The screen can be destroyed during any wait, so the guarded pointer is tested again before
    // more is read for a question that could no longer be shown.
    if (!context) co_return false;
    QCoro::Task<std::optional<JobsTableData>> readJob = repo.database().dao<JobsDao>().findById(*user, jobId);
    const std::optional<JobsTableData> stored = co_await std::move(readJob);
    const int decimals = repo.settings().decimalPlaces();
    // The stored row supplies the price; a job that is not found, or has no price, counts as 0.
    QCoro::Task<JobPaymentSummary> readSummary =
        payments.summaryForJob(decimals, jobId, stored ? stored->price.value_or(0) : 0);
    const JobPaymentSummary summary = co_await std::move(readSummary);
    QCoro::Task<double> readProvider = payments.providerPaymentTotal(jobId);
    const double provider = co_await std::move(readProvider);
    QCoro::Task<double> readLink = payments.linkPaymentTotal(jobId);
    const double link = co_await std::move(readLink);
    if (!context) co_return false;

    // Rounded because sums of doubles drift: 0.1 + 0.2 gives 0.30000000000000004, which becomes
    // 0.3 at two decimals. The same figure is shown in the question and written to the history.
    const double open_ = roundTo(summary.confirmed + summary.pending, decimals);
    QString message = translateArgs(QStringLiteral("payments.unlock_clear_confirm"), {formatMoney(open_)});
    const QString gap = QStringLiteral("\n\n");
    if (invoice) message += gap + translateArgs(QStringLiteral("payments.unlock_invoice_note"), {invoice->invoiceNo});
    if (provider > 0)
        message += gap + translateArgs(QStringLiteral("payments.unlock_provider_note"), {formatMoney(provider)});
    if (link > 0) message += gap + translateArgs(QStringLiteral("payments.unlock_link_note"), {formatMoney(link)});
    // This note makes sense only when the job is kept. checkJobDelete passes isSilinir, so the
    // delete path leaves it out.
    if (after == UnlockSonrasi::isKalir && stored && stored->status.toUpper() == QLatin1String("DONE"))
        message += gap + translate(QStringLiteral("payments.unlock_job_stays_done"));

    QCoro::Task<bool> asked = askJobQuestion(deps, context, translate(QStringLiteral("payments.unlock_title")), message,
                                             translate(QStringLiteral("payments.unlock_confirm")));
    const bool confirmed = co_await std::move(asked);
    if (!confirmed) co_return false;

    QCoro::Task<int> clearing = payments.clearJobPayments(jobId);
    const int rows = co_await std::move(clearing);
    // When no row was changed there is no payment method to revert and no history entry to write,
    // but the unlock still counts as done.
    if (rows > 0) {
        // The payments are already cleared here, so a failure in this step or in the history entry
        // is only logged and does not turn the result into false. The method passed on is the one
        // read before the clearing.
        try {
            QCoro::Task<void> revert = revertAlignedPaymentMethod(
                jobId, stored ? stored->paymentMethod.value_or(QString()) : QString(), &repo);
            co_await std::move(revert);
        } catch (...) {
            debugLog(QStringLiteral("[PaymentUnlock] yöntem geri alınamadı: ") + errorText(std::current_exception()));
        }
        Json details = Json::object();
        details["amount"] = open_;
        // The provider and link amounts are recorded only when above zero, so a missing key means
        // there was none.
        if (provider > 0) details["provider_amount"] = provider;
        if (link > 0) details["sumup_link_amount"] = link;
        details["rows"] = rows;
        JobHistoryOptions entry;
        entry.details = details;
        try {
            QCoro::Task<void> written = repo.addHistory(jobId, QStringLiteral("payment_cleared"), entry);
            co_await std::move(written);
        } catch (...) {
            debugLog(QStringLiteral("[PaymentUnlock] geçmişe yazılamadı: ") + errorText(std::current_exception()));
        }
    }
    co_return true;
}

// Runs the gate up to twice: once on the given or freshly read capabilities, and again after a
// successful unlock. The result says whether to proceed, show the block reason or stop silently.
QCoro::Task<JobDeleteCheck> checkJobDelete(QPointer<QWidget> context, Job job, std::optional<JobCaps> caps,
                                           JobActionDeps deps) {
    JobRepo& repo = repoOf(deps);
    if (!caps) {
        QCoro::Task<JobCaps> read = JobCaps::forJob(job, &repo);
        caps = co_await std::move(read);
    }
    const JobGate gate = jobDeleteGate(*caps);
    if (gate.allowed) co_return JobDeleteCheck{JobDeleteGate::proceed, std::nullopt, caps};
    // A reason that cannot be unlocked is returned with its gate, so the caller can tell the user
    // why.
    if (!gate.unlockable) co_return JobDeleteCheck{JobDeleteGate::blocked, gate, caps};
    if (!context) co_return JobDeleteCheck{JobDeleteGate::cancelled, std::nullopt, std::nullopt};
    QCoro::Task<bool> unlock = unlockJobPayments(context, job.id, UnlockSonrasi::isSilinir, deps);
    const bool unlocked = co_await std::move(unlock);
    if (!unlocked) co_return JobDeleteCheck{JobDeleteGate::cancelled, std::nullopt, std::nullopt};
    // The earlier capabilities still describe the payments from before the unlock, so they are
    // read anew. A job that had a payment and an invoice is now blocked by the invoice.
    QCoro::Task<JobCaps> reread = JobCaps::forJob(job, &repo);
    const JobCaps after = co_await std::move(reread);
    const JobGate again = jobDeleteGate(after);
    if (again.allowed) co_return JobDeleteCheck{JobDeleteGate::proceed, std::nullopt, after};
    co_return JobDeleteCheck{JobDeleteGate::blocked, again, after};
}

// Undoes the payment method changes that were recorded as alignments. A chain of them is treated
// as one change, from the method before the earliest to the method after the latest.
QCoro::Task<void> revertAlignedPaymentMethod(QString jobId, QString currentMethod, JobRepo* repo) {
    JobRepo& r = repo ? *repo : JobRepo::instance();
    const std::optional<QString> user = r.currentUserId();
    if (!user) co_return;
    QCoro::Task<std::vector<JobHistoryTableData>> read = r.database().dao<JobHistoryDao>().entriesForJob(*user, jobId);
    const std::vector<JobHistoryTableData> entries = co_await std::move(read);
    // Newest first: the first readable alignment is the latest, the last one the earliest.
    std::optional<Json> first;
    std::optional<Json> last;
    for (const JobHistoryTableData& entry : entries) {
        if (entry.type != QLatin1String("payment_method_aligned") || !entry.details) continue;
        // Parsing runs without exceptions: unreadable text comes back as a discarded value, and
        // the entry is skipped instead of ending the loop.
        Json details = Json::parse(entry.details->toStdString(), nullptr, false);
        if (details.is_discarded() || !details.is_object()) continue;
        // Set once, while the variable below is overwritten on each pass. With card to transfer as
        // the newest entry and cash to card before it, the loop ends with "to" as transfer and
        // "from" as cash.
        if (!last) last = details;
        first = std::move(details);
    }
    if (!first || !last) co_return;
    const QString from = jobparts::textAt(*first, "from").value_or(QString());
    const QString to = jobparts::textAt(*last, "to").value_or(QString());
    const std::optional<QString> restore = alignedMethodToRestore(from, to, currentMethod);
    // No method to restore means that the job is left untouched.
    if (!restore) co_return;
    Json changes = Json::object();
    changes["payment_method"] = restore->toStdString();
    QCoro::Task<void> update = r.updateJob(jobId, changes);
    co_await std::move(update);
}

QCoro::Task<void> showPaymentLockDialog(QWidget* context, JobGate gate, JobCaps caps,
                                        std::function<void()> openInvoice) {
    // The invoice button is offered only when the invoice is the reason and there is a function to
    // open it. In other cases the sheet has a single OK button.
    const bool toInvoice = gate.reason == JobBlockReason::hasInvoice && openInvoice;
    ConfirmOptions options;
    options.confirmLabel = translate(toInvoice ? QStringLiteral("invoices.open_invoice") : QStringLiteral("common.ok"));
    options.showCancel = toInvoice;
    QCoro::Task<std::optional<bool>> shown =
        showConfirmSheet(context, jobBlockReasonText(gate.reason, caps.invoice.value_or(QString())),
                         translate(QStringLiteral("payments.locked_title")), options);
    const std::optional<bool> answer = co_await std::move(shown);
    // Only an explicit yes opens the invoice; closing the sheet does nothing.
    if (toInvoice && answer.value_or(false)) openInvoice();
}

QCoro::Task<void> JobDetailState::showPaymentLock(JobGate gate) {
    // The screen, capabilities and hooks are copied before the first wait, so nothing after it has
    // to read this object.
    const QPointer<QWidget> screen = screen_;
    const JobCaps caps = caps_.value_or(JobCaps{});
    const Hooks hooks = hooks_;
    if (hooks.showBlockSheet) {
        QCoro::Task<void> shown = hooks.showBlockSheet(screen, gate, caps);
        co_await std::move(shown);
        co_return;
    }
    std::function<void()> openInvoice;
    if (hasInvoice_ && invoiceId_ && hooks.openInvoice)
        openInvoice = [open = hooks.openInvoice, id = *invoiceId_] { open(id); };
    QCoro::Task<void> shown = showPaymentLockDialog(screen, gate, caps, std::move(openInvoice));
    co_await std::move(shown);
}

// ---- the repository's deletion ----

QCoro::Task<void> JobRepo::deleteJob(QString id) const {
    // Checks the invoice and the payments itself, whatever the screen found earlier, since either
    // may have changed in the meantime. Each refusal has its own exception type, which
    // deleteConfirmed turns into its own message.
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    QCoro::Task<std::optional<InvoicesTableData>> readInvoice =
        database().dao<InvoicesDao>().primaryInvoiceForJob(*user, id);
    const std::optional<InvoicesTableData> invoice = co_await std::move(readInvoice);
    if (invoice) throw JobHasInvoiceException(invoice->invoiceNo);
    QCoro::Task<bool> open = database().dao<JobPaymentsDao>().hasOpenPayment(*user, id);
    const bool hasPayment = co_await std::move(open);
    if (hasPayment) throw JobHasPaymentException();
    // No open payment is left at this point; this clears the rows that may remain. A failure is
    // logged and does not stop the deletion.
    try {
        // Kept for the whole call: the coroutine works through a pointer to it.
        const PaymentRepo paymentRepo = payments();
        QCoro::Task<int> clearing = paymentRepo.clearJobPayments(id);
        co_await std::move(clearing);
    } catch (...) {
        debugLog(jobparts::kTag + QStringLiteral("öksüz ödeme satırları temizlenemedi: ") +
                 errorText(std::current_exception()));
    }
    QCoro::Task<std::optional<Job>> read = getJob(id);
    const std::optional<Job> job = co_await std::move(read);
    // A job that cannot be found ends the call quietly, with nothing marked, restored or queued.
    if (!job) co_return;

    // Image and PDF addresses go into one list for the queued request: two images and one PDF give
    // three entries.
    Json urls = Json::array();
    for (const QString& url : job->images) urls.push_back(url.toStdString());
    for (const QString& url : job->pdfs) urls.push_back(url.toStdString());
    const Json payload = deletePayload(urls, "job_history", "job_id");
    const QString time = nowUtcIso();
    const bool started = isStartedStatus(job->status);
    // Shared, because the transaction body fills in the counts and they are read here after it has
    // finished.
    const auto moves = std::make_shared<StockMoves>();
    AppDatabase& db = database();
    const JobRepo* self = this;
    const QString userId = *user;
    const Job deleted = *job;
    // A plain function that returns the coroutine from deleteIn, not a coroutine itself. A
    // coroutine lambda would reach its captures through the lambda object, whereas deleteIn takes
    // its own copies of them and needs only the transaction to stay alive.
    auto body = [self, deleted, started, userId, time, payload, moves](Transaction& tx) -> QCoro::Task<void> {
        return self->deleteIn(tx, deleted, started, userId, time, payload, moves);
    };
    // Only a started job gives stock back, so for others the list of affected items stays empty.
    const QStringList itemIds = started ? jobparts::stockItemIds({}, job->deductedAmounts) : QStringList();
    QCoro::Task<void> run = jobparts::stockTransaction(db, itemIds, body);
    co_await std::move(run);
    if (moves->restoreRan)
        debugLog(jobparts::kTag +
                 QStringLiteral("✅ Restored %1/%2 items to inventory").arg(moves->restored).arg(moves->recorded));
    // Runs after the transaction has finished, when the DELETE is already in the queue. The push
    // is not awaited, so the deletion returns without waiting for the server.
    detach(syncEngine().pushPending(), nullptr, QStringLiteral("JobRepo"));
}

// Restores the stock first and then removes the job, both on the same transaction. If the restore
// throws, the job is not marked and no DELETE is queued.
QCoro::Task<void> JobRepo::deleteIn(Transaction& tx, Job job, bool started, QString userId, QString time, Json payload,
                                    std::shared_ptr<StockMoves> moves) const {
    if (started) {
        QCoro::Task<void> restore = restoreStock(tx, job, QString::fromLatin1(kRestoredFromJobDeletion), moves);
        co_await std::move(restore);
    }
    QCoro::Task<void> removal = softDeleteJobIn(tx, job.id, userId, time, payload);
    co_await std::move(removal);
}

// ---- the detail screen's delete action ----

QCoro::Task<void> JobDetailState::confirmDelete() {
    if (!job_) co_return;
    // The state lives as long as its screen: after each wait the screen is
    // asked first.
    const QPointer<QWidget> screen = screen_;
    const Job job = *job_;
    const JobActionDeps deps = deps_;
    QCoro::Task<JobDeleteCheck> checking = checkJobDelete(screen, job, caps_, deps);
    const JobDeleteCheck check = co_await std::move(checking);
    if (!screen) co_return;
    // Tested before the capabilities are stored: a cancelled check carries none, and the
    // assignment below would wipe those the screen already has.
    if (check.outcome == JobDeleteGate::cancelled) co_return;
    caps_ = check.caps;
    if (check.outcome == JobDeleteGate::blocked) {
        QCoro::Task<void> shown = showPaymentLock(check.gate.value_or(JobGate::allow()));
        co_await std::move(shown);
        co_return;
    }
    // The question differs by status because only a started job returns items to the stock.
    const bool started = isStartedStatus(job.status);
    QCoro::Task<bool> asked = askJobQuestion(
        deps, screen, translate(QStringLiteral("jobs.delete_title")),
        translate(started ? QStringLiteral("jobs.delete_confirm") : QStringLiteral("jobs.delete_confirm_no_stock")),
        translate(QStringLiteral("common.delete")));
    const bool confirmed = co_await std::move(asked);
    // The screen may have closed while the question was open; the deletion then does not start,
    // even after a yes.
    if (!confirmed || !screen) co_return;
    QCoro::Task<void> removal = deleteConfirmed();
    co_await std::move(removal);
}

// Deletes without asking again and reports the outcome. The job, dependencies and hooks are copied
// first because the screen, and this state with it, may go away during the wait.
QCoro::Task<void> JobDetailState::deleteConfirmed() {
    if (!job_) co_return;
    const QPointer<QWidget> screen = screen_;
    const Job job = *job_;
    const JobActionDeps deps = deps_;
    const Hooks hooks = hooks_;
    if (hooks.markDeleteStarted) hooks.markDeleteStarted();
    // Stays empty on success; each handler below fills it with the message to show. The toast is
    // then raised in one place, after the screen has been tested.
    std::optional<QString> refusal;
    try {
        QCoro::Task<void> removal = repoOf(deps).deleteJob(job.id);
        co_await std::move(removal);
    } catch (const JobHasInvoiceException& e) {
        debugLog(QStringLiteral("Delete job error: ") + e.toString());
        refusal = translateArgs(QStringLiteral("jobs.cannot_delete_has_invoice"), {e.invoiceNo()});
    } catch (const JobHasPaymentException&) {
        refusal = translate(QStringLiteral("payments.cannot_delete"));
    } catch (...) {
        debugLog(QStringLiteral("Delete job error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: JobDetailState::deleteConfirmed"));
        refusal = translate(QStringLiteral("common.error"));
    }
    // The deletion has already run by now; without a screen only the toast and the closing are
    // left out.
    if (!screen) co_return;
    if (refusal) {
        showJobActionToast(deps, screen, true, *refusal);
        co_return;
    }
    const bool started = isStartedStatus(job.status);
    showJobActionToast(
        deps, screen, false,
        translate(started ? QStringLiteral("jobs.delete_success") : QStringLiteral("jobs.delete_success_no_stock")));
    // Closing comes last, once the success message has been handed to the screen. After a refusal
    // the screen stays open.
    if (hooks.close) hooks.close();
}

}  // namespace qw
