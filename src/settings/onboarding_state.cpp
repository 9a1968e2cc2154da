/*
 * Reads and builds the onboarding JSON, above all its setup section and the module switches inside
 * it. The readers narrow step by step, from onboarding through setupSectionOf to setupModulesOf,
 * and each step turns a missing or wrongly typed part into an empty object, so later lookups can
 * search it directly. Modules count as on unless setup is done and a switch is explicitly false.
 */
#include "settings/onboarding_state.h"

#include "core/json.h"

namespace qw {

Json onboardingObjectOf(const Json& value) {
    if (value.is_object()) return value;
    if (value.is_string()) {
        // With exceptions turned off, malformed text gives a discarded value, which is no object
        // and falls through to the empty result.
        const Json decoded = Json::parse(value.get<std::string>(), nullptr, false);
        if (decoded.is_object()) return decoded;
    }
    return Json::object();
}

Json mergeTopLevel(Json base, const Json& patch) {
    if (!base.is_object()) base = Json::object();
    // Replaces whole values one level deep: a patch with "setup" discards the old section, and a
    // null is stored, whereas applySetupPatch erases the key.
    if (patch.is_object())
        for (const auto& [key, value] : patch.items()) base[key] = value;
    return base;
}

Json setupSectionOf(const Json& onboarding) {
    if (onboarding.is_object())
        if (const auto it = onboarding.find("setup"); it != onboarding.end() && it->is_object()) return *it;
    return Json::object();
}

Json setupModulesOf(const Json& onboarding) {
    const Json setup = setupSectionOf(onboarding);
    if (const auto it = setup.find("modules"); it != setup.end() && it->is_object()) return *it;
    return Json::object();
}

bool isSetupDoneIn(const Json& onboarding) {
    const Json setup = setupSectionOf(onboarding);
    const auto it = setup.find("done");
    // Only the boolean true counts; 1 or a text "true" leaves setup unfinished.
    return it != setup.end() && it->is_boolean() && it->get<bool>();
}

const QStringList& optionalModuleIds() {
    static const QStringList ids = {"pos", "tv", "inbound", "vault", "vehicles", "properties"};
    return ids;
}

namespace {

bool switchedOff(const Json& modules, const QString& id) {
    const auto it = modules.find(id.toStdString());
    return it != modules.end() && it->is_boolean() && !it->get<bool>();
}

}  // namespace

QString modulesSignatureOf(const Json& onboarding) {
    if (!isSetupDoneIn(onboarding)) return QStringLiteral("-");
    const Json modules = setupModulesOf(onboarding);
    QString signature;
    // One digit per id in list order: with only pos and vault off the result is 011011. These are
    // the raw switches, so with two zeros at the end isModuleEnabledWith still answers true for
    // vehicles.
    for (const auto& id : optionalModuleIds())
        signature += switchedOff(modules, id) ? QLatin1Char('0') : QLatin1Char('1');
    return signature;
}

bool isModuleEnabledIn(const Json& onboarding, const QString& moduleId) {
    return isModuleEnabledWith(isSetupDoneIn(onboarding), setupModulesOf(onboarding), moduleId);
}

bool isModuleEnabledWith(bool setupDone, const Json& modules, const QString& moduleId) {
    if (!optionalModuleIds().contains(moduleId)) return true;
    if (!setupDone) return true;
    if (!switchedOff(modules, moduleId)) return true;
    if (moduleId != QLatin1String("vehicles") && moduleId != QLatin1String("properties")) return false;
    // One of the two asset modules always stays: with both off, vehicles counts as on.
    const QString other =
        moduleId == QLatin1String("vehicles") ? QStringLiteral("properties") : QStringLiteral("vehicles");
    // With only vehicles off this answers false; with both off, vehicles gets true and properties
    // false.
    if (!switchedOff(modules, other)) return false;
    return moduleId == QLatin1String("vehicles");
}

Json applySetupPatch(Json section, const Json& patch) {
    if (!section.is_object()) section = Json::object();
    if (patch.is_object()) {
        for (const auto& [key, value] : patch.items()) {
            if (value.is_null())
                section.erase(key);
            else
                section[key] = value;
        }
    }
    return section;
}

Json finishedSetupSection(const QString& trade, const QString& shop, const Json& modules) {
    // Passed through applySetupPatch, the null draft removes a stored one.
    return Json{{"done", true},
                {"pending", false},
                {"draft", nullptr},
                {"trade", trade.toStdString()},
                {"shop", shop.toStdString()},
                {"modules", modules.is_object() ? modules : Json::object()}};
}

QString infoSheetSilencedKey(const QString& sheetId) { return QStringLiteral("info_sheet_silenced_") + sheetId; }

const QStringList& infoSheetIds() {
    static const QStringList ids = {"a", "b", "c"};
    return ids;
}

}  // namespace qw
