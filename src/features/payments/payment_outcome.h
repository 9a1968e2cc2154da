#pragma once
// What the payment sheets hand back and what follows from it: the collect sheet's choice,
// the outcome sheet's inputs, how a result page presents them, the outcome sheet's result
// and the settling steps it asks for; and the reading of a payment-link code.
#include "core/enums.h"
#include "features/payments/payment_provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace qw {

// What to take now: a card amount, and a part recorded by hand (left open without a method).
struct CollectChoice {
    double cardAmount = 0;
    std::optional<double> manualAmount;
    std::optional<PaymentMethod> manualMethod;
    bool operator==(const CollectChoice&) const = default;
};

// What the collect sheet is opened with.
struct CollectSheetRequest {
    std::optional<PaymentBlockReason> blockReason;  // set: no card payment from this sheet
    std::optional<QString> blockMessage;
    double remaining = 0;
};

// What the outcome sheet is opened with.
struct OutcomeSheetRequest {
    bool succeeded = false;
    bool isTerminal = false;
    bool isPending = false;
    double paid = 0;  // confirmed so far (with this attempt when it succeeded)
    double attempt = 0;
    double total = 0;
    bool isLinkCheck = false;
    bool linkCheckUnreachable = false;
    bool jobNotClosed = false;
    bool terminalUnreachable = false;
    std::optional<QString> errorKey;
    std::optional<QString> errorText;  // already in words; wins over errorKey
    std::function<QCoro::Task<bool>()> probeAction;
    bool hideInvoiceOffer = false;
    bool invoiceExists = false;
};

inline const QString kOutcomeSuccessAnimation = QStringLiteral("assets/lottie/payment_success.json");
inline const QString kOutcomeProcessingAnimation = QStringLiteral("assets/lottie/payment_processing.json");
inline const QString kOutcomeFailedAnimation = QStringLiteral("assets/lottie/payment_failed.json");
inline const QString kOutcomeSuccessSound = QStringLiteral("sounds/payment/success.wav");
inline const QString kOutcomeFailedSound = QStringLiteral("sounds/payment/failed.wav");

// What a result page shows.
struct OutcomePresentation {
    QString titleKey;
    QString bodyKey;
    QString animation;
    bool playFailureSound = false;
    QList<OutcomeRow> rows;
    bool operator==(const OutcomePresentation&) const = default;

    static OutcomePresentation forRequest(const OutcomeSheetRequest& request);
};

// The outcome sheet's result.
struct PaymentOutcomeResult {
    PaymentOutcomeAction action = PaymentOutcomeAction::retry;
    std::optional<double> amount;
    std::optional<PaymentMethod> method;
    std::optional<double> restAmount;
    std::optional<PaymentMethod> restMethod;
    std::optional<QString> linkCode;
    bool operator==(const PaymentOutcomeResult&) const = default;
};

// The settling steps of a result, carried out by the collection.
struct OutcomePlan {
    bool confirmProviderRow = false;
    bool runFollowUps = false;
    bool writeHistory = false;
    QList<std::pair<double, PaymentMethod>> manualParts;
    std::optional<QString> linkCode;
    bool operator==(const OutcomePlan&) const = default;

    static OutcomePlan forResult(const PaymentOutcomeResult& result);
};

// The card-reader provider's web domains (main and second): the device preference
// "payment_link_domains" (comma separated) when set, else the provider's own two.
QStringList paymentLinkDomains();

// A transaction code (6 to 32 ASCII letters or digits, upper-cased) from a typed code or a
// link on one of `domains` (or a subdomain): the query values of code, id, tx, transaction
// in that order, else the path segments from the last.
std::optional<QString> linkCodeFrom(const QString& text, const QStringList& domains = paymentLinkDomains());
// The same, only for text that is a link with a scheme (a bare code on the clipboard is not taken).
std::optional<QString> linkCodeFromPastedLink(const std::optional<QString>& text,
                                              const QStringList& domains = paymentLinkDomains());

}  // namespace qw
