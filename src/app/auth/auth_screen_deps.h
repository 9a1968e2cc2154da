#pragma once
// What the signed-out screens need from the rest of the program; every entry
// has a working default, tests replace them.
#include "app/auth/auth_layout.h"
#include "core/timer.h"
#include "core/timestamps.h"
#include "platform/sound_effects.h"

#include <QCoroTask>
#include <functional>

namespace qw {

class AuthController;
class BackendClient;

struct AuthScreenDeps {
    AuthController* controller = nullptr;  // default: AuthController::instance()
    BackendClient* client = nullptr;       // default: BackendClient::instance()
    AuthNav nav;                           // default: the root navigator
    std::function<bool()> online;          // default: the connectivity monitor
    TimerSource* timers = nullptr;         // default: real timers
    std::function<Instant()> now;          // default: the process clock
    // Sign-up finished: the first-run setup is owed (default: the module switch-board).
    std::function<void()> markSetupOwed;
    // The user's default phone country follows a replaced number.
    std::function<QCoro::Task<void>(QString previousPhone)> followPhoneCountry;
    // The key clicks of the welcome intro's typing (default: the system's players).
    SoundPlayerFactory keyClicks;
    // The support address named by the phone change dialog.
    QString supportEmail = QStringLiteral("support@quillworth.app");

    // Fills the empty entries with the defaults.
    AuthScreenDeps resolved() const;
    // Tests of the whole window: the timer source the screens get when they
    // name none (nullptr: real timers).
    static void setDefaultTimers(TimerSource* timers);
    bool isOnline() const { return online ? online() : true; }
};

}  // namespace qw
