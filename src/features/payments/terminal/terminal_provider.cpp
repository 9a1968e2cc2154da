/*
 * Runs a card payment on a ZVT terminal and translates its outcome for the rest of the payment
 * code. A payment is accepted synchronously, then runs as a detached coroutine that connects,
 * registers, authorizes, stores the result and receipt, and publishes a string map. That map is
 * later parsed back into a payment result, while a status look-up reads the remembered result
 * instead. The busy flag in the shared TerminalState keeps attempts from overlapping and has to be
 * set before the coroutine starts and cleared after publishing.
 */
#include "features/payments/terminal/terminal_provider.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "features/payments/payment_return_channel.h"
#include "features/payments/terminal/zvt_messages.h"

#include <cmath>

namespace qw {

namespace {

// Reports a failed connection as false instead of throwing. It goes through
// TerminalProvider::connect, so an unreachable terminal costs both attempts and the pause between
// them before the answer comes.
QCoro::Task<bool> probeTerminal(TerminalConfig config) {
    if (TerminalState::instance().busy()) co_return false;
    std::unique_ptr<TerminalConnection> connection;
    try {
        auto connecting = TerminalProvider::connect(config);
        connection = co_await std::move(connecting);
    } catch (const std::exception&) {
        co_return false;
    }
    auto closing = connection->close();
    co_await std::move(closing);
    co_return true;
}

}  // namespace

// Works in double until the final cast: 12.34 with 2 decimals gives 1234, 0.125 with 2 decimals
// gives 12.5 and so 13, and 0.004 with 2 decimals gives 0.
qint64 terminalMinorUnits(double amount, int decimals) {
    double factor = 1.0;
    for (int i = 0; i < decimals; ++i) factor *= 10.0;
    const double scaled = std::round(amount * factor);  // halves away from zero
    // NaN and infinity have no integer value to cast to; they become 0, which start() refuses like
    // any other amount without minor units.
    if (!std::isfinite(scaled)) return 0;
    return qint64(scaled);
}

TerminalProvider::TerminalProvider(TerminalConfig config) : config_(std::move(config)) {}

QString TerminalProvider::providerKey() const { return QStringLiteral("terminal_") + memberName(config_.protocol); }

QString TerminalProvider::displayName() const { return terminalDisplayName(config_); }

// The first failing check decides the reason: an amount of 0 on an unusable configuration is
// reported as invalidAmount. The awaited route check comes after the local ones, so these answer
// without waiting.
QCoro::Task<std::optional<PaymentBlockReason>> TerminalProvider::blockReason(QString currency, double amount) {
    // Written as a negated comparison so that NaN is refused too; amount <= 0 would let it
    // through.
    if (!(amount > 0)) co_return PaymentBlockReason::invalidAmount;
    if (!config_.isUsable()) co_return PaymentBlockReason::notConnected;
    auto asking = TerminalState::instance().isRouteEnabled(QStringLiteral("terminal"));
    if (!co_await std::move(asking)) co_return PaymentBlockReason::disabledRemotely;
    if (!currencyNumericCode(currency)) co_return PaymentBlockReason::currencyMismatch;
    co_return std::nullopt;
}

// True means that the attempt was started, not that it was paid. The refusals stand before the
// flags are set, because the flags are cleared at the end of runPayment and a refused request
// never gets there.
QCoro::Task<bool> TerminalProvider::start(CardReaderRequest request) {
    TerminalState& state = TerminalState::instance();
    if (state.busy()) co_return false;
    const std::optional<int> numeric = currencyNumericCode(request.currency);
    if (!numeric) co_return false;
    const qint64 minor = terminalMinorUnits(request.amount, request.decimals);
    if (minor <= 0) co_return false;
    // There is no co_await between the busy check and this line, so a second start() on the same
    // thread cannot slip in between.
    state.setBusy(true);
    state.setRunning(true);
    // runPayment is static and takes its arguments by value, so the attempt does not reach back
    // into this provider once it runs.
    detach(runPayment(config_, std::move(request), minor, *numeric), nullptr, QStringLiteral("[Terminal]"));
    co_return true;
}

QCoro::Task<std::unique_ptr<TerminalConnection>> TerminalProvider::connect(TerminalConfig config) {
    TimerSource& timers = TerminalState::instance().timers();
    QString lastError;
    for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
        // C++ does not allow co_await inside a catch handler, so the handler just records the
        // failure and the pause follows after it.
        bool failed = false;
        try {
            auto opening = openTerminalSocket(config.host, config.port, timers);
            std::unique_ptr<TerminalConnection> connection = co_await std::move(opening);
            co_return connection;
        } catch (const std::exception& e) {
            failed = true;
            lastError = errorText(e);
            debugLog(QStringLiteral("[Terminal] bağlanamadı (deneme ") + QString::number(attempt) +
                     QStringLiteral("): ") + lastError);
        }
        if (failed && attempt < kConnectAttempts) {
            auto pausing = terminalPause(timers, kRetryPause);
            co_await std::move(pausing);
        }
    }
    // Reached when the last attempt has failed as well; a successful attempt has already left
    // through co_return.
    throw ZvtHata(ZvtHataTuru::baglanamadi, lastError);
}

QCoro::Task<void> TerminalProvider::runPayment(TerminalConfig config, CardReaderRequest request, qint64 minor,
                                               int numeric) {
    TerminalState& state = TerminalState::instance();
    // Tells the handlers below whether the failure came before the authorization was begun. Before
    // it, the attempt can be reported as failed; after it, the outcome at the terminal is open.
    bool registered = false;
    // Declared outside the try block so that the receipt lines can still be read and the
    // connection closed after an exception.
    std::unique_ptr<ZvtClient> session;
    PaymentReturnMap returned;
    try {
        auto connecting = connect(config);
        std::unique_ptr<TerminalConnection> connection = co_await std::move(connecting);
        session = std::make_unique<ZvtClient>(std::move(connection), ZvtClient::kDefaultReplyTimeout, &state.timers());
        session->setCharset(config.charset);
        // TerminalState gets a plain pointer while this coroutine keeps ownership, so it must be
        // reset before the session is destroyed.
        state.setActiveSession(session.get());
        auto registering = session->registerTerminal(config.configByte(), config.password, numeric);
        co_await std::move(registering);
        // Has to stay between registration and authorization: set later, an error during the
        // payment would be reported as a connection failure although the card may have been
        // charged.
        registered = true;
        auto paying = session->authorize(
            [](ZvtIntermediate s) { TerminalState::instance().setStatus(s.state, s.removeCard); }, numeric, minor);
        ZvtTurSonucu result = co_await std::move(paying);
        // A reply without a currency is accepted as it is. If 978 was requested and 840 comes
        // back, the result is replaced by a teknik one, which parseReturn turns into unknown
        // rather than success.
        if (result.currency && *result.currency != numeric) {
            debugLog(QStringLiteral("[Terminal] para birimi uyuşmuyor: ") + QString::number(*result.currency) +
                     QStringLiteral(" ≠ ") + QString::number(numeric));
            ZvtTurSonucu mismatch;
            mismatch.result = {-1, ZvtSonucTuru::teknik, QStringLiteral("currency mismatch")};
            // The trace number is carried over so that the transaction can still be traced; the
            // amount and the other details are dropped.
            mismatch.traceNumber = result.traceNumber;
            result = mismatch;
        }
        // Stored before publishing, so a status look-up triggered by the result finds it. An
        // attempt that ends in an exception stores nothing here.
        state.remember(request.ourRef, {result, minor, request.decimals});
        returned = terminalResultMap(request, request.decimals, result);
    } catch (const ZvtHata& e) {
        debugLog(QStringLiteral("[Terminal] tur hatası: ") + e.toString());
        returned = terminalErrorMap(request, memberName(e.kind()), !registered);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[Terminal] beklenmeyen hata: ") + errorText(e));
        returned = terminalErrorMap(request, QStringLiteral("unknown"), !registered);
    }
    // Kept before the result goes out, so whoever settles the payment finds its slip.
    if (session && !session->receiptLines().isEmpty()) {
        auto keeping = state.keepReceipt(request.ourRef, session->receiptLines());
        co_await std::move(keeping);
    }
    // The attempt stays busy until its outcome has been handed over, so start() refuses a new one
    // up to this point.
    publishTerminalReturn(returned);
    state.setBusy(false);
    state.setActiveSession(nullptr);
    state.setStatus(std::nullopt);
    state.setRunning(false);
    // The session is null when no connection could be opened.
    if (session) {
        auto closing = session->close();
        co_await std::move(closing);
    }
}

// Optional values get a key just when the terminal sent them, so a missing key means not reported,
// not zero. Amounts stay in minor units: 1234 with 2 decimals is written as "1234" beside
// zvt-decimals "2".
PaymentReturnMap terminalResultMap(const CardReaderRequest& request, int decimals, const ZvtTurSonucu& t) {
    PaymentReturnMap m;
    m.insert(QStringLiteral("foreign-tx-id"), request.ourRef);
    m.insert(QStringLiteral("zvt-kind"), memberName(t.result.kind));
    m.insert(QStringLiteral("zvt-code"), QString::number(t.result.code));
    m.insert(QStringLiteral("zvt-detail"), t.result.text);
    m.insert(QStringLiteral("zvt-decimals"), QString::number(decimals));
    if (t.amount) m.insert(QStringLiteral("zvt-amount"), QString::number(*t.amount));
    if (t.traceNumber) m.insert(QStringLiteral("zvt-trace"), QString::number(*t.traceNumber));
    if (t.terminalId) m.insert(QStringLiteral("zvt-tid"), *t.terminalId);
    if (t.receiptNumber) m.insert(QStringLiteral("zvt-receipt"), QString::number(*t.receiptNumber));
    if (t.cardName) m.insert(QStringLiteral("zvt-card"), *t.cardName);
    if (t.additionalText) m.insert(QStringLiteral("zvt-text"), *t.additionalText);
    return m;
}

// The same error reads differently by stage: "zamanAsimi" before registration gets the kind
// "baglanti", which parseReturn reports as failed; after registration it gets "unknown" and stays
// unknown.
PaymentReturnMap terminalErrorMap(const CardReaderRequest& request, const QString& detail, bool beforeRegistration) {
    PaymentReturnMap m;
    m.insert(QStringLiteral("foreign-tx-id"), request.ourRef);
    QString kind = QStringLiteral("unknown");
    if (beforeRegistration)
        kind = QStringLiteral("baglanti");
    else if (detail == QLatin1String("reddedildi"))
        kind = QStringLiteral("teknik");
    m.insert(QStringLiteral("zvt-kind"), kind);
    m.insert(QStringLiteral("zvt-detail"), detail);
    return m;
}

// Kinds that are not listed, "teknik" among them, and a map without a kind end as unknown, so an
// unclear outcome is never taken for a failure that could simply be paid again.
CardReaderReturn TerminalProvider::parseReturn(const PaymentReturnMap& map) const {
    const QString kind = map.value(QStringLiteral("zvt-kind"), QStringLiteral("unknown"));
    CardReaderReturn r;
    if (kind == QLatin1String("basarili"))
        r.result = PaymentResult::success;
    else if (kind == QLatin1String("iptal"))
        r.result = PaymentResult::cancelled;
    else if (kind == QLatin1String("reddedildi") || kind == QLatin1String("paraBirimi") ||
             kind == QLatin1String("baglanti"))
        r.result = PaymentResult::failed;
    else
        r.result = PaymentResult::unknown;
    if (map.contains(QStringLiteral("zvt-trace"))) r.transactionCode = map.value(QStringLiteral("zvt-trace"));
    // Result maps carry this key for a success too, so the outcome must be read from r.result and
    // not from an empty failureCause.
    if (map.contains(QStringLiteral("zvt-detail"))) r.failureCause = map.value(QStringLiteral("zvt-detail"));
    return r;
}

// Answers from the results held in TerminalState without contacting the terminal; the transaction
// code passed in is ignored.
QCoro::Task<CardTransactionStatus> TerminalProvider::checkStatus(QString ourRef, std::optional<QString>) {
    const std::optional<RememberedTerminalResult> entry = TerminalState::instance().remembered(ourRef);
    if (!entry) co_return CardTransactionStatus::notFoundRetryable();
    double factor = 1.0;
    for (int i = 0; i < entry->decimals; ++i) factor *= 10.0;
    const ZvtTurSonucu& t = entry->result;
    CardTransactionStatus s;
    s.found = true;
    if (t.traceNumber) s.transactionCode = QString::number(*t.traceNumber);
    switch (t.result.kind) {
    case ZvtSonucTuru::basarili: {
        // With 1000 requested, 1150 reported and 2 decimals, the amount is 11.5 and the tip 1.5.
        // Without a reported amount the requested one counts and no tip is set.
        const qint64 charged = t.amount.value_or(entry->requestedMinor);
        const qint64 tip = charged - entry->requestedMinor;
        s.successful = true;
        s.amount = double(charged) / factor;
        if (tip > 0) s.tipAmount = double(tip) / factor;
        s.statusText = QStringLiteral("SUCCESSFUL");
        break;
    }
    case ZvtSonucTuru::iptal: s.statusText = QStringLiteral("CANCELLED"); break;
    case ZvtSonucTuru::reddedildi:
    case ZvtSonucTuru::paraBirimi: s.statusText = QStringLiteral("FAILED"); break;
    // A technical result proves neither payment nor failure, so the partly filled status is
    // dropped and the caller is told that it may ask again.
    case ZvtSonucTuru::teknik: co_return CardTransactionStatus::notFoundRetryable();
    }
    co_return s;
}

QCoro::Task<bool> TerminalProvider::probe() { return probeTerminal(config_); }

std::function<QCoro::Task<bool>()> TerminalProvider::reachabilityCheck() {
    // The check may run after the payment's own provider is gone: it keeps a provider of its own.
    return [provider = std::make_shared<TerminalProvider>(config_)] { return provider->probe(); };
}

QCoro::Task<std::optional<QString>> testTerminalConnection(TerminalConfig config) {
    TimerSource& timers = TerminalState::instance().timers();
    std::unique_ptr<ZvtClient> session;
    std::optional<QString> word;
    try {
        auto opening = openTerminalSocket(config.host, config.port, timers);
        std::unique_ptr<TerminalConnection> connection = co_await std::move(opening);
        session = std::make_unique<ZvtClient>(std::move(connection), std::chrono::milliseconds(6000), &timers);
        auto registering = session->registerTerminal(config.configByte(), config.password, std::nullopt);
        co_await std::move(registering);
    } catch (const ZvtHata& e) {
        word = memberName(e.kind());
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[Terminal] bağlantı testi: ") + errorText(e));
        word = QStringLiteral("baglanamadi");
    }
    // Closing stands after the handlers because it awaits, and it also runs when the registration
    // failed. The session is null if the socket never opened.
    if (session) {
        auto closing = session->close();
        co_await std::move(closing);
    }
    co_return word;
}

}  // namespace qw
