/*
 * Defines the search overlay's colours as named dark and light pairs, and hands out the card's
 * background for the theme in force as a plain colour.
 */
#include "ui/style/spark_style.h"

namespace qw::SparkPalette {
namespace {
// Splits 0xRRGGBB into channels and leaves alpha at 255: 0x0A0F1A gives 10, 15, 26.
QColor rgb(unsigned v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }
}  // namespace
// name, dark, light
const ColorRole background{"sparkBackground", rgb(0x0A0F1A), rgb(0xFFFFFF)};
const ColorRole calculation{"sparkCalculation", rgb(0xCBD5E1), rgb(0xCBD5E1)};
const ColorRole command{"sparkCommand", rgb(0x94A3B8), rgb(0x94A3B8)};
const ColorRole accentBlue{"sparkAccentBlue", rgb(0x2563EB), rgb(0x2563EB)};
const ColorRole title{"sparkTitle", rgb(0xE2E8F0), rgb(0x334155)};
const ColorRole secondary{"sparkSecondary", rgb(0x94A3B8), rgb(0x64748B)};
const ColorRole dotColor{"sparkDot", rgb(0x64748B), rgb(0x94A3B8)};
const ColorRole copyIcon{"sparkCopyIcon", rgb(0x64748B), rgb(0x94A3B8)};
const ColorRole idleIcon{"sparkIdleIcon", rgb(0x94A3B8), rgb(0x64748B)};
const ColorRole clear{"sparkClear", QColor(0, 0, 0, 0), QColor(0, 0, 0, 0)};
}  // namespace qw::SparkPalette

namespace qw {
// Returns a colour value, not the role, so ask again after a theme change.
QColor sparkOverlayBackground() { return SparkPalette::background(); }
}  // namespace qw
