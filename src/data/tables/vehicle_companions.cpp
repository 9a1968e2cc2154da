// The partial rows that the vehicle repository writes: a vehicle map as a new
// row, a stored vehicle with the changes of a change map, the record-number
// carry-over of a full-row write, and a history entry map.
#include "core/timestamps.h"
#include "data/tables/change_map_values.h"
#include "data/tables/history_details.h"
#include "data/tables/search_name.h"
#include "data/tables/vehicle_history_table.h"
#include "data/tables/vehicles_table.h"

namespace qw {

namespace {

using namespace changemap;

// The value when present and not null, else the fallback.
QString vehicleText(const Json& map, const char* key, const QString& fallback) {
    const ChangedField c = changeAt(map, key);
    return c.isNull() ? fallback : textFormOf(*c.value);
}

Value<QString> vehicleTextOrNull(const Json& map, const char* key) { return nullableText(map, key, std::nullopt); }

// A photo or file list as stored: a list encoded, a text taken as it is
// (already JSON), anything else, null or nothing an empty list.
QString attachmentListText(const ChangedField& c) {
    if (!c.isNull() && c.value->is_array()) return QString::fromStdString(c.value->dump());
    if (!c.isNull() && c.value->is_string()) return QString::fromStdString(c.value->get<std::string>());
    return QStringLiteral("[]");
}

Value<qint64> yearOf(const ChangedField& c, const std::optional<qint64>& stored) {
    if (!c.present) return Value<qint64>(stored);
    if (c.isNull()) return Value<qint64>::null();
    return Value<qint64>(integerOf("year", *c.value));
}

}  // namespace

QString vehicleSearchName(const QString& make, const QString& model) {
    return searchNameOf(make + QLatin1Char('_') + model);
}

VehiclesTableCompanion VehiclesTableCompanion::fromMap(const Json& map, bool synced) {
    VehiclesTableCompanion c;
    c.id = vehicleTextOrNull(map, "id");
    c.userId = vehicleText(map, "user_id", QString());
    const QString make = vehicleText(map, "make", QString());
    const QString model = vehicleText(map, "model", QString());
    c.make = make;
    c.model = model;
    c.year = yearOf(changeAt(map, "year"), std::nullopt);
    c.licensePlate = vehicleTextOrNull(map, "license_plate");
    c.vin = vehicleTextOrNull(map, "vin");
    c.color = vehicleTextOrNull(map, "color");
    c.keyType = vehicleTextOrNull(map, "key_type");
    c.immobilizerType = vehicleTextOrNull(map, "immobilizer_type");
    c.clientId = vehicleTextOrNull(map, "client_id");
    c.clientName = vehicleTextOrNull(map, "client_name");
    c.notes = vehicleTextOrNull(map, "notes");
    c.imageUrl = vehicleTextOrNull(map, "image_url");
    c.images = attachmentListText(changeAt(map, "images"));
    c.pdfs = attachmentListText(changeAt(map, "pdfs"));
    c.userEmail = vehicleTextOrNull(map, "user_email");
    c.searchName = vehicleText(map, "search_name", vehicleSearchName(make, model));
    c.createdAt = vehicleTextOrNull(map, "created_at");
    c.updatedAt = vehicleTextOrNull(map, "updated_at");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

VehiclesTableCompanion VehiclesTableCompanion::fromRowWithChanges(const VehiclesTableData& row, const Json& changes,
                                                                  bool synced) {
    VehiclesTableCompanion c;
    c.id = row.id;
    c.userId = row.userId;
    c.userEmail = Value<QString>(row.userEmail);
    c.createdAt = Value<QString>(row.createdAt);
    // A null make or model keeps the stored one: the columns take no NULL.
    const QString make = vehicleText(changes, "make", row.make);
    const QString model = vehicleText(changes, "model", row.model);
    c.make = make;
    c.model = model;
    c.year = yearOf(changeAt(changes, "year"), row.year);
    c.licensePlate = nullableText(changes, "license_plate", row.licensePlate);
    c.vin = nullableText(changes, "vin", row.vin);
    c.color = nullableText(changes, "color", row.color);
    c.keyType = nullableText(changes, "key_type", row.keyType);
    c.immobilizerType = nullableText(changes, "immobilizer_type", row.immobilizerType);
    c.clientId = nullableText(changes, "client_id", row.clientId);
    c.clientName = nullableText(changes, "client_name", row.clientName);
    c.notes = nullableText(changes, "notes", row.notes);
    c.imageUrl = nullableText(changes, "image_url", row.imageUrl);
    const ChangedField images = changeAt(changes, "images");
    c.images = images.present ? attachmentListText(images) : row.images;
    const ChangedField pdfs = changeAt(changes, "pdfs");
    c.pdfs = pdfs.present ? attachmentListText(pdfs) : row.pdfs;
    c.searchName = vehicleSearchName(make, model);
    const ChangedField stamp = changeAt(changes, "updated_at");
    c.updatedAt = stamp.isNull() ? Value<QString>(row.updatedAt) : Value<QString>(textFormOf(*stamp.value));
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

VehiclesTableCompanion VehiclesTableCompanion::withRecordNo(const VehiclesTableCompanion& companion, qint64 recordNo) {
    VehiclesTableCompanion c = companion;
    c.recordNo = recordNo;
    c.rowid = Value<qint64>::absent();
    return c;
}

VehicleHistoryTableCompanion VehicleHistoryTableCompanion::fromMap(const Json& map, bool synced) {
    VehicleHistoryTableCompanion c;
    c.id = vehicleTextOrNull(map, "id");
    c.vehicleId = vehicleText(map, "vehicle_id", QString());
    c.userId = vehicleText(map, "user_id", QString());
    c.type = vehicleText(map, "type", QStringLiteral("updated"));
    c.note = vehicleTextOrNull(map, "note");
    const ChangedField details = changeAt(map, "details");
    c.details = historyDetailsColumn(details.value);
    c.userName = vehicleTextOrNull(map, "user_name");
    c.userEmail = vehicleTextOrNull(map, "user_email");
    c.createdAt = vehicleTextOrNull(map, "created_at");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

}  // namespace qw
