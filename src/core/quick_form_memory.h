#pragma once
// The values a quick-add sheet and its full form hand each other, by field key. Blank texts,
// empty lists and absent values are never stored, so "remembered" always means "has a value".
#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qw {

// A file handed over with its name (a picked PDF).
struct NamedFile {
    QByteArray bytes;
    QString name;
    bool operator==(const NamedFile&) const = default;
};

class QuickFormMemory {
public:
    // Byte arrays are kept as JSON binary values, named files as {"bytes", "name"} objects.
    static Json bytesValue(const QByteArray& bytes);
    static Json bytesListValue(const QList<QByteArray>& list);
    static Json namedFilesValue(const QList<NamedFile>& files);

    bool isEmpty() const { return values_.empty(); }
    bool contains(const QString& key) const;
    QStringList keys() const;
    const Json& values() const { return values_; }

    // Copies every value of the field map that is not null, blank text or an empty list; the
    // remembered values of other keys stay.
    void absorb(const Json& fields);
    // Stores a non-empty list, removes the key for an empty one.
    void setOrRemoveList(const QString& key, const Json& list);
    void remove(const QString& key);

    // The remembered value as text ("" when absent): a text as itself, anything else as JSON.
    QString textOf(const QString& key) const;

    // The value when it has the asked type, else nothing. A number may be whole or not.
    std::optional<QString> readText(const QString& key) const;
    std::optional<QStringList> readTextList(const QString& key) const;
    std::optional<QList<QByteArray>> readBytesList(const QString& key) const;
    std::optional<QList<NamedFile>> readNamedFiles(const QString& key) const;
    // A list whose entries are byte arrays (given an empty name) or named files, in any mix.
    std::optional<QList<NamedFile>> readFileEntries(const QString& key) const;
    std::optional<QByteArray> readBytes(const QString& key) const;
    std::optional<bool> readYesNo(const QString& key) const;
    std::optional<double> readNumber(const QString& key) const;
    std::optional<std::vector<Json>> readMapList(const QString& key) const;

    // A copy of `fields` in which each allowed remembered key fills a missing, null, blank or
    // empty-list value; other values stay.
    static Json fillBlanks(const Json& fields, const QuickFormMemory& memory, const QSet<QString>& allowedKeys);

    // "QuickFormMemory(name, phone)"
    QString toString() const;

private:
    const Json* find(const QString& key) const;
    Json values_ = Json::object();
};

// Whether a value counts as blank for the memory: null, text empty after trimming, empty list.
bool isBlankMemoryValue(const Json& value);

}  // namespace qw
