#pragma once
// One card attempt for a counter document: the payment started on the provider, the
// terminal's progress sheet while it runs, the provider's answer waited for and verified.
// The counter's checkout and the sales history's collect both take their card money here,
// so one answer listener exists at a time: a new attempt ends the one still waiting.
#include "features/payment_collection/payment_collection.h"
#include "features/payments/payment_return_channel.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace qw {

struct PosCardAttempt {
    bool launched = false;
    // A later attempt took over the listener; nothing more comes for this one.
    bool abandoned = false;
    PaymentResult verdict = PaymentResult::unknown;
    PaymentReturnMap answer;
    QString paymentId;
};

// `progressOver` is where the terminal's progress sheet opens (nothing when it is gone).
// A start that fails closes the progress sheet and answers launched = false. `onStarted` runs
// once the provider has answered the start, launched or not, before the wait for the result.
QCoro::Task<PosCardAttempt> runPosCardAttempt(PaymentCollection collection, int attempt, QString currency,
                                              QString title, double amount, QString documentId,
                                              std::optional<QString> note, QPointer<QWidget> progressOver,
                                              std::function<void()> onStarted = {});
// Sign-out: the answer listener of an attempt still waiting goes, and the attempt ends as abandoned.
void cancelPosCardListening();

}  // namespace qw
