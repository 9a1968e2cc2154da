#pragma once
#include <QColor>
#include <QList>

// The colours a vehicle's paint can be picked from: the same swatch in both themes, since it
// shows the car's colour rather than a colour of the look.
namespace qw {

struct VehicleSwatch {
    const char* key;  // translation key of the colour's name
    QColor color;
};

// The 16 swatches in the order the colour picker offers them.
const QList<VehicleSwatch>& vehicleSwatches();

}  // namespace qw
