#pragma once
// The languages the program speaks and how any saved setting, device locale or
// locale tag is mapped onto them.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

// A language code with an optional country code. The accessors give the
// canonical form: deprecated subtags replaced by their preferred values.
class Locale {
public:
    Locale() = default;
    explicit Locale(QString language, std::optional<QString> country = std::nullopt)
        : language_(std::move(language)), country_(std::move(country)) {}

    QString languageCode() const;                // canonical
    std::optional<QString> countryCode() const;  // canonical
    const QString& rawLanguageCode() const { return language_; }
    const std::optional<QString>& rawCountryCode() const { return country_; }

    // Equal when the canonical forms are equal.
    bool operator==(const Locale& other) const;

private:
    QString language_;
    std::optional<QString> country_;
};

// The 28 supported codes, in their fixed order.
const QStringList& supportedLanguageCodes();
inline const QString kFallbackLanguage = QStringLiteral("en");

bool isSupportedLanguageCode(const QString& code);

// Whether a supported language is written right to left (Arabic).
bool isRightToLeftLanguage(const QString& code);

// Deprecated language / region subtag -> preferred value (unchanged when not deprecated).
QString canonicalLanguageSubtag(const QString& language);
QString canonicalRegionSubtag(const QString& region);

// Splits at the first "-": zh-Hant-TW gives language zh, country Hant-TW.
Locale parseLocaleTag(const QString& tag);

// Canonical language, plus "-" and canonical country when it is present and not empty.
QString languageTagOf(const Locale& locale);

// The supported code for a locale; nothing when its language is not supported.
std::optional<QString> supportedLanguageOf(const Locale& locale);

// For saved settings and document languages; "en" when nothing fits.
QString normalizeLanguageCode(const QString& text);

// A locale text ("de", "pt_BR", "pt-br") as the supported code for it, else as its own
// language tag ("ko-KR"); the empty text stays empty.
QString toSupportedLanguageCode(const QString& text);

// The platform's current locale (QLocale::system()); tests may override it.
Locale platformLocale();
void setPlatformLocaleOverride(std::optional<Locale> locale);
Locale localeOf(const QLocale& qlocale);

// The platform's locale mapped onto the supported list, else "en".
QString deviceLanguageCode();

// The supported locales of the translation layer: each code through parseLocaleTag.
const QList<Locale>& supportedLocales();

// The locale the translation layer starts in: the saved one when there is one,
// else the platform's, matched against the supported locales.
Locale resolveStartLocale(const std::optional<Locale>& saved, const Locale& platform);

}  // namespace qw
