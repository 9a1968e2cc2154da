/*
 * Collects the setup answers, carries them through a JSON draft and writes them to the settings at
 * the end. fromSettings gives the starting answers, restoreDraft lays a saved draft over them, and
 * completeSetup takes a copy of the result and stores it. In between, the free functions and const
 * methods turn answers into labels, previews and samples without storing anything. The settings
 * and module services are shared singletons, so completeSetup compares against their values at the
 * time it runs, not against those the wizard started from.
 */
#include "features/onboarding/setup_wizard_state.h"

#include "core/json.h"

#include "core/invoice_settings.h"
#include "core/languages.h"
#include "core/translations.h"
#include "settings/app_modules.h"
#include "settings/onboarding_state.h"
#include "settings/settings_service.h"
#include "ui/date_picker.h"
#include "ui/theme_service.h"

#include <QLocale>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

// A missing or null member gives the fallback, but an empty string in the draft counts as an
// answer and replaces it. A value that is not a string comes back as its JSON text, so a tax_rate
// stored as the number 20 still reads as "20".
QString text(const Json& object, const char* key, const QString& fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// The system locale may have no currency, as the C locale does; the ISO code is then empty and USD
// stands in.
QString defaultLocaleCurrency() {
    const QString code = QLocale::system().currencySymbol(QLocale::CurrencyIsoCode).trimmed();
    return code.isEmpty() ? QStringLiteral("USD") : code;
}

}  // namespace

// taxRate, currencies and lockedCurrency stay empty here. Until currencies is filled, the symbol
// lookup gives an empty string and the decimals read as 2.
SetupWizardState SetupWizardState::fromSettings() {
    SettingsService& settings = SettingsService::instance();
    const InvoiceSettings doc = settings.invoiceSettings();
    SetupWizardState s;
    s.appLanguage = settings.appLanguage().value_or(deviceLanguageCode());
    s.documentLanguage = doc.invoiceLanguage.trimmed();
    s.currency = settings.storedCurrency().value_or(defaultLocaleCurrency());
    s.taxMode = settings.taxMode();
    s.purchaseBasis = settings.purchaseBasis();
    s.dateFormat = settings.dateFormat();
    s.timeFormat = settings.timeFormat();
    s.phoneCountry = settings.defaultPhoneCountryCode();
    // A stored "US" gives way to the user's own country when one is known; any other stored
    // country is kept as it is. The lookup handed in through the settings' deps takes precedence
    // over the signed-in user's.
    if (s.phoneCountry == QLatin1String("US"))
        if (const auto own = settings.deps().phoneCountry ? settings.deps().phoneCountry() : phoneCountryFromAuthUser())
            s.phoneCountry = *own;
    s.darkTheme = currentThemeIsDark();
    s.decimalSeparator = doc.decimalSeparator;
    s.thousandsSeparator = doc.thousandsSeparator;
    s.symbolPosition = doc.currencyPosition;
    s.companyName = doc.companyName;
    s.taxNumber = doc.taxIdNumber;
    return s;
}

// The keys must match those restoreDraft reads, since a renamed key is silently taken as missing.
// busy, currencies, lockedCurrency and darkTheme are left out, so a restored draft leaves them as
// they were.
Json SetupWizardState::draft() const {
    auto t = [](const QString& v) { return Json(v.toStdString()); };
    Json d = Json::object();
    d["page"] = page;
    d["app_lang"] = t(appLanguage);
    d["currency"] = t(currency);
    d["tax_rate"] = t(taxRate.trimmed());
    d["tax_mode"] = t(taxMode);
    d["date_format"] = t(dateFormat);
    d["time_format"] = t(timeFormat);
    d["phone_country"] = t(phoneCountry);
    d["purchase_basis"] = t(purchaseBasis);
    d["doc_lang"] = t(documentLanguage);
    d["dec_sep"] = t(decimalSeparator);
    d["thou_sep"] = t(thousandsSeparator);
    d["sym_pos"] = t(symbolPosition);
    d["company"] = t(companyName.trimmed());
    d["tax_no"] = t(taxNumber.trimmed());
    d["trade"] = t(trade);
    d["shop"] = t(shop);
    d["inbound"] = inbound;
    d["vault"] = vault;
    return d;
}

// Each field falls back to its present value, so this belongs after fromSettings: a draft with
// fewer members then keeps the settings' values for the rest.
void SetupWizardState::restoreDraft(const Json& d) {
    if (!d.is_object()) return;
    appLanguage = text(d, "app_lang", appLanguage);
    currency = text(d, "currency", currency);
    taxMode = text(d, "tax_mode", taxMode);
    dateFormat = text(d, "date_format", dateFormat);
    timeFormat = text(d, "time_format", timeFormat);
    phoneCountry = text(d, "phone_country", phoneCountry);
    purchaseBasis = text(d, "purchase_basis", purchaseBasis);
    documentLanguage = text(d, "doc_lang", documentLanguage);
    decimalSeparator = text(d, "dec_sep", decimalSeparator);
    thousandsSeparator = text(d, "thou_sep", thousandsSeparator);
    symbolPosition = text(d, "sym_pos", symbolPosition);
    trade = text(d, "trade", trade);
    shop = text(d, "shop", shop);
    taxRate = text(d, "tax_rate", taxRate);
    // An empty company or tax number keeps what the document settings hold.
    if (const QString c = text(d, "company", QString()); !c.isEmpty()) companyName = c;
    if (const QString n = text(d, "tax_no", QString()); !n.isEmpty()) taxNumber = n;
    if (const auto it = d.find("inbound"); it != d.end() && it->is_boolean()) inbound = it->get<bool>();
    if (const auto it = d.find("vault"); it != d.end() && it->is_boolean()) vault = it->get<bool>();
    int p = 0;
    if (const auto it = d.find("page"); it != d.end() && it->is_number()) {
        const double v = it->get<double>();
        // The clamp comes before the cast because converting a double outside the int range is
        // undefined. A page of 1e20 becomes 11 here and 10 below; -5 becomes -1 and then 0; a
        // value that is not finite gives 0.
        p = std::isfinite(v) ? int(std::clamp(v, -1.0, double(kPageCount))) : 0;
    }
    page = std::clamp(p, 0, kPageCount - 1);
}

// The pointer leads into currencies, so it must not be kept across a change to that list. It is
// null when the list is empty or lacks the chosen code.
const CurrencyEntry* SetupWizardState::selectedCurrencyEntry() const {
    for (const CurrencyEntry& e : currencies)
        if (e.code == currency) return &e;
    return nullptr;
}

QString SetupWizardState::selectedCurrencySymbol() const {
    const CurrencyEntry* e = selectedCurrencyEntry();
    return e ? e->symbol : QString();
}

int SetupWizardState::selectedCurrencyDecimals() const {
    const CurrencyEntry* e = selectedCurrencyEntry();
    // The optional is tested, not the number, so a currency with 0 decimals keeps 0; only an
    // unknown currency or an entry without decimals falls back to 2.
    return e && e->decimals ? *e->decimals : 2;
}

QString SetupWizardState::currencyLabel() const {
    const QString symbol = selectedCurrencySymbol();
    return symbol.isEmpty() ? currency : symbol + QStringLiteral("  ") + currency;
}

// Serves comparison only: the state and the settings keep the separator character that was chosen.
QString normalisedSeparator(const QString& s) {
    QString out = s;
    out.replace(QChar(0x202F), QChar(0x00A0));
    out.replace(QLatin1Char(' '), QChar(0x00A0));
    return out;
}

bool SetupWizardState::separatorsSelected(const QString& thousands, const QString& decimal) const {
    return normalisedSeparator(thousandsSeparator) == normalisedSeparator(thousands) &&
           normalisedSeparator(decimalSeparator) == normalisedSeparator(decimal);
}

// Works on a local copy of the document settings, so nothing is saved. With no symbol known for
// the chosen currency, the copy keeps the document's own.
QString SetupWizardState::numberPreview() const {
    InvoiceSettings doc = SettingsService::instance().invoiceSettings();
    doc.decimalPlaces = selectedCurrencyDecimals();
    if (const QString symbol = selectedCurrencySymbol(); !symbol.isEmpty()) doc.currencySymbol = symbol;
    doc.currencyPosition = symbolPosition;
    doc.thousandsSeparator = thousandsSeparator;
    doc.decimalSeparator = decimalSeparator;
    return doc.formatMoney(1234.5);
}

// Only "property", "vehicle" and "van" switch something off; every other answer, "both" included,
// leaves the modules on. Trade "property" gives vehicles false and properties true, while shop
// "van" turns off pos and tv together.
Json setupModulesFor(const QString& trade, const QString& shop, bool inbound, bool vault) {
    Json m = Json::object();
    m["vehicles"] = trade != QLatin1String("property");
    m["properties"] = trade != QLatin1String("vehicle");
    m["pos"] = shop != QLatin1String("van");
    m["tv"] = shop != QLatin1String("van");
    m["inbound"] = inbound;
    m["vault"] = vault;
    return m;
}

std::optional<double> parseTaxRateText(const QString& input) {
    QString t = input;
    t.remove(QLatin1Char('%'));
    t = t.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// With 20 entered and 19, 20, 7 saved the result is 20, 19, 7. The comparison is exact, and
// duplicates among the saved rates remain.
std::vector<double> taxRatesWithEntered(double entered, const std::vector<double>& saved) {
    std::vector<double> out{entered};
    for (double r : saved)
        if (r != entered) out.push_back(r);
    return out;
}

QString formatPlainNumber(double x) {
    QLocale locale(currentLanguageCode());
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    QString s = locale.toString(x, 'f', 2);
    const QString point = locale.decimalPoint();
    // Stripping stops at the decimal point, so the zeros of a whole number survive: 100 goes from
    // "100.00" to "100." to "100", and 19.5 from "19.50" to "19.5".
    if (s.contains(point)) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(point)) s.chop(point.size());
    }
    return s;
}

// A rate of 19 gives "19" and "119".
std::pair<QString, QString> taxExample(double rate) {
    return {formatPlainNumber(100 * rate / 100), formatPlainNumber((rate / 100 + 1) * 100)};
}

QDateTime sampleDateTime(QDateTime now) {
    const QDate d = now.date();
    if (d.day() != d.month()) return now;
    // 5 May becomes 4 May, and 1 January becomes 2 January because there is no day 0. Either day
    // exists in every month.
    const int day = d.day() == 1 ? 2 : d.day() - 1;
    return QDateTime(QDate(d.year(), d.month(), day), now.time(), now.timeSpec());
}

// The C locale keeps digits and month names the same whatever the app language. Only the time
// pattern needs translating to Qt's letters.
QString formatSample(const QDateTime& sample, const QString& datePattern, const QString& timePattern) {
    const QLocale c = QLocale::c();
    return c.toString(sample, datePattern) + QStringLiteral(", ") + c.toString(sample, toQtTimePattern(timePattern));
}

// Whole rates go through an integer so that no exponent or fraction appears; 15 significant digits
// hide binary rounding noise in the others.
QString taxRateFieldText(double rate) {
    if (rate == std::floor(rate)) return QString::number(qint64(rate));
    return QString::number(rate, 'g', 15);
}

const QList<QPair<QString, QString>>& setupLanguages() {
    static const QList<QPair<QString, QString>> languages = {
        {"en", "English"},    {"tr", "Türkçe"},
        {"ar", "العربية"},    {"bg", "Български"},
        {"cs", "Čeština"},    {"da", "Dansk"},
        {"de", "Deutsch"},    {"el", "Ελληνικά"},
        {"es", "Español"},    {"et", "Eesti"},
        {"fi", "Suomi"},      {"fr", "Français"},
        {"hr", "Hrvatski"},   {"hu", "Magyar"},
        {"it", "Italiano"},   {"lt", "Lietuvių"},
        {"lv", "Latviešu"},   {"nl", "Nederlands"},
        {"no", "Norsk"},      {"pl", "Polski"},
        {"pt", "Português"},  {"pt-BR", "Português (BR)"},
        {"ro", "Română"},     {"ru", "Русский"},
        {"sk", "Slovenčina"}, {"sl", "Slovenščina"},
        {"sv", "Svenska"},    {"ja", "日本語"},
    };
    return languages;
}

// The match is exact, so "pt" and "pt-BR" find different names.
QString setupLanguageName(const QString& code) {
    for (const auto& [c, name] : setupLanguages())
        if (c == code) return name;
    return code;
}

// ---------------------------------------------------------------- completion

QCoro::Task<void> completeSetup(SetupWizardState s) {
    // The state is taken by value, so the coroutine owns its answers across every await below,
    // whatever happens to the wizard's copy.
    SettingsService& settings = SettingsService::instance();
    const QString storedLanguage = settings.appLanguage().value_or(deviceLanguageCode());
    if (s.appLanguage != storedLanguage) co_await settings.setLanguage(s.appLanguage);
    // A locked currency is never overwritten, and an empty code is not written.
    if (!s.lockedCurrency && !s.currency.isEmpty() && s.currency != settings.currencyCode()) {
        const CurrencyEntry* e = s.selectedCurrencyEntry();
        const QString symbol = e ? e->symbol : QString();
        const int decimals = e && e->decimals ? *e->decimals : 2;
        co_await settings.setCurrency(symbol, s.currency, decimals);
    }
    // Written whenever the text holds a rate of 0 or more, without comparing first, which puts the
    // entered rate at the head of the list. Empty or unreadable text leaves the saved rates alone.
    if (const auto rate = parseTaxRateText(s.taxRate); rate && *rate >= 0)
        co_await settings.setTaxRates(taxRatesWithEntered(*rate, settings.taxRates()));
    if (s.dateFormat != settings.dateFormat()) co_await settings.setDateFormat(s.dateFormat);
    if (s.timeFormat != settings.timeFormat()) co_await settings.setTimeFormat(s.timeFormat);
    if (s.phoneCountry != settings.defaultPhoneCountryCode())
        co_await settings.setDefaultPhoneCountryCode(s.phoneCountry);
    if (s.taxMode != settings.taxMode()) co_await settings.setTaxMode(s.taxMode);
    if (s.purchaseBasis != settings.purchaseBasis()) co_await settings.setPurchaseBasis(s.purchaseBasis);

    // Read only after the writes above, so the copy saved below starts from the settings as they
    // then stand. The document changes are gathered in it and saved at most once.
    InvoiceSettings doc = settings.invoiceSettings();
    bool changed = false;
    if (s.documentLanguage != doc.invoiceLanguage.trimmed()) {
        doc.invoiceLanguage = s.documentLanguage;
        changed = true;
    }
    if (s.decimalSeparator != doc.decimalSeparator || s.thousandsSeparator != doc.thousandsSeparator ||
        s.symbolPosition != doc.currencyPosition) {
        doc.decimalSeparator = s.decimalSeparator;
        doc.thousandsSeparator = s.thousandsSeparator;
        doc.currencyPosition = s.symbolPosition;
        changed = true;
    }
    // An empty name or tax number never clears the stored one.
    if (const QString name = s.companyName.trimmed(); !name.isEmpty() && name != doc.companyName) {
        doc.companyName = name;
        changed = true;
    }
    if (const QString number = s.taxNumber.trimmed(); !number.isEmpty() && number != doc.taxIdNumber) {
        doc.taxIdNumber = number;
        changed = true;
    }
    if (changed) co_await settings.saveInvoiceSettings(doc);

    // Must stay last: an exception from any write above leaves the coroutine before the setup is
    // marked finished.
    co_await AppModules::instance().finishSetup(s.trade, s.shop, setupModulesFor(s.trade, s.shop, s.inbound, s.vault));
}

// The draft is owned by value because the caller does not wait for the write and may change its
// state meanwhile.
QCoro::Task<void> saveSetupDraft(Json draft) {
    Json patch = Json::object();
    patch["draft"] = std::move(draft);
    auto write = AppModules::instance().saveSetupSection(std::move(patch));
    co_await std::move(write);
}

}  // namespace qw
