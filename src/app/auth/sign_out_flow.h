#pragma once
// The user's own sign-out from inside the app: it asks first, and the question
// says how many changes of this device have not reached the backend yet.
// Confirming that warning is the user's consent to lose them; without it they
// stay queued for the next sign-in.
#include "app/auth/auth_layout.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AuthController;

struct SignOutFlowDeps {
    AuthController* controller = nullptr;  // default: AuthController::instance()
    AuthNav nav;                           // default: the root navigator
    // Queued operations plus pending uploads (default: the sync engine's counts, refreshed).
    std::function<QCoro::Task<int>()> pendingCount;
    // Shows the question; true when confirmed (default: the confirm sheet).
    std::function<QCoro::Task<std::optional<bool>>(QWidget* context, QString title, QString message)> ask;
    // The signed-in user (default: the backend client's session).
    std::function<std::optional<QString>()> currentUserId;
    // Deletes the user's queued operations (default: the sync queue). The sync
    // reset at sign-out does the same only once the engine has started, so a
    // sign-out right after signing in would keep what the user agreed to lose.
    std::function<QCoro::Task<void>(QString userId)> dropUnsent;
};

// What the question says for `pending` unsent changes: {title, message}.
std::pair<QString, QString> signOutQuestion(int pending);

// Asks, then signs out (signOut below). Returns whether it signed out.
QCoro::Task<bool> confirmSignOut(QPointer<QWidget> context, SignOutFlowDeps deps = {});

// The confirmed sign-out: the controller's sign-out, then the toast in `window` and "/login".
// A failure the controller keeps in its state leaves the user signed in and says so (false).
QCoro::Task<bool> signOut(QPointer<QWidget> window, bool discardUnsent, SignOutFlowDeps deps = {});

}  // namespace qw
