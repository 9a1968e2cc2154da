/*
 * Converts a vehicle from its local table row to the form screens use and on to the backend's JSON
 * map, and builds the texts that name a vehicle in lists and files. The label functions take plain
 * strings, so they work without a Vehicle.
 */
#include "features/records/vehicle.h"

#include "features/records/feature_repo.h"

namespace qw {

namespace {

// None becomes JSON null, while a present but empty text stays "".
Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

Json textList(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

}  // namespace

// Most optional texts become empty strings here, so null and empty can no longer be told apart
// afterwards. The client link, client name and image address stay optional and keep that
// difference.
Vehicle Vehicle::fromRow(const VehiclesTableData& r) {
    Vehicle v;
    v.id = r.id;
    v.userId = r.userId;
    v.userEmail = r.userEmail.value_or(QString());
    v.make = r.make;
    v.model = r.model;
    v.year = r.year;
    v.licensePlate = r.licensePlate.value_or(QString());
    v.vin = r.vin.value_or(QString());
    v.color = r.color.value_or(QString());
    v.keyType = r.keyType.value_or(QString());
    v.immobilizerType = r.immobilizerType.value_or(QString());
    v.clientId = r.clientId;
    v.clientName = r.clientName;
    v.notes = r.notes.value_or(QString());
    v.imageUrl = r.imageUrl;
    v.images = textListFromJson(r.images);
    v.pdfs = textListFromJson(r.pdfs);
    v.searchName = r.searchName.value_or(QString());
    v.createdAt = storedTimeOrNow(r.createdAt);
    v.updatedAt = storedTime(r.updatedAt);
    v.recordNo = r.recordNo;
    return v;
}

// The record number read by fromRow is not part of this map. Texts that were null in the row go
// out as "", an absent year as null.
Json Vehicle::toJson() const {
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["user_id"] = userId.toStdString();
    m["user_email"] = userEmail.toStdString();
    m["make"] = make.toStdString();
    m["model"] = model.toStdString();
    m["year"] = year ? Json(*year) : Json();
    m["license_plate"] = licensePlate.toStdString();
    m["vin"] = vin.toStdString();
    m["color"] = color.toStdString();
    m["key_type"] = keyType.toStdString();
    m["immobilizer_type"] = immobilizerType.toStdString();
    m["client_id"] = textOrNull(clientId);
    m["client_name"] = textOrNull(clientName);
    m["notes"] = notes.toStdString();
    m["image_url"] = textOrNull(imageUrl);
    m["images"] = textList(images);
    m["pdfs"] = textList(pdfs);
    m["search_name"] = searchName.toStdString();
    m["created_at"] = toUtcIso(createdAt).toStdString();
    m["updated_at"] = textOrNull(toUtcIsoOrNull(updatedAt));
    return m;
}

// Each part brings its separator only when something stands before it. "Ford", "", "34 AB 1" and
// "2015" give "Ford (2015) - 34 AB 1"; without make and model the result is "2015 - 34 AB 1", and
// a plate alone stands bare.
QString vehicleLabel(const QString& make, const QString& model, const QString& plate, const QString& year) {
    // The outer trim removes the joining space when make or model is empty.
    QString label = (make.trimmed() + QLatin1Char(' ') + model.trimmed()).trimmed();
    const QString y = year.trimmed();
    if (!y.isEmpty()) label = label.isEmpty() ? y : label + QStringLiteral(" (") + y + QLatin1Char(')');
    const QString p = plate.trimmed();
    if (!p.isEmpty()) label = label.isEmpty() ? p : label + QStringLiteral(" - ") + p;
    return label.trimmed();
}

QString vehicleFileLabel(const QString& plate, const QString& make, const QString& model) {
    const QString p = plate.trimmed();
    // The plate wins over make and model when it is more than blanks: " 34 ab 1 " gives "34 AB 1".
    // With all three blank the result is empty.
    if (!p.isEmpty()) return p.toUpper();
    return (make.trimmed() + QLatin1Char(' ') + model.trimmed()).trimmed();
}

}  // namespace qw
