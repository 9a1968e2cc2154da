#include "features/payments/payment_gate.h"

#include "core/async.h"

namespace qw {

ListStream<PaymentConnectionsTableData> loadPaymentConnections(const FeatureRepo& repo) {
    const std::optional<QString> userId = repo.currentUserId();
    if (!userId) return ListStream<PaymentConnectionsTableData>::just({});
    std::function<std::vector<PaymentConnectionsTableData>(SqlConnection&)> reader = [user =
                                                                                          *userId](SqlConnection& c) {
        return PaymentConnectionsTable::query(
            c, QStringLiteral("SELECT * FROM payment_connections WHERE user_id = ? AND deleted_at IS NULL ORDER BY id"),
            {user});
    };
    return liveList<PaymentConnectionsTableData>(repo.database(), {QStringLiteral("payment_connections")},
                                                 std::move(reader), std::chrono::milliseconds(0));
}

CardReadinessWatch::CardReadinessWatch(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

CardReadinessWatch::~CardReadinessWatch() {
    if (removeTerminalListener_) removeTerminalListener_();
}

void CardReadinessWatch::evaluateCardReadiness() { detach(evaluate(), this, QStringLiteral("PaymentGate")); }

QCoro::Task<void> CardReadinessWatch::evaluate() {
    const LifeGuard alive(this);
    bool answer = false;
    try {
        if (!deps_.canTakeCard) co_return;
        QCoro::Task<bool> ask = deps_.canTakeCard();
        answer = co_await std::move(ask);
    } catch (...) {
        co_return;  // the last answer stays shown
    }
    if (!alive || closed_) co_return;
    emit answered(answer);
}

void CardReadinessWatch::onCardReadinessListen() {
    if (deps_.listenTerminalConfig)
        removeTerminalListener_ = deps_.listenTerminalConfig([self = QPointer<CardReadinessWatch>(this)] {
            if (self) self->evaluateCardReadiness();
        });
    try {
        if (deps_.paymentConnections) {
            connections_ = std::make_unique<ListStream<PaymentConnectionsTableData>>(deps_.paymentConnections());
            connections_->listen([this](const std::vector<PaymentConnectionsTableData>&) { evaluateCardReadiness(); },
                                 [](std::exception_ptr) {});
        }
    } catch (...) {
        connections_.reset();  // goes on without it
    }
    evaluateCardReadiness();
}

QCoro::Task<void> CardReadinessWatch::onCardReadinessCancel() {
    if (removeTerminalListener_) {
        removeTerminalListener_();
        removeTerminalListener_ = {};
    }
    if (connections_) {
        connections_->cancel();
        connections_.reset();
    }
    closed_ = true;
    co_return;
}

std::unique_ptr<CardReadinessWatch> PaymentGate::watchCanTakeCard() const {
    return std::make_unique<CardReadinessWatch>(deps_);
}

}  // namespace qw
