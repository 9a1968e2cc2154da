/*
 * Keeps the process-wide start flags, passes pending shortcut actions from a replaceable backend
 * to a registered handler, and starts sounds whose failure must not reach the caller. The store is
 * a singleton made on first use; when the application becomes active it starts
 * processPendingActions, which gives up unless the session flag and a handler are already set.
 * Setting either one later starts nothing by itself: the actions wait for the next activation or a
 * direct call.
 */
#include "core/startup_pieces.h"

#include "core/json.h"

#include <QCoreApplication>
#include <QMutex>
#include <atomic>

#include "core/async.h"
#include "core/log.h"

namespace qw {

namespace {
std::atomic<bool> sessionReadyFlag{false};

QMutex handlerMutex;
// The reference is to be used only while handlerMutex is held; the function itself does not lock.
PendingActionsHandler& handlerSlot() {
    static PendingActionsHandler handler;
    return handler;
}

// Linux has no shortcut or tile store.
class EmptyBackend : public SharedListStore::Backend {
public:
    QCoro::Task<QList<PendingAction>> pendingActions() override { co_return QList<PendingAction>{}; }
    QCoro::Task<void> clearPendingActions() override { co_return; }
    QCoro::Task<void> shareList(const QString&, const QList<Json>&) override { co_return; }
};

// The callable is taken by value so that the coroutine frame owns it across suspensions; a
// reference would dangle once runSoundSafely had returned. Calling it inside the try also catches
// an exception thrown before any task exists, such as the one from an empty std::function.
QCoro::Task<void> guardedSound(std::function<QCoro::Task<void>()> action) {
    try {
        co_await action();
    } catch (...) {
        debugLog(QStringLiteral("[Splash] Splash sfx (non-fatal): ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<void> guardedStartedSound(QCoro::Task<void> started) {
    try {
        co_await std::move(started);
    } catch (...) {
        debugLog(QStringLiteral("[Splash] Splash sfx (non-fatal): ") + exceptionText(std::current_exception()));
    }
}
}  // namespace

bool isSessionReady() { return sessionReadyFlag.load(); }

void setSessionReady(bool ready) { sessionReadyFlag.store(ready); }

namespace {
std::atomic<bool> startRouteDecidedFlag{false};
}  // namespace

bool isStartRouteDecided() { return startRouteDecidedFlag.load(); }
void setStartRouteDecided(bool decided) { startRouteDecidedFlag.store(decided); }

void setPendingActionsHandler(PendingActionsHandler handler) {
    QMutexLocker lock(&handlerMutex);
    handlerSlot() = std::move(handler);
}

// Gives out a copy, so the handler runs without the lock and may itself call
// setPendingActionsHandler without a deadlock.
PendingActionsHandler pendingActionsHandler() {
    QMutexLocker lock(&handlerMutex);
    return handlerSlot();
}

// Rethrowing is the way to get back the type behind an exception_ptr. A null pointer gives an
// empty text.
QString exceptionText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& s) {
        return s;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return {};
}

SharedListStore::SharedListStore() : backend_(std::make_unique<EmptyBackend>()) {
    // QGuiApplication reports foreground changes; plain core programs have none.
    if (auto* app = QCoreApplication::instance();
        app && app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0) {
        // The string form of connect resolves the signal at run time, which the lookup above has
        // confirmed; QCoreApplication itself does not declare it. The application object must
        // exist before the store is first used, or no connection is made.
        connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                SLOT(onApplicationStateChanged(Qt::ApplicationState)));
    }
}

SharedListStore& SharedListStore::instance() {
    // Never deleted, so no QObject destructor runs during static destruction at exit.
    static SharedListStore* store = new SharedListStore();
    return *store;
}

void SharedListStore::setBackend(std::unique_ptr<Backend> backend) {
    // The previous backend is destroyed here, so no call into it may still be suspended.
    backend_ = backend ? std::move(backend) : std::make_unique<EmptyBackend>();
}

QCoro::Task<QList<PendingAction>> SharedListStore::pendingActions() { co_return co_await backend_->pendingActions(); }

QCoro::Task<void> SharedListStore::clearPendingActions() { co_await backend_->clearPendingActions(); }

QCoro::Task<void> SharedListStore::shareList(const QString& kind, const QList<Json>& records) {
    co_await backend_->shareList(kind, records);
}

QCoro::Task<void> SharedListStore::processPendingActions() {
    if (!isSessionReady()) co_return;
    // A local copy keeps the handler alive across the awaits below even if the slot is refilled
    // meanwhile.
    const PendingActionsHandler handler = pendingActionsHandler();
    if (!handler) co_return;
    try {
        const QList<PendingAction> actions = co_await pendingActions();
        if (actions.isEmpty()) co_return;
        debugLog(QStringLiteral("[SharedListStore] Processing %1 pending snippet actions").arg(actions.size()));
        // Must finish before the clear: an exception here jumps past it, and the same list is
        // offered again next time. A handler can therefore meet an action it has already carried
        // out.
        co_await handler(actions);
        co_await clearPendingActions();
    } catch (...) {
        debugLog(QStringLiteral("[SharedListStore] Failed to process pending actions: ") +
                 exceptionText(std::current_exception()));
    }
}

void SharedListStore::onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) detach(processPendingActions(), this, QStringLiteral("SharedListStore"));
}

// Dropping the returned task is fine: a QCoro task starts at once and runs on to its end without
// its owner.
void runSoundSafely(std::function<QCoro::Task<void>()> action) { guardedSound(std::move(action)); }

void runSoundSafely(QCoro::Task<void>&& started) { guardedStartedSound(std::move(started)); }

}  // namespace qw
