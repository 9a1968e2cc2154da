/*
 * Defines the inbound screens' colour roles, each from a name, a dark-theme colour and a
 * light-theme colour, in that order. The header has to stay included: its extern declarations give
 * these constants external linkage, which a namespace-scope const lacks by default. They are set
 * up at start-up, so a global initialiser in another source file can't count on them being ready.
 */
#include "ui/style/inbound_style.h"

namespace qw::InboundPalette {
const ColorRole pending{"inboundPending", QColor::fromRgb(0xF59E0B), QColor::fromRgb(0xF59E0B)};
const ColorRole inTransit{"inboundInTransit", QColor::fromRgb(0x06B6D4), QColor::fromRgb(0x06B6D4)};
const ColorRole delivered{"inboundDelivered", QColor::fromRgb(0x10B981), QColor::fromRgb(0x10B981)};
const ColorRole cancelled{"inboundCancelled", QColor::fromRgb(0xEF4444), QColor::fromRgb(0xEF4444)};
const ColorRole otherStatus{"inboundOtherStatus", QColor::fromRgb(0x94A3B8), QColor::fromRgb(0x64748B)};
const ColorRole tileInTransit{"inboundTileInTransit", QColor::fromRgb(0x2563EB), QColor::fromRgb(0x2563EB)};
const ColorRole currentStock{"inboundCurrentStock", QColor::fromRgb(0x2563EB), QColor::fromRgb(0x2563EB)};
const ColorRole bannerFill{"inboundBannerFill", QColor::fromRgb(0x1F2937), QColor::fromRgb(0xF8FAFC)};
const ColorRole tileTotal{"inboundTileTotal", QColor::fromRgb(0xE2E8F0), QColor::fromRgb(0x334155)};
const ColorRole formPending{"inboundFormPending", QColor::fromRgb(0xFF9800), QColor::fromRgb(0xFF9800)};
const ColorRole formInTransit{"inboundFormInTransit", QColor::fromRgb(0x2196F3), QColor::fromRgb(0x2196F3)};
const ColorRole formDelivered{"inboundFormDelivered", QColor::fromRgb(0x4CAF50), QColor::fromRgb(0x4CAF50)};
const ColorRole formCancelled{"inboundFormCancelled", QColor::fromRgb(0xF44336), QColor::fromRgb(0xF44336)};
// fromRgba reads the top byte as alpha: 0x1A is 26 of 255, about 10 %, here over the same amber as
// pending. fromRgb would ignore that byte and give a solid fill.
const ColorRole lockFill{"inboundLockFill", QColor::fromRgba(0x1AF59E0B), QColor::fromRgba(0x1AF59E0B)};
const ColorRole stepperFill{"inboundStepperFill", QColor::fromRgba(0x1A2563EB), QColor::fromRgba(0x1A2563EB)};
const ColorRole deleteFill{"inboundDeleteFill", QColor::fromRgba(0x1AEF4444), QColor::fromRgba(0x1AEF4444)};
}  // namespace qw::InboundPalette
