/*
 * Implements the sign-in lock, the resend countdown and the verification poll. The lock has no
 * timer: it stores an end time and compares it with the clock when asked. The other two rearm one
 * timer after each step, so stopping that timer ends the chain.
 */
#include "app/auth/auth_timers.h"

#include <algorithm>
#include <cmath>

namespace qw {

SignInLock::SignInLock(Now now) : now_(now ? std::move(now) : Now([] { return Clock::nowUtc(); })) {}

bool SignInLock::isLocked() const { return lockedUntil_ && now_().isBefore(*lockedUntil_); }

qint64 SignInLock::secondsLeft() const {
    if (!isLocked()) return 0;
    // The cast drops fractions: 1.5 s left gives 1, and less than a second gives 0 while
    // isLocked() is still true.
    return std::chrono::duration_cast<std::chrono::seconds>(*lockedUntil_ - now_()).count();
}

void SignInLock::lockIfDue() {
    if (failedAttempts_ < kMaxAttempts) return;
    lockedUntil_ = now_().addSeconds(kLockTime.count());
    // Restarting the count means that a fifth failure passing through both refusalReported() and
    // attemptFinished(false) locks once: the second call sees 0 and does not extend the lock.
    failedAttempts_ = 0;
}

void SignInLock::attemptFinished(bool signedIn) {
    if (signedIn) {
        failedAttempts_ = 0;
        lockedUntil_.reset();
        return;
    }
    lockIfDue();
}

void SignInLock::refusalReported() { lockIfDue(); }

ResendCooldown::ResendCooldown(TimerSource* timers, QObject* parent)
    : QObject(parent), timers_(timers ? timers : &TimerSource::real()) {}

ResendCooldown::~ResendCooldown() = default;

bool ResendCooldown::running() const { return timer_ && timer_->isActive(); }

void ResendCooldown::start() {
    stop();
    canResend_ = false;
    seconds_ = kSeconds;
    emit changed();
    arm();
}

// Leaves the count and canResend_ as they are, so a button stopped in mid-countdown stays blocked
// until release() or a new full countdown.
void ResendCooldown::stop() {
    if (timer_) timer_->stop();
}

void ResendCooldown::release() {
    stop();
    canResend_ = true;
    seconds_ = 0;
    emit changed();
}

void ResendCooldown::arm() {
    if (!timer_) timer_ = timers_->create();
    timer_->start(std::chrono::seconds(1), [this] { tick(); });
}

void ResendCooldown::tick() {
    // From 60, 59 ticks lead down to 1 and the 60th frees the button, 60 seconds after start().
    if (seconds_ < 2) {
        seconds_ = 0;
        canResend_ = true;
        emit changed();
        return;
    }
    --seconds_;
    emit changed();
    arm();
}

std::optional<std::chrono::seconds> verificationPollDelay(int attempts) {
    if (attempts >= VerificationPoller::kMaxAttempts) return std::nullopt;
    const int steps = std::max(0, attempts) / 5;
    // Attempts 1-4 wait 5 s, 5-9 10 s, 10-14 20 s and 15-59 30 s. Taking 30 directly from step 3
    // on also keeps the shift small.
    const qint64 secs = steps >= 3 ? 30 : std::clamp<qint64>(5LL << steps, 5, 30);
    return std::chrono::seconds(secs);
}

VerificationPoller::VerificationPoller(std::function<void()> check, TimerSource* timers, QObject* parent)
    : QObject(parent), check_(std::move(check)), timers_(timers ? timers : &TimerSource::real()) {}

VerificationPoller::~VerificationPoller() = default;

bool VerificationPoller::pending() const { return timer_ && timer_->isActive(); }

void VerificationPoller::start() {
    stop();
    // Must be cleared before check_(), which may call stop() at once; the test below then
    // schedules nothing.
    stopped_ = false;
    attempts_ = 0;
    check_();
    if (!stopped_) scheduleNext();
}

void VerificationPoller::stop() {
    stopped_ = true;
    if (timer_) timer_->stop();
}

void VerificationPoller::scheduleNext() {
    if (timer_) timer_->stop();
    // Counted before the delay is looked up: the check in start() plus 59 timed ones make 60, then
    // gaveUp() is emitted.
    ++attempts_;
    const auto delay = verificationPollDelay(attempts_);
    if (!delay) {
        emit gaveUp();
        return;
    }
    if (!timer_) timer_ = timers_->create();
    timer_->start(*delay, [this] {
        check_();
        // A check that found the address confirmed stops the poll.
        if (!stopped_) scheduleNext();
    });
}

}  // namespace qw
