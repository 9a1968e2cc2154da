/*
 * Listens on the signed-in user's own realtime channel and turns a broadcast there into a queued
 * signal, holding at most one channel at a time.
 */
#include "app/force_logout_watch.h"

#include "backend/backend_client.h"
#include "backend/realtime_client.h"
#include "core/log.h"

namespace qw {

ForceLogoutWatch::ForceLogoutWatch(BackendClient* client, QObject* parent) : QObject(parent), client_(client) {}

ForceLogoutWatch::~ForceLogoutWatch() { cancel(); }

bool ForceLogoutWatch::isJoined() const { return channel_ && channel_->isJoined(); }

void ForceLogoutWatch::subscribe() {
    if (!client_) return;
    const std::optional<AuthUser> user = client_->currentUser();
    if (!user || user->id.isEmpty()) return;
    // Closes the previous channel only once a user is known, and before the new one replaces the
    // pointer.
    cancel();
    name_ = QStringLiteral("force-logout:") + user->id;
    channel_ = client_->realtime().channel(name_);
    // Registered before subscribing so that no early broadcast is missed.
    channel_->onBroadcast(QStringLiteral("force_logout"), [this](const Json&) { onForceLogout(); });
    channel_->subscribe();
}

void ForceLogoutWatch::cancel() {
    // If the client is already gone, the channel pointer is just forgotten.
    if (channel_ && client_) client_->realtime().removeChannel(channel_);
    channel_ = nullptr;
    name_.clear();
}

void ForceLogoutWatch::onForceLogout() {
    debugLog(QString::fromUtf8("[ForceLogout] Received force_logout broadcast — signing out."));
    // The channel cannot be left from inside its own callback: report it after.
    QMetaObject::invokeMethod(
        this, [this] { emit forceLogoutReceived(); }, Qt::QueuedConnection);
}

}  // namespace qw
