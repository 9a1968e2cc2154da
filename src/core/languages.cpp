/*
 * Maps saved settings, locale tags and the system locale onto a fixed list of translations. Text
 * is split into a Locale, whose accessors swap deprecated subtags through two lookup tables, so
 * comparisons and rebuilt tags work on canonical values. supportedLanguageOf tries the full tag
 * before the bare language and serves the text and device lookups, while resolveStartLocale does
 * its own matching over supportedLocales. Tables and lists are built on first use; the only state
 * that changes later is the platform override, guarded by a mutex.
 */
#include "core/languages.h"

#include <QHash>
#include <QMutex>

namespace qw {

namespace {

// Language subtags marked deprecated in the IANA Language Subtag Registry, with
// their preferred values (the same table platform locale types apply).
const QHash<QString, QString>& deprecatedLanguages() {
    static const QHash<QString, QString> table = {
        {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"}, {"adp", "dz"},
        {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"},
        {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"},
        {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"}, {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"},
        {"kgc", "tdf"}, {"kgh", "kml"}, {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"},
        {"kxe", "tvd"}, {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
        {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"}, {"oun", "vaj"},
        {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"}, {"pry", "prt"}, {"puz", "pub"},
        {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"}, {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"},
        {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"}, {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"},
        {"xia", "acn"}, {"xkh", "waw"}, {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"},
        {"yuu", "yug"},
    };
    return table;
}

const QHash<QString, QString>& deprecatedRegions() {
    static const QHash<QString, QString> table = {
        {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"},
    };
    return table;
}

QMutex overrideMutex;
std::optional<Locale> platformOverride;

}  // namespace

// The argument doubles as the default for a failed lookup. Keys are case-sensitive: "iw" gives
// "he", but "IW" stays "IW".
QString canonicalLanguageSubtag(const QString& language) { return deprecatedLanguages().value(language, language); }

QString canonicalRegionSubtag(const QString& region) { return deprecatedRegions().value(region, region); }

QString Locale::languageCode() const { return canonicalLanguageSubtag(language_); }

std::optional<QString> Locale::countryCode() const {
    if (!country_) return std::nullopt;
    return canonicalRegionSubtag(*country_);
}

// Locale("iw") equals Locale("he"). A country that is present but empty differs from none,
// although languageTagOf gives both the same tag.
bool Locale::operator==(const Locale& other) const {
    return languageCode() == other.languageCode() && countryCode() == other.countryCode();
}

// The order matters to resolveStartLocale, which takes the first entry that fits: "pt" stands
// before "pt-BR".
const QStringList& supportedLanguageCodes() {
    static const QStringList codes = {
        "en", "tr", "ar", "bg", "cs", "da", "de", "el",    "es", "et", "fi", "fr", "hr", "hu",
        "it", "lt", "lv", "nl", "no", "pl", "pt", "pt-BR", "ro", "ru", "sk", "sl", "sv", "ja",
    };
    return codes;
}

bool isSupportedLanguageCode(const QString& code) { return supportedLanguageCodes().contains(code); }

Locale parseLocaleTag(const QString& tag) {
    const qsizetype dash = tag.indexOf(QLatin1Char('-'));
    if (dash < 0) return Locale(tag);
    return Locale(tag.left(dash), tag.mid(dash + 1));
}

bool isRightToLeftLanguage(const QString& code) { return code == QLatin1String("ar"); }

QString languageTagOf(const Locale& locale) {
    const auto country = locale.countryCode();
    if (country && !country->isEmpty()) return locale.languageCode() + QLatin1Char('-') + *country;
    return locale.languageCode();
}

// The full tag goes first so that pt-BR keeps its own translation; pt-PT and de-AT are not in the
// list and fall back to "pt" and "de".
std::optional<QString> supportedLanguageOf(const Locale& locale) {
    const QString tag = languageTagOf(locale);
    if (isSupportedLanguageCode(tag)) return tag;
    QString language = locale.languageCode();
    // Bokmål and Nynorsk share one Norwegian translation.
    if (language == QLatin1String("nb") || language == QLatin1String("nn")) language = QStringLiteral("no");
    if (isSupportedLanguageCode(language)) return language;
    return std::nullopt;
}

QString normalizeLanguageCode(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return kFallbackLanguage;
    if (isSupportedLanguageCode(trimmed)) return trimmed;
    // Underscores become dashes because parseLocaleTag splits only at a dash: "pt_BR" turns into
    // "pt-BR". Letter case is left as it is.
    QString tag = trimmed;
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    return supportedLanguageOf(parseLocaleTag(tag)).value_or(kFallbackLanguage);
}

QString toSupportedLanguageCode(const QString& text) {
    QString tag = text.trimmed();
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (tag.isEmpty()) return {};
    const qsizetype dash = tag.indexOf(QLatin1Char('-'));
    // Fixing the case first lets "PT_br" match "pt-BR", since the list is compared
    // case-sensitively.
    const Locale locale =
        dash < 0 ? Locale(tag.toLower()) : Locale(tag.left(dash).toLower(), tag.mid(dash + 1).toUpper());
    // An unsupported language is kept rather than replaced by the fallback: "ko_kr" gives "ko-KR".
    return supportedLanguageOf(locale).value_or(languageTagOf(locale));
}

Locale localeOf(const QLocale& qlocale) {
    // The C locale names no real language, so it is read as English without a country.
    if (qlocale.language() == QLocale::C) return Locale(QStringLiteral("en"));
    const QString language = QLocale::languageToCode(qlocale.language());
    if (qlocale.territory() == QLocale::AnyTerritory) return Locale(language);
    return Locale(language, QLocale::territoryToCode(qlocale.territory()));
}

Locale platformLocale() {
    {
        // The lock covers just the read of the override and is released before the system locale
        // is queried.
        QMutexLocker lock(&overrideMutex);
        if (platformOverride) return *platformOverride;
    }
    return localeOf(QLocale::system());
}

void setPlatformLocaleOverride(std::optional<Locale> locale) {
    QMutexLocker lock(&overrideMutex);
    platformOverride = std::move(locale);
}

QString deviceLanguageCode() { return supportedLanguageOf(platformLocale()).value_or(kFallbackLanguage); }

const QList<Locale>& supportedLocales() {
    static const QList<Locale> locales = [] {
        QList<Locale> out;
        for (const QString& code : supportedLanguageCodes()) out << parseLocaleTag(code);
        return out;
    }();
    return locales;
}

// Matches in passes, from strict to loose. An exact match for the saved locale has to come first:
// in the next pass an entry without a country accepts any country of its language, so a platform
// locale of pt-BR stops at "pt", which is listed earlier, while a saved pt-BR has already been
// returned.
Locale resolveStartLocale(const std::optional<Locale>& saved, const Locale& platform) {
    const auto& supported = supportedLocales();
    // A saved locale was one of ours: keep it as it was (pt-BR stays pt-BR).
    if (saved) {
        for (const Locale& s : supported)
            if (s == *saved) return s;
    }
    // A saved locale that matched nothing exactly still takes precedence over the platform's: a
    // saved de-AT ends at "de" whatever the device uses.
    const Locale wanted = saved.value_or(platform);
    for (const Locale& s : supported) {
        if (s == wanted) return s;
        if (s.languageCode() != wanted.languageCode()) continue;
        if (!s.countryCode() || s.countryCode() == wanted.countryCode()) return s;
    }
    for (const Locale& s : supported) {
        if (s.languageCode() == wanted.languageCode()) return s;
    }
    return parseLocaleTag(kFallbackLanguage);
}

}  // namespace qw
