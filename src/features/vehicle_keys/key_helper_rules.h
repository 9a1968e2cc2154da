#pragma once
// What the key helper page shows of loaded records: the region filter's
// codes, the records of a chosen region and the header line.
#include "features/vehicle_keys/vehicle_key_record.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qw {

// The vehicle a helper page is for (a stored vehicle or one typed in the look-up form).
struct KeyHelperVehicle {
    QString make;
    QString model;
    std::optional<int> year;
};

// True when region a comes before b: the fixed market order first, other
// codes after it by character code.
bool compareRegions(const QString& a, const QString& b);
// Every record's regions, each once, in region order, "worldwide" last.
QStringList keyHelperRegionsOf(const std::vector<VehicleKeyRecord>& records);
// All records without a region, else those that list it (load order kept).
std::vector<VehicleKeyRecord> keyHelperFilteredRecords(const std::vector<VehicleKeyRecord>& records,
                                                       const std::optional<QString>& region);
// "Toyota Corolla · 2016 · 3 key options" (the year part only when known).
QString keyHelperHeaderText(const KeyHelperVehicle& vehicle, int recordCount);
// "Toyota Corolla (2016)" for the no-match view.
QString keyHelperVehicleLine(const KeyHelperVehicle& vehicle);

}  // namespace qw
