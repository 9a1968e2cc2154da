#pragma once
// One vehicle on a list or a picker: the photo or a car icon, make and model, year and colour,
// the plate in the code style and the owner.
#include "features/vehicles/vehicle.h"

#include <QWidget>
#include <functional>

namespace qw {

class AppText;

class VehicleListTile : public QWidget {
    Q_OBJECT
public:
    VehicleListTile(Vehicle vehicle, std::function<void()> onTap, std::function<void()> onLongPress = {},
                    QWidget* parent = nullptr);
    const Vehicle& vehicle() const { return vehicle_; }
    AppText* titleText() const { return title_; }
    QWidget* plateBadge() const { return plate_; }

private:
    Vehicle vehicle_;
    AppText* title_;
    QWidget* plate_ = nullptr;
};

}  // namespace qw
