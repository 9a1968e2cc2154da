#pragma once
// Small pieces of the program's start and of its return to the foreground that
// stand apart from the features: the session-ready flag, the pending shortcut
// actions and the guarded splash sound.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "core/json_fwd.h"

namespace qw {

// Set once the splash decision has routed to the first screen; cleared on sign-out.
bool isSessionReady();
void setSessionReady(bool ready);
// Set once the splash screen has chosen the first route; the payment recovery waits for it.
bool isStartRouteDecided();
void setStartRouteDecided(bool decided);

// A pending shortcut action: an object with "action" and its ids
// ("mark_job_complete" + "jobId", "send_invoice" + "invoiceId", ...).
using PendingAction = Json;
using PendingActionsHandler = std::function<QCoro::Task<void>(const QList<PendingAction>& actions)>;

// The process-wide slot the router set-up fills once; empty until then.
void setPendingActionsHandler(PendingActionsHandler handler);
PendingActionsHandler pendingActionsHandler();

// Bridge to the operating system's shortcuts and home-screen tiles. On Linux
// there are none: the store of pending actions is always empty and clearing
// and sharing complete at once.
class SharedListStore : public QObject {
    Q_OBJECT
public:
    // Where pending actions come from and shared lists go.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual QCoro::Task<QList<PendingAction>> pendingActions() = 0;
        virtual QCoro::Task<void> clearPendingActions() = 0;
        virtual QCoro::Task<void> shareList(const QString& kind, const QList<Json>& records) = 0;
    };

    // Created on first use; follows the application's return to the foreground.
    static SharedListStore& instance();
    // Replace the platform side (nullptr: back to the built-in empty one).
    void setBackend(std::unique_ptr<Backend> backend);

    QCoro::Task<QList<PendingAction>> pendingActions();
    QCoro::Task<void> clearPendingActions();
    QCoro::Task<void> shareList(const QString& kind, const QList<Json>& records);

    // Hands the pending actions to the registered handler, then clears them.
    // Does nothing before the session is ready or without a handler; a failure
    // is logged and leaves the actions in place.
    QCoro::Task<void> processPendingActions();

private slots:
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    SharedListStore();
    std::unique_ptr<Backend> backend_;
};

// Starts a sound action without waiting for it; a failure only logs
// "Splash sfx (non-fatal): " with the error.
void runSoundSafely(std::function<QCoro::Task<void>()> action);
void runSoundSafely(QCoro::Task<void>&& started);

// Text of a caught exception for log lines.
QString exceptionText(std::exception_ptr error);

}  // namespace qw
