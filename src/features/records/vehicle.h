#pragma once
// A customer's vehicle as the screens read it, its backend row map and the
// one-line label that jobs store and lists show.
#include "core/errors.h"
#include "core/json.h"
#include "core/timestamps.h"
#include "data/tables/vehicles_table.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

struct Vehicle {
    QString id;
    QString userId;
    QString userEmail;
    QString make;
    QString model;
    std::optional<qint64> year;
    QString licensePlate;
    QString vin;
    QString color;
    QString keyType;
    QString immobilizerType;
    std::optional<QString> clientId;
    std::optional<QString> clientName;
    QString notes;
    // The main photo.
    std::optional<QString> imageUrl;
    QStringList images;
    QStringList pdfs;
    QString searchName;
    Instant createdAt;
    std::optional<Instant> updatedAt;
    std::optional<qint64> recordNo;

    // Null texts read as "", the JSON lists as lists (unreadable: empty),
    // created_at as the current time when it is missing or unreadable.
    static Vehicle fromRow(const VehiclesTableData& row);
    // The backend row: its 20 columns in table order, the lists as lists,
    // times as UTC text; the record number is the backend's and not sent.
    Json toJson() const;
};

// "Make Model (Year) - Plate", each part trimmed and left out when empty:
// Ford Focus (2019) - AB-123-C; a year and a plate alone give 2019 - AB-123-C.
QString vehicleLabel(const QString& make, const QString& model, const QString& plate, const QString& year);

// The readable name of a vehicle's stored files: the plate upper-cased, else
// make and model.
QString vehicleFileLabel(const QString& plate, const QString& make, const QString& model);

}  // namespace qw
