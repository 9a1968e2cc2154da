// What the job detail screen does behind its layout: the loads of the job and
// what hangs on it, the capabilities, the status change and the invoice e-mail.
// The delete action is in job_delete.cpp.
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "features/clients/client_repo.h"
#include "features/documents/document_pdf_files.h"
#include "features/documents/invoice_pdf.h"
#include "features/jobs/job_delete.h"
#include "features/jobs/job_detail_hooks.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_repo.h"
#include "features/records/payment_records.h"
#include "settings/settings_service.h"
#include "ui/confirm_sheet.h"
#include "ui/layout_helpers.h"
#include "ui/pdf_preview_screen.h"
#include "ui/toast.h"

namespace qw {

namespace {

const QString kDetailTag = QStringLiteral("[JobDetail] ");

// Prefers the repo handed in through the deps and falls back to the shared instance. The loads
// copy the result before their first wait, so no reference is carried across it.
JobRepo& detailRepoOf(const JobActionDeps& deps) { return deps.repo ? *deps.repo : JobRepo::instance(); }

// Asks how the quote's lines should look, trying the screen's own hook first and the app-wide link
// second. With neither set the quote comes back unchanged. An empty result means that no choice
// was made, and both callers then stop without an error. The parameters are taken by value so that
// they live in the coroutine's frame during the wait.
QCoro::Task<std::optional<Json>> askLineStyle(JobDetailState::Hooks hooks, QPointer<QWidget> screen, Json quote) {
    if (hooks.chooseLineStyle) {
        QCoro::Task<std::optional<Json>> asked = hooks.chooseLineStyle(screen, std::move(quote));
        co_return co_await std::move(asked);
    }
    const JobDetailHooks& links = jobDetailHooks();
    if (!links.chooseQuoteLineStyle) co_return quote;
    QCoro::Task<std::optional<Json>> asked = links.chooseQuoteLineStyle(screen, quote);
    co_return co_await std::move(asked);
}

// The job's invoice among its documents, as the invoices module picks it; none when nobody is
// signed in.
QCoro::Task<std::optional<InvoicesTableData>> primaryInvoiceOf(const JobRepo& repo, QString jobId) {
    const std::optional<QString> user = repo.currentUserId();
    if (!user) co_return std::nullopt;
    QCoro::Task<std::optional<InvoicesTableData>> read =
        repo.database().dao<InvoicesDao>().primaryInvoiceForJob(*user, std::move(jobId));
    co_return co_await std::move(read);
}

}  // namespace

// Only stores what it is given; no load starts here. loadJob and checkInvoice read jobId_, which
// these arguments do not carry, so it has to be set before either of them runs.
JobDetailState::JobDetailState(QWidget* screen, JobActionDeps deps, Hooks hooks)
    : screen_(screen), deps_(std::move(deps)), hooks_(std::move(hooks)) {}

// The methods assign their fields first and call this afterwards, so that the listener reads
// finished values. Without a screen or a hook it does nothing.
void JobDetailState::changed() const {
    if (screen_ && hooks_.changed) hooks_.changed();
}

// Reads the job by id, and on the first load also its invoice and payments, so that the first caps
// rest on all three. The job fields are assigned only after the last wait. A job that is not found
// and a read that throws both end the loading state with an error toast, and a job already held in
// job_ stays.
QCoro::Task<void> JobDetailState::loadJob() {
    // The state lives as long as its screen: after each wait the screen is asked first.
    const QPointer<QWidget> screen = screen_;
    const JobRepo repo = detailRepoOf(deps_);
    const QString id = jobId_;
    const bool first = !job_;
    // Only a load with no job yet raises the loading state; a reload keeps the present job on the
    // page. loadRunning_ stops a second early call from announcing it again, though that call
    // still does its own read.
    if (first && !loadRunning_) {
        loadRunning_ = true;
        loading_ = true;
        changed();
    }
    try {
        QCoro::Task<std::optional<Job>> read = repo.getJob(id);
        const std::optional<Job> job = co_await std::move(read);
        if (!screen) co_return;
        // The outer optional tells whether the read worked, the inner one whether the job has an
        // invoice. A read that worked and found none therefore clears hasInvoice_ below, while a
        // failed read leaves the fields alone.
        std::optional<std::optional<InvoicesTableData>> invoice;
        std::optional<std::vector<JobPaymentsTableData>> payments;
        // Skipped on a reload: checkInvoice reads the invoice again anyway, and payments_ keeps
        // the rows from the first load or from applyPayments.
        if (first && job) {
            try {
                QCoro::Task<std::optional<InvoicesTableData>> readInvoice = primaryInvoiceOf(repo, id);
                std::optional<InvoicesTableData> found = co_await std::move(readInvoice);
                const PaymentRepo paymentRepo = repo.payments();
                QCoro::Task<std::vector<JobPaymentsTableData>> readPayments = paymentRepo.jobPayments(id);
                std::vector<JobPaymentsTableData> rows = co_await std::move(readPayments);
                // Both results are handed over only after both reads have worked, so a failed
                // payment read cannot leave a new invoice beside old payments.
                invoice = std::move(found);
                payments = std::move(rows);
            } catch (...) {
                // Only logged, because the job itself was read and can still be shown; the caps
                // are then built from the invoice and payment fields as they stand.
                debugLog(kDetailTag + QStringLiteral("ilk fatura/tahsilat okunamadı: ") +
                         errorText(std::current_exception()));
            }
            if (!screen) co_return;
        }
        loadRunning_ = false;
        if (!job) {
            loading_ = false;
            changed();
            showJobActionToast(deps_, screen, true, translate(QStringLiteral("common.not_found")));
            co_return;
        }
        job_ = job;
        if (invoice && payments) {
            hasInvoice_ = invoice->has_value();
            invoiceId_ = hasInvoice_ ? std::optional<QString>((*invoice)->id) : std::nullopt;
            invoiceNumber_ = hasInvoice_ ? std::optional<QString>((*invoice)->invoiceNo) : std::nullopt;
            payments_ = std::move(*payments);
        }
        loading_ = false;
        // Has to come after job_, payments_ and invoiceNumber_ are assigned, since the caps are
        // worked out from these three, and before changed(), so that the listener sees job and
        // caps together.
        refreshCaps();
        changed();
        // Started without being waited for, so the job appears at once. It needs job_ to be set,
        // as it takes the client id from there, and it calls changed() itself when the address
        // arrives.
        detach(loadClientEmail(), screen, kDetailTag);
        // Recent items and the app-intents refresh have no counterpart on this desktop.
        detach(checkInvoice(), screen, kDetailTag);
    } catch (...) {
        loadRunning_ = false;
        debugLog(QStringLiteral("Load job error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: JobDetailState::loadJob"));
        if (!screen) co_return;
        loading_ = false;
        changed();
        showJobActionToast(deps_, screen, true, translate(QStringLiteral("common.error")));
    }
}

// Reads the invoice afresh and passes its id and number to applyInvoice, or two empty values when
// there is none. A read that fails counts as no invoice: the fields are cleared and the caps
// rebuilt, with a log line but no toast.
QCoro::Task<void> JobDetailState::checkInvoice() {
    const QPointer<QWidget> screen = screen_;
    const JobRepo repo = detailRepoOf(deps_);
    try {
        QCoro::Task<std::optional<InvoicesTableData>> read = primaryInvoiceOf(repo, jobId_);
        const std::optional<InvoicesTableData> invoice = co_await std::move(read);
        if (!screen) co_return;
        applyInvoice(invoice ? std::optional<QString>(invoice->id) : std::nullopt,
                     invoice ? std::optional<QString>(invoice->invoiceNo) : std::nullopt);
    } catch (...) {
        debugLog(QStringLiteral("Check invoice error: ") + errorText(std::current_exception()));
        if (!screen) co_return;
        hasInvoice_ = false;
        invoiceId_.reset();
        invoiceNumber_.reset();
        refreshCaps();
        changed();
    }
}

// Whether there is an invoice is judged by the id alone. The caps are rebuilt before the listener
// is told, because the invoice number is one of their inputs.
void JobDetailState::applyInvoice(std::optional<QString> invoiceId, std::optional<QString> invoiceNumber) {
    hasInvoice_ = invoiceId.has_value();
    invoiceId_ = std::move(invoiceId);
    invoiceNumber_ = std::move(invoiceNumber);
    refreshCaps();
    changed();
    // Passes the member and not the parameter, which was moved from above. The credit note belongs
    // to the invoice, so it is looked up again each time an invoice is applied.
    if (screen_) detach(loadRefundDocument(invoiceId_), screen_, kDetailTag);
}

// Looks up the credit note of the given invoice and keeps its id and number, or clears both when
// the read finds none. A failed read is only logged and keeps the earlier values, since the rest
// of the page does not wait for it.
QCoro::Task<void> JobDetailState::loadRefundDocument(std::optional<QString> invoiceId) {
    if (!invoiceId || invoiceId->isEmpty()) co_return;
    const QPointer<QWidget> screen = screen_;
    const JobRepo repo = detailRepoOf(deps_);
    const std::optional<QString> user = repo.currentUserId();
    if (!user) co_return;
    try {
        QCoro::Task<std::optional<InvoicesTableData>> read =
            repo.database().dao<InvoicesDao>().creditNoteFor(*user, *invoiceId);
        const std::optional<InvoicesTableData> note = co_await std::move(read);
        if (!screen) co_return;
        creditNoteId_ = note ? std::optional<QString>(note->id) : std::nullopt;
        creditNoteNumber_ = note ? std::optional<QString>(note->invoiceNo) : std::nullopt;
        changed();
    } catch (...) {
        debugLog(kDetailTag + QStringLiteral("iade belgesi okunamadı: ") + errorText(std::current_exception()));
    }
}

// Fetches the address that emailInvoice needs. lastClientId_ holds the client last asked for, so
// reloads do not read the same one again: after a load for client "c1", a status change reloads
// the job, finds "c1" once more and returns here.
QCoro::Task<void> JobDetailState::loadClientEmail() {
    if (!job_) co_return;
    const QString clientId = job_->clientId.value_or(QString());
    if (clientId.isEmpty() || clientId == lastClientId_) co_return;
    const QPointer<QWidget> screen = screen_;
    const JobRepo repo = detailRepoOf(deps_);
    // Set before the wait, so that a second call during the read is turned away. The catch clears
    // it again, which lets the next call retry.
    lastClientId_ = clientId;
    try {
        const ClientRepo clients(repo.deps());
        QCoro::Task<std::optional<Client>> read = clients.getClient(clientId);
        const std::optional<Client> client = co_await std::move(read);
        if (!screen) co_return;
        // A client that is not found and an address of blanks both give an empty string, which
        // emailInvoice takes as nothing to send to.
        clientEmail_ = client ? client->email.trimmed() : QString();
        changed();
    } catch (...) {
        if (screen) lastClientId_.reset();
        debugLog(kDetailTag + QStringLiteral("müşteri e-postası okunamadı: ") + errorText(std::current_exception()));
    }
}

// The remembered id has to go first. Otherwise loadClientEmail would return early for the
// unchanged client, and an edited address would not reach the page.
void JobDetailState::clientsChanged() {
    lastClientId_.reset();
    if (screen_) detach(loadClientEmail(), screen_, kDetailTag);
}

// Rebuilds the caps from the job, the summary of its payment rows against its price, and the
// invoice number, so it must run after a change to any of them. Before there is a job it does
// nothing; changeStatus and shareQuote treat empty caps as no restriction.
void JobDetailState::refreshCaps() {
    if (!job_) return;
    const int decimals = detailRepoOf(deps_).settings().decimalPlaces();
    caps_ = JobCaps::fromJob(*job_, summarizePaymentRows(decimals, payments_, job_->price), invoiceNumber_);
}

// Takes a job that the caller already has, without the read in loadJob. An empty value is ignored,
// so the page keeps the job it holds. Invoice and client are looked up again because the new job
// may point to others; payment rows come in separately through applyPayments.
void JobDetailState::applyJob(std::optional<Job> job) {
    if (!job) return;
    job_ = std::move(job);
    loading_ = false;
    refreshCaps();
    changed();
    if (!screen_) return;
    detach(checkInvoice(), screen_, kDetailTag);
    detach(loadClientEmail(), screen_, kDetailTag);
}

// Replaces the whole list. Rows that arrive before the job are kept: refreshCaps returns early
// then, and the caps follow once a job is stored.
void JobDetailState::applyPayments(std::vector<JobPaymentsTableData> payments) {
    payments_ = std::move(payments);
    refreshCaps();
    changed();
}

// Goes through the gate, an unlock question where one is possible, the change itself and a reload,
// in that order. statusChanging_ lets one run through at a time. The gate works on the caps held
// here, while the repo can still refuse with an exception, and each refusal is turned into a
// message below.
QCoro::Task<void> JobDetailState::changeStatus(QString status) {
    if (!job_ || statusChanging_) co_return;
    const QPointer<QWidget> screen = screen_;
    // These copies live in the coroutine's frame, so the calls made across the waits do not read
    // members that end with the screen.
    const JobActionDeps deps = deps_;
    const Hooks hooks = hooks_;
    const QString id = job_->id;
    // With no caps yet there is nothing to judge by, so the gate is open and the repo's exceptions
    // decide.
    const JobGate gate = caps_ ? caps_->statusChangeGate(status) : JobGate::allow();
    if (!gate.allowed) {
        // A lock that cannot be opened is only explained and the status stays as it is.
        // statusChanging_ has not been raised at this point, so there is nothing to put back.
        if (!gate.unlockable) {
            QCoro::Task<void> shown = showPaymentLock(gate);
            co_await std::move(shown);
            co_return;
        }
        // The flag also keeps a second press out while the unlock question is open.
        statusChanging_ = true;
        bool unlocked = false;
        if (hooks.unlock) {
            QCoro::Task<bool> asked = hooks.unlock(screen, id, UnlockSonrasi::durumDegisir);
            unlocked = co_await std::move(asked);
        } else {
            QCoro::Task<bool> asked = unlockJobPayments(screen, id, UnlockSonrasi::durumDegisir, deps);
            unlocked = co_await std::move(asked);
        }
        if (!screen) co_return;
        // Lowered so that a refused unlock leaves the page ready for another press. After a
        // granted one it is raised again below with no wait in between, so no second press can
        // slip in.
        statusChanging_ = false;
        if (!unlocked) co_return;
    }
    statusChanging_ = true;
    changed();
    // The message is kept until after the try, so that the screen is checked, the flag lowered and
    // the listener told before any toast is shown.
    std::optional<QString> failure;
    try {
        QCoro::Task<void> change = detailRepoOf(deps).changeStatus(id, status);
        co_await std::move(change);
    } catch (const JobHasPaymentException&) {
        failure = translate(QStringLiteral("payments.locked_status"));
    } catch (const StatusTransitionException& e) {
        // Only the code "refunded" has a text of its own; other transition codes share the general
        // one.
        failure = translate(e.code() == QLatin1String("refunded") ? QStringLiteral("jobs.refunded_locked")
                                                                  : QStringLiteral("jobs.invalid_status_transition"));
    } catch (const InsufficientStockException& e) {
        failure = translateArgs(QStringLiteral("jobs.insufficient_stock_warning"), {e.message()});
    } catch (...) {
        debugLog(QStringLiteral("Update status error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: JobDetailState::changeStatus"));
        failure = translate(QStringLiteral("common.error"));
    }
    if (!screen) co_return;
    statusChanging_ = false;
    changed();
    if (failure) {
        showJobActionToast(deps, screen, true, *failure);
        co_return;
    }
    showJobActionToast(deps, screen, false, translate(QStringLiteral("jobs.status_updated")));
    // job_ still has the old status here; the reload brings in the new one and rebuilds the caps
    // from it.
    QCoro::Task<void> reload = loadJob();
    co_await std::move(reload);
}

// Returns silently unless there is an invoice id and a client address and no other document action
// is running. Afterwards there are three outcomes: a sent mail shows the success toast, an
// exception shows the error toast, and a plain false shows nothing.
QCoro::Task<void> JobDetailState::emailInvoice() {
    if (!invoiceId_ || invoiceId_->isEmpty() || clientEmail_.isEmpty() || documentBusy_) co_return;
    const QPointer<QWidget> screen = screen_;
    const JobActionDeps deps = deps_;
    const Hooks hooks = hooks_;
    const QString invoiceId = *invoiceId_;
    const QString address = clientEmail_;
    // previewQuote and shareQuote test the same flag, so only one of the three can start at a
    // time.
    documentBusy_ = true;
    changed();
    bool sent = false;
    bool failed = false;
    try {
        if (hooks.emailInvoice) {
            QCoro::Task<bool> send = hooks.emailInvoice(screen, invoiceId, address);
            sent = co_await std::move(send);
        } else {
            const JobDetailHooks& links = jobDetailHooks();
            // Thrown inside the try, so a link that is not set ends in the same log line and toast
            // as a failed send.
            if (!links.emailInvoice) throw StateError(QStringLiteral("No invoice e-mail"));
            QCoro::Task<bool> send = links.emailInvoice(screen, invoiceId, detailRepoOf(deps), address, deps);
            sent = co_await std::move(send);
        }
    } catch (...) {
        failed = true;
        debugLog(kDetailTag + QStringLiteral("fatura maili hatası: ") + errorText(std::current_exception()));
    }
    if (!screen) co_return;
    documentBusy_ = false;
    changed();
    if (failed)
        showJobActionToast(deps, screen, true, translate(QStringLiteral("common.error")));
    else if (sent)
        showJobActionToast(deps, screen, false, translate(QStringLiteral("invoices.sent")));
}

// Collects job, client and invoice settings and lets the linked builder make the quote from them.
// No job gives an empty result. A client that cannot be read is tolerated, but a builder that is
// not set or that fails throws, and previewQuote and shareQuote catch that.
QCoro::Task<std::optional<PreparedQuote>> JobDetailState::prepareQuote() {
    if (!job_) co_return std::nullopt;
    // A copy, so that a job replaced during the waits does not put two versions into one quote.
    const Job job = *job_;
    const JobRepo repo = detailRepoOf(deps_);
    const InvoiceSettings settings = repo.settings().invoiceSettings();
    std::optional<Client> client;
    // Starts with the name stored on the job. If that is "Shop A" and the client record now says
    // "Shop B", the result carries "Shop B"; with no client, a failed read or an empty client
    // name, "Shop A" stays.
    QString name = job.clientName;
    const QString clientId = job.clientId.value_or(QString());
    if (!clientId.isEmpty()) {
        try {
            const ClientRepo clients(repo.deps());
            QCoro::Task<std::optional<Client>> read = clients.getClient(clientId);
            client = co_await std::move(read);
            if (client && !client->name.isEmpty()) name = client->name;
        } catch (...) {
            debugLog(QStringLiteral("Quote client fetch error: ") + errorText(std::current_exception()));
            client.reset();
        }
    }
    const JobDetailHooks& links = jobDetailHooks();
    if (!links.buildQuote) throw StateError(QStringLiteral("No quote builder"));
    // Taken out before the client is moved into the builder. Without a client it is empty, and
    // shareQuote then goes straight to the PDF instead of offering e-mail.
    const QString email = client ? client->email.trimmed() : QString();
    QCoro::Task<Json> build = links.buildQuote(job.toMap(), settings, std::move(client), repo);
    Json quote = co_await std::move(build);
    co_return PreparedQuote{email, name, std::move(quote)};
}

// Prepares the quote, asks for the line style, renders the PDF and opens it, each step only if the
// one before gave a result and the screen is still there. A dismissed style question simply falls
// through to the end, where documentBusy_ is lowered. The flag stays up until the preview's task
// has finished.
QCoro::Task<void> JobDetailState::previewQuote() {
    if (documentBusy_) co_return;
    const QPointer<QWidget> screen = screen_;
    const JobActionDeps deps = deps_;
    const Hooks hooks = hooks_;
    documentBusy_ = true;
    changed();
    try {
        QCoro::Task<std::optional<PreparedQuote>> prepare = prepareQuote();
        const std::optional<PreparedQuote> prepared = co_await std::move(prepare);
        std::optional<Json> chosen;
        if (prepared && screen) {
            QCoro::Task<std::optional<Json>> asked = askLineStyle(hooks, screen, prepared->quote);
            chosen = co_await std::move(asked);
        }
        if (chosen && screen) {
            showInfoToast(screen, translate(QStringLiteral("common.generating_pdf")));
            const InvoiceSettings settings = detailRepoOf(deps).settings().invoiceSettings();
            QCoro::Task<QByteArray> render = InvoicePdf::buildDocument(*chosen, settings);
            const QByteArray bytes = co_await std::move(render);
            if (screen) {
                const QString fileName = documentPreviewFileName(*chosen);
                if (hooks.previewPdf) {
                    QCoro::Task<void> shown = hooks.previewPdf(screen, bytes, fileName);
                    co_await std::move(shown);
                } else {
                    QCoro::Task<void> shown = openPdfPreview(bytes, fileName);
                    co_await std::move(shown);
                }
            }
        }
    } catch (...) {
        debugLog(QStringLiteral("Preview quote error: ") + errorText(std::current_exception()));
        showJobActionToast(deps, screen, true, translate(QStringLiteral("common.error")));
    }
    if (!screen) co_return;
    documentBusy_ = false;
    changed();
}

// Begins like previewQuote and then splits. With a client address and an open invoice gate the
// user chooses between e-mail and PDF; otherwise the PDF is saved at once. If no line style is
// chosen, ready stays empty and only the flag is lowered.
QCoro::Task<void> JobDetailState::shareQuote() {
    if (documentBusy_) co_return;
    const QPointer<QWidget> screen = screen_;
    const JobActionDeps deps = deps_;
    const Hooks hooks = hooks_;
    // Read before the waits, so the caps at the moment of the press decide. Missing caps count as
    // open, as in changeStatus.
    const bool invoiceable = !caps_ || caps_->invoiceGate().allowed;
    documentBusy_ = true;
    changed();
    std::optional<PreparedQuote> ready;
    try {
        QCoro::Task<std::optional<PreparedQuote>> prepare = prepareQuote();
        std::optional<PreparedQuote> prepared = co_await std::move(prepare);
        if (prepared && screen) {
            QCoro::Task<std::optional<Json>> asked = askLineStyle(hooks, screen, prepared->quote);
            std::optional<Json> chosen = co_await std::move(asked);
            if (chosen) {
                prepared->quote = std::move(*chosen);
                ready = std::move(prepared);
            }
        }
    } catch (...) {
        debugLog(QStringLiteral("Share quote (hazırlık) error: ") + errorText(std::current_exception()));
        showJobActionToast(deps, screen, true, translate(QStringLiteral("common.error")));
    }
    if (!screen) co_return;
    if (ready && !ready->clientEmail.isEmpty() && invoiceable) {
        // The choice is not waited for: the quote actions are free again while it is open.
        documentBusy_ = false;
        changed();
        // The actions run after this coroutine may have ended, so they capture copies of the quote
        // and the texts. Each asks the screen first and uses self only if it is still there,
        // because the state lives no longer than the screen.
        JobDetailState* self = this;
        const Json quote = ready->quote;
        const QString email = ready->clientEmail;
        const QString name = ready->clientName;
        // Holds translation keys, not finished labels: the hook receives the keys as they are,
        // while the action sheet picks the icon by key and translates it for the label.
        QList<QPair<QString, std::function<void()>>> choices;
        choices.append({QStringLiteral("clients.email_send_quote"), [self, screen, quote, email, name] {
                            if (screen) detach(self->emailQuote(quote, email, name), screen, kDetailTag);
                        }});
        choices.append({QStringLiteral("common.share_pdf"), [self, screen, quote] {
                            if (screen) detach(self->saveQuotePdf(quote), screen, kDetailTag);
                        }});
        if (hooks.shareChoice) {
            hooks.shareChoice(screen, choices);
        } else {
            QList<ActionSheetItem> items;
            for (const auto& [key, action] : choices) {
                ActionSheetItem item;
                item.icon =
                    key == QLatin1String("common.share_pdf") ? QStringLiteral("share") : QStringLiteral("email");
                item.label = translate(key);
                item.onTap = action;
                items << item;
            }
            detach(showActionSheet(items, screen), screen, kDetailTag);
        }
        co_return;
    }
    // Waited for, unlike the choice above, so that documentBusy_ stays up until the save has
    // ended.
    if (ready) {
        QCoro::Task<void> save = saveQuotePdf(ready->quote);
        co_await std::move(save);
        if (!screen) co_return;
    }
    documentBusy_ = false;
    changed();
}

// Leaves documentBusy_ alone: shareQuote holds it when it waits for this, and from the share
// choice it runs without it. Errors are caught, logged and shown here, so they do not reach
// shareQuote's own wait, which stands outside its try.
QCoro::Task<void> JobDetailState::saveQuotePdf(Json quote) {
    const QPointer<QWidget> screen = screen_;
    const JobActionDeps deps = deps_;
    const Hooks hooks = hooks_;
    try {
        if (screen) showInfoToast(screen, translate(QStringLiteral("common.generating_pdf")));
        if (hooks.saveQuotePdf) {
            QCoro::Task<void> save = hooks.saveQuotePdf(std::move(quote));
            co_await std::move(save);
        } else {
            const InvoiceSettings settings = detailRepoOf(deps).settings().invoiceSettings();
            QCoro::Task<void> save = saveDocumentPdf(std::move(quote), settings);
            co_await std::move(save);
        }
    } catch (...) {
        debugLog(QStringLiteral("Share quote (paylaşım) error: ") + errorText(std::current_exception()));
        showJobActionToast(deps, screen, true, translate(QStringLiteral("common.error")));
    }
}

// Gives the linked sender the quote, the client's name and address and the invoice language from
// the settings. Only an exception leads to a further toast here, and a sender that is not set is
// turned into one.
QCoro::Task<void> JobDetailState::emailQuote(Json quote, QString clientEmail, QString clientName) {
    const QPointer<QWidget> screen = screen_;
    const JobActionDeps deps = deps_;
    try {
        const JobDetailHooks& links = jobDetailHooks();
        if (!links.sendQuote) throw StateError(QStringLiteral("No e-mail hand-off"));
        const QString language = detailRepoOf(deps).settings().invoiceLanguage();
        if (screen) showInfoToast(screen, translate(QStringLiteral("common.generating_pdf")));
        QCoro::Task<bool> send = links.sendQuote(clientName, language, std::move(quote), clientEmail);
        co_await std::move(send);
    } catch (...) {
        debugLog(QStringLiteral("Quote email error: ") + errorText(std::current_exception()));
        showJobActionToast(deps, screen, true, translate(QStringLiteral("common.error")));
    }
}

// Ids settled on this page are remembered, so a late offer cannot bring a finished payment back:
// once "p1" is settled, another offer of "p1" is dropped, while "p2" takes the place in detached_.
void JobDetailState::offerDetachedPayment(HeldDetachedPayment payment) {
    if (settledDetached_.contains(payment.payment.id)) return;
    detached_ = std::move(payment);
    changed();
}

// Records that the held payment was not received. On success its id is remembered and the offer
// removed; on failure the offer stays, so it can be tried again. detachedBusy_ is shared with
// reattachDetachedPayment, which keeps the two opposite answers from running together.
QCoro::Task<void> JobDetailState::closeDetachedNotReceived() {
    if (!detached_ || detachedBusy_) co_return;
    const QPointer<QWidget> screen = screen_;
    const JobActionDeps deps = deps_;
    const PaymentRepo payments = detailRepoOf(deps).payments();
    // Copied because offerDetachedPayment may replace detached_ during the wait; the id remembered
    // afterwards must be the one that was marked.
    const QString paymentId = detached_->payment.id;
    const QString jobId = jobId_;
    detachedBusy_ = true;
    changed();
    bool failed = false;
    try {
        QCoro::Task<void> mark = payments.markDetachedNotReceived(paymentId);
        co_await std::move(mark);
        // Comes after the mark has succeeded and before the screen check, so it also happens when
        // the page was closed in the meantime.
        forgetDetachedVerdict(jobId);
    } catch (...) {
        failed = true;
        debugLog(kDetailTag + QStringLiteral("ayrık kapatma: ") + errorText(std::current_exception()));
    }
    if (!screen) co_return;
    detachedBusy_ = false;
    if (!failed) {
        settledDetached_.insert(paymentId);
        detached_.reset();
    }
    changed();
    showJobActionToast(
        deps, screen, failed,
        translate(failed ? QStringLiteral("common.error") : QStringLiteral("payments.detached_not_received_done")));
}

// Attaches the held payment to the job again, tries to finish the job, and then reloads it. A
// failed reattach keeps the offer for another try. Trouble while finishing the job does not count
// as failure here, since completeAfterReattach catches it.
QCoro::Task<void> JobDetailState::reattachDetachedPayment() {
    if (!detached_ || detachedBusy_) co_return;
    const QPointer<QWidget> screen = screen_;
    const JobActionDeps deps = deps_;
    const JobRepo repo = detailRepoOf(deps);
    const PaymentRepo payments = repo.payments();
    const QString paymentId = detached_->payment.id;
    const std::optional<double> amount = detached_->amount;
    const QString jobId = jobId_;
    const QString status = job_ ? job_->status : QString();
    detachedBusy_ = true;
    changed();
    bool failed = false;
    try {
        QCoro::Task<void> reattach = payments.reattachDetachedPayment(amount, paymentId);
        co_await std::move(reattach);
        forgetDetachedVerdict(jobId);
        QCoro::Task<void> complete = completeAfterReattach(repo, jobId, status);
        co_await std::move(complete);
    } catch (...) {
        failed = true;
        debugLog(kDetailTag + QStringLiteral("geri bağlama: ") + errorText(std::current_exception()));
    }
    if (!screen) co_return;
    detachedBusy_ = false;
    if (failed) {
        changed();
        showJobActionToast(deps, screen, true, translate(QStringLiteral("common.error")));
        co_return;
    }
    settledDetached_.insert(paymentId);
    detached_.reset();
    changed();
    showJobActionToast(deps, screen, false, translate(QStringLiteral("payments.detached_reattached")));
    // Brings in the status that completeAfterReattach may have changed; job_ still holds the
    // earlier one.
    QCoro::Task<void> reload = loadJob();
    co_await std::move(reload);
}

// Brings the job to DONE, with PENDING going through ACTIVE first. A status of "pending" is
// upper-cased, set to ACTIVE and then to DONE; "ACTIVE" takes only the last step; DONE and CANCEL
// are left alone. The payment is already attached by now, so an error is only logged, and a job
// whose second step fails stays ACTIVE.
QCoro::Task<void> JobDetailState::completeAfterReattach(JobRepo repo, QString jobId, QString status) {
    const QString current = status.toUpper();
    if (current == QLatin1String("DONE") || current == QLatin1String("CANCEL")) co_return;
    try {
        if (current == QLatin1String("PENDING")) {
            QCoro::Task<void> start = repo.changeStatus(jobId, QStringLiteral("ACTIVE"));
            co_await std::move(start);
        }
        QCoro::Task<void> done = repo.changeStatus(jobId, QStringLiteral("DONE"));
        co_await std::move(done);
    } catch (...) {
        debugLog(kDetailTag + QStringLiteral("geri bağlama sonrası DONE: ") + errorText(std::current_exception()));
    }
}

}  // namespace qw
