/*
 * Turns a stored vehicle row into the value the screens read, settling which absent columns become
 * empty texts and which stay absent.
 */
#include "features/vehicles/vehicle.h"

#include "features/feature_repo.h"

namespace qw {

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
    // Kept optional, so a vehicle without a client stays distinct from one with an empty name.
    v.clientId = r.clientId;
    v.clientName = r.clientName;
    v.notes = r.notes.value_or(QString());
    v.imageUrl = r.imageUrl;
    v.images = textListFromJson(r.images);
    v.pdfs = textListFromJson(r.pdfs);
    v.searchName = r.searchName.value_or(QString());
    // Falls back to the clock, so two reads of a row without a usable time can differ.
    v.createdAt = storedTimeOrNow(r.createdAt);
    v.updatedAt = storedTime(r.updatedAt);
    v.recordNo = r.recordNo;
    return v;
}

}  // namespace qw
