/*
 * Gives each palette role its dark and light value and picks between them by the theme in force. A
 * caller asks a role for its colour, the role asks ThemeService for the mode, and forMode returns
 * the matching member. The roles are built during static initialisation, whose order between
 * source files is not fixed, so a static object elsewhere must not copy their colours while it is
 * being built. The header has to stay included, since its extern declarations give these const
 * objects external linkage.
 */
#include "ui/style/palette.h"

#include "ui/theme_service.h"

#include <cmath>

namespace qw {

// The mode is read on every call, so a QColor kept from here goes stale when the theme changes;
// keep the role and ask again.
QColor ColorRole::current() const { return forMode(ThemeService::instance().isDark()); }

namespace {
// fromRgb ignores the top byte and gives an opaque colour, so six digits are enough.
QColor rgb(QRgb v) { return QColor::fromRgb(v); }
// Here the top byte is the alpha: 0x8A000000 is black at 138 of 255, about 54 %. A six-digit value
// would come out fully transparent.
QColor argb(QRgb v) { return QColor::fromRgba(v); }
}  // namespace

namespace Palette {
// name, dark, light
const ColorRole background{"background", rgb(0x0A0F1A), rgb(0xF8FAFC)};
const ColorRole surface{"surface", rgb(0x111827), rgb(0xFFFFFF)};
const ColorRole textPrimary{"textPrimary", rgb(0xE2E8F0), rgb(0x334155)};
const ColorRole textSecondary{"textSecondary", rgb(0x94A3B8), rgb(0x64748B)};
// The pair of textSecondary swapped, which puts muted text nearer to the page colour in both
// modes.
const ColorRole textMuted{"textMuted", rgb(0x64748B), rgb(0x94A3B8)};
const ColorRole border{"border", rgb(0x1F2937), rgb(0xE2E8F0)};
// Equal to border in dark mode, so an outline in border shows on this fill in light mode only.
const ColorRole raised{"raised", rgb(0x1F2937), rgb(0xF1F5F9)};
const ColorRole disabledText{"disabledText", rgb(0x4B5563), rgb(0xCBD5E1)};

const ColorRole onSurface{"onSurface", rgb(0xF9FAFB), rgb(0x0F172A)};
const ColorRole onSurfaceSecondary{"onSurfaceSecondary", rgb(0x9CA3AF), rgb(0x64748B)};
const ColorRole inputFill{"inputFill", rgb(0x1F2937), rgb(0xF1F5F9)};
const ColorRole inputBorder{"inputBorder", rgb(0x1F2937), rgb(0xE2E8F0)};
const ColorRole inputLabel{"inputLabel", rgb(0x6B7280), rgb(0x94A3B8)};
const ColorRole scrollThumb{"scrollThumb", rgb(0x374151), rgb(0xCBD5E1)};
const ColorRole swatchRing{"swatchRing", rgb(0x374151), rgb(0xCBD5E1)};

const ColorRole primary{"primary", rgb(0x2563EB), rgb(0x2563EB)};
const ColorRole primaryPressed{"primaryPressed", rgb(0x1D4ED8), rgb(0x1D4ED8)};
const ColorRole primaryLight{"primaryLight", rgb(0x3B82F6), rgb(0x3B82F6)};
const ColorRole brandViolet{"brandViolet", rgb(0x8B5CF6), rgb(0x8B5CF6)};
const ColorRole brandVioletLight{"brandVioletLight", rgb(0xA78BFA), rgb(0xA78BFA)};
const ColorRole onAccent{"onAccent", rgb(0xFFFFFF), rgb(0xFFFFFF)};
const ColorRole danger{"danger", rgb(0xEF4444), rgb(0xEF4444)};
const ColorRole dangerPressed{"dangerPressed", rgb(0xDC2626), rgb(0xDC2626)};
const ColorRole success{"success", rgb(0x10B981), rgb(0x10B981)};
const ColorRole successPressed{"successPressed", rgb(0x059669), rgb(0x059669)};
const ColorRole warning{"warning", rgb(0xF59E0B), rgb(0xF59E0B)};
const ColorRole warningText{"warningText", rgb(0xD97706), rgb(0xD97706)};
const ColorRole info{"info", rgb(0x2196F3), rgb(0x2196F3)};

const ColorRole sheetBarrier{"sheetBarrier", argb(0x8A000000), argb(0x8A000000)};
const ColorRole progressVeil{"progressVeil", argb(0xDD000000), argb(0xDD000000)};
const ColorRole progressShadow{"progressShadow", argb(0x5A000000), argb(0x5A000000)};
const ColorRole photoBackdrop{"photoBackdrop", argb(0xF2000000), argb(0xF2000000)};
const ColorRole shadow{"shadow", argb(0x66000000), argb(0x14000000)};
// Full alpha: painted without a reduced opacity this is solid black.
const ColorRole liftShadow{"liftShadow", argb(0xFF000000), argb(0xFF000000)};
const ColorRole toastShadow{"toastShadow", argb(0x14000000), argb(0x14000000)};
const ColorRole authShadowNear{"authShadowNear", argb(0x28000000), argb(0x08000000)};
const ColorRole authShadowFar{"authShadowFar", argb(0x46000000), argb(0x0E000000)};
const ColorRole onAccentOverlay{"onAccentOverlay", argb(0x29FFFFFF), argb(0x29FFFFFF)};
const ColorRole onAccentPressed{"onAccentPressed", argb(0x42FFFFFF), argb(0x42FFFFFF)};
const ColorRole onAccentFaint{"onAccentFaint", argb(0x28FFFFFF), argb(0x28FFFFFF)};
// The tint flips with the mode, white at 20 of 255 on dark and black at 10 of 255 on light, so it
// shows on either page.
const ColorRole frostFill{"frostFill", argb(0x14FFFFFF), argb(0x0A000000)};
const ColorRole frostBorder{"frostBorder", argb(0x1FFFFFFF), argb(0x14000000)};

const ColorRole syncActive{"syncActive", rgb(0x06B6D4), rgb(0x06B6D4)};
const ColorRole syncFailed{"syncFailed", rgb(0xEF4444), rgb(0xEF4444)};
const ColorRole syncBadge{"syncBadge", rgb(0xB3261E), rgb(0xB3261E)};
const ColorRole offlineBanner{"offlineBanner", rgb(0xEF6C00), rgb(0xEF6C00)};
const ColorRole stuckBanner{"stuckBanner", rgb(0xC62828), rgb(0xC62828)};

const ColorRole attachmentPlaceholder{"attachmentPlaceholder", rgb(0x1E1E1E), rgb(0xF5F5F5)};
const ColorRole attachmentBroken{"attachmentBroken", rgb(0x1E1E1E), rgb(0xEEEEEE)};
const ColorRole attachmentBrokenIcon{"attachmentBrokenIcon", rgb(0x757575), rgb(0x9E9E9E)};
// Fixed in both modes, because photoBackdrop behind these buttons is nearly black in both.
const ColorRole photoControl{"photoControl", rgb(0xFFFFFF), rgb(0xFFFFFF)};
const ColorRole photoGlyph{"photoGlyph", rgb(0x000000), rgb(0x000000)};
const ColorRole checkerDark{"checkerDark", rgb(0xBDBDC2), rgb(0xBDBDC2)};
const ColorRole checkerLight{"checkerLight", rgb(0xFFFFFF), rgb(0xFFFFFF)};

// Status values are written out even where they equal an accent, so changing warning or danger
// leaves these as they are.
const ColorRole jobPending{"jobPending", rgb(0xF59E0B), rgb(0xF59E0B)};
const ColorRole jobActive{"jobActive", rgb(0x2563EB), rgb(0x2563EB)};
const ColorRole jobDone{"jobDone", rgb(0x10B981), rgb(0x10B981)};
const ColorRole jobCancelled{"jobCancelled", rgb(0xEF4444), rgb(0xEF4444)};
const ColorRole jobOther{"jobOther", rgb(0x94A3B8), rgb(0x64748B)};
const ColorRole jobHistoryRestore{"jobHistoryRestore", rgb(0x06B6D4), rgb(0x06B6D4)};

const ColorRole documentDraft{"documentDraft", rgb(0x94A3B8), rgb(0x64748B)};
const ColorRole documentSent{"documentSent", rgb(0x06B6D4), rgb(0x06B6D4)};
const ColorRole documentPaid{"documentPaid", rgb(0x10B981), rgb(0x10B981)};
const ColorRole documentOverdue{"documentOverdue", rgb(0xEF4444), rgb(0xEF4444)};
const ColorRole documentRefunded{"documentRefunded", rgb(0xF59E0B), rgb(0xF59E0B)};

}  // namespace Palette

// Weights the linearised channels by the eye's sensitivity: black gives 0, white 1, and primary
// (0x2563EB) about 0.153. Alpha is not read, so a translucent colour counts as if it were opaque.
double relativeLuminance(const QColor& c) {
    // Undoes the sRGB curve, which is linear near black: a channel of 10 (0.039) is divided, one
    // of 11 (0.043) takes the power.
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace qw
