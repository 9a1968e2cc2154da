/*
 * Turns phone lists from JSON, text or existing values into one cleaned list, and writes that list
 * back as JSON. The JSON and list overloads pass every candidate through keep(), which trims it
 * and drops blanks and repeats, while the text overloads decode first and then use the JSON one.
 * Writing cleans the list again, so callers may pass raw entries.
 */
#include "data/extra_phones.h"

#include "core/json.h"

#include <QSet>

namespace qw {

namespace {

// A null gives empty text, which keep() drops when it is the phone; a JSON number such as 5551234
// becomes the text "5551234".
QString textOfScalar(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

void keep(QList<ExtraPhone>& out, QSet<QString>& seen, QString phone, QString countryCode) {
    // Trimmed before the lookup, so " 555 " and "555" count as the same number.
    phone = phone.trimmed();
    if (phone.isEmpty() || seen.contains(phone)) return;
    seen.insert(phone);
    out.append(ExtraPhone{phone, countryCode.trimmed()});
}

}  // namespace

QList<ExtraPhone> parseExtraPhones(const Json& value) {
    if (value.is_string()) return parseExtraPhones(QString::fromStdString(value.get<std::string>()));
    QList<ExtraPhone> out;
    if (!value.is_array()) return out;
    QSet<QString> seen;
    for (const Json& e : value) {
        if (e.is_object()) {
            const Json phone = e.contains("phone") ? e["phone"] : Json();
            const Json cc = e.contains("country_code") ? e["country_code"] : Json();
            keep(out, seen, textOfScalar(phone), textOfScalar(cc));
        } else if (e.is_string()) {
            keep(out, seen, QString::fromStdString(e.get<std::string>()), {});
        }
    }
    return out;
}

QList<ExtraPhone> parseExtraPhones(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    Json decoded = Json::parse(t.toStdString(), nullptr, false);
    // A decoded string is refused here because the JSON overload would send it back to this
    // function as text.
    if (decoded.is_discarded() || decoded.is_string()) return {};
    return parseExtraPhones(decoded);
}

QList<ExtraPhone> parseExtraPhones(const std::optional<QString>& text) {
    return text ? parseExtraPhones(*text) : QList<ExtraPhone>{};
}

QList<ExtraPhone> parseExtraPhones(const QList<ExtraPhone>& phones) {
    QList<ExtraPhone> out;
    QSet<QString> seen;
    for (const ExtraPhone& p : phones) keep(out, seen, p.phone, p.countryCode);
    return out;
}

Json extraPhonesToJson(const QList<ExtraPhone>& phones) {
    const QList<ExtraPhone> clean = parseExtraPhones(phones);
    if (clean.isEmpty()) return Json();
    Json list = Json::array();
    for (const ExtraPhone& p : clean) {
        Json o = Json::object();
        o["phone"] = p.phone.toStdString();
        // An empty code is stored as null, which textOfScalar() reads back as empty.
        o["country_code"] = p.countryCode.isEmpty() ? Json() : Json(p.countryCode.toStdString());
        list.push_back(std::move(o));
    }
    return list;
}

std::optional<QString> encodeExtraPhones(const QList<ExtraPhone>& phones) {
    const Json j = extraPhonesToJson(phones);
    if (j.is_null()) return std::nullopt;
    return QString::fromStdString(j.dump());
}

}  // namespace qw
