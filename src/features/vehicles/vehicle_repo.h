#pragma once
// The vehicle repository: the vehicles list and the search for every
// matching vehicle, limited to the signed-in user's records.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "features/feature_repo.h"
#include "features/vehicles/vehicle.h"

#include <QCoroTask>
#include <optional>
#include <vector>

namespace qw {

class VehicleRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    static VehicleRepo& instance();
    static void resetInstance();

    // The signed-in user's vehicles that are not deleted, live; make compares
    // without regard to ASCII case. Nobody signed in: one empty list, no query.
    // The vehicle with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Vehicle> watchVehicle(QString id) const;

    ListStream<Vehicle> watchVehicles(qint64 limit, std::optional<QString> searchText = {},
                                      VehicleSort sort = VehicleSort::recent, std::optional<QString> make = {}) const;
};

// Every vehicle of the signed-in user that matches the text, most recently
// changed first; an empty list when nobody is signed in.
QCoro::Task<std::vector<Vehicle>> searchVehicles(const VehicleRepo& repo, std::optional<QString> searchText);

}  // namespace qw
