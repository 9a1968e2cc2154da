#pragma once
// The shared "onboarding" object of the settings row: reading it, merging
// top-level keys, and the setup section that decides which modules are on.
#include "core/json_fwd.h"

#include <QString>
#include <QStringList>

namespace qw {

// A fresh copy of an onboarding value: an object is copied, a text holding a
// JSON object is decoded; anything else gives an empty object.
Json onboardingObjectOf(const Json& value);

// Every top-level entry of the patch replaces the entry of the same key.
Json mergeTopLevel(Json base, const Json& patch);

// "setup" when it is an object, else an empty object.
Json setupSectionOf(const Json& onboarding);
// "modules" of the setup section when it is an object, else an empty object.
Json setupModulesOf(const Json& onboarding);
// The setup section's "done" is exactly true.
bool isSetupDoneIn(const Json& onboarding);

// The optional modules, in signature order.
const QStringList& optionalModuleIds();
// "-" until setup is done; then one character per optional module: "0" when
// its entry is false, "1" otherwise.
QString modulesSignatureOf(const Json& onboarding);
// A module is off only when setup is done and its entry is false.
bool isModuleEnabledIn(const Json& onboarding, const QString& moduleId);
// The same from the setup section's done mark and module switches.
bool isModuleEnabledWith(bool setupDone, const Json& modules, const QString& moduleId);

// A copy of the section with the patch applied: a null value removes the key,
// any other value sets it.
Json applySetupPatch(Json section, const Json& patch);

// The setup section once the wizard is finished.
Json finishedSetupSection(const QString& trade, const QString& shop, const Json& modules);

// The device preference that silences one info sheet.
QString infoSheetSilencedKey(const QString& sheetId);
const QStringList& infoSheetIds();

}  // namespace qw
