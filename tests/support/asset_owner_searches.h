#pragma once
// The client pickers' branches through vehicles and properties over a test's own repositories,
// in the order the program asks them.
#include "features/clients/client_cross_search.h"
#include "features/properties/property_repo.h"
#include "features/vehicles/vehicle_repo.h"

#include <vector>

namespace qw::test {

inline std::vector<AssetOwnerSearch> assetOwnerSearches(const VehicleRepo& vehicles, const PropertyRepo& properties) {
    return {
        {QStringLiteral("vehicles"),
         [&vehicles](QString query) { return vehicleOwnerIds(vehicles, std::move(query)); }},
        {QStringLiteral("properties"),
         [&properties](QString query) { return propertyOwnerIds(properties, std::move(query)); }},
    };
}

}  // namespace qw::test
