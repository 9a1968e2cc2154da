// What the job detail screen does behind its layout: the loads of the job and
// what hangs on it, the capabilities, the status change and the invoice e-mail.
// The delete action is in job_delete.cpp.
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "features/clients/client_email_doc_selection.h"
#include "features/clients/client_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_delete.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_records.h"
#include "features/payments/payment_repo.h"
#include "settings/settings_service.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

namespace qw {

namespace {

const QString kDetailTag = QStringLiteral("[JobDetail] ");

JobRepo& detailRepoOf(const JobActionDeps& deps) { return deps.repo ? *deps.repo : JobRepo::instance(); }

}  // namespace

JobDetailState::JobDetailState(QWidget* screen, JobActionDeps deps, Hooks hooks)
    : screen_(screen), deps_(std::move(deps)), hooks_(std::move(hooks)) {}

void JobDetailState::changed() const {
    if (screen_ && hooks_.changed) hooks_.changed();
}

QCoro::Task<void> JobDetailState::loadJob() {
    // The state lives as long as its screen: after each wait the screen is asked first.
    const QPointer<QWidget> screen = screen_;
    const JobRepo repo = detailRepoOf(deps_);
    const QString id = jobId_;
    const bool first = !job_;
    if (first && !loadRunning_) {
        loadRunning_ = true;
        loading_ = true;
        changed();
    }
    try {
        QCoro::Task<std::optional<Job>> read = repo.getJob(id);
        const std::optional<Job> job = co_await std::move(read);
        if (!screen) co_return;
        std::optional<std::optional<Invoice>> invoice;
        std::optional<std::vector<JobPaymentsTableData>> payments;
        if (first && job) {
            try {
                const InvoiceRepo invoices(repo.deps());
                QCoro::Task<std::optional<Invoice>> readInvoice = invoices.invoiceForJob(id);
                std::optional<Invoice> found = co_await std::move(readInvoice);
                const PaymentRepo paymentRepo = repo.payments();
                QCoro::Task<std::vector<JobPaymentsTableData>> readPayments = paymentRepo.jobPayments(id);
                std::vector<JobPaymentsTableData> rows = co_await std::move(readPayments);
                invoice = std::move(found);
                payments = std::move(rows);
            } catch (...) {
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
        refreshCaps();
        changed();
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

QCoro::Task<void> JobDetailState::checkInvoice() {
    const QPointer<QWidget> screen = screen_;
    const JobRepo repo = detailRepoOf(deps_);
    try {
        const InvoiceRepo invoices(repo.deps());
        QCoro::Task<std::optional<Invoice>> read = invoices.invoiceForJob(jobId_);
        const std::optional<Invoice> invoice = co_await std::move(read);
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

void JobDetailState::applyInvoice(std::optional<QString> invoiceId, std::optional<QString> invoiceNumber) {
    hasInvoice_ = invoiceId.has_value();
    invoiceId_ = std::move(invoiceId);
    invoiceNumber_ = std::move(invoiceNumber);
    refreshCaps();
    changed();
    if (screen_) detach(loadRefundDocument(invoiceId_), screen_, kDetailTag);
}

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

QCoro::Task<void> JobDetailState::loadClientEmail() {
    if (!job_) co_return;
    const QString clientId = job_->clientId.value_or(QString());
    if (clientId.isEmpty() || clientId == lastClientId_) co_return;
    const QPointer<QWidget> screen = screen_;
    const JobRepo repo = detailRepoOf(deps_);
    lastClientId_ = clientId;
    try {
        const ClientRepo clients(repo.deps());
        QCoro::Task<std::optional<Client>> read = clients.getClient(clientId);
        const std::optional<Client> client = co_await std::move(read);
        if (!screen) co_return;
        clientEmail_ = client ? client->email.trimmed() : QString();
        changed();
    } catch (...) {
        if (screen) lastClientId_.reset();
        debugLog(kDetailTag + QStringLiteral("müşteri e-postası okunamadı: ") + errorText(std::current_exception()));
    }
}

void JobDetailState::clientsChanged() {
    lastClientId_.reset();
    if (screen_) detach(loadClientEmail(), screen_, kDetailTag);
}

void JobDetailState::refreshCaps() {
    if (!job_) return;
    const int decimals = detailRepoOf(deps_).settings().decimalPlaces();
    caps_ = JobCaps::fromJob(*job_, summarizePaymentRows(decimals, payments_, job_->price), invoiceNumber_);
}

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

void JobDetailState::applyPayments(std::vector<JobPaymentsTableData> payments) {
    payments_ = std::move(payments);
    refreshCaps();
    changed();
}

QCoro::Task<void> JobDetailState::changeStatus(QString status) {
    if (!job_ || statusChanging_) co_return;
    const QPointer<QWidget> screen = screen_;
    const JobActionDeps deps = deps_;
    const Hooks hooks = hooks_;
    const QString id = job_->id;
    const JobGate gate = caps_ ? caps_->statusChangeGate(status) : JobGate::allow();
    if (!gate.allowed) {
        if (!gate.unlockable) {
            const JobCaps caps = caps_.value_or(JobCaps{});
            if (hooks.showBlockSheet) {
                QCoro::Task<void> shown = hooks.showBlockSheet(screen, gate, caps);
                co_await std::move(shown);
            } else {
                QCoro::Task<void> shown = showJobBlockSheet(screen, gate, caps);
                co_await std::move(shown);
            }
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
        statusChanging_ = false;
        if (!unlocked) co_return;
    }
    statusChanging_ = true;
    changed();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> change = detailRepoOf(deps).changeStatus(id, status);
        co_await std::move(change);
    } catch (const JobHasPaymentException&) {
        failure = translate(QStringLiteral("payments.locked_status"));
    } catch (const StatusTransitionException& e) {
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
    QCoro::Task<void> reload = loadJob();
    co_await std::move(reload);
}

QCoro::Task<void> JobDetailState::emailInvoice() {
    if (!invoiceId_ || invoiceId_->isEmpty() || clientEmail_.isEmpty() || documentBusy_) co_return;
    const QPointer<QWidget> screen = screen_;
    const JobActionDeps deps = deps_;
    const Hooks hooks = hooks_;
    const QString invoiceId = *invoiceId_;
    const QString address = clientEmail_;
    documentBusy_ = true;
    changed();
    bool sent = false;
    bool failed = false;
    try {
        if (hooks.emailInvoice) {
            QCoro::Task<bool> send = hooks.emailInvoice(screen, invoiceId, address);
            sent = co_await std::move(send);
        } else {
            QCoro::Task<bool> send = emailDocumentOfferMarkSent(screen, invoiceId, detailRepoOf(deps), address);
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

QCoro::Task<bool> emailDocumentOfferMarkSent(QPointer<QWidget> screen, QString invoiceId, JobRepo repo,
                                             QString address) {
    if (address.trimmed().isEmpty()) co_return false;
    const InvoiceRepo invoices(repo.deps());
    QCoro::Task<std::optional<Invoice>> read = invoices.getInvoice(invoiceId);
    const std::optional<Invoice> invoice = co_await std::move(read);
    if (!invoice || !screen) co_return false;
    const ClientEmailTools& tools = ClientEmailTools::shared();
    if (!tools.sendDocument) co_return false;
    const QString language = repo.settings().invoiceLanguage();
    showInfoToast(screen, translate(QStringLiteral("common.generating_pdf")));
    Json document = invoice->toMap();
    if (invoice->internalNotes == QLatin1String("__pos__")) {
        const PaymentRepo payments = repo.payments();
        QCoro::Task<void> card = payments.addCardDetails(document, invoice->id);
        co_await std::move(card);
    }
    QCoro::Task<bool> send = tools.sendDocument(invoice->clientName, language, document, false, address);
    const bool handed = co_await std::move(send);
    if (!handed || !screen) co_return false;
    QCoro::Task<std::optional<Invoice>> again = invoices.getInvoice(invoiceId);
    const std::optional<Invoice> now = co_await std::move(again);
    if (!now || !screen || now->status != QLatin1String("draft")) co_return false;
    ConfirmOptions options;
    options.confirmLabel = translate(QStringLiteral("common.yes"));
    options.cancelLabel = translate(QStringLiteral("common.no"));
    options.showCancel = true;
    options.dismissible = false;
    QCoro::Task<std::optional<bool>> asked =
        showConfirmSheet(screen, translate(QStringLiteral("invoices.mark_sent_after_email")),
                         translate(QStringLiteral("invoices.mark_as_sent")), options);
    const std::optional<bool> answer = co_await std::move(asked);
    if (answer != true || !screen) co_return false;
    QCoro::Task<bool> mark = invoices.markSent(invoiceId);
    co_return co_await std::move(mark);
}

}  // namespace qw
