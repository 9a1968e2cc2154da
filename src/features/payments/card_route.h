#pragma once
// Which card route serves a payment: the shop's card terminal when it is set up as the
// default of the screen, else the card-reader app when its account is connected; and the
// provider of a payment row's stored key.
#include "features/payments/payment_provider.h"
#include "features/payments/terminal/terminal_config.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

struct CardProviderChoice {
    std::shared_ptr<PaymentProvider> provider;
    bool isTerminal = false;
};

// The card-reader app's side of these choices. Until the card-reader provider installs
// them, there is no card-reader route, and every such question answers none.
struct CardReaderRoutes {
    // The provider when the card-reader account is connected (the screen's route).
    std::function<QCoro::Task<std::shared_ptr<PaymentProvider>>()> connected;
    // The provider for a stored "sumup" row, when its affiliate key is known.
    std::function<QCoro::Task<std::shared_ptr<PaymentProvider>>()> forStoredRow;
};
void setCardReaderRoutes(CardReaderRoutes routes);

// The terminal when its settings are the default for the surface, else the card-reader app
// (unless excluded), else none.
QCoro::Task<std::optional<CardProviderChoice>> resolveCardProvider(TerminalYuzey surface,
                                                                   bool excludeCardReader = false);
// The provider of a stored key (blank: "sumup"); a "terminal_" key gives the terminal on the
// saved settings when they are usable.
QCoro::Task<std::shared_ptr<PaymentProvider>> resolvePaymentProvider(std::optional<QString> key);
// The provider a collection for a stored key works with: a "terminal_" key reads the settings
// again (and tells their listeners), the terminal on them or none when nothing is stored.
QCoro::Task<std::shared_ptr<PaymentProvider>> providerForCollection(std::optional<QString> key);
// The terminal on the current settings when they are the counter's default, else none.
std::optional<CardProviderChoice> defaultPosTerminalChoice();
// For the terminal provider, the action that checks it can be reached now; none otherwise.
std::function<QCoro::Task<bool>()> terminalProbeAction(PaymentProvider* provider);

}  // namespace qw
