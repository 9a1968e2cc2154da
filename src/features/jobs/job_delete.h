#pragma once
// Deleting a job from its detail screen or from the jobs list: what a job's
// capabilities are, the delete check with the payment unlock it may offer,
// the unlock itself (clearing the job's payment rows after the user agreed),
// and the delete action with its confirmation and messages.
#include "core/enum_names.h"
#include "core/enums.h"
#include "core/job.h"
#include "features/jobs/job_status.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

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

// The block explanation sheet of a gate: "invoices.open_invoice" opens the
// invoice when the job has one and `openInvoice` is given, else "common.ok".
QCoro::Task<void> showJobBlockSheet(QWidget* context, JobGate gate, JobCaps caps,
                                    std::function<void()> openInvoice = {});

// The delete action of the job detail screen (and of a jobs list row): the
// check, the block sheet or the confirmation, then the deletion with its
// messages. The screen hands in what it holds and how it closes.
class JobDetailState {
public:
    struct Hooks {
        // Records the moment the screen starts deleting its own record.
        std::function<void()> markDeleteStarted;
        // Closes the screen after the deletion.
        std::function<void()> close;
        // Shows the block sheet (showJobBlockSheet when unset).
        std::function<QCoro::Task<void>(QWidget*, JobGate, JobCaps)> showBlockSheet;
    };

    JobDetailState(QWidget* screen, JobActionDeps deps = {}, Hooks hooks = {});

    void setJob(std::optional<Job> job) { job_ = std::move(job); }
    const std::optional<Job>& job() const { return job_; }
    void setCaps(std::optional<JobCaps> caps) { caps_ = std::move(caps); }
    const std::optional<JobCaps>& caps() const { return caps_; }

    // Check, then "jobs.delete_title" with the stock or no-stock message.
    QCoro::Task<void> confirmDelete();
    // The deletion and its toast; the screen closes after a success.
    QCoro::Task<void> deleteConfirmed();

private:
    QPointer<QWidget> screen_;
    JobActionDeps deps_;
    Hooks hooks_;
    std::optional<Job> job_;
    std::optional<JobCaps> caps_;
};

}  // namespace qw
