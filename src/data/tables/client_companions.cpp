// The partial rows that the client repository writes: a client map as a new
// row, a stored client with the changes of a change map, the record-number
// carry-over of a full-row write, and a history entry map.
#include "core/job.h"
#include "core/timestamps.h"
#include "data/extra_phones.h"
#include "data/tables/client_history_table.h"
#include "data/tables/clients_table.h"
#include "data/tables/history_details.h"

#include <cmath>

namespace qw {

namespace {

// The pointer leads into the map itself, so it holds only while the map lives unchanged. A missing
// key and a map that is no object both give nullptr, while a key holding JSON null gives a real
// pointer; changedText and the totals in fromRowWithChanges depend on that difference.
const Json* valueAt(const Json& map, const char* key) {
    if (!map.is_object()) return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// Treats a missing key and an explicit null alike. Where null has a meaning of its own, valueAt
// has to be tested instead.
bool isNullAt(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    return !v || v->is_null();
}

// The key must be present: the result of valueAt is dereferenced unchecked, so callers test
// isNullAt or valueAt first. A present null is not a number and throws like a text does.
const Json& numberAt(const Json& map, const char* key) {
    const Json& v = *valueAt(map, key);
    if (!v.is_number())
        throw TypeError(std::string("type '") + v.type_name() + "' is not a number under '" + key + "'");
    return v;
}

// A real is cut towards zero, as a whole-number column takes it.
qint64 wholeNumber(const Json& v) {
    // Integers are read directly because a detour through double would lose digits beyond 2^53. A
    // real such as -2.7 becomes -2, not -3.
    if (v.is_number_integer()) return v.get<qint64>();
    return qint64(std::trunc(v.get<double>()));
}

// Present with the map's text, or present null when the key is missing or null.
Value<QString> textOrNull(const Json& map, const char* key) {
    if (isNullAt(map, key)) return Value<QString>::null();
    return Value<QString>(textFormOf(*valueAt(map, key)));
}

// The change's text or null when the key is present; the row's otherwise.
Value<QString> changedText(const Json& changes, const char* key, const std::optional<QString>& stored) {
    // Only presence is tested, so null can clear a column: with "555" stored, {"phone": null}
    // writes NULL, while {} writes "555" again.
    if (!valueAt(changes, key)) return Value<QString>(stored);
    return textOrNull(changes, key);
}

}  // namespace

// Builds the row from the map alone, with no look at a stored one. A missing id leaves the id slot
// unassigned, while user_id and name fall back to an empty text. The record number is not read
// from the map; withRecordNo adds it.
ClientsTableCompanion ClientsTableCompanion::fromMap(const Json& map, bool synced) {
    ClientsTableCompanion c;
    if (!isNullAt(map, "id")) c.id = textFormOf(*valueAt(map, "id"));
    const QString name = isNullAt(map, "name") ? QString() : textFormOf(*valueAt(map, "name"));
    c.userId = isNullAt(map, "user_id") ? QString() : textFormOf(*valueAt(map, "user_id"));
    c.name = name;
    c.email = textOrNull(map, "email");
    c.phone = textOrNull(map, "phone");
    c.countryCode = textOrNull(map, "country_code");
    // A missing list is passed on as a null Json, so the encoder sees the same input as for an
    // explicit null.
    const Json* extra = valueAt(map, "extra_phones");
    c.extraPhones = Value<QString>(encodeExtraPhones(extra ? *extra : Json()));
    c.company = textOrNull(map, "company");
    c.address = textOrNull(map, "address");
    c.city = textOrNull(map, "city");
    c.state = textOrNull(map, "state");
    c.zipCode = textOrNull(map, "zip_code");
    c.notes = textOrNull(map, "notes");
    c.taxNumber = textOrNull(map, "tax_number");
    // The total columns take no NULL, so missing and null both count as zero. Text is refused even
    // when it looks numeric: "3" throws TypeError.
    c.totalJobs = isNullAt(map, "total_jobs") ? 0 : wholeNumber(numberAt(map, "total_jobs"));
    c.totalRevenue = isNullAt(map, "total_revenue") ? 0.0 : numberAt(map, "total_revenue").get<double>();
    c.userEmail = textOrNull(map, "user_email");
    // A search name supplied by the map wins here; it is derived from the name only when the map
    // has none.
    c.searchName = isNullAt(map, "search_name") ? searchNameOf(name) : textFormOf(*valueAt(map, "search_name"));
    c.createdAt = textOrNull(map, "created_at");
    c.lastContactAt = textOrNull(map, "last_contact_at");
    c.updatedAt = textOrNull(map, "updated_at");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// The id, owner, owner's e-mail and creation time come from the stored row, so a change map naming
// them has no effect. The other columns follow the map where it has the key, but null is handled
// per column: it clears nullable texts, keeps the name and updated_at, and is refused for the
// totals.
ClientsTableCompanion ClientsTableCompanion::fromRowWithChanges(const ClientsTableData& row, const Json& changes,
                                                                bool synced) {
    ClientsTableCompanion c;
    c.id = row.id;
    c.userId = row.userId;
    c.userEmail = row.userEmail;
    c.createdAt = row.createdAt;
    // The name column takes no NULL, so a null name keeps the stored one instead of clearing it.
    const QString name = isNullAt(changes, "name") ? row.name : textFormOf(*valueAt(changes, "name"));
    c.name = name;
    c.email = changedText(changes, "email", row.email);
    c.phone = changedText(changes, "phone", row.phone);
    c.countryCode = changedText(changes, "country_code", row.countryCode);
    c.company = changedText(changes, "company", row.company);
    c.address = changedText(changes, "address", row.address);
    c.city = changedText(changes, "city", row.city);
    c.state = changedText(changes, "state", row.state);
    c.zipCode = changedText(changes, "zip_code", row.zipCode);
    c.notes = changedText(changes, "notes", row.notes);
    c.taxNumber = changedText(changes, "tax_number", row.taxNumber);
    c.lastContactAt = changedText(changes, "last_contact_at", row.lastContactAt);
    // A present key is encoded anew, null included. The stored text is already encoded and must be
    // copied as it is, not passed through the encoder again.
    if (const Json* extra = valueAt(changes, "extra_phones"))
        c.extraPhones = Value<QString>(encodeExtraPhones(*extra));
    else
        c.extraPhones = Value<QString>(row.extraPhones);
    // Presence decides here, not isNullAt, so an explicit null reaches numberAt and throws
    // TypeError instead of counting as zero as in fromMap.
    c.totalJobs = valueAt(changes, "total_jobs") ? wholeNumber(numberAt(changes, "total_jobs")) : row.totalJobs;
    c.totalRevenue =
        valueAt(changes, "total_revenue") ? numberAt(changes, "total_revenue").get<double>() : row.totalRevenue;
    // Derived from the resulting name whatever the change map says.
    c.searchName = searchNameOf(name);
    // Unlike the texts handled by changedText, a null here keeps the stored time.
    c.updatedAt = isNullAt(changes, "updated_at") ? Value<QString>(row.updatedAt)
                                                  : Value<QString>(textFormOf(*valueAt(changes, "updated_at")));
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// Works on a copy, so the caller's companion stays as it was. The rowid is made absent so that the
// write names none, even if the given companion carried one.
ClientsTableCompanion ClientsTableCompanion::withRecordNo(const ClientsTableCompanion& companion, qint64 recordNo) {
    ClientsTableCompanion c = companion;
    c.recordNo = recordNo;
    c.rowid = Value<qint64>::absent();
    return c;
}

ClientHistoryTableCompanion ClientHistoryTableCompanion::fromMap(const Json& map, bool synced) {
    // Serves the columns that get a text in every case; the nullable ones go through textOrNull,
    // which keeps the lack of a value as NULL.
    auto textOr = [&](const char* key, const QString& fallback) -> QString {
        return isNullAt(map, key) ? fallback : textFormOf(*valueAt(map, key));
    };
    ClientHistoryTableCompanion c;
    c.id = textOrNull(map, "id");
    c.clientId = textOr("client_id", QString());
    c.userId = textOr("user_id", QString());
    c.type = textOr("type", QStringLiteral("updated"));
    c.note = textOrNull(map, "note");
    // The raw pointer is handed over, so a missing key arrives as nullptr and an explicit null as
    // a pointer to a null value.
    c.details = historyDetailsColumn(valueAt(map, "details"));
    c.userName = textOrNull(map, "user_name");
    c.userEmail = textOrNull(map, "user_email");
    c.createdAt = textOrNull(map, "created_at");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

}  // namespace qw
