#pragma once
// A customer's vehicle as the screens read it.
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
};

}  // namespace qw
