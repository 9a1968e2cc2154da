/*
 * Lets one payment sheet run at a time by means of a single flag in function-local static state. A
 * request polls until the flag is clear, checks that its screen is still there and sets the flag;
 * the scope guard in run() clears it. The flag is a plain bool, so all calls belong on one thread.
 */
#include "features/payments/payment_sheet_lock.h"

#include "core/async.h"
#include "core/log.h"

#include <QDateTime>

namespace qw {

namespace {

struct LockState {
    bool open = false;
    PaymentSheetLock::Clock clock;
};

LockState& lockState() {
    static LockState state;
    return state;
}

qint64 nowMs() {
    const LockState& s = lockState();
    return s.clock.nowMs ? s.clock.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

TimerSource& timers() {
    const LockState& s = lockState();
    return s.clock.timers ? *s.clock.timers : TimerSource::real();
}

}  // namespace

void PaymentSheetLock::setClock(Clock clock) { lockState().clock = std::move(clock); }

bool PaymentSheetLock::isOpen() { return lockState().open; }

QCoro::Task<bool> PaymentSheetLock::waitForTurn(std::function<bool()> stillShown) {
    const qint64 deadline = nowMs() + kWaitLimit.count();
    while (lockState().open) {
        // Reached only while the flag is set, so a request that wakes late to a free lock still
        // gets its turn.
        if (nowMs() > deadline) {
            debugLog(QStringLiteral("[PaymentSheetLock] açık sayfa kapanmadı — atlandı"));
            co_return false;
        }
        QCoro::Task<void> pause = pauseOn(timers(), kPollEvery);
        co_await std::move(pause);
    }
    if (stillShown && !stillShown()) {
        debugLog(QStringLiteral("[PaymentSheetLock] sıra geldi ama yüzey gitmiş — atlandı"));
        co_return false;
    }
    // Read and set with no wait in between: two requests can never both open a sheet.
    lockState().open = true;
    co_return true;
}

void PaymentSheetLock::releaseTurn() { lockState().open = false; }

}  // namespace qw
