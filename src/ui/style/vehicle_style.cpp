/*
 * Defines the vehicle screens' colour roles, with equal dark and light values, so none of them
 * changes with the theme.
 */
#include "ui/style/vehicle_style.h"

namespace qw::VehiclePalette {
const ColorRole accent{"vehicleAccent", QColor::fromRgb(0x2563EB), QColor::fromRgb(0x2563EB)};
const ColorRole historyAdded{"vehicleHistoryAdded", QColor::fromRgb(0x10B981), QColor::fromRgb(0x10B981)};
const ColorRole historyEdited{"vehicleHistoryEdited", QColor::fromRgb(0x2563EB), QColor::fromRgb(0x2563EB)};
const ColorRole historyRemoved{"vehicleHistoryRemoved", QColor::fromRgb(0xEF4444), QColor::fromRgb(0xEF4444)};
// Alpha 0x8C is 140 of 255, about 55 % black, so the tile still shows behind the caption.
const ColorRole tileCaption{"vehicleTileCaption", QColor::fromRgba(0x8C000000), QColor::fromRgba(0x8C000000)};
const ColorRole removeButton{"vehicleRemoveButton", QColor::fromRgb(0xFFFFFF), QColor::fromRgb(0xFFFFFF)};
}  // namespace qw::VehiclePalette
