#pragma once
// Which fields of a job may still take this device's value in a conflict,
// judged from the other device's row and what the job carries (payments,
// refund, status).
#include "core/job.h"
#include "core/json_fwd.h"
#include "sync/conflicts/conflict_detection.h"

#include <QCoroTask>
#include <QString>
#include <functional>

namespace qw {

class AppDatabase;

struct JobConflictLock {
    bool contentEditable = true;
    bool notesEditable = true;
    JobConflictRights rights() const { return JobConflictRights{contentEditable, notesEditable}; }
    bool operator==(const JobConflictLock&) const = default;
};

// What the job's gates read: its status, whether it was refunded and whether
// confirmed or pending payments above zero exist.
struct JobConflictCaps {
    QString status;
    bool refunded = false;
    bool hasPayment = false;
    // The job's content may change.
    bool editAllowed() const;
    // A document may be made for the job.
    bool invoiceAllowed() const;
};

// Whether the job has confirmed or pending payments above zero.
using JobPaymentReader = std::function<QCoro::Task<bool>(Job job)>;

// Reads the job's payments from the local database, only those of `userId`.
QCoro::Task<bool> jobHasPayment(AppDatabase& db, QString userId, QString jobId);
JobConflictLock jobConflictLockFromCaps(const JobConflictCaps& caps);

// Both flags true for any table but jobs. Never throws: a failure is logged
// and locks both. By default payments are read from the sync engine's
// database for its signed-in user (nobody signed in locks both).
QCoro::Task<JobConflictLock> jobConflictLock(QString table, Json otherRow, JobPaymentReader readPayment = {});

}  // namespace qw
