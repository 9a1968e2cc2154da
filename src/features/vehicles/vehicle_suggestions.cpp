/*
 * Puts an exact match at the head of the catalogue's suggestions for makes and models.
 */
#include "features/vehicles/vehicle_suggestions.h"

#include "features/records/vin_rules.h"
#include "features/vehicles/vehicle_service.h"

#include <algorithm>

namespace qw {

namespace {

QStringList exactFirst(QStringList list, const QString& typed) {
    // Only reorders what the service returned, which is already filtered and cut to 50 entries.
    std::sort(list.begin(), list.end(),
              [&typed](const QString& a, const QString& b) { return exactMatchFirst(typed, a, b); });
    return list;
}

}  // namespace

QStringList rankedMakeSuggestions(const QString& typed) {
    return exactFirst(VehicleService::instance().suggestMakes(typed), typed);
}

QStringList rankedModelSuggestions(const QString& make, const QString& typed) {
    const QString trimmed = make.trimmed();
    // A blank make ends here, before the service is asked.
    if (trimmed.isEmpty()) return {};
    return exactFirst(VehicleService::instance().suggestModels(trimmed, typed), typed);
}

}  // namespace qw
