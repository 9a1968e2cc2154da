#pragma once
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

// The inbound order screens' sizes (the general scale is in metrics.h).
namespace qw::InboundMetrics {
// The list's toolbar: its controls are 36 high, 12 apart.
constexpr int toolbarControlHeight = 36;
constexpr int toolbarGap = Spacing::md;
constexpr int toolbarPadH = Spacing::xxl;
constexpr int toolbarPadV = Spacing::md;
constexpr int statusMenuMinWidth = 224;
constexpr int statusMenuMaxWidth = 280;
constexpr int toggleIcon = IconSize::md;
constexpr int toggleButtonWidth = 40;
constexpr int switchPadH = Spacing::md;
constexpr int switchGap = Spacing::xsPlus;
// The totals banner above the tiles.
constexpr int bannerRadius = Radius::card;
constexpr int bannerPadH = Spacing::lg;
constexpr int bannerPadV = Spacing::md;
constexpr int bannerIcon = IconSize::lg;
constexpr int bannerGap = Spacing::smPlus;
constexpr int bannerTop = Spacing::lg;
constexpr int bannerMs = 720;
// A tile.
constexpr int tileGap = Spacing::md;
constexpr int tileRadius = Radius::panel;
// The details screen.
constexpr int detailMaxWidth = 1100;
constexpr int detailPad = Spacing::xxl;
constexpr int detailColumnGap = Spacing::xl;
constexpr int sectionGap = Spacing::lg;
constexpr int sectionRadius = Radius::panel;
constexpr int sectionPad = Spacing::lg;
constexpr int rowPadH = Spacing::lg;
constexpr int rowPadV = Spacing::smPlus;
constexpr int rowDividerInset = Spacing::lg;  // both sides
constexpr int sectionFoot = Spacing::xs;      // under a section's last row
constexpr int stepCircle = 40;
constexpr int stepIcon = IconSize::lg;
constexpr int stepBorderCurrent = 2;
constexpr int lineTile = 40;
constexpr int lineIcon = IconSize::lg;
constexpr int historyTile = 36;
constexpr int expenseRowRadius = Radius::control;
constexpr int expenseRowPadH = Spacing::mdPlus;
constexpr int expenseRowPadV = Spacing::md;
constexpr int deleteGap = Spacing::xxxl;
constexpr double busyVeilAlpha = 0.25;
constexpr double pillFillAlpha = 0.15;
constexpr double passedStepAlpha = 0.30;
constexpr double historyTintAlpha = 0.10;
constexpr double historyBoxFill = 0.05;  // an entry's details box
constexpr double historyBoxBorder = 0.15;
// The form.
constexpr int formPad = Spacing::xl;
constexpr int formHeaderBox = 80;
constexpr int formHeaderIcon = 40;
constexpr int formHeaderGlowBlur = 20;  // the status box's soft glow, in its colour
constexpr int formHeaderGlowOffset = 8;
constexpr double formHeaderGlow = 0.20;
constexpr int stepperSide = 28;
constexpr int chipPadH = Spacing::md;
constexpr int chipHeight = 36;
constexpr int chipIcon = IconSize::sm;
constexpr int chipBorderSelected = 2;
constexpr int stepperRadius = 6;
constexpr double lockedLineOpacity = 0.5;
// The stock item tile.
constexpr int stockTileBox = 52;
constexpr int stockTileRadius = 14;
constexpr int stockTilePad = 14;
constexpr int stockTileGap = 14;
constexpr int stockTileHoverMs = 200;  // border and shadow under the pointer
constexpr int stockChipRadius = 4;
constexpr double stockChipAlpha = 0.10;
constexpr int maxLineQuantity = 1000000;
}  // namespace qw::InboundMetrics

namespace qw::InboundPalette {
// Status colours of the details screen (and of the history and calendar).
extern const ColorRole pending;
extern const ColorRole inTransit;
extern const ColorRole delivered;
extern const ColorRole cancelled;
extern const ColorRole otherStatus;  // a status word the program does not know
// The list tile shows transit in the brand blue, unlike the details screen.
extern const ColorRole tileInTransit;
// The current stock of a linked line.
extern const ColorRole currentStock;
extern const ColorRole tileTotal;  // the total on a tile
// The order form's status chips and header use their own status colours.
extern const ColorRole formPending;
extern const ColorRole formInTransit;
extern const ColorRole formDelivered;
extern const ColorRole formCancelled;
extern const ColorRole lockFill;     // the locked order's amber banner
extern const ColorRole bannerFill;   // the list's totals banner
extern const ColorRole stepperFill;  // the line steppers' primary tint
extern const ColorRole deleteFill;   // a line's delete button
}  // namespace qw::InboundPalette
