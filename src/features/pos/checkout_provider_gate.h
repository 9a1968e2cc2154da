#pragma once
// Whether the checkout offers the counter's card route, told again whenever
// it may have changed while the sheet is open.
#include "data/queries/list_stream.h"
#include "data/tables/payment_connections_table.h"
#include "features/payments/card_route.h"
#include "features/payments/payment_gate.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

// Something that tells the sheet the counter's card route again and again.
// The sheet connects to routeChanged, then calls start; stop (or destruction)
// ends it. A plain watch tells nothing.
class PosRouteWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() {}
    virtual void stop() {}
signals:
    void routeChanged(std::optional<qw::CardProviderChoice> route);
};

// The watch the checkout uses: it resolves the route when started, after each
// save of the terminal settings and on each change of the user's payment
// connections. Only the terminal is offered at the counter (the card-reader
// app is left out); a failed resolution gives the counter's default terminal,
// or none. An answer that comes after a newer resolution started, or after
// stop, is dropped.
class CheckoutProviderGate : public PosRouteWatch {
    Q_OBJECT
public:
    struct Deps {
        // resolveCardProvider for the counter without the card-reader app, over a new payment repository.
        std::function<QCoro::Task<std::optional<CardProviderChoice>>()> resolveProvider;
        // What a failed resolution gives; defaultPosTerminalChoice when unset.
        std::function<std::optional<CardProviderChoice>()> fallback;
        // Adds a listener of the terminal settings' saves; gives back its removal.
        std::function<std::function<void()>(std::function<void()>)> listenTerminalConfig;
        // The signed-in user's payment connections.
        std::function<ListStream<PaymentConnectionsTableData>()> paymentConnections;
    };
    explicit CheckoutProviderGate(Deps deps = {}, QObject* parent = nullptr);
    ~CheckoutProviderGate() override;

    void start() override;
    void resolve();
    void stop() override;

    bool listening() const { return follower_.listening(); }
    bool hasConnectionsSubscription() const { return follower_.hasConnectionsSubscription(); }
    bool closed() const { return closed_; }

private:
    Deps deps_;
    bool started_ = false;
    bool closed_ = false;
    int generation_ = 0;
    CardRouteChangeFollower follower_;
};

}  // namespace qw
