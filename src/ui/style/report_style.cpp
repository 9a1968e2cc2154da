/*
 * Defines the report and chart colours. Accents go through a helper that repeats one value for
 * both modes, while the neutral roles at the end are spelled out with a value for each.
 */
#include "ui/style/report_style.h"

namespace qw::ReportPalette {
namespace {
// fromRgb forces full opacity, so a translucent colour cannot be made through this helper.
ColorRole same(const char* name, QRgb rgb) { return ColorRole{name, QColor::fromRgb(rgb), QColor::fromRgb(rgb)}; }
}  // namespace
const ColorRole blue = same("reportBlue", 0x2563EB);
const ColorRole blueLight = same("reportBlueLight", 0x3B82F6);
const ColorRole green = same("reportGreen", 0x10B981);
const ColorRole greenLight = same("reportGreenLight", 0x34D399);
const ColorRole greenDeep = same("reportGreenDeep", 0x059669);
const ColorRole red = same("reportRed", 0xEF4444);
const ColorRole redLight = same("reportRedLight", 0xF87171);
const ColorRole redDeep = same("reportRedDeep", 0xDC2626);
const ColorRole amber = same("reportAmber", 0xF59E0B);
const ColorRole amberLight = same("reportAmberLight", 0xFBBF24);
const ColorRole amberDeep = same("reportAmberDeep", 0xD97706);
const ColorRole purple = same("reportPurple", 0x8B5CF6);
const ColorRole purpleLight = same("reportPurpleLight", 0xA78BFA);
const ColorRole cyan = same("reportCyan", 0x06B6D4);
const ColorRole cyanLight = same("reportCyanLight", 0x22D3EE);
const ColorRole pink = same("reportPink", 0xEC4899);
const ColorRole teal = same("reportTeal", 0x00838F);
const ColorRole tealLight = same("reportTealLight", 0x26A69A);
// The same pair as Palette::border, so the ring stays faint against the page in either mode.
const ColorRole emptyRing{"reportEmptyRing", QColor::fromRgb(0x1F2937), QColor::fromRgb(0xE2E8F0)};
const ColorRole muted{"reportMuted", QColor::fromRgb(0x94A3B8), QColor::fromRgb(0x64748B)};
// Dark in both modes, which is what lets chartTipText stay white; a light value here would make
// the text unreadable.
const ColorRole chartTip{"reportChartTip", QColor::fromRgb(0x334155), QColor::fromRgb(0x1E293B)};
const ColorRole chartTipText{"reportChartTipText", QColor::fromRgb(0xFFFFFF), QColor::fromRgb(0xFFFFFF)};
}  // namespace qw::ReportPalette
