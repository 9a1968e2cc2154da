#pragma once
// Keeps the theme mode in the account (theme_mode of the settings row) so the
// choice follows the user to every device. The theme service itself lives in
// the UI layer; it is reached through two hooks.
#include "settings/user_settings_api.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class ThemeModeSync {
public:
    struct Hooks {
        std::function<QString()> currentModeText;           // "light", "dark" or "system"
        std::function<bool(const QString&)> applyModeText;  // true when the mode changed
        std::function<std::optional<QString>()> userId;     // default: the signed-in user
    };

    explicit ThemeModeSync(Hooks hooks) : hooks_(std::move(hooks)) {}

    // Reads the account's stored mode and applies it. A stored value that is
    // no mode (none included) is replaced by the device's current mode. A
    // failed read changes nothing. Never fails.
    QCoro::Task<void> load(std::shared_ptr<UserSettingsApi> repo = {});
    // Writes the current mode to the account without waiting; failures are dropped unlogged.
    void saveModeRemote(const QString& userId);

    static bool isModeText(const QString& text);
    std::shared_ptr<UserSettingsApi> settingsRepo() const { return repo_; }

private:
    Hooks hooks_;
    std::shared_ptr<UserSettingsApi> repo_;
};

}  // namespace qw
