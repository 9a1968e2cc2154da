/*
 * Gives two roles their dark, then light colours; the cyan is identical in both.
 */
#include "ui/style/dashboard_palette.h"

namespace qw::DashboardPalette {
const ColorRole cyan{"dashboardCyan", QColor::fromRgb(0x06B6D4), QColor::fromRgb(0x06B6D4)};
const ColorRole rowDivider{"dashboardRowDivider", QColor(255, 255, 255, 26), QColor(0, 0, 0, 20)};
}  // namespace qw::DashboardPalette
