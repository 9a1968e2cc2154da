#pragma once
// Whether a card payment can be taken now, live: the answer of the quick-add flow, asked
// again whenever the card terminal's settings or the user's card-reader connections change.
#include "data/queries/list_stream.h"
#include "data/tables/payment_connections_table.h"
#include "features/feature_repo.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

// The signed-in user's payment_connections rows, a new list on every change of the table;
// one empty list when nobody is signed in.
ListStream<PaymentConnectionsTableData> loadPaymentConnections(const FeatureRepo& repo);

// The live answer. Its three callbacks: evaluate (ask and emit), listen (start following)
// and cancel (stop following and close). Failures are silent: nothing is emitted.
class CardReadinessWatch : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // Whether a card can be taken (a connected card-reader account, else a configured terminal).
        std::function<QCoro::Task<bool>()> canTakeCard;
        // Adds a listener of the terminal settings' version; gives back its removal.
        std::function<std::function<void()>(std::function<void()> onChange)> listenTerminalConfig;
        // The user's payment connections.
        std::function<ListStream<PaymentConnectionsTableData>()> paymentConnections;
    };
    explicit CardReadinessWatch(Deps deps, QObject* parent = nullptr);
    ~CardReadinessWatch() override;

    void evaluateCardReadiness();
    void onCardReadinessListen();
    QCoro::Task<void> onCardReadinessCancel();

    bool closed() const { return closed_; }
    bool listening() const { return bool(removeTerminalListener_); }
    bool hasConnectionsSubscription() const { return connections_ != nullptr; }

signals:
    void answered(bool canTakeCard);

private:
    QCoro::Task<void> evaluate();
    Deps deps_;
    bool closed_ = false;
    std::function<void()> removeTerminalListener_;
    std::unique_ptr<ListStream<PaymentConnectionsTableData>> connections_;
};

class PaymentGate {
public:
    explicit PaymentGate(CardReadinessWatch::Deps deps) : deps_(std::move(deps)) {}
    // A watch that follows from its first listener: the caller starts it with
    // onCardReadinessListen and ends it with onCardReadinessCancel.
    std::unique_ptr<CardReadinessWatch> watchCanTakeCard() const;

private:
    CardReadinessWatch::Deps deps_;
};

}  // namespace qw
