/*
 * Loads per-language JSON files into flat key tables on first use and turns keys into finished
 * text. A lookup goes from the current language to the fallback language and ends at the key
 * itself; the text found then goes through fillPlaceholders. The loaded tables, the current
 * language, the settings path and the set of reported keys share one recursive mutex, because the
 * lookups take it and then call table(), which takes it again. Language changes are signalled only
 * after that mutex is released. The free functions at the end forward to the one shared instance.
 */
#include "core/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

#include <cmath>
#include <memory>
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include "core/json.h"
#include "core/log.h"

namespace qw {

namespace {

const QString kLocaleSettingKey = QStringLiteral("translations/locale");

// False for a path that does not exist as well as for a plain file, so candidates can be probed
// without a check beforehand.
bool isTranslationsFolder(const QString& dir) { return QFileInfo(dir + QStringLiteral("/translations")).isDir(); }

const QSet<QString>& pluralCategories() {
    static const QSet<QString> cats = {"zero", "one", "two", "few", "many", "other"};
    return cats;
}

// Tells a plural entry from a section: "other" must be there, each key must be a category and each
// value a string. {"one": "{} job", "other": "{} jobs"} is a plural; add a key "title" and the
// same object is read as a section, giving the keys "<section>.one", "<section>.other" and
// "<section>.title".
bool isPluralObject(const Json& value) {
    if (!value.is_object() || !value.contains("other")) return false;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!pluralCategories().contains(QString::fromStdString(it.key()))) return false;
        if (!it.value().is_string()) return false;
    }
    return true;
}

// Walks the tree depth first and joins names with dots: {"jobs": {"title": "Jobs"}} gives
// "jobs.title". A flat "jobs.title" at the top level lands on the same key, and whichever is
// visited later replaces the earlier one. The node must be an object, since it.key() is asked of
// each element.
void flatten(const Json& node, const QString& prefix, TranslationTable& out) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        const QString key = prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name;
        const Json& value = it.value();
        if (value.is_string()) {
            // Tested before plurals and sections, so what reaches the branches below is never a
            // string.
            out.texts.insert(key, QString::fromStdString(value.get<std::string>()));
        } else if (isPluralObject(value)) {
            QHash<QString, QString> forms;
            for (auto f = value.begin(); f != value.end(); ++f)
                forms.insert(QString::fromStdString(f.key()), QString::fromStdString(f.value().get<std::string>()));
            out.plurals.insert(key, forms);
        } else if (value.is_object()) {
            flatten(value, key, out);
        }
        // numbers, lists and nulls are not texts: skipped
    }
}

QString countText(double count) {
    if (std::isfinite(count) && count == std::trunc(count) && std::fabs(count) < 9.0e15)
        return QString::number(static_cast<qint64>(count));
    return QString::number(count, 'g', 15);
}

}  // namespace

QString assetsDirBeside(const QString& programDir) {
    // Installed: <prefix>/bin/quillworth beside <prefix>/share/quillworth. In the build
    // tree the build links "assets" next to the program.
    const QDir bin(programDir);
    for (const char* relative : {"../share/quillworth", "assets"}) {
        // cleanPath folds the "..", so a program in /opt/app/bin yields a candidate under
        // /opt/app/share.
        const QString candidate = QDir::cleanPath(bin.absoluteFilePath(QString::fromLatin1(relative)));
        if (isTranslationsFolder(candidate)) return candidate;
    }
    return {};
}

QString assetsDir() {
    const QString env = qEnvironmentVariable("QW_ASSETS_DIR");
    // An explicit override is taken as given, without testing that it holds a translations folder;
    // a wrong path shows up later as files that cannot be opened.
    if (!env.isEmpty()) return QDir::cleanPath(env);
    // applicationDirPath() needs an application object, so without one the search beside the
    // program is skipped.
    if (QCoreApplication::instance()) {
        const QString found = assetsDirBeside(QCoreApplication::applicationDirPath());
        if (!found.isEmpty()) return found;
    }
    // Test programs and tools of the build tree have no link of their own.
    return QDir::cleanPath(QStringLiteral(QW_SOURCE_DIR "/assets"));
}

QString translationsDir() { return assetsDir() + QStringLiteral("/translations"); }

TranslationTable parseTranslationJson(const QByteArray& json) {
    // The byte range is passed with its length, so the data need not end in a zero byte.
    const Json root = Json::parse(json.constData(), json.constData() + json.size());
    if (!root.is_object()) throw std::runtime_error("translation file is not a JSON object");
    TranslationTable table;
    flatten(root, QString(), table);
    return table;
}

Translations& Translations::instance() {
    // Initialisation of a function-local static runs once even when threads race here. The object
    // is never deleted, so late callers during shutdown still find it.
    static Translations* self = [] {
        auto* t = new Translations();
        // Listeners live on the UI thread even when a worker asks first.
        if (auto* app = QCoreApplication::instance()) t->moveToThread(app->thread());
        return t;
    }();
    return *self;
}

// Returns the cached table, reading the file on the first request for a code. The reference lives
// until reset() clears the map, so callers that use it hold mutex_ for as long as they read from
// it.
const TranslationTable& Translations::table(const QString& code) const {
    QMutexLocker lock(&mutex_);
    auto it = loaded_.find(code);
    if (it != loaded_.end()) return it->second;
    TranslationTable table;
    const QString path = translationsDir() + QLatin1Char('/') + code + QStringLiteral(".json");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        debugLog(QStringLiteral("[Translations] cannot open ") + path);
    } else {
        try {
            table = parseTranslationJson(file.readAll());
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[Translations] cannot read ") + path + QStringLiteral(": ") +
                     QString::fromUtf8(e.what()));
        }
    }
    // A file that could not be opened or parsed is stored as an empty table. Lookups then fall
    // through to the next language, and the file is not tried again until reset().
    return loaded_.emplace(code, std::move(table)).first->second;
}

void Translations::start() {
    const Locale locale = resolveStartLocale(savedLocale(), platformLocale());
    const QString code = languageTagOf(locale);
    {
        QMutexLocker lock(&mutex_);
        // Loading both tables here spares the first lookups the file reading.
        table(kFallbackLanguage);
        table(code);
        // No signal when the start language is already current; the tables are loaded by then all
        // the same.
        if (code == current_) return;
        current_ = code;
    }
    // Emitted outside the locked block, so directly connected slots do not run with the mutex
    // held.
    emit languageChanged(code);
}

QString Translations::currentLanguage() const {
    QMutexLocker lock(&mutex_);
    return current_;
}

void Translations::setLanguage(const QString& code) {
    const QString normalized = normalizeLanguageCode(code);
    // Saved before the comparison below, so choosing the language already in use still records it
    // as the user's choice.
    saveLocale(normalized);
    {
        QMutexLocker lock(&mutex_);
        table(normalized);
        if (normalized == current_) return;
        current_ = normalized;
    }
    emit languageChanged(normalized);
}

void Translations::setSettingsFile(const QString& path) {
    QMutexLocker lock(&mutex_);
    settingsFile_ = path;
}

std::unique_ptr<QSettings> Translations::openSettings() const {
    QMutexLocker lock(&mutex_);
    // A default QSettings finds its store through the organisation and application names set on
    // the application.
    if (settingsFile_.isEmpty()) return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(settingsFile_, QSettings::IniFormat);
}

std::optional<Locale> Translations::savedLocale() const {
    const QString tag = openSettings()->value(kLocaleSettingKey).toString();
    // Nothing saved and an empty saved value both count as no choice, which leaves start() to use
    // the platform's locale.
    if (tag.isEmpty()) return std::nullopt;
    return parseLocaleTag(tag);
}

void Translations::saveLocale(const QString& code) const { openSettings()->setValue(kLocaleSettingKey, code); }

void Translations::reset() {
    bool changed = false;
    {
        QMutexLocker lock(&mutex_);
        // Ends the life of each reference table() has handed out; the lock keeps this from
        // happening in the middle of a lookup on another thread.
        loaded_.clear();
        reportedMissing_.clear();
        changed = current_ != kFallbackLanguage;
        current_ = kFallbackLanguage;
    }
    if (changed) emit languageChanged(kFallbackLanguage);
}

// Gives the raw text with its placeholders still in it; the callers fill them. Within one language
// a plain text wins over a plural entry of the same key.
QString Translations::lookup(const QString& key) const {
    QMutexLocker lock(&mutex_);
    for (const QString& code : {current_, kFallbackLanguage}) {
        const TranslationTable& t = table(code);
        auto text = t.texts.constFind(key);
        if (text != t.texts.constEnd()) return *text;
        // A plural entry asked for without a count reads as its general form.
        auto plural = t.plurals.constFind(key);
        if (plural != t.plurals.constEnd()) return plural->value(QStringLiteral("other"));
    }
    // Each unknown key is logged once until reset(), so a label redrawn often does not flood the
    // log.
    if (!reportedMissing_.contains(key)) {
        reportedMissing_.insert(key);
        debugLog(QStringLiteral("[Translations] missing key ") + key);
    }
    return key;
}

bool Translations::contains(const QString& key) const {
    QMutexLocker lock(&mutex_);
    for (const QString& code : {current_, kFallbackLanguage}) {
        const TranslationTable& t = table(code);
        if (t.texts.contains(key) || t.plurals.contains(key)) return true;
    }
    return false;
}

QString Translations::translate(const QString& key, const QMap<QString, QString>& namedArgs) const {
    return fillPlaceholders(lookup(key), {}, namedArgs);
}

QString Translations::translateArgs(const QString& key, const QStringList& args,
                                    const QMap<QString, QString>& namedArgs) const {
    return fillPlaceholders(lookup(key), args, namedArgs);
}

// Static, with a mutex of its own, as it can be called without the instance. translatePlural()
// enters with mutex_ held; nothing in here takes mutex_, so the two locks are always nested in the
// same order.
QString Translations::pluralCategory(const QString& language, double count) {
    static QMutex cacheMutex;
    static QHash<QString, std::shared_ptr<icu::PluralRules>> cache;
    QMutexLocker lock(&cacheMutex);
    std::shared_ptr<icu::PluralRules> rules = cache.value(language);
    if (!rules) {
        UErrorCode status = U_ZERO_ERROR;
        QString icuName = language;
        // ICU locale names use underscores: "pt-BR" becomes "pt_BR".
        icuName.replace(QLatin1Char('-'), QLatin1Char('_'));
        rules.reset(icu::PluralRules::forLocale(icu::Locale(icuName.toUtf8().constData()), status));
        // A failure is not cached, so the next call for this language tries again.
        if (U_FAILURE(status) || !rules) return QStringLiteral("other");
        cache.insert(language, rules);
    }
    const icu::UnicodeString keyword = rules->select(count);
    // Copies the UTF-16 units, so the result does not depend on the ICU string that ends with this
    // scope.
    return QString(reinterpret_cast<const QChar*>(keyword.getBuffer()), keyword.length());
}

QString Translations::translatePlural(const QString& key, double count, const QMap<QString, QString>& namedArgs) const {
    QMutexLocker lock(&mutex_);
    QMap<QString, QString> args = namedArgs;
    const QString number = countText(count);
    // A "count" given by the caller, for instance one with digit grouping, is kept for "{count}",
    // while "{}" still receives the plain number.
    if (!args.contains(QStringLiteral("count"))) args.insert(QStringLiteral("count"), number);

    for (const QString& code : {current_, kFallbackLanguage}) {
        const TranslationTable& t = table(code);
        auto plural = t.plurals.constFind(key);
        if (plural == t.plurals.constEnd()) {
            auto text = t.texts.constFind(key);
            // A language that has only a plain text under this key uses it for each count, ahead
            // of a plural in the fallback language.
            if (text != t.texts.constEnd()) return fillPlaceholders(*text, {number}, args);
            continue;
        }
        // An explicit "zero" text wins for 0 in every language.
        QString form;
        if (count == 0 && plural->contains(QStringLiteral("zero"))) {
            form = plural->value(QStringLiteral("zero"));
        } else {
            // The category follows the language of the table being read, not the current one: a
            // text taken from the English fallback is chosen by English rules, so 1 gives "one"
            // and 2 gives "other".
            const QString category = pluralCategory(code, count);
            form = plural->value(category, plural->value(QStringLiteral("other")));
        }
        return fillPlaceholders(form, {number}, args);
    }
    // Neither language has the key, so lookup() logs it and returns the key itself as the text.
    return fillPlaceholders(lookup(key), {number}, args);
}

// With args {"A"} and name = "B", "{} {name} {}" becomes "A B {}": a placeholder without a value
// stays visible as written.
QString fillPlaceholders(QString text, const QStringList& args, const QMap<QString, QString>& namedArgs) {
    if (args.isEmpty() && namedArgs.isEmpty()) return text;
    // One pass, so an argument's own text is never substituted again.
    QString out;
    out.reserve(text.size());
    qsizetype next = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('{')) {
            // Without a closing brace this is -1, which fails both tests below, and the brace is
            // copied as ordinary text.
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close == i + 1 && next < args.size()) {
                out += args.at(next++);
                i = close + 1;
                continue;
            }
            if (close > i + 1) {
                auto it = namedArgs.constFind(text.mid(i + 1, close - i - 1));
                if (it != namedArgs.constEnd()) {
                    out += *it;
                    i = close + 1;
                    continue;
                }
            }
        }
        // Only one character is copied after a failed match, so a placeholder further inside still
        // counts: in "{x {name}" the first brace is literal and "{name}" is filled.
        out += text.at(i);
        ++i;
    }
    return out;
}

QString translate(const QString& key, const QMap<QString, QString>& namedArgs) {
    return Translations::instance().translate(key, namedArgs);
}

QString translateArgs(const QString& key, const QStringList& args, const QMap<QString, QString>& namedArgs) {
    return Translations::instance().translateArgs(key, args, namedArgs);
}

QString translatePlural(const QString& key, double count, const QMap<QString, QString>& namedArgs) {
    return Translations::instance().translatePlural(key, count, namedArgs);
}

QString currentLanguage() { return Translations::instance().currentLanguage(); }

}  // namespace qw
