#pragma once
#include "ui/style/palette.h"

// The reports screen's accents, the same in both themes except the greys, and its sizes.
namespace qw::ReportPalette {
extern const ColorRole blue;
extern const ColorRole blueLight;  // second stop of the blue gradients
extern const ColorRole green;
extern const ColorRole greenLight;
extern const ColorRole greenDeep;  // end of the projections gradient
extern const ColorRole red;
extern const ColorRole redLight;
extern const ColorRole redDeep;  // end of the loss and PDF gradients
extern const ColorRole amber;
extern const ColorRole amberLight;
extern const ColorRole amberDeep;
extern const ColorRole purple;
extern const ColorRole purpleLight;
extern const ColorRole cyan;
extern const ColorRole cyanLight;
extern const ColorRole pink;
extern const ColorRole teal;
extern const ColorRole tealLight;
extern const ColorRole emptyRing;     // a ring or badge without figures, and the chart's grid lines
extern const ColorRole muted;         // neutral figures (a cancel rate that is not alarming)
extern const ColorRole chartTip;      // the box behind a touched bar's figure
extern const ColorRole chartTipText;  // the figure on it: white in both themes
}  // namespace qw::ReportPalette

namespace qw::ReportMetrics {
constexpr int narrowBreakpoint = 600;  // below: two KPI cards a row, the ring above its rows
constexpr int chartHeight = 220;
constexpr int chartBarWidth = 36;
constexpr int chartBarRadius = 6;
constexpr int chartLabelBand = 22;
constexpr int ringSide = 150;
constexpr int ringHole = 38;
constexpr int donutSide = 120;
constexpr int dot = 8;
constexpr int legendSwatch = 10;
constexpr int legendItemMaxWidth = 150;
constexpr int rankBadge = 24;
constexpr int barHeight = 6;
constexpr int cardInset = 18;
constexpr int errorIcon = 48;
constexpr int placeholderBlock = 120;
constexpr int maxItemLines = 5;
// Animations.
constexpr int countUpMs = 1200;
constexpr int chartMoveMs = 2500;
constexpr int rowStaggerMs = 100;
constexpr int chipLookMs = 200;
constexpr int reloadDebounceMs = 800;
}  // namespace qw::ReportMetrics
