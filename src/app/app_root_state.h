#pragma once
// The app root's lifecycle: what runs on return to the foreground (throttled),
// what a sign-out resets, and the progress overlay's fields.
#include "backend/auth_session.h"
#include "core/timer.h"
#include "core/timestamps.h"

#include <QCoroTask>

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

class AppRootState : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kResumeDelay{1500};
    static constexpr qint64 kResumeThrottleMicros = 120'000'000;

    // The services the root drives; each has a working default.
    struct Hooks {
        std::function<bool()> signedIn;
        std::function<void(bool)> setForeground;
        std::function<void()> recheckConnectivity;
        std::function<void(std::chrono::microseconds away)> resumeCatchUp;
        std::function<void()> refreshRealtimeOnResume;
        std::function<void()> refreshPaymentsOnResume;
        std::function<void()> runPaymentRepairs;
        std::function<void()> subscribeForceLogout;
        std::function<void()> cancelForceLogout;
        // Signs out of the auth service on this device only.
        std::function<QCoro::Task<void>()> signOutThisDevice;
        std::function<void()> checkSession;
        std::function<void()> refreshFeedback;
        // The sign-out resets of the settings, the sync engine and the deep-link state.
        std::function<void()> signOutResets;
        std::function<void()> signInStart;
        std::function<void()> revertToDeviceLanguage;
        // Runs a step after the next frame.
        std::function<void(std::function<void()>)> afterFrame;
        // The forced full resync: every pull watermark of the user forgotten, then a
        // full pass with reconciliation that reports its progress.
        std::function<bool()> online;
        std::function<QCoro::Task<void>(std::function<void(int done, int total)> progress)> forceFullResync;
        TimerSource* timers = nullptr;
    };

    explicit AppRootState(Hooks hooks, QObject* parent = nullptr);
    ~AppRootState() override;
    const Hooks& hooks() const { return hooks_; }

    void onLifecycleChange(AppLifecycle state);
    // The settings' forced resync, under the progress overlay. Does nothing when
    // signed out, not online, or while the overlay (or another resync) is up.
    QCoro::Task<void> resync();
    bool resyncRunning() const { return resyncRunning_; }
    void onAuthStateChange(AuthEvent event);
    // (Re)opens the signed-in user's "force-logout:" channel; signed out it keeps the old one.
    void subscribeForceLogout() { hooks_.subscribeForceLogout(); }
    // A "force_logout" broadcast: the channel is closed, then this device signs out (the
    // sign-out event runs the usual resets). A failed sign-out is logged.
    QCoro::Task<void> forceLogout();
    // After a sign-out: the device's language, English when it is not one of ours.
    void revertToDeviceLanguage() { hooks_.revertToDeviceLanguage(); }
    // Card payments left open by an interrupted hand-off, then the counter sales whose payment
    // was confirmed meanwhile; not awaited.
    void runPaymentRepairs() { hooks_.runPaymentRepairs(); }

    std::optional<Instant> pausedAt() const { return pausedAt_; }
    std::optional<Instant> lastResumeCheck() const { return lastResumeCheck_; }
    bool resumeTimerActive() const { return resumeTimer_ && resumeTimer_->isActive(); }
    std::optional<QString> lastAppliedLanguage() const { return lastAppliedLanguage_; }
    void setLastAppliedLanguage(std::optional<QString> code) { lastAppliedLanguage_ = std::move(code); }
    // The user's app language: the screens switch to it when they speak another (the choice is
    // saved), then the formatting locale follows and it counts as applied.
    void applyUserLanguage(const QString& code);
    // A change of the settings: their language is applied after the next frame when it is set
    // and not the one applied last (another device, the set-up, or this one's settings screen).
    void onSettingsLanguage(const std::optional<QString>& language);

    // ---- the progress overlay ----
    struct Overlay {
        bool visible = false;
        int done = 0;
        int total = 1;
        std::optional<QString> titleKey;
        std::optional<QString> descriptionKey;
    };
    const Overlay& overlay() const { return overlay_; }
    void showProgressOverlay(std::optional<QString> titleKey = {}, std::optional<QString> descriptionKey = {});
    void updateProgressOverlay(int done, int total);
    void hideProgressOverlay();

signals:
    void overlayChanged();

private:
    Hooks hooks_;
    std::optional<Instant> pausedAt_;
    std::optional<Instant> lastResumeCheck_;
    std::unique_ptr<Timer> resumeTimer_;
    std::optional<QString> lastAppliedLanguage_;
    Overlay overlay_;
    bool resyncRunning_ = false;
    bool applyingLanguage_ = false;
};

}  // namespace qw
