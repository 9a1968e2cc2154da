#pragma once
// A job's customer signature: signed on the pad, stored as a PNG through the job's file
// upload (queued while offline) and recorded on the job with its time and a history entry;
// replaced or removed with the earlier file taken out of storage afterwards.
#include "core/job.h"
#include "features/jobs/job_delete.h"
#include "features/jobs/job_repo.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

struct JobSignatureDeps {
    JobRepo repo = JobRepo::instance();
    // The pad: PNG bytes, or none when it was closed without saving (the signature pad
    // dialog when unset).
    std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context)> showPad;
    // The question before a removal and the toasts (the sheets and toasts when unset).
    JobActionDeps actions;
    // The screen's busy state around the store.
    std::function<void(bool)> setBusy;
    // Milliseconds since the epoch for the object name (the clock when unset).
    std::function<qint64()> nowMs;
};

// Opens the pad and stores what was signed on the job; the stored address, or none when
// nothing was signed, the screen went away or the store failed (told in a toast).
QCoro::Task<std::optional<QString>> captureJobSignature(QPointer<QWidget> screen, Job job, JobSignatureDeps deps = {});
// After the user confirmed: clears the job's signature, removes its file and notes it;
// true when it was removed.
QCoro::Task<bool> removeJobSignature(QPointer<QWidget> screen, Job job, JobSignatureDeps deps = {});

}  // namespace qw
