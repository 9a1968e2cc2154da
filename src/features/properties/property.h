#pragma once
// A property (a site with units) as the screens read it.
#include "core/timestamps.h"
#include "data/tables/properties_table.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

struct Property {
    QString id;
    QString userId;
    QString name;
    QString address;
    QString city;
    QString state;
    QString zipCode;
    // A "properties." translation key or a type the user typed.
    QString propertyType;
    std::optional<QString> clientId;
    std::optional<QString> clientName;
    QString notes;
    qint64 unitCount = 0;
    QStringList units;
    QStringList images;
    QStringList pdfs;
    QString userEmail;
    QString searchName;
    Instant createdAt;
    std::optional<Instant> updatedAt;
    std::optional<qint64> recordNo;

    // Null texts read as "", unit_count 0 when null, the JSON lists as lists
    // (unreadable: empty), created_at the current time when unreadable.
    static Property fromRow(const PropertiesTableData& row);
};

}  // namespace qw
