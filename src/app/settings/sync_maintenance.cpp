/*
 * Splits a tap on the sync status into two coroutines, both started detached so that the tap
 * handler returns at once. One awaits the engine's queue run and turns its result into a toast;
 * the other awaits a yes or no and then starts the resync. Both hold the widget through a
 * QPointer, since it may be deleted while they are suspended.
 */
#include "app/settings/sync_maintenance.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "sync/force_resync.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

namespace qw {

std::pair<QString, bool> retryQueueMessage(const RetryQueueResult& result) {
    // The order decides: a stuck full sync wins over the counts, and the remaining count matters
    // just for an attempted run. Attempted with 3 remaining warns with count 3; attempted with 0
    // remaining is the one success.
    if (result.fullSyncStuck) return {translate(QStringLiteral("settings.retry_queue_stuck")), false};
    if (result.attempted && result.remaining > 0)
        return {translate(QStringLiteral("settings.retry_queue_partial"),
                          {{QStringLiteral("count"), QString::number(result.remaining)}}),
                false};
    if (result.attempted) return {translate(QStringLiteral("settings.retry_queue_all_sent")), true};
    return {translate(QStringLiteral("settings.retry_queue_offline")), false};
}

QCoro::Task<void> retryQueueNowWithToast(QPointer<QWidget> context) {
    const RetryQueueResult result = co_await SyncEngine::instance().retryQueueNow();
    // The widget may be gone after the await; the result is then dropped without a toast.
    if (!context) co_return;
    const auto [text, success] = retryQueueMessage(result);
    if (success)
        showSuccessToast(context, text);
    else
        showWarningToast(context, text);
}

QCoro::Task<void> confirmForcedResync(QPointer<QWidget> context, SyncStatus status) {
    if (status == SyncStatus::offline || status == SyncStatus::limited) co_return;
    ConfirmOptions options;
    options.confirmLabel = translate(QStringLiteral("common.yes"));
    options.showCancel = true;
    options.cancelLabel = translate(QStringLiteral("common.no"));
    const std::optional<bool> yes =
        co_await showConfirmSheet(context.data(), translate(QStringLiteral("settings.resync_message")),
                                  translate(QStringLiteral("settings.resync_title")), options);
    // No answer and an explicit no both end here.
    if (!yes || !*yes) co_return;
    // Not awaited, so this coroutine may end while the resync still runs.
    detach(ResyncTrigger::instance().request(), nullptr, QStringLiteral("Resync"));
}

void handleSyncIndicatorTap(QWidget* context, SyncStatus status, int pendingTotal) {
    // An error leads to the resync question even with 5 items pending; another status with 5
    // pending sends the queue.
    if (status == SyncStatus::error || pendingTotal < 1)
        detach(confirmForcedResync(QPointer<QWidget>(context), status), context, QStringLiteral("SyncIndicator"));
    else
        detach(retryQueueNowWithToast(QPointer<QWidget>(context)), context, QStringLiteral("SyncIndicator"));
}

}  // namespace qw
