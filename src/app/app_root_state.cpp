/*
 * Turns app lifecycle, sign-in and settings events into calls on the hooks and keeps just enough
 * state to order and throttle them. A pause stores its time, and the next resume while signed in
 * turns it into the time away. Language changes and overlay updates are put off until after a
 * frame, so the steps hold a QPointer and check it before touching the object. The resync runs
 * under the overlay fields, and overlayChanged tells listeners to read them again.
 */
#include "app/app_root_state.h"

#include "core/languages.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "core/translations.h"

#include <QLocale>
#include <QPointer>
#include <QScopeGuard>

#include <QTimer>

namespace qw {

AppRootState::AppRootState(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {
    // Fills an unset hook with a do-nothing callable, so the calls below need no null check.
    // forceFullResync gets no default; resync() tests it instead.
    auto orNothing = [](auto& f) {
        if (!f) f = [](auto&&...) {};
    };
    if (!hooks_.signedIn) hooks_.signedIn = [] { return false; };
    orNothing(hooks_.setForeground);
    orNothing(hooks_.recheckConnectivity);
    orNothing(hooks_.resumeCatchUp);
    orNothing(hooks_.refreshRealtimeOnResume);
    orNothing(hooks_.refreshPaymentsOnResume);
    orNothing(hooks_.runPaymentRepairs);
    orNothing(hooks_.subscribeForceLogout);
    orNothing(hooks_.cancelForceLogout);
    orNothing(hooks_.checkSession);
    orNothing(hooks_.refreshFeedback);
    orNothing(hooks_.signOutResets);
    orNothing(hooks_.signInStart);
    orNothing(hooks_.revertToDeviceLanguage);
    if (!hooks_.signOutThisDevice) hooks_.signOutThisDevice = []() -> QCoro::Task<void> { co_return; };
    if (!hooks_.afterFrame) hooks_.afterFrame = [](std::function<void()> f) { QTimer::singleShot(0, std::move(f)); };
    if (!hooks_.online) hooks_.online = [] { return false; };
    if (!hooks_.timers) hooks_.timers = &TimerSource::real();
    // Must follow the timers default, since the timer is created from that source.
    resumeTimer_ = hooks_.timers->create();
}

AppRootState::~AppRootState() = default;

void AppRootState::onLifecycleChange(AppLifecycle state) {
    if (state == AppLifecycle::paused || state == AppLifecycle::detached) {
        hooks_.setForeground(false);
        pausedAt_ = Clock::now();
        return;
    }
    if (state != AppLifecycle::resumed) return;
    hooks_.setForeground(true);
    if (!hooks_.signedIn()) return;
    hooks_.refreshPaymentsOnResume();
    resumeTimer_->stop();
    // The realtime refresh waits 1.5 s and needs a recorded pause. Stopping the timer first means
    // quick returns leave one pending refresh, not several.
    if (pausedAt_) resumeTimer_->start(kResumeDelay, [this] { hooks_.refreshRealtimeOnResume(); });
    hooks_.recheckConnectivity();
    const Instant now = Clock::now();
    hooks_.resumeCatchUp(pausedAt_ ? std::chrono::microseconds((now - *pausedAt_).count())
                                   : std::chrono::microseconds(0));
    pausedAt_.reset();
    // The steps below run at most once per 120 s, counted from the last run that passed. After a
    // run at 0 s, a resume at 90 s stops here without moving the mark, and one at 120 s goes
    // through.
    if (lastResumeCheck_ && (now - *lastResumeCheck_).count() < kResumeThrottleMicros) return;
    lastResumeCheck_ = now;
    subscribeForceLogout();
    hooks_.checkSession();
    hooks_.refreshFeedback();
}

void AppRootState::onAuthStateChange(AuthEvent event) {
    if (event == AuthEvent::signedIn) {
        hooks_.afterFrame(hooks_.signInStart);
        return;
    }
    if (event != AuthEvent::signedOut) return;
    // Forgotten so that the next user's language is applied even when it equals the previous
    // user's.
    lastAppliedLanguage_.reset();
    hooks_.cancelForceLogout();
    hooks_.signOutResets();
    hooks_.afterFrame(hooks_.revertToDeviceLanguage);
}

QCoro::Task<void> AppRootState::forceLogout() {
    hooks_.cancelForceLogout();
    try {
        // Inside the try, so a throw while starting the sign-out is logged like one while awaiting
        // it.
        auto signingOut = hooks_.signOutThisDevice();
        co_await std::move(signingOut);
    } catch (...) {
        debugLog(QStringLiteral("[ForceLogout] signOut error: ") + exceptionText(std::current_exception()));
    }
}

void AppRootState::applyUserLanguage(const QString& code) {
    // The flag turns away a nested call while a language is being applied; the scope guard clears
    // it on the error path too.
    if (applyingLanguage_ || code.isEmpty()) return;
    applyingLanguage_ = true;
    const auto done = qScopeGuard([this] { applyingLanguage_ = false; });
    try {
        Translations& translations = Translations::instance();
        if (languageTagOf(parseLocaleTag(translations.currentLanguage())) != code) translations.setLanguage(code);
        // QLocale gets the underscore form, so "pt-BR" becomes "pt_BR", while the recorded code
        // keeps its hyphen.
        QLocale::setDefault(QLocale(QString(code).replace(QLatin1Char('-'), QLatin1Char('_'))));
        lastAppliedLanguage_ = code;
        debugLog(QString::fromUtf8("[AppRoot] 🌐 User language applied: ") + code);
    } catch (...) {
        // Not recorded as applied: the next settings change tries again.
        debugLog(QString::fromUtf8("[AppRoot] 🌐 Dil uygulanamadı (") + code + QStringLiteral("): ") +
                 exceptionText(std::current_exception()) + QString::fromUtf8(" — tekrar denenecek"));
    }
}

void AppRootState::onSettingsLanguage(const std::optional<QString>& language) {
    if (!language || language->isEmpty() || language == lastAppliedLanguage_) return;
    QPointer<AppRootState> self(this);
    hooks_.afterFrame([self, code = *language] {
        // Compared again because the state can change before the frame: two changes to "de" queue
        // two steps, and the second finds "de" already applied.
        if (self && code != self->lastAppliedLanguage_) self->applyUserLanguage(code);
    });
}

QCoro::Task<void> AppRootState::resync() {
    if (resyncRunning_ || !hooks_.signedIn() || !hooks_.online() || overlay_.visible || !hooks_.forceFullResync)
        co_return;
    // Held from the check on: the overlay only shows after the next frame, and a second
    // request in between must not start a second pass.
    resyncRunning_ = true;
    QPointer<AppRootState> self(this);
    // A local copy, usable after the await even if this object is gone by then. From there on
    // members are reached only through self.
    auto afterFrame = hooks_.afterFrame;
    afterFrame([self] {
        if (self) self->showProgressOverlay(QStringLiteral("settings.resync_started"), QString());
    });
    try {
        auto task = hooks_.forceFullResync([self, afterFrame](int done, int total) {
            afterFrame([self, done, total] {
                // A report that arrives after the overlay was hidden is dropped.
                if (self && self->overlay_.visible) self->updateProgressOverlay(done, total);
            });
        });
        co_await std::move(task);
    } catch (...) {
        debugLog(QStringLiteral("[Resync] error: ") + exceptionText(std::current_exception()));
    }
    // Reached after success and failure alike, so an error cannot leave the overlay up or the
    // running flag set.
    afterFrame([self] {
        if (!self) return;
        self->hideProgressOverlay();
        self->resyncRunning_ = false;
    });
}

void AppRootState::showProgressOverlay(std::optional<QString> titleKey, std::optional<QString> descriptionKey) {
    // Progress restarts at 0 of 1, which keeps the total above zero until the first report.
    overlay_ = Overlay{true, 0, 1, std::move(titleKey), std::move(descriptionKey)};
    emit overlayChanged();
}

void AppRootState::updateProgressOverlay(int done, int total) {
    overlay_.done = done;
    overlay_.total = total;
    emit overlayChanged();
}

void AppRootState::hideProgressOverlay() {
    overlay_.visible = false;
    overlay_.titleKey.reset();
    overlay_.descriptionKey.reset();
    emit overlayChanged();
}

}  // namespace qw
