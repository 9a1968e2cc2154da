#include "ui/style/dashboard_palette.h"

namespace qw::DashboardPalette {
const ColorRole cyan{"dashboardCyan", QColor::fromRgb(0x06B6D4), QColor::fromRgb(0x06B6D4)};
}  // namespace qw::DashboardPalette
