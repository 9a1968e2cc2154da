/*
 * Works out which parts of a job may still take this device's value, from the other device's row
 * and the job's payments. jobConflictLock() fills a JobConflictCaps with status, refund and
 * payment facts, and jobConflictLockFromCaps() turns those into two flags without any I/O.
 * Payments come from the reader passed in, or else from jobHasPayment() on the sync engine's
 * database. A failure on the way ends with both flags off, so an unreadable job is locked.
 */
#include "sync/conflicts/job_conflict_lock.h"

#include "core/json.h"

#include "core/errors.h"
#include "core/log.h"
#include "data/app_database.h"
#include "sync/sql_call.h"
#include "sync/sync_engine.h"

#include <stdexcept>

namespace qw {

// The status is compared in upper case only, so whoever fills the caps must upper-case it first,
// as jobConflictLock() does.
bool JobConflictCaps::editAllowed() const {
    if (refunded || hasPayment) return false;
    return status != u"CANCEL" && status != u"ACTIVE" && status != u"DONE";
}

bool JobConflictCaps::invoiceAllowed() const { return !refunded && status != u"CANCEL"; }

// Notes can outlive the content: an ACTIVE job with a payment gives content locked and notes open,
// while a DONE job without one locks both.
JobConflictLock jobConflictLockFromCaps(const JobConflictCaps& caps) {
    JobConflictLock lock;
    lock.contentEditable = caps.editAllowed();
    if (!caps.invoiceAllowed())
        lock.notesEditable = false;
    else
        lock.notesEditable = caps.editAllowed() || caps.hasPayment;
    return lock;
}

QCoro::Task<bool> jobHasPayment(AppDatabase& db, QString userId, QString jobId) {
    // The values bind in placeholder order, job before user, the reverse of the parameters.
    QCoro::Task<SqlResult> read = sqlcall::select(
        db,
        QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM job_payments WHERE job_id = ? AND user_id = ? "
                       "AND deleted_at IS NULL AND status IN ('confirmed', 'pending')"),
        std::move(jobId), std::move(userId));
    const SqlResult r = co_await std::move(read);
    co_return !r.isEmpty() && r.at(0, 0).toReal() > 0;
}

QCoro::Task<JobConflictLock> jobConflictLock(QString table, Json otherRow, JobPaymentReader readPayment) {
    if (table != u"jobs") co_return JobConflictLock{};
    try {
        const Job job = Job::fromMap(otherRow);
        JobConflictCaps caps;
        caps.status = job.status.toUpper();
        caps.refunded = job.refundedAt.has_value();
        if (readPayment) {
            QCoro::Task<bool> read = readPayment(job);
            caps.hasPayment = co_await std::move(read);
        } else {
            // The row names its owner, but only the signed-in user's payments count.
            SyncEngine& engine = SyncEngine::instance();
            const std::optional<QString> user = engine.currentUserId();
            if (!user || user->isEmpty()) throw std::runtime_error("nobody is signed in");
            QCoro::Task<bool> read = jobHasPayment(engine.database(), *user, job.id);
            caps.hasPayment = co_await std::move(read);
        }
        co_return jobConflictLockFromCaps(caps);
    } catch (...) {
        debugLog(QStringLiteral("[Cakisma] iş kilidi okunamadı: ") + errorText(std::current_exception()));
    }
    // Reached only through the catch, since the try block returns on success.
    co_return JobConflictLock{false, false};
}

}  // namespace qw
