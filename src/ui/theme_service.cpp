/*
 * Decides whether the interface is dark, from a chosen mode and, in system mode, from the desktop.
 * On construction the service subscribes to the settings portal and asks it for two values without
 * blocking: the colour scheme goes into portalScheme_, the animation switch goes to Motion. Until
 * a scheme is known, the palette's lightness answers instead. Mode changes all go through setMode,
 * which emits changed; only the user-facing setters also call the store hook.
 */
#include "ui/theme_service.h"

#include "ui/motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <memory>

namespace qw {

namespace {
std::unique_ptr<ThemeService>& themeSlot() {
    static std::unique_ptr<ThemeService> s;
    return s;
}
const char* kPortalService = "org.freedesktop.portal.Desktop";
const char* kPortalPath = "/org/freedesktop/portal/desktop";
const char* kPortalIface = "org.freedesktop.portal.Settings";

// Peels off every variant layer, so callers get the same plain value from a read reply and from a
// change signal.
QVariant unwrap(QVariant v) {
    while (v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    return v;
}

std::optional<bool> portalBool(const QVariant& value) {
    const QVariant v = unwrap(value);
    // Only a real boolean counts. A number or text gives nothing, and the callers then leave the
    // motion setting as it was.
    if (v.userType() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

// Maps the portal's numbering to that of portalScheme_: 1 stays 1, 2 becomes 0, and 0 or an
// unreadable value becomes -1.
int schemeFromVariant(const QVariant& v) {
    const auto dark = portalSchemeIsDark(v);
    return dark ? (*dark ? 1 : 0) : -1;
}
}  // namespace

std::optional<bool> portalSchemeIsDark(const QVariant& value) {
    // Replies nest the value in one or two variants depending on the portal version.
    const QVariant v = unwrap(value);
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok) return std::nullopt;
    if (scheme == 1) return true;
    if (scheme == 2) return false;
    return std::nullopt;  // no preference: the palette decides
}

QString themeModeText(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    case ThemeMode::system: return QStringLiteral("system");
    }
    return QStringLiteral("dark");
}

std::optional<ThemeMode> themeModeFromText(const QString& text) {
    if (text == QLatin1String("light")) return ThemeMode::light;
    if (text == QLatin1String("dark")) return ThemeMode::dark;
    if (text == QLatin1String("system")) return ThemeMode::system;
    return std::nullopt;
}

ThemeService& ThemeService::instance() {
    auto& s = themeSlot();
    // Created on first use, and again on the first use after a reset.
    if (!s) s.reset(new ThemeService());
    return *s;
}

// Destroys the service, so references from instance() become invalid and connections to its
// signals end; listeners have to connect again.
void ThemeService::resetInstance() { themeSlot().reset(); }

ThemeService::ThemeService() {
    platformDark_ = [this] {
        // A known portal preference wins over the palette; -1 falls through to it.
        if (portalScheme_ >= 0) return portalScheme_ == 1;
        return paletteLooksDark();
    };
    watchPortal();
}

bool ThemeService::setMode(ThemeMode mode) {
    if (mode == mode_) return false;
    mode_ = mode;
    emit changed();
    return true;
}

bool ThemeService::isDark() const {
    switch (mode_) {
    case ThemeMode::dark: return true;
    case ThemeMode::light: return false;
    // An empty source counts as dark, like the starting mode.
    case ThemeMode::system: return platformDark_ ? platformDark_() : true;
    }
    return true;
}

bool ThemeService::applyModeText(const QString& text) {
    const auto m = themeModeFromText(text);
    if (!m) return false;
    // Does not call the store hook, so a value that came from storage is not written back. False
    // means either unknown text or a mode already in force.
    return setMode(*m);
}

void ThemeService::toggle() {
    const ThemeMode next = mode_ == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark;
    setMode(next);
    if (storeHook_) storeHook_(themeModeText(next));
}

void ThemeService::setThemeMode(const QString& choice) {
    const ThemeMode next = choice == QLatin1String("light")  ? ThemeMode::light
                           : choice == QLatin1String("dark") ? ThemeMode::dark
                                                             : ThemeMode::system;
    setMode(next);
    // Stores the choice even when setMode changed nothing: picking "dark" on a fresh service emits
    // no signal but still saves "dark".
    if (storeHook_) storeHook_(themeModeText(next));
}

bool ThemeService::paletteLooksDark() {
    if (!qGuiApp) return true;
    const QPalette p = QGuiApplication::palette();
    // A window colour darker than its text means a dark palette: lightness 40 against 230 is dark,
    // equal values are not.
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

void ThemeService::watchPortal() {
    // Without an application or a session bus nothing is subscribed, and portalScheme_ stays at
    // -1.
    if (!qGuiApp) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribed before the first read, so a change between the two is not missed. The slot is
    // named as text, so the compiler does not notice if its name or argument types change.
    bus.connect(kPortalService, kPortalPath, kPortalIface, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QVariant)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalIface, QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // The call waits at most 2000 ms, without holding up the interface. As a child of the service,
    // the watcher goes with it if no reply has come.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariant> reply = *w;
        // An error or timeout leaves portalScheme_ alone, so the palette keeps deciding if nothing
        // was known.
        if (!reply.isError()) portalScheme_ = schemeFromVariant(reply.value());
        w->deleteLater();
    });
    QDBusMessage motion =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalIface, QStringLiteral("Read"));
    motion << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    auto* motionWatcher = new QDBusPendingCallWatcher(bus.asyncCall(motion, 2000), this);
    connect(motionWatcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariant> reply = *w;
        if (!reply.isError()) {
            if (const auto on = portalBool(reply.value())) Motion::setDesktopAnimationsEnabled(*on);
        }
        w->deleteLater();
    });
}

// The signal covers all portal settings, so namespace and key are both checked.
void ThemeService::onPortalSettingChanged(const QString& ns, const QString& key, const QVariant& value) {
    if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
        portalScheme_ = schemeFromVariant(value);
    if (ns == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations"))
        if (const auto on = portalBool(value)) Motion::setDesktopAnimationsEnabled(*on);
}

bool currentThemeIsDark() { return ThemeService::instance().isDark(); }

}  // namespace qw
