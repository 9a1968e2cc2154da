#pragma once
// Only one payment sheet is open at a time in the whole program: a request that
// finds one open waits for it (looking every 120 ms, at most 20 s) and is
// dropped when the time runs out or the screen that asked has gone meanwhile.
// Not re-entrant: a sheet that asks for another through the lock waits for
// itself until the deadline drops the inner request.
#include "core/timer.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <chrono>
#include <functional>
#include <optional>

namespace qw {

class PaymentSheetLock {
public:
    static constexpr std::chrono::milliseconds kWaitLimit{20000};
    static constexpr std::chrono::milliseconds kPollEvery{120};

    // The clock the waits run on; real time when unset (tests drive a manual one).
    struct Clock {
        TimerSource* timers = nullptr;
        std::function<qint64()> nowMs;
    };
    static void setClock(Clock clock);

    // Opens the sheet once it is this request's turn and gives its result; none
    // when the request was dropped. The flag is cleared when the sheet completes
    // or fails (the failure is passed on).
    template <class T>
    static QCoro::Task<std::optional<T>> run(std::function<QCoro::Task<T>()> open, std::function<bool()> stillShown) {
        QCoro::Task<bool> waiting = waitForTurn(std::move(stillShown));
        const bool turn = co_await std::move(waiting);
        if (!turn) co_return std::nullopt;
        const auto release = qScopeGuard([] { releaseTurn(); });
        QCoro::Task<T> sheet = open();
        T result = co_await std::move(sheet);
        co_return result;
    }

    static bool isOpen();

private:
    // True with the flag set for this request; false when it was dropped.
    static QCoro::Task<bool> waitForTurn(std::function<bool()> stillShown);
    static void releaseTurn();
};

}  // namespace qw
