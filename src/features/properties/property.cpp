/*
 * Turns one stored row of the properties table into the value the screens read, with plain
 * defaults for null texts and a null unit count.
 */
#include "features/properties/property.h"

#include "features/feature_repo.h"

namespace qw {

Property Property::fromRow(const PropertiesTableData& r) {
    Property p;
    p.id = r.id;
    p.userId = r.userId;
    p.name = r.name;
    p.address = r.address;
    p.city = r.city.value_or(QString());
    p.state = r.state.value_or(QString());
    p.zipCode = r.zipCode.value_or(QString());
    p.propertyType = r.propertyType;
    // The client fields stay optional, so a missing owner remains distinct from an empty one.
    p.clientId = r.clientId;
    p.clientName = r.clientName;
    p.notes = r.notes.value_or(QString());
    p.unitCount = r.unitCount.value_or(0);
    p.units = textListFromJson(r.units);
    p.images = textListFromJson(r.images);
    p.pdfs = textListFromJson(r.pdfs);
    p.userEmail = r.userEmail.value_or(QString());
    p.searchName = r.searchName.value_or(QString());
    // createdAt ends up with a time in every case, while updatedAt may stay unset.
    p.createdAt = storedTimeOrNow(r.createdAt);
    p.updatedAt = storedTime(r.updatedAt);
    p.recordNo = r.recordNo;
    return p;
}

}  // namespace qw
