/*
 * Supplies the fixed list of vehicle colours, each a string paired with an opaque colour, to
 * callers that share one read-only copy.
 */
#include "ui/style/vehicle_swatches.h"

namespace qw {

const QList<VehicleSwatch>& vehicleSwatches() {
    // Built once, on the first call, and kept until static objects are destroyed at exit, so
    // callers may hold the reference; entries keep the order written here.
    static const QList<VehicleSwatch> swatches{
        {"colors.black", QColor::fromRgb(0x000000)},     {"colors.white", QColor::fromRgb(0xFFFFFF)},
        {"colors.silver", QColor::fromRgb(0x9E9E9E)},    {"colors.red", QColor::fromRgb(0xF44336)},
        {"colors.blue", QColor::fromRgb(0x2196F3)},      {"colors.green", QColor::fromRgb(0x4CAF50)},
        {"colors.dark_gray", QColor::fromRgb(0x555555)}, {"colors.navy", QColor::fromRgb(0x001F5B)},
        {"colors.yellow", QColor::fromRgb(0xFBC02D)},    {"colors.orange", QColor::fromRgb(0xFF9800)},
        {"colors.brown", QColor::fromRgb(0x795548)},     {"colors.gold", QColor::fromRgb(0xFFD700)},
        {"colors.beige", QColor::fromRgb(0xF5F5DC)},     {"colors.maroon", QColor::fromRgb(0x800000)},
        {"colors.purple", QColor::fromRgb(0x9C27B0)},    {"colors.bronze", QColor::fromRgb(0xCD7F32)},
    };
    return swatches;
}

}  // namespace qw
