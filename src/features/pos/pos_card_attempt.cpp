#include "features/pos/pos_card_attempt.h"

#include "core/errors.h"
#include "core/log.h"
#include "features/payment_collection/payment_flow_ui.h"

#include <QCoroSignal>
#include <optional>
#include <tuple>

namespace qw {

namespace {

// Waits for the provider's one answer for a reference.
class ReturnWaiter : public QObject {
    Q_OBJECT
public:
    void arrive(PaymentReturnMap map, bool abandoned) {
        got = std::make_tuple(map, abandoned);
        emit arrived(std::move(map), abandoned);
    }
    // Kept for an answer that comes before the wait begins.
    std::optional<std::tuple<PaymentReturnMap, bool>> got;
signals:
    void arrived(qw::PaymentReturnMap map, bool abandoned);
};

// The listener of the attempt now waiting, process-wide.
struct Listening {
    PaymentReturnSubscription subscription;
    QPointer<ReturnWaiter> waiter;
};

Listening& listening() {
    static Listening l;
    return l;
}

}  // namespace

void cancelPosCardListening() {
    Listening& now = listening();
    now.subscription.cancel();
    // The attempt still waiting ends as one taken over: nothing more comes for it.
    if (QPointer<ReturnWaiter> waiter = now.waiter) {
        now.waiter = nullptr;
        waiter->arrive({}, true);
    }
}

QCoro::Task<PosCardAttempt> runPosCardAttempt(PaymentCollection collection, int attempt, QString currency,
                                              QString title, double amount, QString documentId,
                                              std::optional<QString> note, QPointer<QWidget> progressOver,
                                              std::function<void()> onStarted) {
    PosCardAttempt out;
    const PaymentFlowUi& ui = PaymentFlowUi::instance();
    CardStartResult started;
    try {
        QCoro::Task<CardStartResult> starting = collection.startCardReaderPayment(
            attempt, currency, PaymentOrigin::pos, title, amount, std::nullopt, documentId, note);
        started = co_await std::move(starting);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PosCheckout] kart ödemesi başlatılamadı: ") + errorText(e));
    }
    if (onStarted) onStarted();
    if (!started.launched) {
        if (ui.closeTerminalProgress) ui.closeTerminalProgress();
        co_return out;
    }
    out.launched = true;
    out.paymentId = started.paymentId;
    const std::shared_ptr<PaymentProvider> provider = collection.provider();

    // The one listener: an attempt still waiting is told that it was taken over.
    Listening& now = listening();
    now.subscription.cancel();
    if (now.waiter) now.waiter->arrive({}, true);
    ReturnWaiter waiter;
    now.waiter = &waiter;
    now.subscription = listenForPaymentReturn(started.ourRef, provider ? provider->providerKey() : QString(),
                                              [w = QPointer<ReturnWaiter>(&waiter)](PaymentReturnMap map) {
                                                  if (w) w->arrive(std::move(map), false);
                                              });
    // Listening before anything else runs: a terminal that answers at once is not missed.
    if (progressOver && ui.showTerminalProgress) ui.showTerminalProgress(progressOver, provider.get());
    if (!waiter.got) co_await qCoro(&waiter, &ReturnWaiter::arrived);
    const std::tuple<PaymentReturnMap, bool> got = *waiter.got;
    const PaymentReturnMap& answer = std::get<0>(got);
    if (std::get<1>(got)) {
        out.abandoned = true;
        co_return out;
    }
    listening().subscription.cancel();
    listening().waiter = nullptr;
    if (ui.closeTerminalProgress) ui.closeTerminalProgress();
    out.answer = answer;
    QCoro::Task<PaymentResult> verifying = collection.verifyReturn(started.ourRef, answer, started.paymentId);
    out.verdict = co_await std::move(verifying);
    co_return out;
}

}  // namespace qw

#include "pos_card_attempt.moc"
