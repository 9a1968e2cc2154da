/*
 * Decides whether a card payment may go ahead from the stored card-reader connection, the
 * terminal's configuration and remote switches read from the backend. One shared gate object keeps
 * the last switch answers and the affiliate key, and falls back to them when a read is impossible
 * or fails. The watch re-asks whether a card can be taken: its follower listens to terminal saves
 * and the connections stream, and each event starts an evaluation that emits its answer. Listening
 * has to come before cancelling, since a cancelled watch emits nothing more.
 */
#include "features/payments/payment_gate.h"

#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/queries/job_payments_dao.h"
#include "features/payments/payment_repo.h"
#include "features/payments/terminal/terminal_config.h"

#include <memory>
#include <stdexcept>

namespace qw {

namespace {

std::unique_ptr<PaymentGate>& gateSlot() {
    static std::unique_ptr<PaymentGate> slot;
    return slot;
}

// The `value` of the app_config row `key`: none without a row; null as it stands.
QCoro::Task<std::optional<Json>> readConfigValue(BackendClient* client, QString key) {
    const Json row = co_await client->from(QStringLiteral("app_config"))
                         .select(QStringLiteral("value"))
                         .eq(QStringLiteral("key"), Json(key.toStdString()))
                         .limit(1)
                         .maybeSingle()
                         .execute();
    // Anything but an object counts as no row. A row whose value is null still gives back a Json
    // null, which readSwitch treats like a missing one.
    if (!row.is_object()) co_return std::nullopt;
    const auto it = row.find("value");
    if (it == row.end()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<std::optional<Json>> askConfig(BackendClient* client, QString key, std::chrono::milliseconds timeout) {
    // Surfaces at the caller's co_await, inside the try of readSwitch or affiliateKey, so a
    // missing client ends in their remembered value.
    if (!client) throw std::runtime_error("no backend client");
    // The lambda is no coroutine itself: readConfigValue takes the key by value into its own
    // frame, so the read does not depend on the lambda's captures once started.
    std::function<QCoro::Task<std::optional<Json>>()> call = [client, key] { return readConfigValue(client, key); };
    QCoro::Task<std::optional<Json>> asking = supabaseCall<std::optional<Json>>(std::move(call), timeout);
    co_return co_await std::move(asking);
}

// A value turned into text: a text as it is, anything else as JSON (false, 0).
QString valueText(const Json& v) {
    // dump would put quotes around a text, and readSwitch would then no longer match "false"; so a
    // text is taken out raw.
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

}  // namespace

ListStream<PaymentConnectionsTableData> loadPaymentConnections(const FeatureRepo& repo) {
    const std::optional<QString> userId = repo.currentUserId();
    if (!userId) return ListStream<PaymentConnectionsTableData>::just({});
    return repo.database().dao<JobPaymentsDao>().watchConnections(*userId);
}

std::function<void()> listenTerminalSettingsSaves(std::function<void()> onChange) {
    // Only saves count: a resolution reads the settings again, and following
    // those reads would resolve for ever.
    const QMetaObject::Connection c = QObject::connect(&TerminalState::instance(), &TerminalState::revisionChanged,
                                                       [onChange = std::move(onChange)](int) { onChange(); });
    // The connection has no context object that could end it, so it lasts until this function is
    // called; merely dropping the function leaves onChange connected.
    return [c] { QObject::disconnect(c); };
}

CardReadinessWatch::CardReadinessWatch(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

// The follower's destructor runs its stop, so a watch deleted without a cancel still drops both
// subscriptions.
CardReadinessWatch::~CardReadinessWatch() = default;

void CardRouteChangeFollower::start(const ListenTerminal& listenTerminal, const Connections& connections,
                                    std::function<void()> onChange, std::function<void(std::exception_ptr)> onError) {
    // A second start replaces the earlier listeners instead of running onChange twice for each
    // change.
    stop();
    // Stands outside the try: an exception from listenTerminal reaches the caller, while a failing
    // connections stream only costs the stream.
    if (listenTerminal) removeTerminalListener_ = listenTerminal(onChange);
    try {
        if (connections) {
            connections_ = std::make_unique<ListStream<PaymentConnectionsTableData>>(connections());
            connections_->listen([onChange](const std::vector<PaymentConnectionsTableData>&) { onChange(); },
                                 [onError](std::exception_ptr e) {
                                     if (onError) onError(e);
                                 });
        }
    } catch (...) {
        // listen can throw after the stream was stored; clearing it keeps
        // hasConnectionsSubscription false and leaves stop nothing to cancel.
        connections_.reset();  // goes on without it
        if (onError) onError(std::current_exception());
    }
}

void CardRouteChangeFollower::stop() {
    // Both members are emptied once released, so stop can be repeated: start,
    // onCardReadinessCancel and the destructor may call it one after another.
    if (removeTerminalListener_) {
        removeTerminalListener_();
        removeTerminalListener_ = {};
    }
    if (connections_) {
        connections_->cancel();
        connections_.reset();
    }
}

void CardReadinessWatch::evaluateCardReadiness() { detach(evaluate(), this, QStringLiteral("PaymentGate")); }

QCoro::Task<void> CardReadinessWatch::evaluate() {
    // The watch can be deleted while the answer is awaited, so the guard is taken before the first
    // suspension.
    const LifeGuard alive(this);
    bool answer = false;
    try {
        if (!deps_.canTakeCard) co_return;
        QCoro::Task<bool> ask = deps_.canTakeCard();
        answer = co_await std::move(ask);
    } catch (...) {
        co_return;  // the last answer stays shown
    }
    // alive has to be tested first, because closed_ is a member and cannot be read once the watch
    // is gone.
    if (!alive || closed_) co_return;
    emit answered(answer);
}

void CardReadinessWatch::onCardReadinessListen() {
    // The callback holds a QPointer, not this, so a change that arrives after the watch is deleted
    // does nothing.
    follower_.start(deps_.listenTerminalConfig, deps_.paymentConnections, [self = QPointer<CardReadinessWatch>(this)] {
        if (self) self->evaluateCardReadiness();
    });
    // Asks once without waiting for a change. Following has already begun, so a change during this
    // first question starts another one.
    evaluateCardReadiness();
}

QCoro::Task<void> CardReadinessWatch::onCardReadinessCancel() {
    follower_.stop();
    // An evaluation still waiting sees this flag afterwards and drops its answer. Nothing sets it
    // back, so listening again on the same watch emits nothing.
    closed_ = true;
    co_return;
}

PaymentGate::PaymentGate(Deps deps) : deps_(std::move(deps)) {}

PaymentGate& PaymentGate::instance() {
    // The constructor is private and make_unique cannot reach it, hence the plain new.
    if (!gateSlot()) gateSlot().reset(new PaymentGate(Deps{}));
    return *gateSlot();
}

void PaymentGate::resetInstance() { resetInstance(Deps{}); }

// Destroys the old gate at once: a reference from an earlier instance() must not be used
// afterwards, and no task of the old gate may still be running.
void PaymentGate::resetInstance(Deps deps) { gateSlot().reset(new PaymentGate(std::move(deps))); }

bool PaymentGate::online() const {
    return deps_.isOnline ? deps_.isOnline() : ConnectivityMonitor::instance().isOnline();
}

BackendClient* PaymentGate::backend() const { return deps_.client ? deps_.client : BackendClient::instance(); }

QCoro::Task<bool> PaymentGate::readSwitch(QString key, std::optional<bool> remembered) {
    const bool fallback = remembered.value_or(true);
    if (!online()) co_return fallback;
    try {
        QCoro::Task<std::optional<Json>> asking = askConfig(backend(), key, deps_.switchTimeout);
        const std::optional<Json> value = co_await std::move(asking);
        if (!value || value->is_null()) co_return fallback;
        // Lowering the text makes "FALSE" switch off just like Json false or 0; "no" or 1 leaves
        // the switch on.
        const QString text = valueText(*value).toLower();
        co_return text != QLatin1String("false") && text != QLatin1String("0");
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentGate] ") + key + QStringLiteral(" okunamadı: ") + errorText(e));
    }
    co_return fallback;
}

QCoro::Task<bool> PaymentGate::isEnabled(QString provider) {
    QCoro::Task<bool> master = readSwitch(QString::fromLatin1(kEnabledKey), enabled_);
    const bool on = co_await std::move(master);
    // A fallback is stored as well: a first call made offline answers true and remembers true,
    // which is what the next fallback would give anyway. When the master is off, the provider's
    // switch is neither read nor changed.
    enabled_ = on;
    if (!on) co_return false;
    if (provider == QLatin1String("sumup")) {
        QCoro::Task<bool> reading = readSwitch(QString::fromLatin1(kCardReaderKey), cardReader_);
        const bool answer = co_await std::move(reading);
        cardReader_ = answer;
        co_return answer;
    }
    if (provider == QLatin1String("terminal")) {
        QCoro::Task<bool> reading = readSwitch(QString::fromLatin1(kTerminalKey), terminal_);
        const bool answer = co_await std::move(reading);
        terminal_ = answer;
        co_return answer;
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> PaymentGate::affiliateKey() {
    if (affiliateKey_) {
        const std::optional<QString> cached = affiliateKey_;
        co_return cached;
    }
    if (!online()) co_return std::nullopt;
    try {
        QCoro::Task<std::optional<Json>> asking =
            askConfig(backend(), QString::fromLatin1(kAffiliateKey), deps_.affiliateTimeout);
        const std::optional<Json> value = co_await std::move(asking);
        // Only a non-empty text is kept, so after a failed, missing or empty read the next call
        // asks the backend again.
        if (value && value->is_string() && !value->get<std::string>().empty())
            affiliateKey_ = QString::fromStdString(value->get<std::string>());
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentGate] affiliate key okunamadı: ") + errorText(e));
    }
    const std::optional<QString> known = affiliateKey_;
    co_return known;
}

// Gathers everything before judging, so the switches are asked and remembered even for a refused
// amount. repo is held by reference across the awaits and must outlive the task.
QCoro::Task<std::optional<PaymentBlockReason>> PaymentGate::cardBlockReason(QString currency, const PaymentRepo& repo,
                                                                            double amount) {
    QCoro::Task<std::optional<PaymentConnectionsTableData>> reading = repo.getConnection();
    const std::optional<PaymentConnectionsTableData> connection = co_await std::move(reading);
    const bool ready = (connection && connection->status == QLatin1String("connected")) || isTerminalConfigured();
    // Both switches of the card-reader route, also when only a terminal is set up.
    QCoro::Task<bool> asking = isEnabled(QStringLiteral("sumup"));
    const bool enabled = co_await std::move(asking);
    // An amount that is not a number passes this test.
    if (amount <= 0) co_return PaymentBlockReason::invalidAmount;
    if (!ready) co_return PaymentBlockReason::notConnected;
    if (!enabled) co_return PaymentBlockReason::disabledRemotely;
    // The row's currency counts whatever its status. Without a row or a currency the comparison is
    // skipped; "eur" matches "EUR", while EUR against USD blocks.
    const QString account = connection ? connection->accountCurrency.value_or(QString()) : QString();
    if (!account.isEmpty() && account.toUpper() != currency.toUpper()) co_return PaymentBlockReason::currencyMismatch;
    co_return std::nullopt;
}

// Asks no remote switch, so this can be true while cardBlockReason still answers disabledRemotely.
QCoro::Task<bool> PaymentGate::canTakeCard(const PaymentRepo& repo) {
    QCoro::Task<std::optional<PaymentConnectionsTableData>> reading = repo.getConnection();
    const std::optional<PaymentConnectionsTableData> connection = co_await std::move(reading);
    const bool ready = (connection && connection->status == QLatin1String("connected")) || isTerminalConfigured();
    cardReady_ = ready;
    co_return ready;
}

QCoro::Task<bool> PaymentGate::isProviderAvailable(const PaymentRepo& repo) {
    QCoro::Task<std::optional<PaymentConnectionsTableData>> reading = repo.getConnection();
    const std::optional<PaymentConnectionsTableData> connection = co_await std::move(reading);
    // A connected account settles it without asking the backend, even when the remembered switches
    // are off.
    if (connection && connection->status == QLatin1String("connected")) co_return true;
    QCoro::Task<bool> asking = isEnabled(QStringLiteral("sumup"));
    co_return co_await std::move(asking);
}

std::unique_ptr<CardReadinessWatch> PaymentGate::watchCanTakeCard(CardReadinessWatch::Deps deps) {
    // The default step captures this, so the gate has to outlive the watch; resetInstance must not
    // replace it while such a watch is in use.
    if (!deps.canTakeCard)
        deps.canTakeCard = [this]() -> QCoro::Task<bool> {
            auto asking = canTakeCard(PaymentRepo::instance());
            co_return co_await std::move(asking);
        };
    if (!deps.listenTerminalConfig) deps.listenTerminalConfig = listenTerminalSettingsSaves;
    if (!deps.paymentConnections)
        deps.paymentConnections = [] { return loadPaymentConnections(PaymentRepo::instance()); };
    return std::make_unique<CardReadinessWatch>(std::move(deps));
}

QString paymentBlockMessage(PaymentBlockReason reason) {
    switch (reason) {
    case PaymentBlockReason::disabledRemotely: return translate(QStringLiteral("payments.temporarily_unavailable"));
    case PaymentBlockReason::notConnected: return translate(QStringLiteral("payments.not_connected"));
    case PaymentBlockReason::appNotInstalled: return translate(QStringLiteral("payments.app_not_installed"));
    case PaymentBlockReason::currencyMismatch: return translate(QStringLiteral("payments.currency_mismatch"));
    case PaymentBlockReason::invalidAmount: return translate(QStringLiteral("payments.amount_invalid"));
    case PaymentBlockReason::unsupportedPlatform: return translate(QStringLiteral("payments.desktop_unsupported"));
    }
    // A reason without a case above gives an empty text. Leaving out a default label lets the
    // compiler warn about an enum value that was not handled.
    return {};
}

}  // namespace qw
