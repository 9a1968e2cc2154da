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
constexpr int cardPadding = Spacing::xl;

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
constexpr int sectionIconBox = 36;
constexpr int sectionIcon = 20;
constexpr int notesLines = 4;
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
}  // namespace qw::InventoryMetrics
