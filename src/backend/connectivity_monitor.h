#pragma once
// Whether the program can talk to its backend now: a network interface, name
// resolution of public hosts, and an answer of the backend's health endpoint.
#include "backend/backend_fault.h"
#include "backend/connectivity_state.h"
#include "core/timer.h"

#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace qw {

enum class InterfaceKind { none, wifi, ethernet, mobile, vpn, bluetooth, other };

class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    // The platform's change stream: each event carries the interface kinds now; an error of
    // the stream is told on its own. Subscribing gives the step that ends the subscription.
    using ChangeHandler = std::function<void(QList<InterfaceKind>)>;
    using StreamErrorHandler = std::function<void(QString)>;
    using ChangeSource = std::function<std::function<void()>(ChangeHandler, StreamErrorHandler)>;

    struct Deps {
        TimerSource* timers = nullptr;                           // default: real timers
        std::function<QList<InterfaceKind>()> interfaces;        // default: the OS list
        std::function<QCoro::Task<bool>(QString host)> resolve;  // default: DNS, 8 s bound
        std::function<QString()> restBaseUrl;                    // default: the backend client's
        // Reads the backend configuration again; true when the address changed.
        std::function<bool()> reloadConfig;  // default: the backend client's
        QStringList hosts;                   // default: three public names
        std::chrono::milliseconds probeTimeout{8000};
        // Whether someone is signed in (default: the backend client has a session).
        std::function<bool()> signedIn;
        // While signed in, online, in the foreground and without other traffic, the health
        // endpoint is asked this often: an idle program learns of an outage without a write.
        std::chrono::milliseconds watchInterval{30000};
        // Default: the OS's network information, when the interface list is the OS's too (an
        // injected list has no platform events).
        ChangeSource watchChanges;
    };

    explicit ConnectivityMonitor(QObject* parent = nullptr);
    explicit ConnectivityMonitor(Deps deps, QObject* parent = nullptr);
    ~ConnectivityMonitor() override;

    static ConnectivityMonitor& instance();
    // Replaces the process-wide monitor (tests); nullptr goes back to the default one.
    static void setInstance(ConnectivityMonitor* monitor);

    ConnectivityState state() const { return state_; }
    bool isOnline() const { return state_ == ConnectivityState::online; }
    bool foreground() const { return foreground_; }
    int recheckAttempt() const { return recheckAttempt_; }
    // Armed from scheduleRecheck until cancelRecheck, also while its tick runs.
    bool recheckPending() const { return recheckArmed_; }
    int burstTimerCountForTest() const;
    // Why the backend is not reachable, while limited and when a probe told.
    std::optional<BackendFault> problem() const;
    bool watchPending() const { return watch_ && watch_->isActive(); }

    // Follows the platform's change stream (its events through onConnectivityChanged, its errors
    // through onStreamError), evaluates, then re-checks every 120 s and starts the idle watch.
    QCoro::Task<void> start();
    void stop();

    // One probe now; completes once its outcome is evaluated.
    QCoro::Task<void> recheck();
    QCoro::Task<void> evaluate(QList<InterfaceKind> kinds);
    QCoro::Task<bool> resolvesAnyHost();
    QCoro::Task<bool> probeBackend();
    QCoro::Task<void> onRecheckTimer();
    void scheduleSettleChecks();
    // Evaluates the new interfaces, then replaces the pending follow-up probes (1, 5, 15 s).
    void onConnectivityChanged(QList<InterfaceKind> kinds);
    // Logged only: the subscription, the state and the timers stay.
    void onStreamError(const QString& error);
    // What backend requests saw: a request that could not reach the server
    // turns online into limited (the re-checks then look for its return); any
    // answer of the server turns limited into online again.
    // Each miss also reads the configuration again: a server that came back elsewhere is
    // asked at its new address at once.
    void reportServerUnreachable(const QString& reason);
    void reportServerAnswered();
    // Asks the health endpoint now and takes its verdict as a request's (no name lookups).
    QCoro::Task<void> checkServer();

    void rearmRecheck();
    void scheduleRecheck();
    void cancelRecheck();
    void setForeground(bool foreground);

    // "<base>/auth/v1/health" from a REST base address ("/rest/v1" removed).
    static QString healthUrlFor(const QString& restBaseUrl);
    static QList<InterfaceKind> systemInterfaces();

signals:
    void stateChanged(qw::ConnectivityState from, qw::ConnectivityState to);
    void problemChanged();
    void evaluated();

private:
    QCoro::Task<void> evaluateThenFollowUp(QList<InterfaceKind> kinds);
    void moveTo(ConnectivityState next, const QString& why);
    void followMovedServer();
    void setLastProbe(std::optional<BackendFault> fault);
    // (Re)starts the idle watch when it applies, else stops it.
    void armWatch();
    QCoro::Task<void> onWatchTimer();

    Deps deps_;
    ConnectivityState state_ = ConnectivityState::online;
    bool foreground_ = true;
    int recheckAttempt_ = 0;
    std::unique_ptr<Timer> recheckTimer_;
    bool recheckArmed_ = false;
    std::vector<std::unique_ptr<Timer>> burstTimers_;
    std::unique_ptr<Timer> periodic_;
    std::unique_ptr<Timer> watch_;
    bool watchProbing_ = false;
    std::optional<BackendFault> lastProbe_;
    bool started_ = false;
    std::function<void()> unwatch_;
    QNetworkAccessManager nam_;
};

}  // namespace qw
