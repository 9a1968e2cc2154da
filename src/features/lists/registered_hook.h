#pragma once
#include <QCoroTask>
#include <QVariantMap>
#include <optional>
#include <utility>

namespace qw {

class AppRouter;

// Runs the registered hook `found` (none when nothing is registered) and gives what its page
// answered. It runs a copy, so a hook set again while its page is open stays alive.
template <class Hook, class Args>
QCoro::Task<std::optional<QVariantMap>> runRegisteredHook(const Hook* found, AppRouter& router, Args args) {
    if (!found) co_return std::nullopt;
    const Hook hook = *found;
    QCoro::Task<std::optional<QVariantMap>> running = hook(router, std::move(args));
    co_return co_await std::move(running);
}

}  // namespace qw
