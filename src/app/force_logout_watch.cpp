#include "app/force_logout_watch.h"

#include "backend/backend_client.h"
#include "backend/realtime_client.h"
#include "core/log.h"
#include "core/startup_pieces.h"

namespace qw {

ForceLogoutWatch::ForceLogoutWatch(BackendClient* client, QObject* parent) : QObject(parent), client_(client) {}

ForceLogoutWatch::~ForceLogoutWatch() { cancel(); }

bool ForceLogoutWatch::isJoined() const { return channel_ && channel_->isJoined(); }

void ForceLogoutWatch::subscribe() {
    if (!client_) return;
    const std::optional<AuthUser> user = client_->currentUser();
    if (!user || user->id.isEmpty()) return;
    cancel();
    name_ = QStringLiteral("force-logout:") + user->id;
    channel_ = client_->realtime().channel(name_);
    channel_->onBroadcast(QStringLiteral("force_logout"), [this](const Json&) { onForceLogout(); });
    channel_->subscribe();
}

void ForceLogoutWatch::cancel() {
    if (channel_ && client_) client_->realtime().removeChannel(channel_);
    channel_ = nullptr;
    name_.clear();
}

void ForceLogoutWatch::onForceLogout() {
    debugLog(QString::fromUtf8("[ForceLogout] Received force_logout broadcast — signing out."));
    // Leaving the channel from inside its own callback: defer the removal.
    QMetaObject::invokeMethod(
        this,
        [this] {
            cancel();
            if (!client_) return;
            [](QPointer<BackendClient> client, ForceLogoutWatch* self) -> QCoro::Task<void> {
                try {
                    // As signOutByUser, on this watch's own client.
                    auto signingOut = client->signOut(SignOutReason::userRequested);
                    co_await std::move(signingOut);
                } catch (...) {
                    debugLog(QStringLiteral("[ForceLogout] signOut error: ") + exceptionText(std::current_exception()));
                }
                emit self->signedOutByBroadcast();
            }(client_, this);
        },
        Qt::QueuedConnection);
}

}  // namespace qw
