/*
 * Resolves the counter's card route in the background and announces it through routeChanged. A
 * call to start hooks the follower to settings saves and connection changes, and each of those
 * runs resolve again. Each run takes a new number from generation_, and only the newest may
 * announce its answer. Stopping is final, since closed_ is never cleared.
 */
#include "features/pos/checkout_provider_gate.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "features/payments/payment_gate.h"
#include "features/payments/payment_repo.h"

namespace qw {

CheckoutProviderGate::CheckoutProviderGate(Deps deps, QObject* parent) : PosRouteWatch(parent), deps_(std::move(deps)) {
    if (!deps_.resolveProvider)
        deps_.resolveProvider = []() -> QCoro::Task<std::optional<CardProviderChoice>> {
            QCoro::Task<std::optional<CardProviderChoice>> resolving =
                resolveCardProvider(TerminalYuzey::pos, true, PaymentRepo());
            co_return co_await std::move(resolving);
        };
    if (!deps_.fallback) deps_.fallback = [] { return defaultPosTerminalChoice(); };
    if (!deps_.listenTerminalConfig) deps_.listenTerminalConfig = listenTerminalSettingsSaves;
    if (!deps_.paymentConnections) deps_.paymentConnections = [] { return loadPaymentConnections(PaymentRepo()); };
}

CheckoutProviderGate::~CheckoutProviderGate() { stop(); }

void CheckoutProviderGate::start() {
    if (started_ || closed_) return;
    started_ = true;
    follower_.start(
        deps_.listenTerminalConfig, deps_.paymentConnections,
        [self = QPointer<CheckoutProviderGate>(this)] {
            if (self) self->resolve();
        },
        [](std::exception_ptr e) { debugLog(QString::fromUtf8("[PosCheckout] kapı okunamadı: ") + errorText(e)); });
    resolve();
}

void CheckoutProviderGate::resolve() {
    if (closed_) return;
    // With two runs open, numbered 1 and 2, generation_ is 2, so run 1 finishes silently even if
    // its answer comes last.
    const int generation = ++generation_;
    // The lambda captures nothing: it dies when resolve returns, while its parameters are copied
    // into the coroutine and last until that ends.
    auto run = [](QPointer<CheckoutProviderGate> self, int generation, Deps deps) -> QCoro::Task<void> {
        std::optional<CardProviderChoice> value;
        try {
            QCoro::Task<std::optional<CardProviderChoice>> resolving = deps.resolveProvider();
            value = co_await std::move(resolving);
        } catch (const std::exception& e) {
            debugLog(QString::fromUtf8("[PosCheckout] kapı okunamadı: ") + errorText(e));
            value = deps.fallback();
        }
        // The gate may be destroyed or stopped during the await, so self is tested before its
        // fields are read.
        if (self && !self->closed_ && generation == self->generation_) emit self->routeChanged(value);
    };
    detach(run(QPointer<CheckoutProviderGate>(this), generation, deps_), this, QStringLiteral("[PosCheckout]"));
}

void CheckoutProviderGate::stop() {
    if (closed_) return;
    closed_ = true;
    follower_.stop();
}

}  // namespace qw
