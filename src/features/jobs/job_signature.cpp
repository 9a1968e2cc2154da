/*
 * Two coroutines change a job's signature and share one order: write the job, let the earlier file
 * go, then add a history entry. Capturing first awaits the pad and the upload, since the job needs
 * the address the upload returns. The screen is held in a QPointer that is tested again after
 * waits, so a closed screen loses its toasts while a store already under way goes on. Failures of
 * these steps are caught here and come back as none or false.
 */
#include "features/jobs/job_signature.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/records/job_row.h"
#include "ui/signature_pad.h"

#include <QDateTime>

namespace qw {

namespace {

// Does nothing once the screen is gone, so the callback is not run for a destroyed widget, nor
// when no callback was given.
void setBusy(const JobSignatureDeps& deps, const QPointer<QWidget>& screen, bool on) {
    if (screen && deps.setBusy) deps.setBusy(on);
}

}  // namespace

QCoro::Task<std::optional<QString>> captureJobSignature(QPointer<QWidget> screen, Job job, JobSignatureDeps deps) {
    if (!screen) co_return std::nullopt;
    QCoro::Task<std::optional<QByteArray>> signing =
        deps.showPad ? deps.showPad(screen.data()) : showSignaturePad(screen.data());
    const std::optional<QByteArray> png = co_await std::move(signing);
    // An empty image counts as nothing signed, the same as closing the pad. This is the last point
    // where a vanished screen stops the work; later checks only skip the toasts and the busy
    // state.
    if (!png || png->isEmpty() || !screen) co_return std::nullopt;
    setBusy(deps, screen, true);
    const QString previous = job.signatureUrl;
    std::optional<QString> stored;
    try {
        const qint64 now = deps.nowMs ? deps.nowMs() : QDateTime::currentMSecsSinceEpoch();
        const QString name = storageFileName(
            jobFileLabel(job.title, job.id) + QLatin1Char(' ') + translate(QStringLiteral("jobs.signature")), 0,
            QStringLiteral("png"), QStringLiteral("signature"), QStringLiteral("job_signature"), 0, now);
        QCoro::Task<QString> uploading =
            deps.repo.uploadFile(name, *png, QStringLiteral("image/png"), QStringLiteral("signature_url"), job.id);
        const QString address = co_await std::move(uploading);
        // An upload that gives back no address becomes the exception caught below, so the job
        // stays unwritten and the user sees the stuck-file toast instead of the general error.
        if (address.isEmpty()) throw DosyaYuklenemediException();
        Json changes{{"signature_url", address.toStdString()}, {"signed_at", nowUtcIso().toStdString()}};
        QCoro::Task<void> writing = deps.repo.updateJob(job.id, changes);
        co_await std::move(writing);
        // The old file goes only after the job points at the new one, so a failed write leaves the
        // earlier file untouched. With equal addresses nothing is deleted, as that would take away
        // the signature just stored.
        if (!previous.isEmpty() && previous != address)
            detach(deps.repo.deleteStoredFile(previous), nullptr, QStringLiteral("JobSignature"));
        QCoro::Task<void> noting = deps.repo.addHistory(
            job.id, previous.isEmpty() ? QStringLiteral("signature_added") : QStringLiteral("signature_replaced"));
        co_await std::move(noting);
        stored = address;
        if (screen)
            showJobActionToast(deps.actions, screen.data(), false, translate(QStringLiteral("jobs.signature_saved")));
    } catch (const DosyaYuklenemediException&) {
        debugLog(QStringLiteral("Signature save error: ") + errorText(std::current_exception()));
        if (screen)
            showJobActionToast(deps.actions, screen.data(), true, translate(QStringLiteral("sync.stuck_file_title")));
    } catch (...) {
        debugLog(QStringLiteral("Signature save error: ") + errorText(std::current_exception()));
        if (screen) showJobActionToast(deps.actions, screen.data(), true, translate(QStringLiteral("common.error")));
    }
    // Success and both handlers come through here, so busy does not stay on after a failed store.
    setBusy(deps, screen, false);
    co_return stored;
}

QCoro::Task<bool> removeJobSignature(QPointer<QWidget> screen, Job job, JobSignatureDeps deps) {
    if (!screen || job.signatureUrl.isEmpty()) co_return false;
    const QString previous = job.signatureUrl;
    QCoro::Task<bool> asking = askJobQuestion(
        deps.actions, screen.data(), translate(QStringLiteral("jobs.remove_signature")),
        translate(QStringLiteral("jobs.remove_signature_confirm")), translate(QStringLiteral("common.delete")));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !screen) co_return false;
    try {
        // The nulls clear the address and the time in one write, so neither is left without the
        // other.
        Json changes{{"signature_url", nullptr}, {"signed_at", nullptr}};
        QCoro::Task<void> writing = deps.repo.updateJob(job.id, changes);
        co_await std::move(writing);
        detach(deps.repo.deleteStoredFile(previous), nullptr, QStringLiteral("JobSignature"));
        QCoro::Task<void> noting = deps.repo.addHistory(job.id, QStringLiteral("signature_removed"));
        co_await std::move(noting);
        if (screen)
            showJobActionToast(deps.actions, screen.data(), false, translate(QStringLiteral("jobs.signature_removed")));
        co_return true;
    } catch (...) {
        debugLog(QStringLiteral("Signature remove error: ") + errorText(std::current_exception()));
        if (screen) showJobActionToast(deps.actions, screen.data(), true, translate(QStringLiteral("common.error")));
    }
    co_return false;
}

}  // namespace qw
