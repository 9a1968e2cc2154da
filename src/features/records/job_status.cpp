/*
 * Decides which status changes, edits and invoices a job permits, and supplies the texts, icons
 * and colours for its status. JobCaps::fromJob condenses a job and its payment summary into flags;
 * the gates read only those flags and answer with a JobGate, whose reason jobBlockReasonText turns
 * into a message. The flags are a snapshot, so they must be built again after the job or its
 * payments change. Other functions clean payment notes, hold a process-wide map of detached card
 * payments and build the parameters of backend calls.
 */
#include "features/records/job_status.h"

#include "core/json_values.h"
#include "core/translations.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QUuid>

namespace qw {

namespace {

const QString kPending = QStringLiteral("PENDING");
const QString kActive = QStringLiteral("ACTIVE");
const QString kDone = QStringLiteral("DONE");
const QString kCancel = QStringLiteral("CANCEL");

// Holds bare pointers, so they must point to string literals and to palette roles that live as
// long as the program.
struct StatusLook {
    const char* labelKey;
    const char* icon;
    const ColorRole* color;
};

// The one place that ties a status to its look; label, icon and colour each add their own fallback
// when this returns none.
std::optional<StatusLook> lookOf(const QString& status) {
    const QString s = status.toUpper();
    if (s == kPending) return StatusLook{QW_TR_KEY("jobs.status_pending"), "schedule_rounded", &Palette::jobPending};
    if (s == kActive) return StatusLook{QW_TR_KEY("jobs.status_active"), "autorenew_rounded", &Palette::jobActive};
    if (s == kDone) return StatusLook{QW_TR_KEY("jobs.status_done"), "check_circle_rounded", &Palette::jobDone};
    if (s == kCancel) return StatusLook{QW_TR_KEY("jobs.status_cancel"), "cancel_rounded", &Palette::jobCancelled};
    return std::nullopt;
}

QString newOpId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

const QMap<QString, QStringList>& jobStatusTransitions() {
    static const QMap<QString, QStringList> table = {
        {kPending, {kActive, kCancel}},
        {kActive, {kDone, kCancel, kPending}},
        {kDone, {kActive, kPending}},
        {kCancel, {kPending}},
    };
    return table;
}

// An unknown `from` gives false, and so does staying put, since no status lists itself.
bool isAllowedJobTransition(const QString& from, const QString& to) {
    const auto it = jobStatusTransitions().constFind(from);
    return it != jobStatusTransitions().cend() && it->contains(to);
}

JobCaps JobCaps::fromJob(const Job& job, const JobPaymentSummary& payments, const std::optional<QString>& invoice) {
    JobCaps caps;
    caps.status = job.status.toUpper();
    caps.refunded = job.refundedAt.has_value();
    // A pending amount locks the job just as a confirmed one does.
    caps.hasPayment = payments.confirmed > 0 || payments.pending > 0;
    caps.hasInvoice = invoice && !invoice->isEmpty();
    caps.invoice = invoice;
    return caps;
}

// The order of the tests decides which reason the user sees: a refunded job reports the refund
// even when the move is not in the table either. The payment test comes last, so the unlockable
// answer is given only for a move the table permits. With a payment, DONE to ACTIVE is blocked as
// hasPayment, while ACTIVE to DONE is allowed.
JobGate JobCaps::statusChangeGate(const QString& target) const {
    const QString t = target.toUpper();
    if (t == status) return JobGate::blocked(JobBlockReason::notApplicable);
    if (refunded) return JobGate::blocked(JobBlockReason::refunded);
    if (!isAllowedJobTransition(status, t)) return JobGate::blocked(JobBlockReason::invalidTransition);
    // Cancelling or leaving DONE would orphan a recorded payment.
    if ((t == kCancel || status == kDone) && hasPayment) return JobGate::blocked(JobBlockReason::hasPayment);
    return JobGate::allow();
}

JobGate JobCaps::invoiceGate() const {
    if (refunded) return JobGate::blocked(JobBlockReason::refunded);
    if (status == kCancel) return JobGate::blocked(JobBlockReason::cancelled);
    return JobGate::allow();
}

// Payment is tested before the status, so a DONE job with a payment answers hasPayment, which can
// be unlocked, and without one invalidTransition, which cannot. PENDING gets through, as does a
// status outside the four known ones.
JobGate JobCaps::editGate() const {
    if (refunded) return JobGate::blocked(JobBlockReason::refunded);
    if (hasPayment) return JobGate::blocked(JobBlockReason::hasPayment);
    if (status == kCancel) return JobGate::blocked(JobBlockReason::cancelled);
    if (status == kActive || status == kDone) return JobGate::blocked(JobBlockReason::invalidTransition);
    return JobGate::allow();
}

QString jobBlockReasonText(std::optional<JobBlockReason> reason, const QString& invoiceNumber) {
    if (!reason) return translate(QStringLiteral("common.error"));
    switch (*reason) {
    case JobBlockReason::refunded: return translate(QStringLiteral("jobs.refunded_locked"));
    case JobBlockReason::hasInvoice:
        return translateArgs(QStringLiteral("payments.unlock_invoice_first"), {invoiceNumber});
    case JobBlockReason::hasPayment: return translate(QStringLiteral("payments.locked_status"));
    case JobBlockReason::cancelled: return translate(QStringLiteral("jobs.cannot_invoice_canceled"));
    case JobBlockReason::invalidTransition: return translate(QStringLiteral("jobs.invalid_transition"));
    // Leaves the switch for the generic error below. With no default branch, compilers can warn
    // when a new reason lacks a text.
    case JobBlockReason::notApplicable: break;
    }
    return translate(QStringLiteral("common.error"));
}

QString jobStatusLabel(const QString& status) {
    const auto look = lookOf(status);
    return look ? translate(QString::fromLatin1(look->labelKey)) : status;
}

QString jobStatusIcon(const QString& status) {
    const auto look = lookOf(status);
    return QString::fromLatin1(look ? look->icon : "circle");
}

QColor jobStatusColor(const QString& status, bool dark) {
    const auto look = lookOf(status);
    return (look ? *look->color : Palette::jobOther).forMode(dark);
}

QColor jobStatusColor(const QString& status) { return jobStatusColor(status, ThemeService::instance().isDark()); }

std::optional<QString> alignedMethodToRestore(const QString& from, const QString& to, const QString& current) {
    const QString f = from.trimmed().toUpper();
    const QString t = to.trimmed().toUpper();
    const QString c = current.trimmed().toUpper();
    // With from "cash", to "CARD" and a current "card" the result is "cash". If the current method
    // is "TRANSFER", it was changed since and stays, so the result is none.
    if (f.isEmpty() || t.isEmpty() || t != c || f == c) return std::nullopt;
    return from.trimmed();
}

Json parsePaymentNote(const std::optional<QString>& note) {
    return parseJsonObjectOrNull(note.value_or(QString())).value_or(Json::object());
}

std::optional<QString> stripDetachedMark(const std::optional<QString>& note) {
    Json object = parsePaymentNote(note);
    // Covers plain text, a blank note and "{}": each goes back untouched, not rewritten as JSON.
    if (object.empty()) return note;
    object.erase("detached");
    // Tested after the erase, so {"detached":true,"_metin":"at door"} becomes "at door" again.
    // With another key beside "_metin" the note stays JSON, and with "detached" alone it becomes
    // none.
    if (object.size() == 1 && object.contains("_metin")) {
        const Json& text = object["_metin"];
        if (text.is_null()) return std::nullopt;
        return textFormOf(text);
    }
    if (object.empty()) return std::nullopt;
    return QString::fromStdString(object.dump());
}

// Returns the map itself, so callers change the shared entries directly; an entry stays until it
// is removed, for instance by forgetDetachedVerdict.
QHash<QString, DetachedCardPayment>& detachedVerdictCache() {
    static QHash<QString, DetachedCardPayment> cache;
    return cache;
}

void forgetDetachedVerdict(const QString& jobId) { detachedVerdictCache().remove(jobId); }

// The same id is stored in opId and in p_op_id, so a queued operation can carry the id the call
// was made with. Building the call again gives a new id, so keep this object for a repeat.
JobProcedureCall changeJobStatusCall(const QString& jobId, const QString& newStatus) {
    JobProcedureCall call{newOpId(), Json::object()};
    call.params["p_job_id"] = jobId.toStdString();
    call.params["p_new_status"] = newStatus.toUpper().toStdString();
    call.params["p_op_id"] = call.opId.toStdString();
    return call;
}

JobProcedureCall adjustJobInventoryCall(const QString& jobId, const Json& newUsedItems) {
    JobProcedureCall call{newOpId(), Json::object()};
    call.params["p_job_id"] = jobId.toStdString();
    call.params["p_new_used_items"] = newUsedItems;
    call.params["p_op_id"] = call.opId.toStdString();
    return call;
}

// Matches the exact, case-sensitive item value; an unknown one gives none, so a new menu item
// needs a line here.
std::optional<JobMenuAction> jobMenuActionFor(const QString& value) {
    if (value == QLatin1String("preview_quote")) return JobMenuAction::previewQuote;
    if (value == QLatin1String("quote")) return JobMenuAction::shareQuote;
    if (value == QLatin1String("send_invoice")) return JobMenuAction::emailInvoice;
    return std::nullopt;
}

}  // namespace qw
