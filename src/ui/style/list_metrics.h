#pragma once
#include "ui/style/metrics.h"

// Sizes and timings of the list building blocks: the search field's clear button, the tile
// grid, the swipe tile behind a row, the speed-dial button and the attachments strip.
namespace qw::ListMetrics {

// Search field.
constexpr int clearIcon = 20;
constexpr int clearPad = 6;    // around the clear icon
constexpr int clearArea = 44;  // the clear button's tap area
constexpr int clearRippleRadius = 14;
constexpr int clearInMs = 280;
constexpr int clearOutMs = 180;
constexpr double clearStartScale = 0.4;
constexpr double clearStartTurn = 0.25;  // of a full turn

// Tile grid.
constexpr int gridSpacing = 16;  // between columns and between rows

// Swipe tile.
constexpr double swipeActionWidth = 76;  // one action's share of the panel
constexpr double swipeArmBeyond = 60;    // past the panel before a full swipe arms
constexpr double swipeOpenShare = 0.45;  // of the panel: released beyond it opens
constexpr double swipeFlingSpeed = 400;  // px/s in the opening direction
constexpr double swipeLowest = -24;      // how far the row goes the other way
constexpr double swipeOverPanelStiffness = 0.04;
constexpr double swipeClosingPace = 0.1;  // pace of a drag below closed
constexpr double swipeProgressSpan = 20;  // offset over which the progress reaches 1
constexpr double springMass = 1;
constexpr double springStiffness = 520;
constexpr double springDamping = 34;
constexpr int swipeCornerRadius = 16;
constexpr int swipeCornerStrip = 16;         // the strip behind the row's rounded edge
constexpr double swipeRestingAlpha = 0.88;   // action colour while not armed
constexpr double swipeContentFadeFrom = 24;  // revealed px before the content fades in
constexpr int swipeIcon = 22;
constexpr double swipeArmedIconScale = 1.2;
constexpr int swipeSpinner = 20;
constexpr double swipeSpinnerStroke = 2;
constexpr int swipeLabelGap = 4;
constexpr int swipeLabelPadH = 4;
constexpr int swipeFadeMs = 150;  // colour and icon scale changes

// Speed-dial button.
constexpr int dialButton = 56;  // a regular floating button
constexpr int dialRadius = 16;
constexpr int dialEdge = 16;      // padding at the trailing side and the bottom
constexpr int dialMiniGap = 8;    // under each small button
constexpr int dialExtraGap = 12;  // under the extra element
constexpr int dialMainGap = 4;    // above the main button
constexpr int dialMiniIcon = 24;
constexpr int dialMainIcon = 28;
constexpr double dialMiniTravel = 0.4;  // of a small button's height, per place from the top
constexpr double dialOpenTurn = 0.125;  // of a full turn: the plus reads as a cross
constexpr int dialMs = 200;
constexpr int dialMiniElevation = 4;
constexpr int dialMainElevation = 8;

// Attachments strip.
constexpr int attachmentTile = 100;
constexpr int attachmentGap = 12;
// The strip's room inside its card, as the card's header has: the first tile lines up with
// the header's icon instead of touching the border. At the end the last tile's own gap
// makes up the rest.
constexpr int attachmentStripInset = 16;
constexpr int attachmentRadius = 12;
constexpr int attachmentIcon = 40;
constexpr double attachmentTintAlpha = 0.10;
constexpr double attachmentLabelPt = 9;
constexpr int attachmentLabelPadH = 6;
constexpr int attachmentLabelPadV = 3;
constexpr int pickerCompactWidth = 240;
constexpr int pickerGap = 8;

// Clients list: the count card and the no-results view.
constexpr int countCardPadH = 14;
constexpr int countCardPadV = 10;
constexpr int countCardRoomyPad = 16;
constexpr int countCardRoomyWeight = 600;
constexpr int countCardIcon = 20;
constexpr int countCardGap = 8;
constexpr int countCardRadius = 12;
constexpr int countCardMs = 720;
constexpr int noResultsIcon = 64;
constexpr int noResultsGap = 16;
// The client selection screen closes this long after a choice, once the
// keyboard focus has left the search field.
constexpr int selectionCloseMs = 200;

// Form links: the summary card and the linked-client chip.
constexpr int summaryCardPad = 14;
constexpr int summaryCardRadius = 14;
constexpr int summaryIcon = 20;
constexpr int summaryGap = 10;
constexpr int summaryBadgePadH = 10;
constexpr int summaryBadgePadV = 4;
constexpr int summaryBadgeRadius = 10;
constexpr int summaryTextWeight = 600;

// Empty and failed lists.
constexpr int emptyIcon = 48;
constexpr int emptyIconLarge = 64;    // the properties list's no-results icon
constexpr int emptyBadge = 96;        // the tinted circle or square behind the icon
constexpr int emptyBadgeRadius = 24;  // the square badge's corners
constexpr double emptyBadgeAlpha = 0.10;
constexpr double emptyMutedCircleAlpha = 0.08;  // the inbound list's grey no-results circle
constexpr int emptyGap = 16;                    // between the icon and the title
constexpr int emptyTextGap = 8;                 // between the title and the subtitle
constexpr int emptyTextWidth = 420;             // the texts wrap within this width

// Clients list: the rows, their grid and the screen's header.
constexpr int clientTileHeight = 132;
constexpr int clientTileMaxWidth = 340;
constexpr int clientColumns = 3;
constexpr int clientRowRadius = 16;
constexpr int clientAvatar = 44;
constexpr int clientAvatarGap = 12;
constexpr int clientTopHeight = 50;  // the avatar beside the name and the e-mail line
constexpr int clientFooterGap = 12;  // between the top line and the footer strip
constexpr int clientFooterPadH = 10;
constexpr int clientFooterPadV = 6;
constexpr int clientFooterRadius = 10;
constexpr int clientFooterIcon = 16;
constexpr int clientRevenueWeight = 800;
constexpr int clientRevenueMaxWidth = 120;
constexpr int clientNameWeight = 700;
constexpr int listHeaderPadH = 32;  // the search row above a module list
constexpr int listHeaderPadTop = 8;
constexpr int listHeaderGap = 12;
constexpr int listSortMenuWidth = 240;
constexpr int listGridPadTop = 8;
constexpr int listGridPadBottom = 80;  // room for the floating button under the last row
// The module lists' grids: every row card stands in a tile this high, so each keeps to two
// lines beside its icon over a one-line panel, with these tighter paddings and gaps.
constexpr int moduleTileHeight = 120;
constexpr int propertyTileHeight = 130;  // the property's address panel takes two lines
constexpr int rowCardPadding = Spacing::md;
constexpr int rowCardGap = Spacing::xsPlus;   // between the top row and the panel under it
constexpr int rowCardLineGap = Spacing::xxs;  // between the two lines beside the icon
constexpr int rowPanelPadV = Spacing::xsPlus;
constexpr int inboundPadH = 24;
constexpr int inboundRowGap = 12;  // under each row of the inbound list's single column
constexpr int jobsPadTop = 10;
constexpr int refundedPadBottom = 24;
constexpr double tourActionTileRadius = 22;  // the tour's highlight around a small floating tile

}  // namespace qw::ListMetrics
