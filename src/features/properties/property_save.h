#pragma once
// The save of the property form, apart from its widgets: the change map of the fields, the
// duplicate-unit check, the stored names of new photos and PDFs, the uploads in order, the
// update (with the clean-up of files the edit removed) or the insert, and the history
// entries that tell what changed.
#include "core/json.h"
#include "features/properties/property_repo.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace qw {

// The form's texts as typed, its chosen type and owner.
struct PropertyFormInput {
    QString name;
    QString unitCount;
    QStringList units;  // every unit field, hidden ones included
    QString address;
    QString city;
    QString state;
    QString zipCode;
    QString notes;
    QString propertyType;
    std::optional<QString> clientId;
    std::optional<QString> clientName;
};

// The columns the save writes, in order: texts trimmed, empty city, state, zip and notes as
// null, the unit count a whole number or null, every unit name trimmed (empty ones kept).
Json propertyChangeMap(const PropertyFormInput& input);
// The first unit name met a second time (trimmed, compared without regard to case); none
// when every non-empty name is different.
std::optional<QString> duplicateUnitName(const QStringList& units);
// The number of unit fields a unit count text asks for: a whole number limited to 0..999,
// 0 when empty or not a number.
int unitFieldCount(const QString& unitCountText);
// The unit fields a handed-in count asks for: the count, or the number of handed-in names
// when the count is below 1; limited to 0..999.
int prefillUnitCount(const QString& unitCountText, const QStringList& names);
// How many of the unit fields show: the filled ones from the first on, up to and including
// the first empty one.
int visibleUnitFields(const QStringList& units);

// Stored names: property_<kind>_<stamp>_<j>__<slug[-copy]>.<ext>, the copy number being the
// number of files of that kind already stored plus j.
QString propertyPhotoFileName(const QString& slug, qint64 stampMs, int j, int storedCount);
QString propertyPdfFileName(const QString& slug, qint64 stampMs, int j, int storedCount);

// The note of an edit: the labels of the changed fields and one "label: old → new" line
// each, as {"key", "namedArgs"} JSON text; none when no listed field changed. A stored unit
// count of 0 and an empty one are the same.
std::optional<QString> propertyUpdateNote(const Json& before, const Json& changes);

struct PropertySaveRequest {
    PropertyFormInput input;
    std::optional<QString> propertyId;  // an edit when given
    QStringList storedPhotos;
    QList<QByteArray> newPhotos;
    QStringList storedPdfs;
    QList<QByteArray> newPdfs;
    // The property's cloud row as the edit form loaded it.
    std::optional<Json> baseline;
    qint64 stampMs = 0;
};

// Uploads the new photos and PDFs one after the other, then updates or inserts the property
// and writes its history. An edit removes from storage the files it dropped only once the
// backend took the update: a queued update still names them until the backend has it. An
// add gives {"id", "name", "property_type", "client_id", "client_name"}; an edit gives none.
// An upload that gives an empty path throws DosyaYuklenemediException.
QCoro::Task<std::optional<QVariantMap>> saveProperty(PropertyRepo repo, PropertySaveRequest request);

}  // namespace qw
