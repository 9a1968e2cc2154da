#pragma once
// The job status machine and what a job allows in its present state: the
// transition table, the gates that screens ask before acting, the refusal
// texts, how a status is shown, and the backend procedure parameters of a
// status or stock change.
#include "core/enum_names.h"
#include "core/job.h"
#include "data/tables/job_payments_table.h"
#include "features/records/job_payment_summary.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qw {

class JobRepo;

QW_ENUM(JobBlockReason, refunded, hasInvoice, hasPayment, cancelled, invalidTransition, notApplicable)
QW_ENUM(JobDeleteGate, proceed, cancelled, blocked)

// Status -> the statuses it may move to, in the order the screens offer them.
const QMap<QString, QStringList>& jobStatusTransitions();

// The table lookup as given: callers pass upper-cased statuses.
bool isAllowedJobTransition(const QString& from, const QString& to);

// The answer of a gate. Only the payment lock can be lifted by the user.
struct JobGate {
    bool allowed = true;
    std::optional<JobBlockReason> reason;
    bool unlockable = false;

    static JobGate allow() { return {}; }
    static JobGate blocked(JobBlockReason reason) { return {false, reason, reason == JobBlockReason::hasPayment}; }

    bool operator==(const JobGate&) const = default;
};

// What a job allows now.
struct JobCaps {
    QString status;  // upper-cased
    bool refunded = false;
    bool hasPayment = false;
    bool hasInvoice = false;
    std::optional<QString> invoice;

    static JobCaps fromJob(const Job& job, const JobPaymentSummary& payments,
                           const std::optional<QString>& invoice = std::nullopt);
    // The signed-in user's invoice and payments of the job read now (job_delete.cpp); an
    // unreadable one counts as none and is logged under the caller's tag. Signed out: no
    // payment and no invoice.
    static QCoro::Task<JobCaps> forJob(Job job, const JobRepo* repo = nullptr,
                                       QString logTag = QStringLiteral("[JobCaps] "));

    JobGate statusChangeGate(const QString& target) const;
    JobGate invoiceGate() const;
    JobGate editGate() const;
};

// The user's text for a refusal; no reason gives the generic error.
QString jobBlockReasonText(std::optional<JobBlockReason> reason, const QString& invoiceNumber = {});

// How a status is shown; the status is upper-cased first and any other value
// shows itself with a plain circle.
QString jobStatusLabel(const QString& status);
QString jobStatusIcon(const QString& status);
QColor jobStatusColor(const QString& status, bool dark);
// In the current theme.
QColor jobStatusColor(const QString& status);

// The method to put back after payments aligned a job's method from `from` to
// `to`: `from` trimmed, when both are set, the job still has `to` and `from` differs
// (trimmed, any case); else none.
std::optional<QString> alignedMethodToRestore(const QString& from, const QString& to, const QString& current);

// A payment note as a map: a blank note, one that is not JSON or a JSON value other than an
// object give the empty map.
Json parsePaymentNote(const std::optional<QString>& note);

// A payment note without its detached mark: plain text comes back as it is;
// a JSON note loses "detached", and what is left is either the former plain
// text ("_metin"), nothing, or the remaining object as JSON text.
std::optional<QString> stripDetachedMark(const std::optional<QString>& note);

// A card payment taken off its job whose money the provider may still hold,
// with what the provider answered about it.
struct DetachedCardPayment {
    JobPaymentsTableData payment;
    Json context;
};
// The process-wide map job id -> detached card payment; starts empty.
QHash<QString, DetachedCardPayment>& detachedVerdictCache();
void forgetDetachedVerdict(const QString& jobId);

// One remote procedure call with the operation id that also goes with the
// queued operation when the call cannot be made.
struct JobProcedureCall {
    QString opId;
    Json params;
};
// change_job_status: {"p_job_id", "p_new_status" (upper-cased), "p_op_id"}, a new id per call.
JobProcedureCall changeJobStatusCall(const QString& jobId, const QString& newStatus);
// adjust_job_inventory: {"p_job_id", "p_new_used_items", "p_op_id"}, a new id per call.
JobProcedureCall adjustJobInventoryCall(const QString& jobId, const Json& newUsedItems);

// The job detail screen's overflow menu: item value -> action.
enum class JobMenuAction { previewQuote, shareQuote, emailInvoice };
std::optional<JobMenuAction> jobMenuActionFor(const QString& value);

}  // namespace qw
