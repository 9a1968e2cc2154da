/*
 * Builds the six colours once and shares them by reference; the fallback equals the third.
 * Reordering the list recolours existing clients.
 */
#include "ui/style/avatar_palette.h"

namespace qw {

const QList<QColor>& avatarPalette() {
    static const QList<QColor> palette{
        QColor::fromRgb(0xF59E0B), QColor::fromRgb(0x10B981), QColor::fromRgb(0x2563EB),
        QColor::fromRgb(0x06B6D4), QColor::fromRgb(0xD97706), QColor::fromRgb(0x059669),
    };
    return palette;
}

QColor avatarFallbackColor() { return QColor::fromRgb(0x2563EB); }

}  // namespace qw
