/*
 * Runs the sign-in and sign-out sequences as ordered calls into the optional callbacks held in s_.
 * Sign-in awaits settings, account status and the first sync in turn before it looks for an
 * update; sign-out stops services at once and resets sync a frame later. Because the object can be
 * destroyed during an await, the code checks that it still exists before using members again. Both
 * sequences report their end by signal.
 */
#include "app/auth/session_lifecycle.h"

#include "app/splash_screen.h"
#include "core/async.h"
#include "core/log.h"
#include "core/startup_pieces.h"

#include <QTimer>

namespace qw {

SessionLifecycle::SessionLifecycle(SessionServices services, QObject* parent)
    : QObject(parent), s_(std::move(services)) {}

void SessionLifecycle::afterFrame(std::function<void()> step) {
    if (s_.afterFrame) {
        s_.afterFrame(std::move(step));
        return;
    }
    // Passing this as context makes Qt drop the step if the object is destroyed before the timer
    // fires.
    QTimer::singleShot(0, this, std::move(step));
}

bool SessionLifecycle::mounted() const { return !s_.mounted || s_.mounted(); }

QCoro::Task<void> SessionLifecycle::runSignInStart() {
    // Leaves without setting the running flag or emitting signInStartFinished.
    if (!mounted()) co_return;
    const LifeGuard alive(this);
    signInRunning_ = true;
    // An exception skips the remaining steps, but the code after the catch still clears the flag
    // and emits the signal.
    try {
        if (s_.loadTheme) s_.loadTheme();
        if (s_.loadSettings) {
            auto task_ = s_.loadSettings();
            co_await std::move(task_);
        }
        if (!alive) co_return;
        if (s_.subscribeForceLogout) s_.subscribeForceLogout();
        if (s_.refreshAccountStatus) {
            auto task_ = s_.refreshAccountStatus();
            co_await std::move(task_);
        }
        if (!alive) co_return;
        // Without a user, device registration and the feedback watcher are skipped while reminders
        // still start.
        const std::optional<QString> userId = s_.currentUserId ? s_.currentUserId() : std::nullopt;
        if (userId && s_.registerDeviceForUser) s_.registerDeviceForUser(*userId);
        if (s_.startReminders) s_.startReminders();
        if (userId && s_.startFeedbackWatcher) s_.startFeedbackWatcher(*userId);
        {
            auto task_ = runFirstSyncIfNeeded();
            co_await std::move(task_);
        }
        if (!alive) co_return;
        if (mounted() && s_.appLanguage && s_.applyUserLanguage) {
            const std::optional<QString> code = s_.appLanguage();
            if (code && !code->isEmpty()) s_.applyUserLanguage(*code);
        }
        if (s_.signalTourReady) s_.signalTourReady();
        if (s_.checkForUpdate) {
            auto infoTask = s_.checkForUpdate();
            const std::optional<UpdateInfo> info = co_await std::move(infoTask);
            if (!alive) co_return;
            // The mounted test is repeated because the update check may have taken a while.
            if (info && mounted() && s_.go) s_.go(QStringLiteral("/update-required"), QVariant::fromValue(*info));
        }
    } catch (...) {
        debugLog(QString::fromUtf8("[SessionLifecycle] ❌ Login init error: ") +
                 exceptionText(std::current_exception()));
    }
    if (!alive) co_return;
    signInRunning_ = false;
    emit signInStartFinished();
}

QCoro::Task<void> SessionLifecycle::runFirstSyncIfNeeded() {
    const std::optional<QString> userId = s_.currentUserId ? s_.currentUserId() : std::nullopt;
    if (!userId) {
        debugLog(QStringLiteral("[Migration] No userId — skipping sync"));
        co_return;
    }
    QPointer<SessionLifecycle> self(this);
    bool hasMarker = false;
    // With no marker callback hasMarker stays false, so the full download runs. An exception here
    // reaches the handler in runSignInStart, and sync is not started.
    if (s_.hasFirstSyncMarker) {
        auto task = s_.hasFirstSyncMarker(*userId);
        hasMarker = co_await std::move(task);
    }
    if (!self) co_return;
    debugLog(QStringLiteral("[Migration] userId=") + *userId + QStringLiteral(", hasExistingSync=") +
             (hasMarker ? QStringLiteral("true") : QStringLiteral("false")));
    if (!hasMarker) {
        afterFrame([this] {
            if (s_.showOverlay) s_.showOverlay();
        });
        // A failed download is only logged, so the overlay is still hidden and startSync still
        // runs.
        try {
            if (s_.pullAll) {
                // Progress can arrive late, so the object is checked twice: when the report comes
                // in and again when the deferred step runs.
                auto pull = s_.pullAll([self](int done, int total) {
                    if (!self) return;
                    self->afterFrame([self, done, total] {
                        if (self && self->s_.updateOverlay) self->s_.updateOverlay(done, total);
                    });
                });
                co_await std::move(pull);
            }
        } catch (...) {
            debugLog(QStringLiteral("[Migration] First sync error: ") + exceptionText(std::current_exception()));
        }
        if (!self) co_return;
        afterFrame([this] {
            if (s_.hideOverlay) s_.hideOverlay();
        });
        debugLog(QStringLiteral("[Migration] First sync completed"));
    }
    if (s_.startSync) s_.startSync();
}

void SessionLifecycle::runSignOutSteps() {
    if (s_.stopReminders) s_.stopReminders();
    if (s_.stopFeedbackWatcher) s_.stopFeedbackWatcher();
    if (s_.notificationsSignOut) s_.notificationsSignOut();
    if (s_.resetAccountStatus) s_.resetAccountStatus();
    if (s_.resetUserServices) s_.resetUserServices();
    // Unsent changes stay for the user's next sign-in unless they agreed to lose them.
    const bool discard = s_.takeDiscardUnsent ? s_.takeDiscardUnsent() : false;
    // The discard choice has been read by now and travels by value into the deferred step, so a
    // later change to it has no effect on this sign-out.
    QPointer<SessionLifecycle> self(this);
    afterFrame([self, discard] {
        if (!self) return;
        // With nothing to reset, the finished signal is still sent, so listeners can rely on it
        // either way.
        if (!self->s_.resetSync) {
            emit self->signOutStepsFinished();
            return;
        }
        // The values are passed as parameters, not captured, because parameters are kept in the
        // coroutine's own frame while this temporary lambda is gone once the call returns.
        [](QPointer<SessionLifecycle> self, bool discard) -> QCoro::Task<void> {
            try {
                {
                    auto task_ = self->s_.resetSync(discard);
                    co_await std::move(task_);
                }
            } catch (...) {
                debugLog(QString::fromUtf8("[SessionLifecycle] ❌ Logout cleanup error: ") +
                         exceptionText(std::current_exception()));
            }
            if (self) emit self->signOutStepsFinished();
        }(self, discard);
    });
}

}  // namespace qw
