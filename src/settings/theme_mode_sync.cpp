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
        if (failed) co_return;
    }
    if (stored && isModeText(*stored))
        hooks_.applyModeText(*stored);
    else
        saveModeRemote(*uid);
}

void ThemeModeSync::saveModeRemote(const QString& userId) {
    if (!repo_) return;
    // Nothing waits for the write; a failure only reaches the log.
    detach(repo_->saveThemeMode(userId, hooks_.currentModeText()), nullptr, QStringLiteral("ThemeModeSync"));
}

}  // namespace qw
