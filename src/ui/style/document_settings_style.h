#pragma once
#include "ui/style/metrics.h"

#include <QColor>
#include <QStringList>

// The document settings screen's sizes (colours are the palette's; the preset swatches are
// document colours the business may print with, so they are stored texts, not theme colours).
namespace qw::DocumentSettingsMetrics {
constexpr int pagePadding = Spacing::xl;
constexpr int pageMaxWidth = 600;
constexpr int sectionGap = Spacing::lg;
constexpr int fieldGap = Spacing::md;
constexpr int pairGap = Spacing::sm;
constexpr int saveGap = Spacing::xxl;
constexpr int rowRadius = Radius::card;
constexpr int rowPadding = Spacing::md;
constexpr int chipGap = Spacing::sm;
constexpr int swatchSide = 28;
constexpr int swatchRadius = 6;
constexpr int presetSide = 32;
constexpr int presetGap = Spacing::sm;
constexpr int swatchBorder = 2;
// A chosen preset: a glow of its own colour, and the choice fading from swatch to swatch.
constexpr int swatchGlowBlur = 8;
constexpr double swatchGlowAlpha = 0.6;
constexpr int swatchFadeMs = 150;
constexpr int chipFadeMs = 200;
constexpr int logoBox = 120;
constexpr int logoRadius = Radius::card;
constexpr int logoCardRadius = Radius::panel;
constexpr int logoPlaceholderIcon = 40;
constexpr int tabPadH = Spacing::lg;
constexpr int tabPadV = Spacing::md;
constexpr int tabIndicator = 3;
constexpr int unitBadge = 36;
constexpr int spinner = 32;
// The search anchor's scroll: its length and where the target ends (a fifth down).
constexpr int anchorDelayMs = 120;
constexpr int anchorScrollMs = 260;
constexpr double anchorAlignment = 0.2;
// Chosen chip: the accent at 15 % behind, 50 % as the border.
constexpr double chipFillAlpha = 0.15;
constexpr double chipBorderAlpha = 0.5;
constexpr int tourTabSettleMs = 350;
}  // namespace qw::DocumentSettingsMetrics

// Document colours: what the business prints with, stored as "#RRGGBB" texts in its settings,
// so they are the same in both themes and not palette roles.
namespace qw::DocumentSettingsColors {
// The preset swatches of the colour fields.
inline const QStringList& presets() {
    static const QStringList c{"#2563EB", "#1E40AF", "#0891B2", "#0D9488", "#059669", "#16A34A", "#CA8A04", "#EA580C",
                               "#DC2626", "#E11D48", "#9333EA", "#7C3AED", "#4F46E5", "#64748B", "#1E293B", "#000000"};
    return c;
}
// The hex dialog's example text.
inline const QString hexExample = QStringLiteral("#2563EB");
// What a stored text that is no colour draws as.
inline QColor unreadable() { return QColor(0x21, 0x96, 0xF3); }
}  // namespace qw::DocumentSettingsColors
