/*
 * Looks up document texts and job titles in JSON translation files, going from the chosen language
 * to English and then to the key or stored title itself. load() asks a cache shared by the whole
 * process first and reads the file only on a miss. The lookup objects and translators hold their
 * maps by value, so clearCache() affects later loads but not the ones already built.
 */
#include "core/invoice_doc_strings.h"

#include <QFile>
#include <QMutex>

#include "core/json.h"
#include "core/languages.h"
#include "core/log.h"
#include "core/translations.h"

namespace qw {

namespace {
QMutex cacheMutex;
// Hands out the cache without locking; callers hold cacheMutex for as long as they use the
// reference or an iterator into it.
QHash<QString, InvoiceDocStrings::TextMap>& sectionCache() {
    static QHash<QString, InvoiceDocStrings::TextMap> cache;
    return cache;
}

InvoiceDocStrings::TextMap readSection(const QString& code, const QString& section) {
    const QString path = translationsDir() + QLatin1Char('/') + code + QStringLiteral(".json");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot open " + path).toStdString());
    const QByteArray bytes = file.readAll();
    const Json root = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    if (!root.is_object()) throw std::runtime_error("not a JSON object");
    const std::string name = section.toStdString();
    if (!root.contains(name)) throw std::runtime_error("no section " + name);
    const Json& entries = root.at(name);
    if (!entries.is_object()) throw std::runtime_error("section " + name + " is not an object");
    InvoiceDocStrings::TextMap out;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Entries that are not strings are left out, so a lookup treats them as missing and goes
        // on to English.
        if (it.value().is_string())
            out.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    }
    return out;
}
}  // namespace

InvoiceDocStrings::TextMap InvoiceDocStrings::load(const QString& code, const QString& section) {
    const QString cacheKey = code + QLatin1Char('/') + section;
    {
        // The lock ends with this block so that no thread waits while another reads a file. Two
        // threads may then read the same section at once; the later insert replaces the earlier
        // one.
        QMutexLocker lock(&cacheMutex);
        auto it = sectionCache().constFind(cacheKey);
        if (it != sectionCache().constEnd()) return *it;
    }
    TextMap map;
    try {
        map = readSection(code, section);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[InvoiceDocStrings] InvoiceDocStrings: \"") + cacheKey +
                 QStringLiteral("\" yüklenemedi: ") + QString::fromUtf8(e.what()));
        // The empty map is stored below like a good one, so the file is not tried again until
        // clearCache() runs.
        map.clear();
    }
    QMutexLocker lock(&cacheMutex);
    sectionCache().insert(cacheKey, map);
    return map;
}

InvoiceDocStrings InvoiceDocStrings::forLanguage(const QString& code, const QString& section) {
    const QString lang = normalizeLanguageCode(code);
    TextMap english = load(kFallbackLanguage, section);
    if (lang == kFallbackLanguage) return InvoiceDocStrings(english, english);
    return InvoiceDocStrings(load(lang, section), english);
}

void InvoiceDocStrings::clearCache() {
    QMutexLocker lock(&cacheMutex);
    sectionCache().clear();
}

QString InvoiceDocStrings::call(const QString& key) const {
    auto it = language_.constFind(key);
    // Being present is what counts: an entry with an empty text is returned as it is, without
    // going on to English.
    if (it != language_.constEnd()) return *it;
    it = english_.constFind(key);
    if (it != english_.constEnd()) return *it;
    return key;
}

JobTitleTranslator makeJobTitleTranslator(InvoiceDocStrings::TextMap current, InvoiceDocStrings::TextMap english) {
    return [current = std::move(current), english = std::move(english)](const QString& stored) {
        static const QString prefix = QStringLiteral("jobs.");
        // With "jobs.painter" the entry "painter" is looked up; if neither map has it, the stored
        // title comes back with its prefix.
        const QString key = stored.startsWith(prefix) ? stored.mid(prefix.size()) : stored;
        auto it = current.constFind(key);
        if (it != current.constEnd()) return *it;
        it = english.constFind(key);
        if (it != english.constEnd()) return *it;
        return stored;
    };
}

JobTitleTranslator jobTitleTranslator(const QString& language) {
    const QString lang = normalizeLanguageCode(language);
    return makeJobTitleTranslator(InvoiceDocStrings::load(lang, QStringLiteral("jobs")),
                                  InvoiceDocStrings::load(kFallbackLanguage, QStringLiteral("jobs")));
}

}  // namespace qw
