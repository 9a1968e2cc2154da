// The partial rows that the property repository writes for a new property and for a history
// entry, from their snake_case field maps.
#include "core/job.h"
#include "core/timestamps.h"
#include "data/tables/change_map_values.h"
#include "data/tables/history_details.h"
#include "data/tables/properties_table.h"
#include "data/tables/property_history_table.h"

#include <cmath>

namespace qw {

namespace {

// Gives nullptr when the map is no object or lacks the key, but a valid pointer when the key holds
// a JSON null. Callers that must tell "not given" from "given as null" depend on that difference.
// The pointer leads into the map, so it must not outlive it.
const Json* fieldAt(const Json& map, const char* key) {
    if (!map.is_object()) return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// Treats an absent key and a JSON null alike. When this is false, fieldAt is sure to return a
// pointer, which is why callers dereference it unchecked.
bool missingAt(const Json& map, const char* key) {
    const Json* v = fieldAt(map, key);
    return !v || v->is_null();
}

QString textOr(const Json& map, const char* key, const QString& fallback) {
    return missingAt(map, key) ? fallback : textFormOf(*fieldAt(map, key));
}

Value<QString> textOrNullAt(const Json& map, const char* key) {
    if (missingAt(map, key)) return Value<QString>::null();
    return Value<QString>(textFormOf(*fieldAt(map, key)));
}

// A whole number, or null for anything else (a real is cut towards zero).
Value<qint64> wholeOrNull(const Json& map, const char* key) {
    const Json* v = fieldAt(map, key);
    // Text is not parsed here: "12" as a string gives null, not 12.
    if (!v || !v->is_number()) return Value<qint64>::null();
    if (v->is_number_integer()) return Value<qint64>(v->get<qint64>());
    // 2.9 becomes 2 and -2.9 becomes -2.
    return Value<qint64>(qint64(std::trunc(v->get<double>())));
}

// A list column: a list encoded, a text taken as JSON already, anything else "[]".
QString listColumn(const Json& map, const char* key) {
    const Json* v = fieldAt(map, key);
    return v ? jsonListText(*v) : QStringLiteral("[]");
}

}  // namespace

QString jsonListText(const Json& value) {
    if (value.is_array()) return QString::fromStdString(value.dump());
    // The text goes in unparsed and without a second encoding: the string [1,2] is stored as
    // [1,2], not wrapped in quotes.
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QStringLiteral("[]");
}

// Builds the row of a new property. Columns that take no NULL fall back to an empty text, the
// residential type or "[]", while the nullable ones become null. The record number is not read
// from the map; withRecordNo adds it.
PropertiesTableCompanion PropertiesTableCompanion::fromMap(const Json& map, bool synced) {
    PropertiesTableCompanion c;
    c.id = textOrNullAt(map, "id");
    c.userId = textOr(map, "user_id", QString());
    const QString name = textOr(map, "name", QString());
    c.name = name;
    c.address = textOr(map, "address", QString());
    c.city = textOrNullAt(map, "city");
    c.state = textOrNullAt(map, "state");
    c.zipCode = textOrNullAt(map, "zip_code");
    c.propertyType = textOr(map, "property_type", QStringLiteral("properties.type_residential"));
    c.clientId = textOrNullAt(map, "client_id");
    c.clientName = textOrNullAt(map, "client_name");
    c.notes = textOrNullAt(map, "notes");
    c.unitCount = wholeOrNull(map, "unit_count");
    c.units = listColumn(map, "units");
    c.images = listColumn(map, "images");
    c.pdfs = listColumn(map, "pdfs");
    c.userEmail = textOrNullAt(map, "user_email");
    // A search name in the map wins; otherwise it is derived from the name just read, so a missing
    // name gives the search name of an empty text.
    c.searchName = missingAt(map, "search_name") ? searchNameOf(name) : textFormOf(*fieldAt(map, "search_name"));
    c.createdAt = textOrNullAt(map, "created_at");
    c.updatedAt = textOrNullAt(map, "updated_at");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// Lays the changes over the stored row and sets the unchanged columns again as well. That matters
// in a replace by primary key, where a column left out goes back to its default: without images
// here, the stored list would turn into '[]'. The id, user, user e-mail and creation time come
// from the row alone, so changes to them have no effect.
PropertiesTableCompanion PropertiesTableCompanion::fromRowWithChanges(const PropertiesTableData& row,
                                                                      const Json& changes, bool synced) {
    using namespace changemap;
    PropertiesTableCompanion c;
    c.id = row.id;
    c.userId = row.userId;
    c.userEmail = Value<QString>(row.userEmail);
    c.createdAt = Value<QString>(row.createdAt);
    // These columns take no NULL: a null change keeps the stored value.
    const QString name = textOr(changes, "name", row.name);
    c.name = name;
    c.address = textOr(changes, "address", row.address);
    c.propertyType = textOr(changes, "property_type", row.propertyType);
    c.updatedAt = missingAt(changes, "updated_at") ? Value<QString>(row.updatedAt)
                                                   : Value<QString>(textFormOf(*fieldAt(changes, "updated_at")));
    c.city = nullableText(changes, "city", row.city);
    c.state = nullableText(changes, "state", row.state);
    c.zipCode = nullableText(changes, "zip_code", row.zipCode);
    c.clientId = nullableText(changes, "client_id", row.clientId);
    c.clientName = nullableText(changes, "client_name", row.clientName);
    c.notes = nullableText(changes, "notes", row.notes);
    // With 4 stored, no change keeps 4, a change to 6 gives 6, and a change to the text "6" clears
    // the count, since wholeOrNull accepts numbers only.
    c.unitCount =
        changeAt(changes, "unit_count").present ? wholeOrNull(changes, "unit_count") : Value<qint64>(row.unitCount);
    const Json* units = fieldAt(changes, "units");
    // Only a list or a text replaces the units; a null or any other value keeps the stored ones.
    c.units = units && (units->is_array() || units->is_string()) ? listColumn(changes, "units") : row.units;
    // For images and pdfs the key alone is enough: a null change empties the list to "[]", unlike
    // units above.
    c.images = fieldAt(changes, "images") ? listColumn(changes, "images") : row.images;
    c.pdfs = fieldAt(changes, "pdfs") ? listColumn(changes, "pdfs") : row.pdfs;
    // Derived again from the merged name, so it follows a rename; a search_name among the changes
    // is not read.
    c.searchName = searchNameOf(name);
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// Works on a copy, so the companion passed in stays as it was.
PropertiesTableCompanion PropertiesTableCompanion::withRecordNo(const PropertiesTableCompanion& companion,
                                                                qint64 recordNo) {
    PropertiesTableCompanion c = companion;
    c.recordNo = recordNo;
    // A rowid held by the source companion is not carried into the copy.
    c.rowid = Value<qint64>::absent();
    return c;
}

PropertyHistoryTableCompanion PropertyHistoryTableCompanion::fromMap(const Json& map, bool synced) {
    PropertyHistoryTableCompanion c;
    c.id = textOrNullAt(map, "id");
    c.propertyId = textOr(map, "property_id", QString());
    c.userId = textOr(map, "user_id", QString());
    c.type = textOr(map, "type", QStringLiteral("updated"));
    c.note = textOrNullAt(map, "note");
    // The pointer is passed on as it is, nullptr for an absent key, so historyDetailsColumn can
    // tell that from a JSON null.
    c.details = historyDetailsColumn(fieldAt(map, "details"));
    c.userName = textOrNullAt(map, "user_name");
    c.userEmail = textOrNullAt(map, "user_email");
    c.createdAt = textOrNullAt(map, "created_at");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

}  // namespace qw
