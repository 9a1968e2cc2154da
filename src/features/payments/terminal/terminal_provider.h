#pragma once
// The shop's card terminal as a payment provider: when it refuses a payment, how an attempt
// runs over a ZVT session, how its outcome is published and remembered, the status look-up
// afterwards and the reachability check; and the connection test of the settings dialog.
#include "features/payments/payment_provider.h"
#include "features/payments/terminal/terminal_config.h"
#include "features/payments/terminal/zvt_client.h"

#include <QCoroTask>
#include <memory>

namespace qw {

class TerminalProvider : public PaymentProvider {
public:
    static constexpr int kConnectAttempts = 2;
    static constexpr std::chrono::milliseconds kRetryPause{500};

    explicit TerminalProvider(TerminalConfig config);
    const TerminalConfig& config() const { return config_; }

    // "terminal_" + the protocol's name.
    QString providerKey() const override;
    QString displayName() const override;
    bool capabilityFlag() const override { return false; }
    QCoro::Task<std::optional<PaymentBlockReason>> blockReason(QString currency, double amount) override;
    // False while another attempt runs, for an unknown currency or an amount of no minor units;
    // otherwise the attempt runs on by itself and reports on the return channel.
    QCoro::Task<bool> start(CardReaderRequest request) override;
    CardReaderReturn parseReturn(const PaymentReturnMap& map) const override;
    QCoro::Task<CardTransactionStatus> checkStatus(QString ourRef, std::optional<QString> transactionCode) override;
    std::function<QCoro::Task<bool>()> reachabilityCheck() override;
    // Whether a connection opens and closes again; false at once while a payment runs.
    QCoro::Task<bool> probe();

    // One payment attempt of `minor` units in the currency `numeric`; publishes its outcome.
    static QCoro::Task<void> runPayment(TerminalConfig config, CardReaderRequest request, qint64 minor, int numeric);
    // Up to two connect attempts 500 ms apart; then ZvtHata baglanamadi with the last error.
    static QCoro::Task<std::unique_ptr<TerminalConnection>> connect(TerminalConfig config);

private:
    TerminalConfig config_;
};

// The amount in minor units: times ten per decimal, rounded half away from zero.
qint64 terminalMinorUnits(double amount, int decimals);

// The result map of an attempt that ended with a result, and of one that failed before.
PaymentReturnMap terminalResultMap(const CardReaderRequest& request, int decimals, const ZvtTurSonucu& result);
PaymentReturnMap terminalErrorMap(const CardReaderRequest& request, const QString& detail, bool beforeRegistration);

// One registration without currency over one connect attempt: none on success, otherwise the
// name of the error ("baglanamadi", "baglantiKesildi", "zamanAsimi", "reddedildi", "protokol").
QCoro::Task<std::optional<QString>> testTerminalConnection(TerminalConfig config);

}  // namespace qw
