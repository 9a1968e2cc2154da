#pragma once
// The save of the vehicle form, apart from its widgets: the change map of the
// fields, the stored names of new photos and files, the uploads in order, the
// update (with the clean-up of files the edit removed) or the insert, and the
// history entries that tell what changed.
#include "core/json.h"
#include "core/quick_form_memory.h"
#include "features/vehicles/vehicle_repo.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace qw {

// The form's texts as typed and its owner.
struct VehicleFormInput {
    QString make;
    QString model;
    QString year;
    QString plate;
    QString vin;
    QString color;
    QString notes;
    QString keyType;
    QString immobilizerType;
    std::optional<QString> clientId;
    std::optional<QString> clientName;
};

// The columns the save writes, in order: texts trimmed (plate and VIN
// upper-cased), empty ones and a year that is no whole number as null.
Json vehicleChangeMap(const VehicleFormInput& input);

// Stored names: kind_stamp_j__slug[-copy].extension, the copy number being
// the number of attachments already stored plus j.
QString vehiclePhotoFileName(const QString& slug, qint64 stampMs, int j, int storedCount);
QString vehicleFileFileName(const QString& slug, qint64 stampMs, int j, int storedCount, const QString& pickedName);
QString vehicleMainPhotoFileName(const QString& displayName, qint64 stampMs);

// The note of an edit: the labels of the changed fields and one
// "label: old → new" line each, as {"key", "namedArgs"} JSON text; none
// when no shown field changed.
std::optional<QString> vehicleUpdateNote(const Json& before, const Json& changes);

// The photo, PDF, other-file and main-photo entries an edit adds to the
// history: type and count, in that order.
struct VehicleCountEntry {
    QString type;
    int count = 0;
    bool operator==(const VehicleCountEntry&) const = default;
};
QList<VehicleCountEntry> vehicleAttachmentEntries(const Vehicle& before, const QStringList& photos,
                                                  const QStringList& files, const std::optional<QString>& mainUrl);

struct VehicleSaveRequest {
    VehicleFormInput input;
    std::optional<QString> vehicleId;  // an edit when given
    QStringList storedPhotos;
    QList<QByteArray> newPhotos;
    QStringList storedFiles;
    QList<NamedFile> newFiles;  // picked, with the names they were picked under
    std::optional<QString> storedMainPhoto;
    std::optional<QByteArray> newMainPhoto;
    // The vehicle's map as the edit form loaded it.
    std::optional<Json> baseline;
    qint64 stampMs = 0;
};

// Uploads the new photos and files one after the other, then updates or
// inserts the vehicle and writes its history. An edit deletes from storage
// only what the user removed since the form loaded its vehicle (a file
// another device added meanwhile stays). An add gives {"id", "make", "model",
// "license_plate", "client_id", "client_name"}; an edit gives none. An upload
// that gives an empty path throws DosyaYuklenemediException.
QCoro::Task<std::optional<QVariantMap>> saveVehicle(VehicleRepo repo, VehicleSaveRequest request);

}  // namespace qw
