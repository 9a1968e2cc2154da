#pragma once
// A client's further phone numbers and their one stored form: a JSON array of
// {"phone", "country_code"} objects, or null when there are none.
#include "core/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace qw {

struct ExtraPhone {
    QString phone;
    QString countryCode;  // empty when none
    bool operator==(const ExtraPhone& o) const = default;
};

// The cleaned list: numbers trimmed, empty ones dropped, each number once
// (first occurrence wins). Accepts JSON text, decoded JSON, or anything else
// (which gives an empty list). Never throws.
QList<ExtraPhone> parseExtraPhones(const Json& value);
QList<ExtraPhone> parseExtraPhones(const QString& text);
QList<ExtraPhone> parseExtraPhones(const std::optional<QString>& text);
QList<ExtraPhone> parseExtraPhones(const QList<ExtraPhone>& phones);

// The list as the backend keeps it, or null when no phone remains.
Json extraPhonesToJson(const QList<ExtraPhone>& phones);
template <class V> Json extraPhonesToJson(const V& value) { return extraPhonesToJson(parseExtraPhones(value)); }
// The same list as compact JSON text for the local column, or nothing.
std::optional<QString> encodeExtraPhones(const QList<ExtraPhone>& phones);
template <class V> std::optional<QString> encodeExtraPhones(const V& value) {
    return encodeExtraPhones(parseExtraPhones(value));
}

}  // namespace qw
