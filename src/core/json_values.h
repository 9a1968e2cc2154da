#pragma once
// JSON text kept in text columns: one writer with a fixed fallback and one
// reader for lists of objects.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/errors.h"
#include "core/json_fwd.h"

namespace qw {

// Raised when a JSON text does not hold what the caller asked for.
class JsonFormatError : public AppException {
public:
    explicit JsonFormatError(const std::string& message) : AppException(message) {}
};

// The JSON text to store in a text column.
// - no value (nullopt or a JSON null) gives the fallback;
// - a text is taken to be JSON already and returned unchanged (not checked);
// - any other value (list, map, number, boolean) is encoded as JSON.
// Throws JsonFormatError for a number that JSON cannot hold (NaN, infinity).
QString jsonTextOf(const Json& value, const QString& fallback = QStringLiteral("[]"));
QString jsonTextOf(const QString& text, const QString& fallback = QStringLiteral("[]"));
QString jsonTextOf(const std::optional<QString>& text, const QString& fallback = QStringLiteral("[]"));
QString jsonTextOf(const char* text, const QString& fallback = QStringLiteral("[]"));
QString jsonTextOf(std::nullopt_t, const QString& fallback = QStringLiteral("[]"));

// The JSON text of an optional column: null, a blank text and an empty map give
// none; a text with other characters is returned unchanged; anything else (a
// map with entries, a list, a number) is encoded. Throws JsonFormatError for a
// number that JSON cannot hold.
std::optional<QString> encodeJsonOrNull(const Json& value);

// The JSON object a text holds; none for a blank text, one that is not JSON, or another
// JSON value.
std::optional<Json> parseJsonObjectOrNull(const QString& text);

// Each element is a JSON object (keys in their original order).
using JsonObjectList = std::vector<Json>;

// Decodes a text whose top level is a list of objects. Anything else
// (malformed JSON, another top level, an element that is not an object)
// throws JsonFormatError; callers catch it.
JsonObjectList decodeJsonObjectList(const QString& text);
JsonObjectList decodeJsonObjectList(const std::string& utf8);

// A list of texts as a JSON array, and back: the texts of the array at `key`
// of a map (nothing for a missing key or another type; non-text elements skipped).
Json jsonTextArray(const QStringList& list);
QStringList textListAt(const Json& map, const char* key);

}  // namespace qw
