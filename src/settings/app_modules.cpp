/*
 * Answers which modules are on by reading the setup section of the onboarding object held by
 * SettingsService, and tracks whether the setup wizard is still owed. Module answers are computed
 * from that object at each call, so only the pending flag, the last signature and the revision
 * live here. Three device preferences carry the wizard's state across restarts: pending here,
 * account already asked, and account mark still to be sent. Writes to the account go through
 * SettingsService::mergeOnboarding.
 */
#include "settings/app_modules.h"

#include "core/json.h"

#include "core/errors.h"
#include "core/log.h"
#include "settings/onboarding_state.h"
#include "settings/settings_service.h"

#include <QSettings>
#include <memory>

namespace qw {

namespace {

std::unique_ptr<AppModules>& appModulesSlot() {
    static std::unique_ptr<AppModules> s;
    return s;
}

const QString kSetupPending = QStringLiteral("setup_pending");
const QString kRemoteChecked = QStringLiteral("setup_remote_checked");
const QString kRemoteOwed = QStringLiteral("setup_remote_owed");

QSettings& prefs() { return *SettingsService::instance().preferencesStore(); }

}  // namespace

AppModules& AppModules::instance() {
    auto& s = appModulesSlot();
    if (!s) s.reset(new AppModules());
    return *s;
}

void AppModules::resetInstance() { appModulesSlot().reset(); }

const QStringList& AppModules::optionalModules() { return optionalModuleIds(); }

bool AppModules::isEnabledIn(const Json& onboarding, const QString& moduleId) {
    return isModuleEnabledIn(onboarding, moduleId);
}

// The part before the first dot is tried as a module id, then everything after it: "vault.x" gives
// "vault" and "x.tv" gives "tv". The calendar key is matched by hand because neither of its halves
// is a module id. A key with no dot, or with a leading one, belongs to no module.
std::optional<QString> AppModules::moduleOfNotificationKey(const QString& key) {
    if (key == QLatin1String("notifications.pref_calendar_inbound")) return QStringLiteral("inbound");
    const int dot = key.indexOf(QLatin1Char('.'));
    if (dot <= 0) return std::nullopt;
    const QString head = key.left(dot);
    if (optionalModules().contains(head)) return head;
    const QString rest = key.mid(dot + 1);
    if (optionalModules().contains(rest)) return rest;
    return std::nullopt;
}

Json AppModules::setupSection() const { return setupSectionOf(SettingsService::instance().onboardingState()); }

Json AppModules::setupModules() const { return setupModulesOf(SettingsService::instance().onboardingState()); }

bool AppModules::isSetupDone() const { return isSetupDoneIn(SettingsService::instance().onboardingState()); }

bool AppModules::isEnabled(const QString& moduleId) const {
    return isModuleEnabledWith(isSetupDone(), setupModules(), moduleId);
}

QString AppModules::modulesSignature() const {
    return modulesSignatureOf(SettingsService::instance().onboardingState());
}

void AppModules::watchSettings() {
    if (watching_) return;
    watching_ = true;
    // The baseline is taken before connecting, so the first signal is compared with the switches
    // as they stood at this call. Changes to other settings leave the signature equal and the
    // revision alone.
    signature_ = modulesSignature();
    connect(&SettingsService::instance(), &SettingsService::changed, this, [this] {
        const QString now = modulesSignature();
        if (now == signature_) return;
        signature_ = now;
        ++revision_;
        emit revisionChanged(revision_);
    });
}

// The owed mark is removed only after the save has come back without an exception. With nobody
// signed in, or on a failure, it stays and the next call tries again.
QCoro::Task<void> AppModules::pushOwedSetupFlag() {
    if (!prefs().value(kRemoteOwed, false).toBool() || !SettingsService::instance().hasSignedInUser()) co_return;
    std::exception_ptr failure;
    try {
        Json patch = Json::object();
        patch["pending"] = true;
        co_await saveSetupSection(std::move(patch));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("[AppModules] kurulum işareti sunucuya yazılamadı: %1").arg(errorText(failure)));
        co_return;
    }
    prefs().remove(kRemoteOwed);
}

QCoro::Task<void> AppModules::checkSetupPending() {
    co_await pushOwedSetupFlag();
    setupPending_ = prefs().value(kSetupPending, false).toBool();
    // The account is asked only when the device has no answer of its own: not pending, not done
    // and not asked before.
    if (setupPending_ || isSetupDone() || prefs().value(kRemoteChecked, false).toBool()) co_return;
    const auto remote = co_await SettingsService::instance().fetchRemoteOnboarding();
    if (!remote) co_return;
    // Set only once an answer arrived, so a fetch that returned nothing is repeated at the next
    // start.
    prefs().setValue(kRemoteChecked, true);
    const auto it = remote->find("setup");
    if (it == remote->end() || !it->is_object()) co_return;
    const auto done = it->find("done");
    const auto pending = it->find("pending");
    // The type is tested before get<bool>, which throws on any other JSON type; a missing or odd
    // value counts as false. With both marks true, done wins and the wizard is not owed.
    const bool isDone = done != it->end() && done->is_boolean() && done->get<bool>();
    const bool isPending = pending != it->end() && pending->is_boolean() && pending->get<bool>();
    if (!isDone && isPending) {
        setupPending_ = true;
        prefs().setValue(kSetupPending, true);
    }
}

QCoro::Task<void> AppModules::saveSetupSection(Json patch) {
    // The patch is laid over the current section first, so the merge receives a complete "setup"
    // value and not just the changed keys.
    Json setup = applySetupPatch(setupSection(), patch);
    Json onboardingPatch = Json::object();
    onboardingPatch["setup"] = std::move(setup);
    co_await SettingsService::instance().mergeOnboarding(std::move(onboardingPatch));
}

QCoro::Task<void> AppModules::markSetupPendingOnSignUp() {
    setupPending_ = true;
    // The device flags are written before the network is tried, so a failed or interrupted push
    // still leaves the wizard owed at the next start.
    prefs().setValue(kSetupPending, true);
    prefs().remove(kRemoteChecked);
    prefs().setValue(kRemoteOwed, true);
    co_await pushOwedSetupFlag();
}

QCoro::Task<void> AppModules::finishSetup(QString trade, QString shop, Json modules) {
    Json onboardingPatch = Json::object();
    onboardingPatch["setup"] = finishedSetupSection(trade, shop, modules);
    // The answers are merged before the flags are cleared: if the merge throws, the wizard stays
    // owed.
    co_await SettingsService::instance().mergeOnboarding(std::move(onboardingPatch));
    co_await clearSetupFlags();
}

QCoro::Task<void> AppModules::clearSetupFlags() {
    setupPending_ = false;
    prefs().remove(kSetupPending);
    // Without this mark checkSetupPending may ask the account again, unless setup is done by then.
    prefs().remove(kRemoteChecked);
    co_return;
}

}  // namespace qw
