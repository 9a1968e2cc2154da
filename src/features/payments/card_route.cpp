/*
 * Turns a screen or a stored key into a payment provider, either the terminal or the card-reader
 * app. A new payment goes through resolveCardProvider, which prefers the terminal and then looks
 * at the account connection. An existing row goes through providerOfKey, where the stored key
 * alone picks the route and the connection is not looked at. Both load the terminal settings from
 * the store, whereas defaultPosTerminalChoice uses those already in memory and so needs no
 * waiting.
 */
#include "features/payments/card_route.h"

#include "features/payments/payment_gate.h"
#include "features/payments/sumup_provider.h"
#include "features/payments/terminal/terminal_provider.h"

namespace qw {

namespace {

// The card-reader app on the affiliate key, when one is known.
QCoro::Task<std::shared_ptr<PaymentProvider>> cardReaderForStoredRow(PaymentRepo repo) {
    QCoro::Task<std::optional<QString>> reading = PaymentGate::instance().affiliateKey();
    const std::optional<QString> key = co_await std::move(reading);
    // A stored row gets no provider without a key, unlike resolveCardProvider, which builds one on
    // an empty key.
    if (!key || key->isEmpty()) co_return std::shared_ptr<PaymentProvider>();
    co_return std::make_shared<SumUpProvider>(*key, std::move(repo));
}

// The terminal on the settings read again from the store, or the card-reader app.
QCoro::Task<std::shared_ptr<PaymentProvider>> providerOfKey(std::optional<QString> key, std::optional<PaymentRepo> repo,
                                                            bool requireUsable) {
    // The normalised key is compared with case, so " terminal_x " takes this branch and
    // "Terminal_x" goes to the card reader.
    if (storedProviderKey(key).startsWith(QLatin1String("terminal_"))) {
        auto loading = loadTerminalConfig();
        const std::optional<TerminalConfig> config = co_await std::move(loading);
        // Missing settings end both kinds of call; unusable ones end only those that pass
        // requireUsable. There is no fallback to the card reader, as the payment was made on the
        // other route.
        if (!config || (requireUsable && !config->isUsable())) co_return std::shared_ptr<PaymentProvider>();
        co_return std::make_shared<TerminalProvider>(*config);
    }
    auto asking = cardReaderForStoredRow(repo ? *repo : PaymentRepo());
    co_return co_await std::move(asking);
}

}  // namespace

QString storedProviderKey(const std::optional<QString>& key) {
    const QString trimmed = key.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("sumup") : trimmed;
}

QCoro::Task<std::optional<CardProviderChoice>> resolveCardProvider(TerminalYuzey surface, bool excludeCardReader,
                                                                   std::optional<PaymentRepo> repo) {
    auto loading = loadTerminalConfig();
    const std::optional<TerminalConfig> config = co_await std::move(loading);
    // Returns before the connection is read, so a default terminal is chosen whether or not a
    // card-reader account is connected. excludeCardReader has no effect on it.
    if (config && config->isDefaultFor(surface))
        co_return CardProviderChoice{std::make_shared<TerminalProvider>(*config), true};
    const PaymentRepo payments = repo ? *repo : PaymentRepo();
    QCoro::Task<std::optional<PaymentConnectionsTableData>> reading = payments.getConnection();
    const std::optional<PaymentConnectionsTableData> connection = co_await std::move(reading);
    const bool connected = connection && connection->status == QLatin1String("connected");
    if (!connected || excludeCardReader) co_return std::nullopt;
    QCoro::Task<std::optional<QString>> asking = PaymentGate::instance().affiliateKey();
    const std::optional<QString> key = co_await std::move(asking);
    // A connected account is enough for a choice: a missing affiliate key becomes an empty string
    // instead of ending the search.
    co_return CardProviderChoice{std::make_shared<SumUpProvider>(key.value_or(QString()), payments), false};
}

QCoro::Task<std::shared_ptr<PaymentProvider>> resolvePaymentProvider(std::optional<QString> key,
                                                                     std::optional<PaymentRepo> repo) {
    return providerOfKey(std::move(key), std::move(repo), true);
}

QCoro::Task<std::shared_ptr<PaymentProvider>> providerForCollection(std::optional<QString> key,
                                                                    std::optional<PaymentRepo> repo) {
    // Settings that are stored but not usable still give the terminal: its
    // status look-up answers from what it remembers of the attempts.
    return providerOfKey(std::move(key), std::move(repo), false);
}

std::optional<CardProviderChoice> defaultPosTerminalChoice() {
    const std::optional<TerminalConfig>& config = TerminalState::instance().current();
    if (!config || !config->isDefaultFor(TerminalYuzey::pos)) return std::nullopt;
    return CardProviderChoice{std::make_shared<TerminalProvider>(*config), true};
}

// A null provider or one of another type gives an empty function, so test the result before
// calling it.
std::function<QCoro::Task<bool>()> terminalProbeAction(PaymentProvider* provider) {
    auto* terminal = dynamic_cast<TerminalProvider*>(provider);
    if (!terminal) return {};
    return terminal->reachabilityCheck();
}

}  // namespace qw
