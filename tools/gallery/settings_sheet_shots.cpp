// The settings screen's editor sheets: date and time, tax mode, purchase basis, currency,
// language and the profile name, over the default settings (nobody is signed in).
#include "gallery_shots.h"

#include "app/settings/settings_sheets.h"
#include "core/async.h"

namespace {

using namespace qw;

// Registers seven gallery shots, each opening one settings sheet over the host widget it is given.
// The registrations go through openSheet, which starts the sheet's coroutine detached and returns
// the host at once, so nothing here waits for the sheet to be answered. openSheet takes a plain
// function pointer with a single QWidget* parameter, so a sheet that needs a second argument gets
// a small wrapper coroutine that fixes it.
QWidget* openSheet(QWidget* host, QCoro::Task<void> (*show)(QWidget*)) {
    detach(show(host), host, QStringLiteral("[Gallery]"));
    return host;
}

QCoro::Task<void> currencyUnlocked(QWidget* host) { co_await showCurrencySheet(host, std::nullopt); }
// Differs from currencyUnlocked only in the second argument, a currency code in place of nullopt,
// so the two currency shots can be compared side by side.
QCoro::Task<void> currencyLocked(QWidget* host) { co_await showCurrencySheet(host, QStringLiteral("EUR")); }
QCoro::Task<void> profileName(QWidget* host) { co_await showEditProfileSheet(host, QStringLiteral("Alex Keymaker")); }

// showDateTimeSheet already has the signature openSheet expects, so its address goes in without a
// wrapper.
gallery::GalleryShotRegistration dateTime(QStringLiteral("settings-sheet-date-time"),
                                          [](QWidget* host) { return openSheet(host, &showDateTimeSheet); });
gallery::GalleryShotRegistration taxMode(QStringLiteral("settings-sheet-tax-mode"),
                                         [](QWidget* host) { return openSheet(host, &showTaxModeSheet); });
gallery::GalleryShotRegistration basis(QStringLiteral("settings-sheet-purchase-basis"),
                                       [](QWidget* host) { return openSheet(host, &showPurchaseBasisSheet); });
gallery::GalleryShotRegistration currency(QStringLiteral("settings-sheet-currency"),
                                          [](QWidget* host) { return openSheet(host, &currencyUnlocked); });
gallery::GalleryShotRegistration locked(QStringLiteral("settings-sheet-currency-locked"),
                                        [](QWidget* host) { return openSheet(host, &currencyLocked); });
gallery::GalleryShotRegistration language(QStringLiteral("settings-sheet-language"),
                                          [](QWidget* host) { return openSheet(host, &showLanguageSheet); });
gallery::GalleryShotRegistration profile(QStringLiteral("settings-sheet-profile"),
                                         [](QWidget* host) { return openSheet(host, &profileName); });

}  // namespace
