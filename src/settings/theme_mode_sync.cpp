/*
 * Syncs the theme mode between device and account: a valid stored mode is applied to the device,
 * otherwise the device's mode is written to the account. The repository given to load is kept for
 * later saves, which do nothing without one.
 */
#include "settings/theme_mode_sync.h"

#include "backend/supabase_call.h"
#include "core/async.h"

namespace qw {

bool ThemeModeSync::isModeText(const QString& text) {
    return text == QLatin1String("light") || text == QLatin1String("dark") || text == QLatin1String("system");
}

QCoro::Task<void> ThemeModeSync::load(std::shared_ptr<UserSettingsApi> repo) {
    if (repo) repo_ = std::move(repo);
    const auto uid = hooks_.userId ? hooks_.userId() : currentUserId();
    if (!uid || uid->isEmpty()) co_return;
    std::optional<QString> stored;
    if (repo_) {
        bool failed = false;
        try {
            stored = co_await repo_->fetchThemeMode(*uid);
        } catch (...) {
            failed = true;
        }
        // A failed read must not pass for an empty account, or the device's mode would overwrite
        // the stored choice.
        if (failed) co_return;
    }
    if (stored && isModeText(*stored))
        hooks_.applyModeText(*stored);
    else
        saveModeRemote(*uid);
}

namespace {

// The account only learns the device's mode: a failed write is retried by the next load and
// not worth a log line.
QCoro::Task<void> saveQuietly(std::shared_ptr<UserSettingsApi> repo, QString userId, QString mode) {
    try {
        co_await repo->saveThemeMode(userId, mode);
    } catch (...) {}
}

}  // namespace

void ThemeModeSync::saveModeRemote(const QString& userId) {
    if (!repo_) return;
    // The coroutine takes its arguments by value, so the detached write does not depend on this
    // object staying alive.
    detach(saveQuietly(repo_, userId, hooks_.currentModeText()), nullptr, QStringLiteral("ThemeModeSync"));
}

}  // namespace qw
