#include "ui/style/tv_style.h"

namespace qw::TvPalette {
namespace {
QColor rgb(unsigned v) { return QColor::fromRgb(v); }
}  // namespace
const ColorRole cyan{"tvCyan", rgb(0x06B6D4), rgb(0x06B6D4)};
const ColorRole rose{"tvRose", rgb(0xE11D48), rgb(0xE11D48)};
const ColorRole purple{"tvPurple", rgb(0x7C3AED), rgb(0x7C3AED)};
const ColorRole emerald{"tvEmerald", rgb(0x059669), rgb(0x059669)};
// The editors' selection colour, the same in both modes.
const ColorRole accentBlue{"tvAccentBlue", rgb(0x2563EB), rgb(0x2563EB)};
const ColorRole swatchRing{"tvSwatchRing", rgb(0xFFFFFF), rgb(0xFFFFFF)};
}  // namespace qw::TvPalette
