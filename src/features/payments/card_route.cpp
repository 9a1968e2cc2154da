#include "features/payments/card_route.h"

#include "features/payments/terminal/terminal_provider.h"

namespace qw {

namespace {

CardReaderRoutes& cardReaderRoutes() {
    static CardReaderRoutes routes;
    return routes;
}

QString storedProviderKey(const std::optional<QString>& key) {
    const QString trimmed = key.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("sumup") : trimmed;
}

QCoro::Task<std::shared_ptr<PaymentProvider>>
cardReaderFor(const std::function<QCoro::Task<std::shared_ptr<PaymentProvider>>()>& route) {
    if (!route) co_return std::shared_ptr<PaymentProvider>();
    auto asking = route();
    co_return co_await std::move(asking);
}

}  // namespace

void setCardReaderRoutes(CardReaderRoutes routes) { cardReaderRoutes() = std::move(routes); }

QCoro::Task<std::optional<CardProviderChoice>> resolveCardProvider(TerminalYuzey surface, bool excludeCardReader) {
    auto loading = loadTerminalConfig();
    const std::optional<TerminalConfig> config = co_await std::move(loading);
    if (config && config->isDefaultFor(surface))
        co_return CardProviderChoice{std::make_shared<TerminalProvider>(*config), true};
    if (excludeCardReader) co_return std::nullopt;
    auto asking = cardReaderFor(cardReaderRoutes().connected);
    std::shared_ptr<PaymentProvider> reader = co_await std::move(asking);
    if (!reader) co_return std::nullopt;
    co_return CardProviderChoice{reader, false};
}

QCoro::Task<std::shared_ptr<PaymentProvider>> resolvePaymentProvider(std::optional<QString> key) {
    if (storedProviderKey(key).startsWith(QLatin1String("terminal_"))) {
        auto loading = loadTerminalConfig();
        const std::optional<TerminalConfig> config = co_await std::move(loading);
        if (!config || !config->isUsable()) co_return std::shared_ptr<PaymentProvider>();
        co_return std::make_shared<TerminalProvider>(*config);
    }
    auto asking = cardReaderFor(cardReaderRoutes().forStoredRow);
    co_return co_await std::move(asking);
}

QCoro::Task<std::shared_ptr<PaymentProvider>> providerForCollection(std::optional<QString> key) {
    if (storedProviderKey(key).startsWith(QLatin1String("terminal_"))) {
        // Read again: the settings may have changed since the payment started.
        auto loading = loadTerminalConfig();
        const std::optional<TerminalConfig> config = co_await std::move(loading);
        if (!config) co_return std::shared_ptr<PaymentProvider>();
        co_return std::make_shared<TerminalProvider>(*config);
    }
    auto asking = cardReaderFor(cardReaderRoutes().forStoredRow);
    co_return co_await std::move(asking);
}

std::optional<CardProviderChoice> defaultPosTerminalChoice() {
    const std::optional<TerminalConfig>& config = TerminalState::instance().current();
    if (!config || !config->isDefaultFor(TerminalYuzey::pos)) return std::nullopt;
    return CardProviderChoice{std::make_shared<TerminalProvider>(*config), true};
}

std::function<QCoro::Task<bool>()> terminalProbeAction(PaymentProvider* provider) {
    auto* terminal = dynamic_cast<TerminalProvider*>(provider);
    if (!terminal) return {};
    return terminal->reachabilityCheck();
}

}  // namespace qw
