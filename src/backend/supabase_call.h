#pragma once
// The one wrapper every backend request of a repository or service goes
// through: a time-out chosen by the connection's state, and one refresh plus
// one repetition when the access token has expired. Beside it, the accessors
// of the signed-in user and the session check on return to the foreground.
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/with_timeout.h"
#include "core/log.h"

#include <chrono>
#include <functional>
#include <optional>

namespace qw {

// The caller's time-out as given; otherwise 15 s online, 30 s limited, 5 s offline.
std::chrono::milliseconds chooseCallTimeout(std::optional<std::chrono::milliseconds> given, ConnectivityState state);

bool isExpiredSessionError(const std::optional<QString>& code, const QString& message);

// Refreshes the session of the process-wide client; true when a session
// results. A caller that arrives while a refresh runs waits for that refresh
// and shares its result instead of failing at once.
QCoro::Task<bool> refreshSessionOnce();

namespace detail {
// The code and message that the expired-token test reads from a failure, or
// none when the failure is not of a kind that can report one.
struct ExpiryProbe {
    bool applies = false;
    std::optional<QString> code;
    QString message;
};
ExpiryProbe expiryProbeOf(const std::exception_ptr& error);
QString currentAccessToken();
}  // namespace detail

// `call` starts one request each time it is invoked (twice at most). It must
// not be a coroutine lambda with captures: after a time-out the request runs
// on while supabaseCall (which holds the closure) has already ended.
namespace detail {
// Starts the call with its requests bound by the same deadline, so a request
// ends (and frees its connection) when the wrapper gives up on it.
template <typename T>
QCoro::Task<T> startBounded(const std::function<QCoro::Task<T>()>& call, std::chrono::milliseconds bound,
                            const std::shared_ptr<RequestDeadline>& deadline) {
    const RequestDeadlineScope scope(bound, deadline);
    return call();
}
}  // namespace detail

// `call` starts one request each time it is invoked (twice at most). It must
// not be a coroutine lambda with captures: after a time-out the request runs
// on while supabaseCall (which holds the closure) has already ended.
template <typename T>
QCoro::Task<T> supabaseCall(std::function<QCoro::Task<T>()> call,
                            std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
    const auto bound = chooseCallTimeout(timeout, ConnectivityMonitor::instance().state());
    const QString tokenBefore = detail::currentAccessToken();
    std::exception_ptr first;
    try {
        // One timer for the call and its requests: the deadline ends both.
        auto deadline = std::make_shared<RequestDeadline>();
        QCoro::Task<T> started = detail::startBounded<T>(call, bound, deadline);
        QCoro::Task<T> timed = withTimeout<T>(std::move(started), bound, QString(), deadline);
        if constexpr (std::is_void_v<T>) {
            co_await std::move(timed);
            co_return;
        } else {
            co_return co_await std::move(timed);
        }
    } catch (...) {
        first = std::current_exception();
    }
    const detail::ExpiryProbe probe = detail::expiryProbeOf(first);
    if (!probe.applies || !isExpiredSessionError(probe.code, probe.message)) std::rethrow_exception(first);
    // Another call may have renewed the token while this one was out.
    bool renewed = detail::currentAccessToken() != tokenBefore && !detail::currentAccessToken().isEmpty();
    if (!renewed) renewed = co_await refreshSessionOnce();
    if (!renewed) std::rethrow_exception(first);
    auto deadline = std::make_shared<RequestDeadline>();
    QCoro::Task<T> again = detail::startBounded<T>(call, bound, deadline);
    QCoro::Task<T> timed = withTimeout<T>(std::move(again), bound, QString(), deadline);
    if constexpr (std::is_void_v<T>) {
        co_await std::move(timed);
    } else {
        co_return co_await std::move(timed);
    }
}

// ---- the signed-in user ----
std::optional<QString> currentUserId();
std::optional<QString> currentUserIdOf(const BackendClient* client);
std::optional<QString> currentUserEmailOf(const BackendClient* client);
std::optional<QString> currentUserDisplayNameOf(const BackendClient* client);
// The backend procedure "current_user_is_admin"; every failure gives false.
QCoro::Task<bool> isCurrentUserAdmin(BackendClient* client);

// On return to the foreground: refresh an expired session; sign out on this
// device when the server no longer accepts it, keep it when offline.
QCoro::Task<void> checkSession();
QCoro::Task<void> signOutByUser();

}  // namespace qw
