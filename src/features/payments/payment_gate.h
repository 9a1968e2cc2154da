#pragma once
// Whether card payments may be taken at all: the backend's remote switches in
// app_config, remembered for when the backend cannot be asked, the card-reader
// app's affiliate key, the block reason of a card payment and the user text of
// every block reason; and the live answer of whether a card can be taken, asked
// again whenever the card terminal's settings or the user's card-reader
// connections change.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "data/tables/payment_connections_table.h"
#include "features/payments/payment_provider.h"
#include "features/records/feature_repo.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class BackendClient;
class PaymentRepo;

// The signed-in user's payment_connections rows, a new list on every change of the table;
// one empty list when nobody is signed in.
ListStream<PaymentConnectionsTableData> loadPaymentConnections(const FeatureRepo& repo);
// Runs `onChange` after each save of the card terminal's settings; gives back its removal.
std::function<void()> listenTerminalSettingsSaves(std::function<void()> onChange);

// Follows what can change whether a card route is offered: each save of the
// terminal settings and each new list of the payment connections run
// `onChange`, until stop. A connections stream that cannot be listened to is
// left out; the terminal saves are still followed.
class CardRouteChangeFollower {
public:
    using ListenTerminal = std::function<std::function<void()>(std::function<void()> onChange)>;
    using Connections = std::function<ListStream<PaymentConnectionsTableData>()>;
    CardRouteChangeFollower() = default;
    CardRouteChangeFollower(const CardRouteChangeFollower&) = delete;
    CardRouteChangeFollower& operator=(const CardRouteChangeFollower&) = delete;
    ~CardRouteChangeFollower() { stop(); }

    void start(const ListenTerminal& listenTerminal, const Connections& connections, std::function<void()> onChange,
               std::function<void(std::exception_ptr)> onError = {});
    void stop();
    bool listening() const { return bool(removeTerminalListener_); }
    bool hasConnectionsSubscription() const { return connections_ != nullptr; }

private:
    std::function<void()> removeTerminalListener_;
    std::unique_ptr<ListStream<PaymentConnectionsTableData>> connections_;
};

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
    bool listening() const { return follower_.listening(); }
    bool hasConnectionsSubscription() const { return follower_.hasConnectionsSubscription(); }

signals:
    void answered(bool canTakeCard);

private:
    QCoro::Task<void> evaluate();
    Deps deps_;
    bool closed_ = false;
    CardRouteChangeFollower follower_;
};

class PaymentGate {
public:
    static constexpr const char* kEnabledKey = "PAYMENTS_ENABLED";
    static constexpr const char* kCardReaderKey = "PAYMENTS_PROVIDER_SUMUP";
    static constexpr const char* kTerminalKey = "PAYMENTS_PROVIDER_TERMINAL";
    static constexpr const char* kAffiliateKey = "SUMUP_AFFILIATE_KEY";

    struct Deps {
        // The process-wide client and connectivity monitor when unset.
        BackendClient* client = nullptr;
        std::function<bool()> isOnline;
        std::chrono::milliseconds switchTimeout{4000};
        std::chrono::milliseconds affiliateTimeout{5000};
    };

    static PaymentGate& instance();
    // Forgets every remembered value and takes new dependencies (sign-out keeps them; tests).
    static void resetInstance();
    static void resetInstance(Deps deps);

    // One switch: off only for a value that reads "false" or "0" in any case.
    // Offline, without a value or on any error: `remembered`, else on.
    QCoro::Task<bool> readSwitch(QString key, std::optional<bool> remembered);
    // The master switch and then the provider's own ("sumup", "terminal"); any
    // other provider name is on. Every answer is remembered.
    QCoro::Task<bool> isEnabled(QString provider = QStringLiteral("sumup"));
    // Read once per process when it is a non-empty text; none offline or before.
    QCoro::Task<std::optional<QString>> affiliateKey();
    // Why a card payment of `amount` in `currency` cannot be taken, in this
    // order: invalidAmount, notConnected, disabledRemotely, currencyMismatch.
    QCoro::Task<std::optional<PaymentBlockReason>> cardBlockReason(QString currency, const PaymentRepo& repo,
                                                                   double amount);
    // A connected card-reader account, else a usable terminal; remembered.
    QCoro::Task<bool> canTakeCard(const PaymentRepo& repo);
    // A connected card-reader account, else the remote switches of the card-reader app.
    QCoro::Task<bool> isProviderAvailable(const PaymentRepo& repo);

    // A watch that follows from its first listener: the caller starts it with
    // onCardReadinessListen and ends it with onCardReadinessCancel. Steps left
    // unset ask canTakeCard of the signed-in user, follow the terminal
    // settings' revisions and the user's payment connections.
    std::unique_ptr<CardReadinessWatch> watchCanTakeCard(CardReadinessWatch::Deps deps = {});

    std::optional<bool> rememberedEnabled() const { return enabled_; }
    std::optional<bool> rememberedCardReader() const { return cardReader_; }
    std::optional<bool> rememberedTerminal() const { return terminal_; }
    std::optional<bool> rememberedCardReadiness() const { return cardReady_; }

private:
    explicit PaymentGate(Deps deps);
    bool online() const;
    BackendClient* backend() const;

    Deps deps_;
    std::optional<bool> enabled_;
    std::optional<bool> cardReader_;
    std::optional<bool> terminal_;
    std::optional<QString> affiliateKey_;
    std::optional<bool> cardReady_;
};

// The user text of a block reason.
QString paymentBlockMessage(PaymentBlockReason reason);

}  // namespace qw
