#pragma once
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace qw {

enum class ThemeMode { light, dark, system };

QString themeModeText(ThemeMode mode);
// "light", "dark", "system"; anything else gives nothing.
std::optional<ThemeMode> themeModeFromText(const QString& text);

// The settings portal's "color-scheme" value: dark (1), light (2), or nothing for no preference.
std::optional<bool> portalSchemeIsDark(const QVariant& value);

// Which visual variant applies. Starts dark; listeners are told after each change of mode.
// Whether the theme is dark now, asked afresh on each call of the process-wide service:
// the mode, or the desktop's brightness in system mode.
bool currentThemeIsDark();

class ThemeService : public QObject {
    Q_OBJECT
public:
    static ThemeService& instance();
    // Back to a fresh service (dark, no hooks); tests and sign-out use it.
    static void resetInstance();

    ThemeMode mode() const { return mode_; }
    // Sets the mode; notifies only when it changed. Returns whether it changed.
    bool setMode(ThemeMode mode);
    bool isDark() const;

    // Applying a stored or received settings value: known texts set the mode, others leave it.
    bool applyModeText(const QString& text);
    // The light/dark switches: dark becomes light, light and system become dark.
    void toggle();
    // The first-run wizard: "light", "dark", anything else system.
    void setThemeMode(const QString& choice);

    // Where the chosen text is stored (set by the settings service when a user is signed in).
    using StoreHook = std::function<void(const QString& modeText)>;
    void setStoreHook(StoreHook hook) { storeHook_ = std::move(hook); }

    // The desktop's brightness in system mode. The default reads the settings portal's
    // colour scheme (kept up to date from its change signal) and falls back to the
    // application palette's lightness. Tests install their own.
    using PlatformDarkSource = std::function<bool()>;
    void setPlatformDarkSource(PlatformDarkSource source) { platformDark_ = std::move(source); }
    static bool paletteLooksDark();

signals:
    void changed();

private:
    ThemeService();
    void watchPortal();
private slots:
    void onPortalSettingChanged(const QString& ns, const QString& key, const QVariant& value);

private:
    ThemeMode mode_ = ThemeMode::dark;
    StoreHook storeHook_;
    PlatformDarkSource platformDark_;
    // -1 unknown, 0 light, 1 dark (the portal's "color-scheme": 1 prefers dark, 2 prefers light).
    int portalScheme_ = -1;
};

}  // namespace qw
