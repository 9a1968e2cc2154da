#pragma once
// Translation lookup over assets/translations/<code>.json.
//
// A file is a JSON object of sections ("jobs", "common", ...) holding entries;
// a key is "section.entry". Deeper nesting and flat "section.entry" keys are
// read too. An entry is a text, or a plural object with ICU category keys
// ("zero", "one", "two", "few", "many", "other").
//
// Placeholders: "{name}" takes a named argument, each "{}" takes the next
// positional argument; plural texts also get "{count}" and "{}" = the count.
// A key missing from the current language falls back to English, then to the
// key itself.
#include <QHash>
#include <QMap>
#include <QObject>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

#include "core/languages.h"
#include "core/tr_key.h"

class QSettings;

namespace qw {

// The folder holding the delivered assets (translations, currencies, fonts...).
// Order: env QW_ASSETS_DIR; the folder found beside the program (below); the
// source tree's assets (test programs and tools).
QString assetsDir();
// The assets of a program in programDir: ../share/quillworth when installed, the
// "assets" link the build makes beside it in the build tree; empty when neither.
QString assetsDirBeside(const QString& programDir);
QString translationsDir();

// One loaded translation file, flattened.
struct TranslationTable {
    QHash<QString, QString> texts;
    QHash<QString, QHash<QString, QString>> plurals;  // key -> category -> text
    bool isEmpty() const { return texts.isEmpty() && plurals.isEmpty(); }
};

// Parses a file's JSON text; throws std::exception on malformed JSON or a
// top level that is not an object.
TranslationTable parseTranslationJson(const QByteArray& json);

class Translations : public QObject {
    Q_OBJECT
public:
    static Translations& instance();

    // Start-up: pick the start locale (the saved one, else the platform's)
    // and load it with the English fallback.
    void start();

    QString currentLanguage() const;
    // Switches to a language (normalised onto the supported list), saves the
    // choice and emits languageChanged when the language changed.
    void setLanguage(const QString& code);

    QString translate(const QString& key, const QMap<QString, QString>& namedArgs = {}) const;
    QString translateArgs(const QString& key, const QStringList& args,
                          const QMap<QString, QString>& namedArgs = {}) const;
    QString translatePlural(const QString& key, double count, const QMap<QString, QString>& namedArgs = {}) const;
    // Whether the current language or English has the key.
    bool contains(const QString& key) const;

    // ICU plural category ("one", "few", ...) of a count in a language.
    static QString pluralCategory(const QString& language, double count);

    // Where the chosen locale is saved: an INI file (empty: the app's QSettings).
    void setSettingsFile(const QString& path);
    std::optional<Locale> savedLocale() const;

    // Forget loaded files (the assets folder may have changed); back to English.
    // Nothing is saved.
    void reset();

signals:
    void languageChanged(const QString& code);

private:
    Translations() = default;
    const TranslationTable& table(const QString& code) const;
    void saveLocale(const QString& code) const;
    std::unique_ptr<QSettings> openSettings() const;
    QString lookup(const QString& key) const;

    QString current_ = QStringLiteral("en");
    QString settingsFile_;
    // std::map: references stay valid while more files load
    mutable std::map<QString, TranslationTable> loaded_;
    mutable QSet<QString> reportedMissing_;
    // Lookups may come from worker threads (documents); loading is lazy.
    mutable QRecursiveMutex mutex_;
};

// Shorthands over Translations::instance().
QString translate(const QString& key, const QMap<QString, QString>& namedArgs = {});
QString translateArgs(const QString& key, const QStringList& args, const QMap<QString, QString>& namedArgs = {});
QString translatePlural(const QString& key, double count, const QMap<QString, QString>& namedArgs = {});
QString currentLanguage();

// Fills "{name}" placeholders, then each "{}" in turn from args.
QString fillPlaceholders(QString text, const QStringList& args, const QMap<QString, QString>& namedArgs);

}  // namespace qw
