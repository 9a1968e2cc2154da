#pragma once
// The card payments a user left before their result came back: on return to the
// foreground and after start-up the card-reader app's pending rows are asked about
// again, the outcome of the interrupted payment is shown over the root window, and the
// jobs whose payments arrived meanwhile are listed in one notice.
#include "core/timer.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_inflight.h"

#include <QCoroTask>
#include <QSettings>
#include <chrono>
#include <functional>
#include <optional>

namespace qw {

class PaymentRecovery {
public:
    static constexpr std::chrono::milliseconds kResumeWait{1500};
    static constexpr int kRouteLooks = 24;
    static constexpr std::chrono::milliseconds kRouteLookEvery{120};
    static constexpr std::chrono::milliseconds kAfterRoute{350};

    // What the recovery runs on; each unset entry takes the program's own.
    struct Deps {
        TimerSource* timers = nullptr;
        std::function<qint64()> nowMs;            // for the marker's age
        std::function<bool()> startRouteDecided;  // the splash screen chose the first route
        // The counter-sale road's own recovery of a marker of origin pos.
        std::function<QCoro::Task<void>(InflightPayment, JobRepo)> resumeInflightSale;
    };
    static void configure(Deps deps);
    // Forgets the in-flight outcome, the arrived list and the skipped payment.
    static void reset();

    // The sweep, then (unless silent) the in-flight outcome and the arrived notice.
    static QCoro::Task<void> run(JobRepo jobs, bool silent = false);
    // Return to the foreground: after 1.5 s, a card-reader marker is taken and its
    // outcome shown through a run; a terminal marker is only logged.
    static QCoro::Task<void> onResume(JobRepo jobs);
    // The card-reader app's pending rows checked; never fails.
    static QCoro::Task<void> sweep(JobRepo jobs);
    static QCoro::Task<void> showInflightOutcome(JobRepo jobs);
    static QCoro::Task<void> announceArrivedPayments(JobRepo jobs);
};

}  // namespace qw
