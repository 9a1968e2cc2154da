/*
 * Completes a partly filled AuthScreenDeps, so a caller names only the entries it wants to
 * replace. resolved() works on a copy and leaves set entries alone. The timer default comes from a
 * process-wide pointer that setDefaultTimers() changes.
 */
#include "app/auth/auth_screen_deps.h"

#include "app/auth/auth_controller.h"
#include "app/auth/phone_verification_screen.h"
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "settings/app_modules.h"

namespace qw {

namespace {
TimerSource* g_defaultTimers = nullptr;
}

// Takes no ownership, so the source must outlive its users; dependencies resolved earlier keep the
// timers they already have.
void AuthScreenDeps::setDefaultTimers(TimerSource* timers) { g_defaultTimers = timers; }

AuthScreenDeps AuthScreenDeps::resolved() const {
    AuthScreenDeps d = *this;
    if (!d.controller) d.controller = &AuthController::instance();
    if (!d.client) d.client = BackendClient::instance();
    // The navigation is replaced as a whole or not at all: a nav with just push set stays as
    // given.
    if (!d.nav.go && !d.nav.push && !d.nav.pop) d.nav = AuthNav::fromRoot();
    if (!d.online) d.online = [] { return ConnectivityMonitor::instance().isOnline(); };
    if (!d.timers) d.timers = g_defaultTimers ? g_defaultTimers : &TimerSource::real();
    if (!d.now) d.now = [] { return Clock::nowUtc(); };
    if (!d.markSetupOwed)
        d.markSetupOwed = [] {
            []() -> QCoro::Task<void> {
                // The task is started and dropped, so no caller could see an exception; it is
                // caught here to get into the log.
                try {
                    {
                        auto task_ = AppModules::instance().markSetupPendingOnSignUp();
                        co_await std::move(task_);
                    }
                } catch (...) {
                    debugLog(QStringLiteral("[SignUp] setup mark failed: ") + exceptionText(std::current_exception()));
                }
            }();
        };
    if (!d.followPhoneCountry)
        d.followPhoneCountry = [](QString previousPhone) { return followPhoneCountryAfterChange(previousPhone); };
    return d;
}

}  // namespace qw
