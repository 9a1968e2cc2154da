#pragma once
#include "ui/style/metrics.h"

// The invoice form's sizes and tints (the general scale is in metrics.h; colours are the
// palette's primary, danger and text roles).
namespace qw::InvoiceFormMetrics {
constexpr int maxWidth = 1100;
constexpr int pad = Spacing::xl;
constexpr int columnGap = Spacing::xl;
constexpr int sectionGap = Spacing::lg;
constexpr int rowGap = Spacing::md;
constexpr int lineIconBox = 36;
constexpr int emptyLinesPad = Spacing::xxl;
// The tax-rate box of the line editor and the icon boxes: the accent at 6 % and 12 %.
constexpr double rateBoxTint = 0.06;
constexpr double iconTint = 0.12;
}  // namespace qw::InvoiceFormMetrics
