/*
 * Text is trimmed and checked for length and characters before conversion, so a refused input
 * yields no colour.
 */
#include "ui/hex_color.h"

namespace qw {

std::optional<QColor> parseHexColor(const QString& text, HexAlpha alpha) {
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
    const bool opaque = hex.size() == 6;
    if (!opaque && !(alpha == HexAlpha::allowed && hex.size() == 8)) return std::nullopt;
    // toUInt alone would take a leading sign or "0x".
    for (const QChar c : hex)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f')) return std::nullopt;
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    // Six digits get full alpha, so 336699 becomes 0xFF336699; eight digits already carry theirs
    // in the top byte.
    return QColor::fromRgba(opaque ? (0xFF000000u | value) : value);
}

}  // namespace qw
