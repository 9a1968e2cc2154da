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

// The job picker's cards.
namespace qw::InvoiceFormMetrics {
constexpr int pickerRadius = 14;
constexpr int pickerPadH = 12;
constexpr int pickerPadV = 10;
constexpr int pickerStatusBox = 42;
constexpr int pickerStatusRadius = 11;
constexpr int pickerStatusIcon = 22;
constexpr int pickerTitleGap = 5;
constexpr int pickerChipRadius = 5;
constexpr int pickerChipPadH = 7;
constexpr int pickerChipPadV = 2;
constexpr int pickerChevron = 20;
// The status colour at 15 % under the icon, 12 % under the chip, 50 % as the hover border.
constexpr double statusBoxTint = 0.15;
constexpr double statusChipTint = 0.12;
constexpr double hoverBorderAlpha = 0.5;
constexpr double hoverBorderWidth = 1.5;  // the job card's border under the pointer (1 at rest)
}  // namespace qw::InvoiceFormMetrics

// The quick invoice's cards.
namespace qw::QuickInvoiceMetrics {
constexpr int cardRadius = 14;
constexpr int cardPad = 14;
constexpr int linesPadV = 4;
constexpr int headerIcon = 18;
constexpr int rowIcon = 16;
constexpr int totalBoxRadius = 12;
constexpr int totalBoxPadH = 14;
constexpr int totalBoxPadV = 12;
constexpr int choiceRadius = 12;
constexpr int choicePad = 4;
constexpr int choiceHeight = 40;
constexpr int jobsWithoutSearch = 6;
constexpr double valueSize = 16.5;
constexpr double detailSize = 12.1;
constexpr double totalBoxTint = 0.12;
}  // namespace qw::QuickInvoiceMetrics
