/*
 * Defines the payment status roles with equal dark and light values, so a theme change leaves them
 * as they are.
 */
#include "ui/style/payment_palette.h"

namespace qw::PaymentPalette {
// Palette::warning's amber written out again; a change there does not reach it.
const ColorRole overcollected{"paymentOvercollected", QColor::fromRgb(0xF59E0B), QColor::fromRgb(0xF59E0B)};
const ColorRole verifying{"paymentVerifying", QColor::fromRgb(0x06B6D4), QColor::fromRgb(0x06B6D4)};
const ColorRole paid{"paymentPaid", QColor::fromRgb(0x10B981), QColor::fromRgb(0x10B981)};
const ColorRole infoFrom{"paymentInfoFrom", QColor::fromRgb(0xF5B700), QColor::fromRgb(0xF5B700)};
const ColorRole infoTo{"paymentInfoTo", QColor::fromRgb(0xF97316), QColor::fromRgb(0xF97316)};
}  // namespace qw::PaymentPalette
