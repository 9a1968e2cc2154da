/*
 * Holds two hand-kept tables over the palette, the list of its roles and the text and background
 * pairs with their minimum contrast, together with the formula that measures a pair. The tables
 * hold pointers to the roles and no colours of their own, so a caller resolves a pair to two
 * colours and compares their contrastRatio with the pair's minimum. Nothing here checks the pairs
 * by itself. Both tables are built at the first call and stay unchanged after it.
 */
#include "palette_sheet.h"

#include <algorithm>

namespace qw {

namespace Palette {
// Nothing ties this list to the palette's declarations: a new role has to be added here by hand,
// in its place, or whoever walks the list will miss it.
const QList<const ColorRole*>& all() {
    static const QList<const ColorRole*> roles = {
        &background,       &surface,
        &textPrimary,      &textSecondary,
        &textMuted,        &border,
        &raised,           &disabledText,
        &onSurface,        &onSurfaceSecondary,
        &inputFill,        &inputBorder,
        &inputLabel,       &scrollThumb,
        &swatchRing,       &primary,
        &primaryPressed,   &primaryLight,
        &brandViolet,      &brandVioletLight,
        &onAccent,         &danger,
        &dangerPressed,    &success,
        &successPressed,   &warning,
        &warningText,      &info,
        &sheetBarrier,     &progressVeil,
        &progressShadow,   &photoBackdrop,
        &shadow,           &liftShadow,
        &toastShadow,      &authShadowNear,
        &authShadowFar,    &onAccentOverlay,
        &onAccentPressed,  &onAccentFaint,
        &frostFill,        &frostBorder,
        &syncActive,       &syncFailed,
        &syncBadge,        &offlineBanner,
        &stuckBanner,      &attachmentPlaceholder,
        &attachmentBroken, &attachmentBrokenIcon,
        &photoControl,     &photoGlyph,
        &checkerDark,      &checkerLight,
        &jobPending,       &jobActive,
        &jobDone,          &jobCancelled,
        &jobOther,         &jobHistoryRestore,
        &documentDraft,    &documentSent,
        &documentPaid,     &documentOverdue,
        &documentRefunded,
    };
    return roles;
}

const QList<ContrastPair>& contrastPairs() {
    static const QList<ContrastPair> pairs = {
        // Body text on the page and on cards.
        {&textPrimary, &background, 4.5},
        {&textPrimary, &surface, 4.5},
        {&textSecondary, &background, 4.5},
        {&textSecondary, &surface, 4.5},
        {&onSurface, &background, 4.5},
        {&onSurface, &surface, 4.5},
        {&onSurfaceSecondary, &surface, 4.5},
        {&onSurface, &inputFill, 4.5},
        // Hints are small text too.
        {&textMuted, &surface, 4.5},
        {&inputLabel, &inputFill, 4.5},
        // Labels on filled buttons and banners (large, bold: 3:1).
        {&onAccent, &primary, 3.0},
        {&onAccent, &primaryPressed, 3.0},
        {&onAccent, &danger, 3.0},
        {&onAccent, &success, 3.0},
        {&onAccent, &offlineBanner, 3.0},
        {&onAccent, &stuckBanner, 3.0},
        // Accent text and icons on the page and on cards.
        {&primary, &background, 3.0},
        {&primary, &surface, 3.0},
        {&danger, &surface, 3.0},
        {&warning, &surface, 3.0},
        {&success, &surface, 3.0},
    };
    return pairs;
}
}  // namespace Palette

// The lighter colour goes on top, so the order of the arguments does not matter and the result is
// at least 1. Black on white gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1. The
// 0.05 also keeps the divisor above zero for black.
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace qw
