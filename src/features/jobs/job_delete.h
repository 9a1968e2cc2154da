#pragma once
// Deleting a job from its detail screen or from the jobs list: what a job's
// capabilities are, the delete check with the payment unlock it may offer,
// the unlock itself (clearing the job's payment rows after the user agreed),
// and the delete action with its confirmation and messages.
#include "core/enum_names.h"
#include "core/enums.h"
#include "core/job.h"
#include "core/json.h"
#include "data/tables/job_payments_table.h"
#include "features/jobs/job_status_actions.h"
#include "features/records/job_status.h"

#include <QCoroTask>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

QW_ENUM(UnlockSonrasi, durumDegisir, isKalir, isSilinir)

class JobRepo;

// What the delete check found.
struct JobDeleteCheck {
    JobDeleteGate outcome = JobDeleteGate::proceed;
    std::optional<JobGate> gate;  // only when blocked
    std::optional<JobCaps> caps;  // absent when cancelled
};

// The questions and messages of the job actions; unset ones use the sheets and toasts.
struct JobActionDeps {
    JobRepo* repo = nullptr;  // JobRepo::instance() when unset
    // A question with a confirm and a cancel button: true only when confirmed.
    std::function<QCoro::Task<bool>(QWidget* context, QString title, QString message, QString confirmLabel)> confirm;
    // A toast over the context.
    std::function<void(QWidget* context, bool error, QString text)> toast;
};

// The question through deps.confirm, else a confirm sheet with a cancel button: true only
// when confirmed.
QCoro::Task<bool> askJobQuestion(JobActionDeps deps, QWidget* context, QString title, QString message,
                                 QString confirmLabel);
// A success or error toast through deps.toast, else the app's toasts; nothing without a context.
void showJobActionToast(const JobActionDeps& deps, QWidget* context, bool error, const QString& text);

// The refusal of a deletion, in this order: refunded, a recorded payment
// (which the user may clear), an invoice; else allowed.
JobGate jobDeleteGate(const JobCaps& caps);

// Clears the job's payment rows once the user agreed to what the message
// lists; true when the caller may go on (nothing to clear, or cleared), false
// when signed out, when `context` went away or when the user declined.
QCoro::Task<bool> unlockJobPayments(QPointer<QWidget> context, QString jobId, UnlockSonrasi after,
                                    JobActionDeps deps = {});

// The delete check: proceed, blocked (with the gate), or cancelled (the screen
// went away, or the user kept the payment). A payment lock is offered for
// unlocking, after which the capabilities are read again.
QCoro::Task<JobDeleteCheck> checkJobDelete(QPointer<QWidget> context, Job job,
                                           std::optional<JobCaps> caps = std::nullopt, JobActionDeps deps = {});

// Sets the job's payment method back to what it was before the payments
// aligned it, when the job still has the method the last alignment set.
QCoro::Task<void> revertAlignedPaymentMethod(QString jobId, QString currentMethod, JobRepo* repo = nullptr);

// The payment lock dialog of a gate: for an invoice block with `openInvoice` given,
// "invoices.open_invoice" (which runs it) and a cancel button; otherwise only "common.ok".
QCoro::Task<void> showPaymentLockDialog(QWidget* context, JobGate gate, JobCaps caps,
                                        std::function<void()> openInvoice = {});

// A quote of the job, ready to be shown or sent: the client's address and name, and the map.
struct PreparedQuote {
    QString clientEmail;
    QString clientName;
    Json quote;
};

// What the job detail screen holds and does behind its layout: the job with
// its invoice, credit note, payments and client address, what the job allows,
// the loads, the status change and the delete action. Every step after a wait
// asks first whether the screen is still there.
class JobDetailState {
public:
    struct Hooks {
        // Records the moment the screen starts deleting its own record.
        std::function<void()> markDeleteStarted;
        // Closes the screen after the deletion.
        std::function<void()> close;
        // Shows the payment lock dialog (showPaymentLockDialog when unset).
        std::function<QCoro::Task<void>(QWidget*, JobGate, JobCaps)> showBlockSheet;
        // Opens the job's invoice from the lock dialog; without it the dialog only explains.
        std::function<void(QString invoiceId)> openInvoice;
        // The state changed: the screen redraws.
        std::function<void()> changed;
        // The payment unlock a blocked status change offers (unlockJobPayments when unset).
        std::function<QCoro::Task<bool>(QPointer<QWidget>, QString jobId, UnlockSonrasi)> unlock;
        // Hands the invoice to the client by e-mail; true when it went out (or was saved).
        std::function<QCoro::Task<bool>(QWidget*, QString invoiceId, QString address)> emailInvoice;
        // The quote's line-style question (chooseQuoteLineStyle when unset).
        std::function<QCoro::Task<std::optional<Json>>(QWidget*, Json quote)> chooseLineStyle;
        // Shows a rendered PDF (openPdfPreview when unset).
        std::function<QCoro::Task<void>(QWidget*, QByteArray pdf, QString fileName)> previewPdf;
        // Offers the quote's PDF in the save dialog (saveDocumentPdf when unset).
        std::function<QCoro::Task<void>(Json quote)> saveQuotePdf;
        // The choice between e-mailing and saving a quote: labels and actions in order (an
        // action sheet when unset; not awaited).
        std::function<void(QWidget*, QList<QPair<QString, std::function<void()>>>)> shareChoice;
    };

    JobDetailState(QWidget* screen, JobActionDeps deps = {}, Hooks hooks = {});

    void setJobId(QString id) { jobId_ = std::move(id); }
    const QString& jobId() const { return jobId_; }
    void setJob(std::optional<Job> job) { job_ = std::move(job); }
    const std::optional<Job>& job() const { return job_; }
    void setCaps(std::optional<JobCaps> caps) { caps_ = std::move(caps); }
    const std::optional<JobCaps>& caps() const { return caps_; }

    bool loading() const { return loading_; }
    bool statusChanging() const { return statusChanging_; }
    bool documentBusy() const { return documentBusy_; }
    bool amountsHidden() const { return amountsHidden_; }
    void setAmountsHidden(bool hidden) { amountsHidden_ = hidden; }
    bool hasInvoice() const { return hasInvoice_; }
    const std::optional<QString>& invoiceId() const { return invoiceId_; }
    const std::optional<QString>& invoiceNumber() const { return invoiceNumber_; }
    const std::optional<QString>& creditNoteId() const { return creditNoteId_; }
    const std::optional<QString>& creditNoteNumber() const { return creditNoteNumber_; }
    const QString& clientEmail() const { return clientEmail_; }
    const std::vector<JobPaymentsTableData>& payments() const { return payments_; }
    // The card payment detached from the job that the page offers to settle, and whether one of
    // its two actions runs.
    const std::optional<HeldDetachedPayment>& detachedPayment() const { return detached_; }
    bool detachedBusy() const { return detachedBusy_; }

    // Reads the job (and, on the first load, its invoice and payments), then the client's
    // address and the invoice again. A missing job: "common.not_found".
    QCoro::Task<void> loadJob();
    QCoro::Task<void> checkInvoice();
    QCoro::Task<void> loadRefundDocument(std::optional<QString> invoiceId);
    QCoro::Task<void> loadClientEmail();
    // The capabilities from the job, its payments (amount less tip) and the invoice number.
    void refreshCaps();
    // The status buttons: the gate, the unlock it may offer, then the change with its toasts.
    QCoro::Task<void> changeStatus(QString status);
    // The invoice to the client's address; "invoices.sent" when it was marked sent.
    QCoro::Task<void> emailInvoice();

    // The quote of the job with its client's texts; none without a job.
    QCoro::Task<std::optional<PreparedQuote>> prepareQuote();
    // The quote's PDF in the preview, after the line-style question.
    QCoro::Task<void> previewQuote();
    // The quote to the client's e-mail or into a file: the choice when the client has an
    // address and the job may be invoiced, else the save dialog.
    QCoro::Task<void> shareQuote();
    QCoro::Task<void> saveQuotePdf(Json quote);
    QCoro::Task<void> emailQuote(Json quote, QString clientEmail, QString clientName);

    // Holds the detached payment the page's recovery check found; one this state already
    // settled is not offered again.
    void offerDetachedPayment(HeldDetachedPayment payment);
    // The shop did not get the money: the payment stays failed, without its detached mark.
    QCoro::Task<void> closeDetachedNotReceived();
    // The money did arrive: the payment is confirmed again (with the amount the provider
    // answered), the job is completed and loaded again.
    QCoro::Task<void> reattachDetachedPayment();
    // After a re-attach: a job that is neither DONE nor cancelled goes to DONE (a PENDING one
    // through ACTIVE). Failures are only logged.
    static QCoro::Task<void> completeAfterReattach(JobRepo repo, QString jobId, QString status);

    // What the screen's watchers bring.
    void applyJob(std::optional<Job> job);
    void applyPayments(std::vector<JobPaymentsTableData> payments);
    void applyInvoice(std::optional<QString> invoiceId, std::optional<QString> invoiceNumber);
    // The clients table changed: the address is read again.
    void clientsChanged();

    // The payment lock dialog for a blocked action; it offers the invoice when the block is the
    // job's invoice and the invoice is known.
    QCoro::Task<void> showPaymentLock(JobGate gate);

    // Check, then "jobs.delete_title" with the stock or no-stock message.
    QCoro::Task<void> confirmDelete();
    // The deletion and its toast; the screen closes after a success.
    QCoro::Task<void> deleteConfirmed();

private:
    void changed() const;
    bool open() const { return !screen_.isNull(); }

    QPointer<QWidget> screen_;
    JobActionDeps deps_;
    Hooks hooks_;
    QString jobId_;
    std::optional<Job> job_;
    std::optional<JobCaps> caps_;
    bool loading_ = true;
    bool loadRunning_ = false;
    bool statusChanging_ = false;
    bool documentBusy_ = false;
    bool amountsHidden_ = false;
    bool hasInvoice_ = false;
    std::optional<QString> invoiceId_;
    std::optional<QString> invoiceNumber_;
    std::optional<QString> creditNoteId_;
    std::optional<QString> creditNoteNumber_;
    QString clientEmail_;
    std::optional<QString> lastClientId_;
    std::vector<JobPaymentsTableData> payments_;
    std::optional<HeldDetachedPayment> detached_;
    bool detachedBusy_ = false;
    QSet<QString> settledDetached_;
};

}  // namespace qw
