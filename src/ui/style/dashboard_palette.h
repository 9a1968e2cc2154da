#pragma once
#include "ui/style/palette.h"

// The dashboard's accents beyond the general palette.
namespace qw::DashboardPalette {
extern const ColorRole cyan;        // jobs, stock and digital revenue
extern const ColorRole rowDivider;  // the hairline between recent-job and task rows
}  // namespace qw::DashboardPalette
