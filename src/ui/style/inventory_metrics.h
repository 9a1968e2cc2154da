#pragma once
#include "ui/style/metrics.h"

// The stock item screens' sizes and tints (the general scale is in metrics.h).
namespace qw::InventoryMetrics {
constexpr int maxWidth = 1100;
constexpr int pagePadding = Spacing::xl;
constexpr int columnGap = Spacing::lg;
constexpr int cardGap = Spacing::lg;
constexpr int boxGap = Spacing::md;
constexpr int sectionGap = Spacing::xxxl;

// Tints of a colour behind and around its content.
constexpr double chipFill = 0.10;
constexpr double chipBorder = 0.30;
constexpr double photoFill = 0.15;
constexpr double photoShadow = 0.20;

// The photo block of the details and the form.
constexpr int photoLarge = 160;
constexpr int photoSmall = 80;
constexpr int photoRadius = 24;
constexpr int photoIcon = 40;
constexpr int photoShadowOffset = 8;
constexpr int photoShadowBlur = 20;
constexpr int photoResizeMs = 300;
constexpr int photoRemoveSide = 28;

// The stock card: the step buttons beside the quantity.
constexpr int stepButton = 56;
constexpr int stepIcon = 28;
constexpr int stockCentre = 100;
constexpr double stockNumberSize = 36;
constexpr int statusIcon = 20;
constexpr int notFoundIcon = 48;

// History tiles.
constexpr int historyTilePadding = Spacing::mdPlus;
constexpr int historyIcon = 18;
constexpr int historyIconBox = 36;
constexpr int historyNoteLines = 6;

// Item form.
constexpr int fieldGap = Spacing::md;
constexpr int chipGap = Spacing::sm;
constexpr int notesLines = 4;
// The stock and margin lines sit on a tint of their colour.
constexpr double statusLineTint = 0.10;
constexpr int duplicateSheetWidth = 480;
constexpr int scrollToErrorMs = 350;
constexpr double scrollAlignment = 0.15;
constexpr int closeAfterSaveMs = 300;

// Cards and rows of the stock list.
constexpr double placeholderFill = 0.08;
constexpr int cardPlaceholderIcon = 40;
constexpr double cardPlaceholderAlpha = 0.40;
constexpr int rowPlaceholderIcon = 24;
constexpr double rowPlaceholderAlpha = 0.45;
constexpr int gridPhotoHeight = 150;
constexpr int gridPhotoRadius = 15;  // top corners, inside the card's 16
constexpr double gridLabelBackdrop = 0.82;
constexpr int gridLabelRadius = 20;
constexpr double gridPriceSize = 22;
constexpr int rowPhoto = 48;
constexpr int barHeight = 4;
constexpr int barMarkerHeight = 8;
constexpr double barTrackAlpha = 0.35;
constexpr int barGap = 5;
constexpr int dot = 7;
constexpr int dotGap = 5;
constexpr int metaChipRadius = 5;
constexpr int metaIcon = 12;
constexpr int metaChipMax = 150;
constexpr int locationColumn = 176;
constexpr int stockColumn = 140;
constexpr int priceColumn = 112;
constexpr int edgeWidth = 3;
constexpr int edgeFadeMs = 160;
constexpr double edgeDarkAlpha = 0.13;
constexpr double edgeLightAlpha = 0.10;
// The counter switch's chosen option.
constexpr double posSelectedBorder = 1.5;
constexpr double posSelectedFill = 0.12;
constexpr int posOptionMs = 200;

// The stock list screen.
constexpr int listHeaderPadH = Spacing::xl;
constexpr int listHeaderPadV = Spacing::lg;
constexpr int listHeaderGap = 12;
constexpr int categoryMenuWidth = 200;
// The narrowest search that keeps the header's controls beside it.
constexpr int searchMinWidth = 240;
constexpr int sortMenuWidth = 220;
constexpr int gridTileWidth = 260;
constexpr int gridTileGap = 16;
constexpr int gridMaxColumns = 6;
constexpr int gridPadLeft = 24, gridPadTop = 10, gridPadRight = 24, gridPadBottom = 40;
constexpr int listPadLeft = 24, listPadTop = 0, listPadRight = 24, listPadBottom = 80;
constexpr int listRowGap = 12;
// The next rows are asked for this many window heights before the end.
constexpr double loadMoreViewports = 3;
// Tile height: the base at text scale 1, growing with larger text, never below the floor.
constexpr int tileBaseHeight = 170 + 132;
constexpr int tileGrowthPerScale = 112;
constexpr int tileMinHeight = 350;
constexpr double textScaleMin = 1.0;
constexpr double textScaleMax = 3.5;
constexpr int deleteExitMs = 320;
// The low-stock chip while on.
constexpr double lowChipFill = 0.10;
constexpr double lowChipBorder = 0.50;
constexpr int lowChipIcon = 16;
constexpr int lowChipPadH = 12;
constexpr int lowChipHeight = 40;
// The summary card above the list.
constexpr int summaryRadius = 12;
constexpr int summaryPadding = 16;
constexpr int summaryMargin = 24;
constexpr int summaryIcon = 20;
constexpr int summaryIconGap = 8;
constexpr int summaryCountGap = 16;
constexpr int summarySlideMs = 720;
constexpr int summarySettleMs = 800;
constexpr int summaryResizeMs = 220;

// The stock picker page.
constexpr int pickerPadding = 16;
constexpr int pickerRowGap = 8;
// The stock tile: its 52 px box inside 14 px of padding, and the card's border.
constexpr int pickerRowHeight = 84;
constexpr int pickerEmptyIcon = 64;
}  // namespace qw::InventoryMetrics
