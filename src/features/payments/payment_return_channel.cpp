/*
 * Carries card results from wherever they arrive to the payment attempt waiting for them, through
 * one process-wide channel object. A link's query passes through handlePaymentReturn and a
 * terminal's map through publishTerminalReturn; both end in publish(), which emits resultReceived.
 * Each listener checks the reference, then the source, and hands the map on at most once. Results
 * are not stored, so a listener has to be in place before its result is published; the connection
 * answer, by contrast, is kept until it is replaced or cleared.
 */
#include "features/payments/payment_return_channel.h"

#include "core/log.h"

namespace qw {

namespace {
QString orNullText(const PaymentReturnMap& map, const char* key) {
    const auto it = map.constFind(QLatin1String(key));
    return it == map.constEnd() ? QStringLiteral("null") : it.value();
}
}  // namespace

// Registers both signal argument types by name so that queued connections, which copy their
// arguments, can carry them.
PaymentReturnChannel::PaymentReturnChannel() {
    qRegisterMetaType<PaymentReturnMap>("qw::PaymentReturnMap");
    qRegisterMetaType<PaymentReturnSource>("qw::PaymentReturnSource");
}

PaymentReturnChannel& PaymentReturnChannel::instance() {
    static PaymentReturnChannel channel;
    return channel;
}

void PaymentReturnChannel::publish(const PaymentReturnMap& map, PaymentReturnSource source) {
    debugLog(QStringLiteral("[PaymentReturn] ") + orNullText(map, "smp-status") + QStringLiteral(" ref=") +
             orNullText(map, "foreign-tx-id"));
    // The log line above is written even for a closed channel; only the broadcast stops.
    if (closed_) return;
    emit resultReceived(map, source);
}

void PaymentReturnChannel::setConnectionResult(const PaymentReturnMap& result) {
    connection_ = result;
    emit connectionResultChanged(result);
}

void handlePaymentReturn(const PaymentReturnMap& query) {
    // Anyone can open a link: its "zvt-" keys would pose as the card terminal's own result, so
    // they are dropped here and only the terminal session publishes them.
    PaymentReturnMap map;
    for (auto it = query.constBegin(); it != query.constEnd(); ++it)
        if (!it.key().startsWith(QLatin1String("zvt-"))) map.insert(it.key(), it.value());
    PaymentReturnChannel::instance().publish(map, PaymentReturnSource::link);
}

void publishTerminalReturn(const PaymentReturnMap& map) {
    PaymentReturnChannel::instance().publish(map, PaymentReturnSource::terminal);
}

void handlePaymentConnect(const PaymentReturnMap& query) {
    debugLog(QStringLiteral("[PaymentConnect] ") + query.value(QStringLiteral("status")));
    PaymentReturnChannel::instance().setConnectionResult(query);
}

// The key is trimmed and then compared case-sensitively: " terminal_1" takes terminal results
// only, while "Terminal_1" or an empty key takes links only.
bool paymentReturnFits(PaymentReturnSource source, const QString& providerKey) {
    const bool terminal = providerKey.trimmed().startsWith(QLatin1String("terminal_"));
    return source == PaymentReturnSource::terminal ? terminal : !terminal;
}

PaymentReturnSubscription::PaymentReturnSubscription(std::shared_ptr<QMetaObject::Connection> connection)
    : connection_(std::move(connection)) {}

PaymentReturnSubscription::PaymentReturnSubscription(PaymentReturnSubscription&& other) noexcept
    : connection_(std::move(other.connection_)) {}

PaymentReturnSubscription& PaymentReturnSubscription::operator=(PaymentReturnSubscription&& other) noexcept {
    // Without this check a self-move would disconnect the live listener.
    if (this != &other) {
        cancel();
        connection_ = std::move(other.connection_);
    }
    return *this;
}

PaymentReturnSubscription::~PaymentReturnSubscription() { cancel(); }

void PaymentReturnSubscription::cancel() {
    if (connection_) QObject::disconnect(*connection_);
    connection_.reset();
}

bool PaymentReturnSubscription::active() const { return connection_ && bool(*connection_); }

PaymentReturnSubscription listenForPaymentReturn(QString ourRef, QString providerKey,
                                                 std::function<void(PaymentReturnMap)> handler) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    // The slot keeps only a weak handle, which leaves the subscription as the owner; a strong one
    // would keep the handle alive from inside its own connection.
    std::weak_ptr<QMetaObject::Connection> weak = connection;
    auto fired = std::make_shared<bool>(false);
    PaymentReturnChannel& channel = PaymentReturnChannel::instance();
    *connection = QObject::connect(
        &channel, &PaymentReturnChannel::resultReceived, &channel,
        [ourRef, providerKey, handler, weak, fired](const PaymentReturnMap& map, PaymentReturnSource source) {
            if (*fired) return;
            const auto ref = map.constFind(QStringLiteral("foreign-tx-id"));
            // A result without a reference is ignored, even when ourRef is empty.
            if (ref == map.constEnd() || ref.value() != ourRef) return;
            if (!paymentReturnFits(source, providerKey)) {
                debugLog(QStringLiteral("[PaymentReturn] ") +
                         (source == PaymentReturnSource::link
                              ? QStringLiteral("a return link cannot settle the terminal payment ")
                              : QStringLiteral("a terminal result cannot settle the card-reader payment ")) +
                         ourRef + QStringLiteral("; ignored"));
                return;
            }
            *fired = true;
            if (const auto c = weak.lock()) QObject::disconnect(*c);
            if (handler) handler(map);
        });
    return PaymentReturnSubscription(connection);
}

}  // namespace qw
