#pragma once
// A property (a site with units) as the screens read it.
#include "core/json.h"
#include "core/timestamps.h"
#include "data/tables/properties_table.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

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
    // The backend's row: the table's columns in order without the local ones, lists as lists,
    // the times in UTC (updated_at null when unknown).
    Json toJson() const;
};

// What jobs keep of their property: the trimmed name and address joined by " - ", either
// alone when the other is empty.
QString propertyInfoText(const QString& name, const QString& address);
// Unit names from a change value or a stored column: a list's elements as texts, a text
// decoded as a JSON list; anything else or unreadable JSON gives none.
QStringList parseUnitNames(const Json& value);
// Old unit name -> new name for the units renamed in place between two unit lists (trimmed):
// a position whose old name is gone and whose new name was no unit before. Units added,
// removed, inserted or moved rename nothing. In the order found; a later position wins.
std::vector<std::pair<QString, QString>> unitRenames(const QStringList& oldUnits, const QStringList& newUnits);

// The icon name and colour of a property type; any other type looks residential.
QString propertyTypeIcon(const QString& type);
QColor propertyTypeColor(const QString& type);

}  // namespace qw
