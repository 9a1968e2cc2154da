/*
 * Converts between Json values and the text kept in columns, in both directions. On the way out,
 * encodeJsonOrNull sorts out the values that count as absent and hands the rest to jsonTextOf,
 * which serialises non-text values after a walk that refuses non-finite numbers. On the way in,
 * parseJsonObjectOrNull answers unusable text with none, whereas decodeJsonObjectList throws
 * JsonFormatError.
 */
#include "core/json_values.h"

#include "core/json.h"

#include <cmath>

namespace qw {

namespace {

// Depth-first walk that throws at the first NaN or infinity, however deeply nested. Iterating a
// map yields its values, so a NaN under a key inside a list is found too.
void rejectNonFinite(const Json& v) {
    if (v.is_number_float() && !std::isfinite(v.get<double>())) {
        throw JsonFormatError("Converting object to an encodable object failed: " +
                              std::string(std::isnan(v.get<double>()) ? "NaN" : "Infinity"));
    }
    if (v.is_array() || v.is_object()) {
        for (const auto& e : v) rejectNonFinite(e);
    }
}

}  // namespace

QString jsonTextOf(const Json& value, const QString& fallback) {
    if (value.is_null()) return fallback;
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
    // nlohmann would quietly write NaN as null; refuse instead of storing a wrong value.
    rejectNonFinite(value);
    // Indent -1 gives compact text on one line, with non-ASCII characters left unescaped. The
    // replace handler turns invalid UTF-8 into U+FFFD, where the default one would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString jsonTextOf(const QString& text, const QString&) { return text; }

QString jsonTextOf(const std::optional<QString>& text, const QString& fallback) {
    if (!text) return fallback;
    return *text;
}

QString jsonTextOf(const char* text, const QString& fallback) {
    if (!text) return fallback;
    return QString::fromUtf8(text);
}

QString jsonTextOf(std::nullopt_t, const QString& fallback) { return fallback; }

std::optional<Json> parseJsonObjectOrNull(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    // With exceptions off, malformed text comes back as a discarded value, which the next line
    // tests.
    Json parsed = Json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<QString> encodeJsonOrNull(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get_ref<const std::string&>());
        if (text.trimmed().isEmpty()) return std::nullopt;
        return text;
    }
    // Only an empty map counts as absent here; an empty list goes on and is encoded as "[]".
    if (value.is_object() && value.empty()) return std::nullopt;
    return jsonTextOf(value);
}

JsonObjectList decodeJsonObjectList(const std::string& utf8) {
    Json doc;
    try {
        doc = Json::parse(utf8);
    } catch (const Json::exception& e) {
        throw JsonFormatError(std::string("FormatException: ") + e.what());
    }
    if (!doc.is_array()) {
        throw JsonFormatError(std::string("expected a JSON list of objects, got ") + doc.type_name());
    }
    JsonObjectList out;
    out.reserve(doc.size());
    std::size_t index = 0;
    for (auto& element : doc) {
        if (!element.is_object()) {
            throw JsonFormatError("element " + std::to_string(index) + " is " + element.type_name() +
                                  ", not an object");
        }
        out.push_back(std::move(element));
        ++index;
    }
    return out;
}

JsonObjectList decodeJsonObjectList(const QString& text) { return decodeJsonObjectList(text.toStdString()); }

Json jsonTextArray(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

QStringList textListAt(const Json& map, const char* key) {
    QStringList out;
    // The contains test must come before map[key]: on a const Json, operator[] with a missing key
    // is undefined behaviour.
    if (!map.is_object() || !map.contains(key) || !map[key].is_array()) return out;
    for (const Json& v : map[key])
        if (v.is_string()) out << QString::fromStdString(v.get<std::string>());
    return out;
}

}  // namespace qw
