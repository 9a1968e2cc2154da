#pragma once
// The first-run setup's answers, its draft in the account's onboarding object, and the
// completion that writes only what differs from the stored settings.
#include "core/json_fwd.h"
#include "settings/currencies.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

struct SetupWizardState {
    static constexpr int kPageCount = 11;

    int page = 0;
    bool busy = false;
    QString appLanguage;
    QString documentLanguage;  // empty: the same as the app
    QString currency;
    std::vector<CurrencyEntry> currencies;
    std::optional<QString> lockedCurrency;
    QString taxRate;
    QString taxMode;
    QString purchaseBasis;
    QString dateFormat;
    QString timeFormat;
    QString phoneCountry;
    bool darkTheme = true;
    QString decimalSeparator;
    QString thousandsSeparator;
    QString symbolPosition;
    QString companyName;
    QString taxNumber;
    QString trade = QStringLiteral("both");
    QString shop = QStringLiteral("both");
    bool inbound = true;
    bool vault = true;

    // The first-use values from the settings as they are now.
    static SetupWizardState fromSettings();

    // The 19 members of the draft.
    Json draft() const;
    // Replaces the fields the draft holds (the page clamped to 0..10); anything but an object
    // restores nothing.
    void restoreDraft(const Json& draft);

    const CurrencyEntry* selectedCurrencyEntry() const;
    QString selectedCurrencySymbol() const;
    int selectedCurrencyDecimals() const;
    QString currencyLabel() const;
    // Whether a separator card's pair is the chosen one (spaces normalised).
    bool separatorsSelected(const QString& thousands, const QString& decimal) const;
    // 1234.5 as the document settings would print it with the chosen separators and symbol.
    QString numberPreview() const;
};

// The module switches that follow from the answers.
Json setupModulesFor(const QString& trade, const QString& shop, bool inbound, bool vault);
// "19,5 %" -> 19.5; none when it is not a number.
std::optional<double> parseTaxRateText(const QString& text);
// The entered rate first, then the saved ones that differ from it.
std::vector<double> taxRatesWithEntered(double entered, const std::vector<double>& saved);
// At most two fraction digits, none forced, in the current app locale.
QString formatPlainNumber(double x);
// The tax and the total on a net 100 at this rate.
std::pair<QString, QString> taxExample(double rate);
// Now, with the day moved when it equals the month so day-first and month-first differ.
QDateTime sampleDateTime(QDateTime now);
QString formatSample(const QDateTime& sample, const QString& datePattern, const QString& timePattern);
// A plain, no-break or narrow no-break space all read as a no-break space.
QString normalisedSeparator(const QString& s);
// A rate as the tax field shows it: 20 or 20.5.
QString taxRateFieldText(double rate);
// The name a language code is shown with; the code itself when unknown.
QString setupLanguageName(const QString& code);
const QList<QPair<QString, QString>>& setupLanguages();

// Writes every answer that differs from the stored settings, then the finished setup
// section, and the setup is no longer owed on this device. A failure is passed on;
// nothing after it is written.
QCoro::Task<void> completeSetup(SetupWizardState state);
// The draft alone, merged into the setup section; not awaited by the wizard.
QCoro::Task<void> saveSetupDraft(Json draft);

}  // namespace qw
