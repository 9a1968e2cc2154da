/*
 * Runs a user's own sign-out as a chain of coroutines: count the unsent changes, ask, sign out
 * through the controller, then drop the queue if that was agreed. The count decides both the
 * wording of the question and whether unsent work may be deleted, so it travels through the whole
 * flow. Steps with an override in the deps use it when set and otherwise fall back to the app's
 * shared engine, session or sheet. Widgets are held by QPointer because they may disappear during
 * a wait.
 */
#include "app/auth/sign_out_flow.h"

#include "app/auth/auth_controller.h"
#include "backend/backend_client.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "core/translations.h"
#include "data/sync_dao.h"
#include "sync/sync_engine.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

namespace qw {

namespace {

QCoro::Task<int> enginePendingCount() {
    SyncEngine& engine = SyncEngine::instance();
    {
        // The counters are read only after this refresh has finished; 2 operations and 1 file then
        // give 3.
        auto task_ = engine.refreshCounts();
        co_await std::move(task_);
    }
    co_return engine.pendingCount() + engine.pendingFileCount();
}

std::optional<QString> sessionUserId() {
    BackendClient* client = BackendClient::instance();
    if (!client || !client->currentSession()) return std::nullopt;
    return client->currentSession()->user.id;
}

// Takes the id by value, so the coroutine keeps its own copy while the deletion is pending.
QCoro::Task<void> dropQueuedOperations(QString userId) {
    auto task = SyncEngine::instance().database().dao<SyncDao>().deleteOperationsOfUser(userId);
    co_await std::move(task);
}

QCoro::Task<std::optional<bool>> askWithSheet(QWidget* context, QString title, QString message) {
    ConfirmOptions o;
    o.showCancel = true;
    o.confirmLabel = translate(QStringLiteral("menu.sign_out"));
    auto task = showConfirmSheet(context, message, title, o);
    co_return co_await std::move(task);
}

}  // namespace

// Zero or less gives the plain question; 3 gives the warning with "3" filled into its body.
std::pair<QString, QString> signOutQuestion(int pending) {
    if (pending <= 0)
        return {translate(QStringLiteral("menu.sign_out")), translate(QStringLiteral("menu.sign_out_confirm"))};
    return {translate(QStringLiteral("menu.sign_out_pending_title")),
            translateArgs(QStringLiteral("menu.sign_out_pending_body"), {QString::number(pending)})};
}

QCoro::Task<bool> confirmSignOut(QPointer<QWidget> context, SignOutFlowDeps deps) {
    // A second press while the question is open asks nothing more.
    static bool running = false;
    if (running) co_return false;
    running = true;
    // Clears the flag on every way out, exceptions included. It is declared after the early return
    // so that a refused second press cannot clear the flag of the question still open.
    struct Done {
        ~Done() { running = false; }
    } done;
    int pending = 0;
    try {
        auto task = deps.pendingCount ? deps.pendingCount() : enginePendingCount();
        pending = co_await std::move(task);
    } catch (...) {
        debugLog(QString::fromUtf8("[Settings] bekleyen sayımı düştü: ") + exceptionText(std::current_exception()));
        // A failed count becomes 0: the plain question is asked, and signOut gets discardUnsent as
        // false, so nothing is deleted without a warning.
        pending = 0;
    }
    // The asking widget may have been destroyed while the count was awaited.
    if (!context) co_return false;
    // The page that asked goes away with the session; the window stays for the toast.
    QPointer<QWidget> window = context->window();
    const auto [title, message] = signOutQuestion(pending);
    std::optional<bool> answer;
    {
        auto task = deps.ask ? deps.ask(context, title, message) : askWithSheet(context, title, message);
        answer = co_await std::move(task);
    }
    // No answer counts as a refusal, the same as an explicit false.
    if (!answer || !*answer) co_return false;
    // Only a warned-about count is consent to drop unsent changes.
    auto task = signOut(window, pending > 0, std::move(deps));
    co_return co_await std::move(task);
}

QCoro::Task<bool> signOut(QPointer<QWidget> window, bool discardUnsent, SignOutFlowDeps deps) {
    AuthController* controller = deps.controller ? deps.controller : &AuthController::instance();
    const AuthNav nav = (deps.nav.go || deps.nav.push || deps.nav.pop) ? deps.nav : AuthNav::fromRoot();
    // Read before the controller runs, since afterwards the session may no longer name the user
    // whose queue is to be dropped.
    const std::optional<QString> userId = deps.currentUserId ? deps.currentUserId() : sessionUserId();
    try {
        {
            auto task_ = controller->signOut(discardUnsent);
            co_await std::move(task_);
        }
        // The controller keeps its failures in its state; the user stays signed in and is told.
        if (controller->state().isError()) {
            if (window) showErrorToast(window, translate(QStringLiteral("auth.sign_out_failed")));
            co_return false;
        }
        const std::optional<QString> after = deps.currentUserId ? deps.currentUserId() : sessionUserId();
        // The queue is dropped only if the session has moved away from this user: "u1" before and
        // nothing after qualifies, "u1" on both sides does not.
        if (discardUnsent && userId && !userId->isEmpty() && after != userId) {
            try {
                auto task = deps.dropUnsent ? deps.dropUnsent(*userId) : dropQueuedOperations(*userId);
                co_await std::move(task);
            } catch (...) {
                // Logged only: the sign-out itself has succeeded, so the toast and the move to the
                // login page still follow.
                debugLog(QStringLiteral("[Settings] unsent changes not dropped: ") +
                         exceptionText(std::current_exception()));
            }
        }
        if (window) {
            showSuccessToast(window, translate(QStringLiteral("menu.signed_out_successfully")));
            nav.goTo(QStringLiteral("/login"));
        }
    } catch (...) {
        debugLog(QStringLiteral("[Settings] Logout error: ") + exceptionText(std::current_exception()));
        if (window) showErrorToast(window, translate(QStringLiteral("common.error")));
    }
    co_return true;
}

}  // namespace qw
