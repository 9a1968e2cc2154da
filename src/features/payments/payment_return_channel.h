#pragma once
// Where card results come back: the card-reader app's return link and the card terminal's
// own results are published here, one map per result, and the payment flows wait for the
// one that carries their reference.
//
// A map carries where it came from. A link is outside input anybody can open, so a link
// map loses every terminal key ("zvt-...") and is taken only by attempts of the card-reader
// app; a terminal attempt takes only its provider's own in-process result. A forged link can
// therefore never settle a terminal payment that is still running.
#include "features/payments/payment_provider.h"

#include <QMetaType>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

enum class PaymentReturnSource { link, terminal };

class PaymentReturnChannel : public QObject {
    Q_OBJECT
public:
    static PaymentReturnChannel& instance();

    // Logs "[PaymentReturn] <smp-status> ref=<foreign-tx-id>" (an absent value as null) and
    // broadcasts the map unless the channel is closed. Never fails.
    void publish(const PaymentReturnMap& map, PaymentReturnSource source);
    void setConnectionResult(const PaymentReturnMap& result);
    std::optional<PaymentReturnMap> connectionResult() const { return connection_; }
    void clearConnectionResult() { connection_.reset(); }
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

signals:
    void resultReceived(const qw::PaymentReturnMap& result, qw::PaymentReturnSource source);
    void connectionResultChanged(const qw::PaymentReturnMap& result);

private:
    PaymentReturnChannel();
    std::optional<PaymentReturnMap> connection_;
    bool closed_ = false;
};

// A return link's query: published as a link map, without any "zvt-" key.
void handlePaymentReturn(const PaymentReturnMap& query);
// The card terminal's result or error map.
void publishTerminalReturn(const PaymentReturnMap& map);
void handlePaymentConnect(const PaymentReturnMap& query);

// Whether a result from `source` may settle an attempt of the provider with `providerKey`
// (an empty key is the card-reader app's, "sumup").
bool paymentReturnFits(PaymentReturnSource source, const QString& providerKey);

// Listens until a result with "foreign-tx-id" equal to `ourRef` arrives from a source that
// fits the attempt's provider, hands it to `handler` once and stops. Dropping the returned
// subscription stops listening.
class PaymentReturnSubscription {
public:
    PaymentReturnSubscription() = default;
    explicit PaymentReturnSubscription(std::shared_ptr<QMetaObject::Connection> connection);
    PaymentReturnSubscription(PaymentReturnSubscription&& other) noexcept;
    PaymentReturnSubscription& operator=(PaymentReturnSubscription&& other) noexcept;
    ~PaymentReturnSubscription();
    void cancel();
    bool active() const;

private:
    std::shared_ptr<QMetaObject::Connection> connection_;
};

[[nodiscard]] PaymentReturnSubscription listenForPaymentReturn(QString ourRef, QString providerKey,
                                                               std::function<void(PaymentReturnMap)> handler);

}  // namespace qw

Q_DECLARE_METATYPE(qw::PaymentReturnSource)
