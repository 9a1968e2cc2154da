#pragma once
// The counter-sale screen's sizes, tints and its few colours of its own (the
// general scale is in metrics.h; blue, red, amber and green are the palette's
// primary, danger, warning and success).
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

namespace qw::PosPalette {
// A line price above its list price.
extern const ColorRole abovePrice;
// The selected tile's count pill text.
extern const ColorRole onPill;
// Payment methods (cash is the palette's success green).
extern const ColorRole methodCard;
extern const ColorRole methodTransfer;
extern const ColorRole methodOther;
// The sale details' cards: no fill of their own, they stand on the sheet's surface.
extern const ColorRole detailsCardFill;
}  // namespace qw::PosPalette

namespace qw {
// The colour of a method code: green cash, cyan card, purple transfer, slate for the rest.
QColor paymentMethodColor(const QString& code);
// The same colour as a role, for pieces that follow the theme mode.
const ColorRole& paymentMethodRole(const QString& code);
}  // namespace qw

namespace qw::PosMetrics {
// Columns of the screen.
constexpr int cartWidth = 440;
constexpr int cartWidthTouch = 520;
constexpr int pagePadding = Spacing::lg;
constexpr int rowGap = Spacing::sm;
constexpr int squareControl = 48;  // the toggle, free-line and history buttons

// The grid.
constexpr int tileGap = Spacing::md;
constexpr int tileRadius = 16;
constexpr int tileCategoryIcon = 34;
constexpr int tileTextPad = Spacing::md;
constexpr int tileTextHeight = 64;
constexpr int tileAddIcon = 22;
constexpr int tileInset = 6;  // the pill and the badge from the picture's corners
constexpr double tileUnavailableOpacity = 0.5;
constexpr double tileBorderSelected = 1.5;
constexpr double categoryBlockFill = 0.08;
constexpr double categoryIconAlpha = 0.45;
constexpr double selectedBorderAlpha = 0.6;
constexpr double hoverBorderAlpha = 0.5;

// Category chips.
constexpr int chipPadH = 14;
constexpr int chipHeight = 34;
constexpr int chipGap = Spacing::sm;
constexpr double chipSelectedFill = 0.12;

// Stock badge.
constexpr int badgeRadius = 8;
constexpr int badgeDot = 7;
constexpr int badgePadH = Spacing::sm;
constexpr int badgeHeight = 22;
constexpr double badgeFill = 0.92;
constexpr double badgeBorder = 0.4;

// History button dot.
constexpr int historyDot = 10;
constexpr double historyDotRing = 1.5;
constexpr int historyDotOutside = 3;

// Tints of a colour behind its content.
constexpr double tintFill = 0.10;
constexpr double tintBorder = 0.30;
constexpr double selectFill = 0.12;
constexpr double selectBorder = 0.70;
constexpr double selectBorderWidth = 1.5;

// Cart line row: compact / large.
constexpr int thumbCompact = 42;
constexpr int thumbLarge = 48;
constexpr int thumbIconCompact = 20;
constexpr int thumbIconLarge = 24;
constexpr int stepCompact = 32;
constexpr int stepLarge = 44;
constexpr int stepIconCompact = 16;
constexpr int stepIconLarge = 22;
constexpr int qtyMinCompact = 30;
constexpr int qtyMinLarge = 40;
constexpr int totalMinCompact = 64;
constexpr int totalMinLarge = 78;
constexpr int deleteCompact = 32;
constexpr int deleteLarge = 40;
constexpr int deleteIconCompact = 18;
constexpr int deleteIconLarge = 22;
constexpr int skuMaxWidth = 120;
constexpr int lineGap = Spacing::sm;
constexpr int linePad = Spacing::md;
constexpr double stepPressScale = 0.86;
constexpr int stepPressMs = 110;

// Keypad.
constexpr int keyHeight = 54;
constexpr int keyGap = 4;
constexpr int sheetPad = Spacing::xl;
constexpr int doneIcon = 52;

// Checkout sheet.
constexpr int checkoutWidth = 560;
// The client picker over the checkout.
constexpr int clientPickerHeight = 560;
constexpr int amountCardPad = Spacing::lg;
constexpr int choiceGap = 10;
constexpr int payTileHeight = 76;
constexpr int payTileRadius = 12;
constexpr int kindTileHeight = 64;
constexpr int keyHintPadH = 6;
constexpr int keyHintHeight = 18;
constexpr int customerTileHeight = 52;
constexpr int noteTileMinHeight = 48;
constexpr double disabledKindOpacity = 0.45;
constexpr double disabledMethodOpacity = 0.40;
constexpr double missingBorder = 0.60;
constexpr double missingFill = 0.04;
constexpr double noteFill = 0.08;
constexpr double noteBorder = 0.60;
constexpr int splitMaxParts = 4;
constexpr double amountSummaryAlpha = 0.85;  // the summary line on the amount card

// Sales history.
constexpr int filterBarHeight = 36;
constexpr int historyLead = 44;
constexpr int historyChipRadius = 6;
constexpr int historyChipGap = 6;
constexpr int detailsCardRadius = 14;
}  // namespace qw::PosMetrics
