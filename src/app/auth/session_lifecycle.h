#pragma once
// What runs when a user signs in or out: the per-user services start for the
// signed-in user (with the first download of their data behind a progress
// overlay) and stop again at sign-out. The services are reached through
// SessionServices, which the app root fills; an empty entry is skipped.
#include "core/errors.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace qw {

struct SessionServices {
    // ---- sign-in start ----
    std::function<void()> loadTheme;
    std::function<QCoro::Task<void>()> loadSettings;  // also starts the display-name mirror
    std::function<void()> subscribeForceLogout;
    std::function<QCoro::Task<void>()> refreshAccountStatus;
    std::function<std::optional<QString>()> currentUserId;
    std::function<void(QString userId)> registerDeviceForUser;
    std::function<void()> startReminders;
    std::function<void(QString userId)> startFeedbackWatcher;
    std::function<QCoro::Task<bool>(QString userId)> hasFirstSyncMarker;
    std::function<QCoro::Task<void>(std::function<void(int, int)> progress)> pullAll;
    std::function<void()> startSync;
    std::function<std::optional<QString>()> appLanguage;
    std::function<void(QString code)> applyUserLanguage;
    std::function<void()> signalTourReady;
    std::function<QCoro::Task<std::optional<UpdateInfo>>()> checkForUpdate;
    std::function<void(QString location, QVariant extra)> go;
    std::function<void()> showOverlay;
    std::function<void(int done, int total)> updateOverlay;
    std::function<void()> hideOverlay;
    // ---- sign-out ----
    std::function<void()> stopReminders;
    std::function<void()> stopFeedbackWatcher;
    std::function<void()> notificationsSignOut;
    std::function<void()> resetAccountStatus;
    // The per-user services that must start afresh for the next user.
    std::function<void()> resetUserServices;
    // Forgets the user in the sync engine; unsent changes go only when asked.
    std::function<QCoro::Task<void>(bool discardUnsent)> resetSync;
    // Whether the sign-out was confirmed to drop unsent changes (read once).
    std::function<bool()> takeDiscardUnsent;
    // ---- plumbing ----
    std::function<void(std::function<void()>)> afterFrame;  // default: next event-loop turn
    std::function<bool()> mounted;                          // default: always
};

class SessionLifecycle : public QObject {
    Q_OBJECT
public:
    explicit SessionLifecycle(SessionServices services, QObject* parent = nullptr);
    SessionServices& services() { return s_; }

    QCoro::Task<void> runSignInStart();
    QCoro::Task<void> runFirstSyncIfNeeded();
    // The sign-out steps; the sync reset runs after the next frame.
    void runSignOutSteps();
    bool signInRunning() const { return signInRunning_; }

signals:
    void signInStartFinished();
    void signOutStepsFinished();

private:
    void afterFrame(std::function<void()> step);
    bool mounted() const;
    SessionServices s_;
    bool signInRunning_ = false;
};

}  // namespace qw
