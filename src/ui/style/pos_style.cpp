/*
 * Holds the counter-sale colours and maps a payment method code to its role; the colour lookup
 * goes through the role lookup, so both agree.
 */
#include "ui/style/pos_style.h"

namespace qw::PosPalette {
// name, dark, light
const ColorRole abovePrice{"posAbovePrice", QColor(0x06, 0xB6, 0xD4), QColor(0x06, 0xB6, 0xD4)};
const ColorRole onPill{"posOnPill", QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF)};
const ColorRole methodCard{"posMethodCard", QColor(0x06, 0xB6, 0xD4), QColor(0x06, 0xB6, 0xD4)};
const ColorRole methodTransfer{"posMethodTransfer", QColor(0x8B, 0x5C, 0xF6), QColor(0x8B, 0x5C, 0xF6)};
const ColorRole methodOther{"posMethodOther", QColor(0x94, 0xA3, 0xB8), QColor(0x64, 0x74, 0x8B)};
const ColorRole detailsCardFill{"posDetailsCardFill", QColor(0, 0, 0, 0), QColor(0, 0, 0, 0)};
}  // namespace qw::PosPalette

namespace qw {
// Resolved for the current mode at once; a stored result does not follow a theme change.
QColor paymentMethodColor(const QString& code) { return paymentMethodRole(code)(); }

// The reference stays valid, as the roles have static storage.
const ColorRole& paymentMethodRole(const QString& code) {
    const QString c = code.toUpper();
    if (c == QLatin1String("CASH")) return Palette::success;
    if (c == QLatin1String("CARD")) return PosPalette::methodCard;
    if (c == QLatin1String("TRANSFER")) return PosPalette::methodTransfer;
    // Unknown and empty codes end here.
    return PosPalette::methodOther;
}
}  // namespace qw
