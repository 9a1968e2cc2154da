/*
 * Turns loosely typed JSON, from queued payloads and backend answers, into plain values. Input of
 * the wrong shape mostly gives an empty optional, 0 or empty text in place of an exception, so
 * callers test the result. scalarText is the shared step from a scalar to text, on which the
 * number, text and id comparisons here build.
 */
#include "sync/sync_values.h"

#include "core/json.h"

#include "core/timestamps.h"
#include "data/sync_dao.h"
#include "sync/synced_tables.h"

namespace qw {

// Parse errors are swallowed on purpose of the contract: broken text and valid JSON such as `[1]`
// both end as none.
std::optional<Json> decodeQueuedPayload(const QString& text) {
    try {
        Json j = Json::parse(text.toStdString());
        if (j.is_object()) return j;
    } catch (...) {}
    return std::nullopt;
}

// The real 3.9 gives 3 and the text " 12 " gives 12, but the text "3.9" gives 0, since text must
// be a whole integer. Booleans, objects and arrays also end as 0.
qint64 toIntOrZero(const Json& value) {
    if (value.is_null()) return 0;
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) return qint64(value.get<double>());
    bool ok = false;
    const qint64 v = scalarText(value).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Stricter than toIntOrZero: the text "5" gives none here, so a caller can tell a missing number
// from a real 0.
std::optional<qint64> intOf(const Json& obj, const char* key) {
    // The key is checked before it is read, because reading a missing key of a const object is not
    // allowed.
    if (!obj.is_object() || !obj.contains(key)) return std::nullopt;
    const Json& v = obj[key];
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) return qint64(v.get<double>());
    return std::nullopt;
}

std::optional<double> realOf(const Json& obj, const char* key) {
    if (!obj.is_object() || !obj.contains(key) || !obj[key].is_number()) return std::nullopt;
    return obj[key].get<double>();
}

std::optional<QString> textOf(const Json& obj, const char* key) {
    if (!obj.is_object() || !obj.contains(key)) return std::nullopt;
    const QString t = scalarText(obj[key]);
    if (t.isEmpty()) return std::nullopt;
    return t;
}

QString scalarText(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number() || value.is_boolean()) return QString::fromStdString(value.dump());
    return {};
}

// The time is parsed and printed again, so texts from the backend and local ones share one form.
// Text that can't be parsed gives none.
std::optional<QString> firstRowUpdatedAt(const Json& rows) {
    if (!rows.is_array() || rows.empty() || !rows[0].is_object()) return std::nullopt;
    const Json& first = rows[0];
    if (!first.contains("updated_at") || !first["updated_at"].is_string()) return std::nullopt;
    const QString text = QString::fromStdString(first["updated_at"].get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    const std::optional<Instant> at = parseUtcDateTime(text);
    if (!at) return std::nullopt;
    return toUtcIso(*at);
}

std::optional<qint64> firstRowRecordNo(const QString& table, const Json& rows) {
    if (!isNumberedTable(table) || !rows.is_array() || rows.empty() || !rows[0].is_object()) return std::nullopt;
    return intOf(rows[0], "record_no");
}

// With a shortfall of 3, an entry of qty 5 becomes 2 and one of qty 2 becomes 0, never negative.
// Other items' entries are copied as they are, and elements that are not objects are left out of
// the new list.
std::optional<Json> reduceDeductedAmount(const std::optional<QString>& deductedAmounts, const QString& itemId,
                                         qint64 shortfall) {
    if (!deductedAmounts || shortfall <= 0) return std::nullopt;
    Json list;
    try {
        list = Json::parse(deductedAmounts->toStdString());
    } catch (...) {
        return std::nullopt;
    }
    if (!list.is_array()) return std::nullopt;
    Json out = Json::array();
    bool changed = false;
    for (const Json& e : list) {
        if (!e.is_object()) continue;
        Json entry = e;
        // Ids are compared as text, so a numeric id 7 matches the item id "7".
        if (entry.contains("id") && scalarText(entry["id"]) == itemId) {
            const qint64 qty = entry.contains("qty") ? toIntOrZero(entry["qty"]) : 0;
            entry["qty"] = std::max<qint64>(0, qty - shortfall);
            changed = true;
        }
        out.push_back(std::move(entry));
    }
    // No entry named the item, so there is nothing to write back.
    if (!changed) return std::nullopt;
    return out;
}

// Both the code and the column name must occur, so a refusal with the same code about another
// column doesn't count.
bool isDuplicateInvoiceNumberError(const std::optional<QString>& errorText) {
    return errorText && errorText->contains(QLatin1String("23505")) && errorText->contains(QLatin1String("invoice_no"));
}

bool isNeverSentKey(const std::string& key) {
    return key == "is_synced" || key == "local_updated_at" || key == "__taban" || key == kDroppedFilesKey;
}

}  // namespace qw
