#pragma once
// What the sync status indicator does when tapped: with work waiting it sends the whole queue
// at once and says how that went; in error or with nothing waiting it offers a full resync.
#include "sync/sync_engine.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace qw {

// Installed as the indicator's tap when the app starts.
void handleSyncIndicatorTap(QWidget* context, SyncStatus status, int pendingTotal);
// Sends the queue now and toasts the outcome while the context is still shown.
QCoro::Task<void> retryQueueNowWithToast(QPointer<QWidget> context);
// Not while offline or limited: asks, then runs the registered resync.
QCoro::Task<void> confirmForcedResync(QPointer<QWidget> context, SyncStatus status);
// The toast text of a retry's result and whether it is a success.
std::pair<QString, bool> retryQueueMessage(const RetryQueueResult& result);

}  // namespace qw
