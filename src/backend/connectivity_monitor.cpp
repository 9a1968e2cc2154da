/*
 * Sorts the connection into online, limited or offline and keeps that verdict current. An
 * evaluation goes from interfaces to name lookups to a health request and ends in moveTo, where
 * state_ is written and the change signals go out; reports from backend requests reach moveTo
 * without the lookups. While the state is not online a recheck timer with growing delays looks for
 * a way back, and while it is online the idle watch looks for an outage; both rest in the
 * background. A slower periodic timer and short bursts after interface changes run beside them.
 * The coroutines can resume after the monitor is gone, so code that touches members after an await
 * tests a guard first.
 */
#include "backend/connectivity_monitor.h"

#include "backend/backend_client.h"
#include "backend/with_timeout.h"
#include "core/async.h"
#include "core/log.h"

#include <QCoroNetworkReply>
#include <QHostInfo>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QRegularExpression>
#include <utility>

namespace qw {

namespace {

const QString kMonitorTag = QStringLiteral("ConnectivityMonitor");
// Not owned: setInstance only stores the pointer, and the destructor clears it again if it still
// points at the dying monitor.
ConnectivityMonitor* g_override = nullptr;

QCoro::Task<bool> lookupHost(QString host) {
    auto gate = std::make_shared<CallGate>();
    auto result = std::make_shared<std::optional<bool>>();
    QHostInfo::lookupHost(host, gate.get(), [gate, result](const QHostInfo& info) {
        bool any = false;
        for (const QHostAddress& a : info.addresses())
            if (!a.isNull()) any = true;
        *result = info.error() == QHostInfo::NoError && any;
        emit gate->opened();
    });
    // The callback may have stored its result already. The signal would then be over, and waiting
    // for it would not end, so the wait happens only while there is no result.
    if (!result->has_value()) co_await qCoro(gate.get(), &CallGate::opened);
    co_return result->value_or(false);
}

// An exception out of the bounded wait counts as a name that did not resolve, so resolvesAnyHost
// gets a plain false for that host.
QCoro::Task<bool> boundedLookup(QString host) {
    try {
        co_return co_await withTimeout<bool>(lookupHost(host), std::chrono::seconds(8));
    } catch (const std::exception&) {}
    co_return false;
}

// Reachability changes as NetworkManager (or GLib) tells them; a lost network reports no interface.
std::function<void()> watchSystemChanges(ConnectivityMonitor::ChangeHandler onChange,
                                         ConnectivityMonitor::StreamErrorHandler onError) {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        onError(QString::fromUtf8("no platform source of network changes"));
        // The empty function means there is no subscription to end, which is why stop and the
        // destructor test unwatch_ before they call it. The monitor then relies on its timers
        // alone.
        return {};
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    const QMetaObject::Connection c = QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                                                       [onChange](QNetworkInformation::Reachability r) {
                                                           if (r == QNetworkInformation::Reachability::Disconnected)
                                                               onChange({InterfaceKind::none});
                                                           else
                                                               onChange(ConnectivityMonitor::systemInterfaces());
                                                       });
    // Disconnects by the connection's handle, so other listeners on the shared QNetworkInformation
    // object keep theirs.
    return [c] { QObject::disconnect(c); };
}
}  // namespace

ConnectivityMonitor::ConnectivityMonitor(QObject* parent) : ConnectivityMonitor(Deps{}, parent) {}

// Fills in only what the caller left empty, so a test can replace one dependency and keep the
// defaults for the rest.
ConnectivityMonitor::ConnectivityMonitor(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.timers) deps_.timers = &TimerSource::real();
    if (!deps_.interfaces) {
        deps_.interfaces = &ConnectivityMonitor::systemInterfaces;
        if (!deps_.watchChanges) deps_.watchChanges = &watchSystemChanges;
    }
    if (!deps_.resolve) deps_.resolve = [](QString host) { return boundedLookup(std::move(host)); };
    // The client is looked up at each call, not stored, so one that appears later is found.
    // Without a client the address is empty, and probeBackend reports not reachable without
    // sending anything.
    if (!deps_.restBaseUrl)
        deps_.restBaseUrl = [] {
            BackendClient* c = BackendClient::instance();
            return c ? c->restUrl() : QString();
        };
    if (!deps_.signedIn)
        deps_.signedIn = [] {
            BackendClient* c = BackendClient::instance();
            return c && c->currentSession().has_value();
        };
    if (!deps_.reloadConfig)
        deps_.reloadConfig = [] {
            BackendClient* c = BackendClient::instance();
            return c && c->reloadConfig();
        };
    // The names to resolve can be set for closed networks (e.g. a local backend).
    if (deps_.hosts.isEmpty())
        deps_.hosts = qEnvironmentVariable("QUILLWORTH_PROBE_HOSTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Reached with an unset or empty variable, and also with one of commas only, since empty parts
    // are skipped: "a,,b" gives two names, "," gives none and falls back to these.
    if (deps_.hosts.isEmpty())
        deps_.hosts = {QString::fromUtf8("one.one.one.one"), QString::fromUtf8("dns.google"),
                       QString::fromUtf8("www.wikipedia.org")};
}

ConnectivityMonitor::~ConnectivityMonitor() {
    if (unwatch_) unwatch_();
    // Otherwise instance() would go on handing out a destroyed monitor.
    if (g_override == this) g_override = nullptr;
}

ConnectivityMonitor& ConnectivityMonitor::instance() {
    if (g_override) return *g_override;
    static ConnectivityMonitor monitor;
    return monitor;
}

void ConnectivityMonitor::setInstance(ConnectivityMonitor* monitor) { g_override = monitor; }

// Timers that have fired stay in burstTimers_ until the next burst or stop, so the size of the
// vector would count too many.
int ConnectivityMonitor::burstTimerCountForTest() const {
    int n = 0;
    for (const auto& t : burstTimers_)
        if (t->isActive()) ++n;
    return n;
}

// One entry per interface that is up, running and not loopback, so two Ethernet adapters give
// ethernet twice. The result has at least one entry: none stands for an empty list.
QList<InterfaceKind> ConnectivityMonitor::systemInterfaces() {
    QList<InterfaceKind> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning) ||
            (f & QNetworkInterface::IsLoopBack))
            continue;
        switch (i.type()) {
        case QNetworkInterface::Ethernet: out << InterfaceKind::ethernet; break;
        case QNetworkInterface::Wifi: out << InterfaceKind::wifi; break;
        case QNetworkInterface::Virtual: out << InterfaceKind::vpn; break;
        default: out << InterfaceKind::other;
        }
    }
    if (out.isEmpty()) out << InterfaceKind::none;
    return out;
}

QString ConnectivityMonitor::healthUrlFor(const QString& restBaseUrl) {
    static const QRegularExpression tail(QString::fromUtf8("/rest/v1/?$"));
    QString base = restBaseUrl;
    base.remove(tail);
    return base + QString::fromUtf8("/auth/v1/health");
}

QCoro::Task<void> ConnectivityMonitor::start() {
    // A second call returns at once, without a second subscription or a wait for the first
    // evaluation.
    if (started_) co_return;
    started_ = true;
    QPointer<ConnectivityMonitor> self(this);
    // Subscribed before the first evaluation, so a change during it is not missed.
    if (deps_.watchChanges)
        unwatch_ = deps_.watchChanges(
            [self](QList<InterfaceKind> kinds) {
                if (self) self->onConnectivityChanged(std::move(kinds));
            },
            [self](QString error) {
                if (self) self->onStreamError(error);
            });
    periodic_ = deps_.timers->create();
    // A repeating 120 s timer built from one-shots. The armed timer holds the re-arming
    // function; the function holds itself only weakly (a strong self-reference is never freed).
    auto arm = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakArm = arm;
    *arm = [self, weakArm] {
        const auto again = weakArm.lock();
        if (!self || !again) return;
        // The next shot is armed before the recheck begins, so a slow probe does not stretch the
        // period: ticks fall near 120, 240 and 360 s. This timer looks at neither state_ nor
        // foreground_, so it also runs online and in the background.
        self->periodic_->start(std::chrono::seconds(120), [self, again] {
            if (!self) return;
            (*again)();
            detach(self->recheck(), self, kMonitorTag);
        });
    };
    (*arm)();
    // Created before the first evaluation, because armWatch does nothing while watch_ is null and
    // moveTo may call it during that evaluation.
    watch_ = deps_.timers->create();
    co_await recheck();
    // Needed when the first evaluation confirms the initial online state: moveTo then returns
    // early and has not armed the watch.
    armWatch();
}

void ConnectivityMonitor::stop() {
    // The member is emptied before the call, so the destructor does not end the same subscription
    // twice.
    if (unwatch_) std::exchange(unwatch_, nullptr)();
    if (periodic_) periodic_->stop();
    if (watch_) watch_->stop();
    cancelRecheck();
    for (auto& t : burstTimers_) t->stop();
    burstTimers_.clear();
    // Lets start() subscribe and arm the timers anew. state_ and the last probe's fault are left
    // as they were.
    started_ = false;
}

QCoro::Task<void> ConnectivityMonitor::recheck() {
    QList<InterfaceKind> kinds = deps_.interfaces();
    co_await evaluate(std::move(kinds));
}

QCoro::Task<void> ConnectivityMonitor::evaluate(QList<InterfaceKind> kinds) {
    const LifeGuard alive(this);
    const bool anyInterface =
        std::any_of(kinds.begin(), kinds.end(), [](InterfaceKind k) { return k != InterfaceKind::none; });
    // Stays offline in two cases: no usable interface, or no host name that resolved. In the
    // second the backend is not asked, even if it might answer.
    ConnectivityState next = ConnectivityState::offline;
    bool silent = false;
    if (anyInterface) {
        const bool resolved = co_await resolvesAnyHost();
        if (!alive) co_return;
        if (resolved) {
            const bool reachable = co_await probeBackend();
            if (!alive) co_return;
            next = reachable ? ConnectivityState::online : ConnectivityState::limited;
            silent = !reachable;
        }
    }
    // The state must be set first, since rearmRecheck reads it to choose between cancelling and
    // scheduling.
    moveTo(next, QString());
    rearmRecheck();
    if (silent) followMovedServer();
    // Comes after evaluations that changed nothing too, so a listener can wait for the end of a
    // check where stateChanged stays silent.
    emit evaluated();
}

void ConnectivityMonitor::moveTo(ConnectivityState next, const QString& why) {
    const ConnectivityState old = state_;
    // Written before the signals, so a slot that calls state() or problem() sees the new verdict.
    state_ = next;
    if (next == old) return;
    // Back online by a request's answer rather than a probe: the last probe's cause is over.
    if (next == ConnectivityState::online) lastProbe_.reset();
    QString line =
        QString::fromUtf8("[ConnectivityMonitor] ") + toString(old) + QString::fromUtf8(" → ") + toString(next);
    if (!why.isEmpty()) line += QString::fromUtf8(" (") + why + QLatin1Char(')');
    debugLog(line);
    // Leaving online stops the idle watch, and coming back starts a full interval.
    armWatch();
    emit stateChanged(old, next);
    // The problem is told only while limited: it shows or goes with the state.
    if (old == ConnectivityState::limited || next == ConnectivityState::limited) emit problemChanged();
}

std::optional<BackendFault> ConnectivityMonitor::problem() const {
    if (state_ != ConnectivityState::limited) return std::nullopt;
    // Can be empty while limited: a failed request may have brought the state here before a probe
    // recorded a cause.
    return lastProbe_;
}

void ConnectivityMonitor::setLastProbe(std::optional<BackendFault> fault) {
    if (fault == lastProbe_) return;
    lastProbe_ = std::move(fault);
    // In an evaluation the probe ends before moveTo. A fault found while still online is therefore
    // stored quietly and announced by moveTo on entering limited; while already limited, a changed
    // fault is announced here.
    if (state_ == ConnectivityState::limited) emit problemChanged();
}

void ConnectivityMonitor::armWatch() {
    if (!watch_) return;  // not started
    if (state_ != ConnectivityState::online || !foreground_) {
        watch_->stop();
        return;
    }
    QPointer<ConnectivityMonitor> self(this);
    // Starting it again pushes the next check back by a whole interval, which is how answered
    // traffic keeps the watch quiet.
    watch_->start(deps_.watchInterval, [self] {
        if (self) detach(self->onWatchTimer(), self, kMonitorTag);
    });
}

// One health request; only a miss costs a whole evaluation, which then decides between
// offline and limited.
QCoro::Task<void> ConnectivityMonitor::onWatchTimer() {
    const LifeGuard alive(this);
    // With nobody signed in the request is skipped but the timer is armed again, so a later
    // sign-in is picked up at the next tick. watchProbing_ covers a tick that comes during a
    // probe, which can happen because reportServerAnswered arms the timer meanwhile.
    if (watchProbing_ || state_ != ConnectivityState::online || !foreground_ || !deps_.signedIn()) {
        armWatch();
        co_return;
    }
    watchProbing_ = true;
    const bool reachable = co_await probeBackend();
    if (!alive) co_return;
    // The state is read again because a request's report may have changed it during the wait. The
    // recheck asks the backend once more, so one missed answer does not end online by itself.
    if (!reachable && state_ == ConnectivityState::online) {
        debugLog(QString::fromUtf8("[ConnectivityMonitor] the idle health check got no answer"));
        co_await recheck();
        if (!alive) co_return;
    }
    watchProbing_ = false;
    armWatch();
}

void ConnectivityMonitor::reportServerUnreachable(const QString& reason) {
    // Only online is lowered. Offline stays offline and limited stays limited, but the
    // configuration is read again in those states too.
    if (state_ == ConnectivityState::online) {
        moveTo(ConnectivityState::limited, QString::fromUtf8("server cannot be reached: ") + reason);
        rearmRecheck();
    }
    followMovedServer();
}

void ConnectivityMonitor::followMovedServer() {
    // Read again on every miss: a backend started anew writes its address only then.
    if (!deps_.reloadConfig || !deps_.reloadConfig()) return;
    // Runs only after the address changed. checkServer does not come back here when it fails, so
    // one miss cannot set off a chain of reloads.
    detach(checkServer(), this, kMonitorTag);
}

QCoro::Task<void> ConnectivityMonitor::checkServer() {
    const LifeGuard alive(this);
    const bool reachable = co_await probeBackend();
    if (!alive) co_return;
    // An answer lifts limited but leaves offline alone, as reportServerAnswered decides. A miss
    // while already limited or offline changes only the recorded fault.
    if (reachable) {
        reportServerAnswered();
    } else if (state_ == ConnectivityState::online) {
        moveTo(ConnectivityState::limited, QString::fromUtf8("the health check got no answer"));
        rearmRecheck();
    }
}

void ConnectivityMonitor::reportServerAnswered() {
    // Traffic that is answered makes the idle watch's request needless: it waits a whole interval again.
    if (state_ == ConnectivityState::online) armWatch();
    // Offline (no interface, no names) is the platform's verdict; only the
    // "server silent" state is lifted by an answer.
    if (state_ != ConnectivityState::limited) return;
    moveTo(ConnectivityState::online, QString::fromUtf8("the server answered"));
    rearmRecheck();
}

QCoro::Task<bool> ConnectivityMonitor::resolvesAnyHost() {
    std::vector<QCoro::Task<bool>> lookups;
    // QCoro tasks start when called, so the lookups run side by side: three names with the default
    // 8 s bound take about 8 s at worst, not 24.
    for (const QString& h : deps_.hosts) lookups.push_back(deps_.resolve(h));
    bool any = false;
    for (auto& t : lookups) {
        try {
            // There is no early exit: the remaining lookups are awaited after a success too, so
            // the slowest name sets the duration.
            if (co_await std::move(t)) any = true;
        } catch (const std::exception&) {}
    }
    co_return any;
}

QCoro::Task<bool> ConnectivityMonitor::probeBackend() {
    const QString base = deps_.restBaseUrl();
    if (base.isEmpty()) co_return false;
    const QString health = healthUrlFor(base);
    const QString address = health.chopped(QStringLiteral("/auth/v1/health").size());
    // Not an address a request can go to (another scheme, none, no server name): nothing is sent.
    if (std::optional<BackendFault> unusable = addressFault(address)) {
        setLastProbe(std::move(unusable));
        co_return false;
    }
    const QUrl url(health);
    QNetworkRequest req(url);
    QNetworkReply* reply = nam_.get(req);
    // deleteLater, because the coroutine can resume from inside the reply's own finished signal,
    // where deleting it directly would destroy the sender.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting makes the reply finish, which ends the wait below; the time-out needs no path of
    // its own.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer.start(deps_.probeTimeout);
    co_await reply;
    timer.stop();
    // Without an HTTP answer the attribute is missing and converts to 0, which falls outside the
    // range below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A refusal still proves that a server is there, so 401 or 404 count as reachable, while 500
    // and 503 do not.
    const bool reachable = status >= 200 && status < 500;
    if (reachable)
        setLastProbe(std::nullopt);
    else
        // A probe cut off at its bound ends as cancelled, which reads as no answer.
        setLastProbe(replyFault(reply->error(), status, address, reply->errorString()));
    co_return reachable;
}

QCoro::Task<void> ConnectivityMonitor::onRecheckTimer() {
    if (state_ == ConnectivityState::online || !foreground_) {
        cancelRecheck();
        co_return;
    }
    // Counted before the probe, so the delay chosen afterwards is the next longer one.
    // recheckArmed_ stays true meanwhile, which keeps the rearmRecheck inside evaluate from
    // starting the series over.
    ++recheckAttempt_;
    const LifeGuard alive(this);
    co_await recheck();
    if (!alive) co_return;
    if (state_ == ConnectivityState::online || !foreground_)
        cancelRecheck();
    else
        scheduleRecheck();
}

void ConnectivityMonitor::rearmRecheck() {
    if (state_ == ConnectivityState::online || !foreground_) {
        cancelRecheck();
        return;
    }
    // Evaluations from other sources leave a running series alone; otherwise the 120 s tick or a
    // burst would keep setting the delay back to 15 s.
    if (!recheckPending()) {
        recheckAttempt_ = 0;
        scheduleRecheck();
    }
}

void ConnectivityMonitor::scheduleRecheck() {
    static const int delays[] = {15, 30, 60, 120};
    // Attempts 0, 1 and 2 wait 15, 30 and 60 s; from attempt 3 on the wait stays at 120 s.
    const int idx = std::clamp(recheckAttempt_, 0, 3);
    if (!recheckTimer_) recheckTimer_ = deps_.timers->create();
    recheckArmed_ = true;
    QPointer<ConnectivityMonitor> self(this);
    recheckTimer_->start(std::chrono::seconds(delays[idx]), [self] {
        if (self) detach(self->onRecheckTimer(), self, kMonitorTag);
    });
}

void ConnectivityMonitor::cancelRecheck() {
    if (recheckTimer_) recheckTimer_->stop();
    recheckArmed_ = false;
    recheckAttempt_ = 0;
}

// Going to the background stops the recheck series and the idle watch. On return a limited or
// offline monitor starts again at 15 s and an online one waits a whole watch interval; no probe is
// sent at once.
void ConnectivityMonitor::setForeground(bool foreground) {
    if (foreground == foreground_) return;
    foreground_ = foreground;
    rearmRecheck();
    armWatch();
}

void ConnectivityMonitor::scheduleSettleChecks() {
    // A new change replaces the old burst, so several changes in a row leave one set of three
    // probes, counted from the last.
    for (auto& t : burstTimers_) t->stop();
    burstTimers_.clear();
    QPointer<ConnectivityMonitor> self(this);
    for (int secs : {1, 5, 15}) {
        auto t = deps_.timers->create();
        t->start(std::chrono::seconds(secs), [self] {
            if (self) detach(self->recheck(), self, kMonitorTag);
        });
        burstTimers_.push_back(std::move(t));
    }
}

void ConnectivityMonitor::onConnectivityChanged(QList<InterfaceKind> kinds) {
    detach(evaluateThenFollowUp(std::move(kinds)), this, kMonitorTag);
}

// The follow-up probes count from the end of this evaluation, so the first cannot overlap it.
QCoro::Task<void> ConnectivityMonitor::evaluateThenFollowUp(QList<InterfaceKind> kinds) {
    const LifeGuard alive(this);
    auto evaluating = evaluate(std::move(kinds));
    co_await std::move(evaluating);
    // Tested because a slot or another caller may have destroyed the monitor during the
    // evaluation.
    if (alive) scheduleSettleChecks();
}

void ConnectivityMonitor::onStreamError(const QString& error) {
    debugLog(QString::fromUtf8("[ConnectivityMonitor] stream error: ") + error);
}

}  // namespace qw
