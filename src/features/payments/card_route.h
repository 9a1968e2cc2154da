#pragma once
// Which card route serves a payment: the shop's card terminal when it is set up
// as the default of the screen, else the card-reader app when its account is
// connected; and the provider of a payment row's stored key.
#include "features/payments/payment_provider.h"
#include "features/payments/payment_repo.h"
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

// A stored provider key trimmed; blank or missing is the card-reader app's "sumup".
QString storedProviderKey(const std::optional<QString>& key);

// The terminal when its settings are the default for the surface, else the
// card-reader app with the affiliate key (an empty one when none) when its
// account is connected and it is not excluded, else none. Without a repository
// one of the signed-in user is made.
QCoro::Task<std::optional<CardProviderChoice>> resolveCardProvider(TerminalYuzey surface,
                                                                   bool excludeCardReader = false,
                                                                   std::optional<PaymentRepo> repo = std::nullopt);
// The provider of a stored key: a "terminal_" key gives the terminal on the
// saved settings when they are usable, any other key the card-reader app when
// its affiliate key is known; none otherwise.
QCoro::Task<std::shared_ptr<PaymentProvider>> resolvePaymentProvider(std::optional<QString> key,
                                                                     std::optional<PaymentRepo> repo = std::nullopt);
// The provider a collection for a stored key works with: a "terminal_" key
// reads the settings again (and tells their listeners), the terminal on them or
// none when nothing is stored; any other key as resolvePaymentProvider.
QCoro::Task<std::shared_ptr<PaymentProvider>> providerForCollection(std::optional<QString> key,
                                                                    std::optional<PaymentRepo> repo = std::nullopt);
// The terminal on the current settings when they are the counter's default, else none.
std::optional<CardProviderChoice> defaultPosTerminalChoice();
// For the terminal provider, the action that checks it can be reached now; none otherwise.
std::function<QCoro::Task<bool>()> terminalProbeAction(PaymentProvider* provider);

}  // namespace qw
