#include "features/payments/sumup_provider.h"

#include "core/errors.h"
#include "core/log.h"
#include "features/payments/payment_gate.h"
#include "platform/desktop_opener.h"

#include <stdexcept>

namespace qw {

namespace {

// UTF-8, every byte but letters, digits and - . _ ~ percent-encoded, a space as "+".
QByteArray formEncoded(const QString& text) {
    QByteArray out = QUrl::toPercentEncoding(text, QByteArray(" "));
    out.replace(' ', '+');
    return out;
}

QString amountText(double amount, int decimals) {
    if (decimals < 0 || decimals > 20) throw std::invalid_argument("decimals must lie between 0 and 20");
    return QString::number(amount, 'f', decimals);
}

}  // namespace

QString cardReaderPaymentUrl(const QString& affiliateKey, const QString& callbackUrl,
                             const CardReaderRequest& request) {
    const QString amount = amountText(request.amount, request.decimals);
    QList<std::pair<QString, QString>> params = {{QStringLiteral("affiliate-key"), affiliateKey},
                                                 {QStringLiteral("amount"), amount},
                                                 {QStringLiteral("total"), amount},
                                                 {QStringLiteral("currency"), request.currency.toUpper()},
                                                 {QStringLiteral("foreign-tx-id"), request.ourRef}};
    const QString title = request.title.value_or(QString()).trimmed();
    if (!title.isEmpty()) params.append({QStringLiteral("title"), title});
    params.append({QStringLiteral("callback"), callbackUrl});
    params.append({QStringLiteral("app-id"), QString::fromLatin1(kCardReaderAppId)});
    QByteArray query;
    for (const auto& [key, value] : params) {
        if (!query.isEmpty()) query += '&';
        query += formEncoded(key) + '=' + formEncoded(value);
    }
    return QStringLiteral("sumupmerchant://pay/1.0?") + QString::fromLatin1(query);
}

QString cardReaderCallbackUrl(const QString& ownerId, const QString& originName) {
    return QStringLiteral("quillworth://sumup-result/") + originName + QLatin1Char('/') + ownerId;
}

CardReaderReturn parseCardReaderReturn(const PaymentReturnMap& map) {
    const QString status = map.value(QStringLiteral("smp-status")).toLower().trimmed();
    CardReaderReturn r;
    if (map.contains(QStringLiteral("smp-tx-code"))) r.transactionCode = map.value(QStringLiteral("smp-tx-code"));
    if (map.contains(QStringLiteral("smp-failure-cause")))
        r.failureCause = map.value(QStringLiteral("smp-failure-cause"));
    const QString cause = r.failureCause.value_or(QString());
    if (status.isEmpty() || status == QLatin1String("invalidstate")) {
        r.result = PaymentResult::unknown;
    } else if (status == QLatin1String("success")) {
        r.result = PaymentResult::success;
        r.failureCause.reset();
    } else if (cause == QLatin1String("transaction-canceled") || cause == QLatin1String("transaction-cancelled") ||
               status == QLatin1String("cancelled") || status == QLatin1String("canceled")) {
        r.result = PaymentResult::cancelled;
    } else {
        r.result = PaymentResult::failed;
    }
    return r;
}

std::optional<QString> cardReaderErrorKey(const std::optional<QString>& failureCause) {
    const QString cause = failureCause.value_or(QString());
    if (cause == QLatin1String("geolocation-required")) return QStringLiteral("payments.err_geolocation");
    if (cause == QLatin1String("invalid-param")) return QStringLiteral("payments.err_invalid_param");
    if (cause == QLatin1String("invalid-token")) return QStringLiteral("payments.err_invalid_token");
    return std::nullopt;
}

SumUpProvider::SumUpProvider(QString affiliateKey, PaymentRepo repository)
    : affiliateKey_(std::move(affiliateKey)), repository_(std::move(repository)) {}

QCoro::Task<std::optional<PaymentBlockReason>> SumUpProvider::blockReason(QString currency, double amount) {
    QCoro::Task<std::optional<PaymentBlockReason>> asking =
        PaymentGate::instance().cardBlockReason(currency, repository_, amount);
    const std::optional<PaymentBlockReason> reason = co_await std::move(asking);
    if (reason) co_return reason;
    co_return PaymentBlockReason::unsupportedPlatform;
}

QCoro::Task<bool> SumUpProvider::start(CardReaderRequest request) {
    try {
        const QString url =
            cardReaderPaymentUrl(affiliateKey_, cardReaderCallbackUrl(request.ownerId, request.originName), request);
        co_return DesktopOpener::instance().openUrlIn(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode),
                                                      UrlLaunchMode::externalApplication);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SumUp] launch failed: ") + errorText(e));
    }
    co_return false;
}

QCoro::Task<CardTransactionStatus> SumUpProvider::checkStatus(QString ourRef, std::optional<QString> transactionCode) {
    QCoro::Task<CardTransactionStatus> asking = repository_.verifyCardTransaction(ourRef, transactionCode);
    co_return co_await std::move(asking);
}

}  // namespace qw
