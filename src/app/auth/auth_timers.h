#pragma once
// The timed rules of the signed-out screens: the client-side sign-in lock, the
// resend cooldown and the e-mail verification poll. Time comes from an
// injectable clock and timer source so tests drive it.
#include "core/timer.h"
#include "core/timestamps.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

// Five failed sign-ins in a row lock the sign-in button for 30 seconds.
class SignInLock {
public:
    static constexpr int kMaxAttempts = 5;
    static constexpr std::chrono::seconds kLockTime{30};
    using Now = std::function<Instant()>;

    explicit SignInLock(Now now = {});
    int failedAttempts() const { return failedAttempts_; }
    const std::optional<Instant>& lockedUntil() const { return lockedUntil_; }
    bool isLocked() const;
    // Whole seconds left of the lock (0 when not locked).
    qint64 secondsLeft() const;
    // An attempt is about to be sent.
    void countAttempt() { ++failedAttempts_; }
    // The attempt ended: a signed-in user clears everything, else the fifth
    // failure starts the lock.
    void attemptFinished(bool signedIn);
    // A refusal was reported: the fifth one locks (at most once, the count goes back to 0).
    void refusalReported();

private:
    void lockIfDue();
    Now now_;
    int failedAttempts_ = 0;
    std::optional<Instant> lockedUntil_;
};

// The cooldown of a resend button: counts 60 down once a second; the button
// comes back 60 seconds after start().
class ResendCooldown : public QObject {
    Q_OBJECT
public:
    static constexpr int kSeconds = 60;
    explicit ResendCooldown(TimerSource* timers = nullptr, QObject* parent = nullptr);
    ~ResendCooldown() override;
    void start();
    void stop();
    // Makes the button usable at once (a refused resend).
    void release();
    int secondsLeft() const { return seconds_; }
    bool canResend() const { return canResend_; }
    bool running() const;
    // Screens that start disabled before the first start().
    void setBlocked(int seconds) {
        canResend_ = false;
        seconds_ = seconds;
        emit changed();
    }

signals:
    void changed();

private:
    void arm();
    void tick();
    TimerSource* timers_;
    std::unique_ptr<Timer> timer_;
    int seconds_ = 0;
    bool canResend_ = true;
};

// Delay before the next verification check after `attempts` scheduled checks
// (5 s, then 10, 20 and 30 s); none once the poll has given up (60 checks).
std::optional<std::chrono::seconds> verificationPollDelay(int attempts);

// Runs a check at once and then on the schedule above until stopped or given up.
class VerificationPoller : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxAttempts = 60;
    VerificationPoller(std::function<void()> check, TimerSource* timers = nullptr, QObject* parent = nullptr);
    ~VerificationPoller() override;
    void start();
    void stop();
    int attempts() const { return attempts_; }
    bool pending() const;

signals:
    void gaveUp();

private:
    void scheduleNext();
    std::function<void()> check_;
    TimerSource* timers_;
    std::unique_ptr<Timer> timer_;
    int attempts_ = 0;
    bool stopped_ = true;
};

}  // namespace qw
