#pragma once
#include "ui/style/metrics.h"

// Sizes and timings of the dashboard's quick-statistics grid and its cards, in logical pixels,
// radians and milliseconds (the general scale is in metrics.h).
namespace qw::DashboardMetrics {

// Quick-statistics grid.
constexpr int statGap = 10;  // between tiles, both ways
constexpr int statColumns = 2;
constexpr int statTileStartHeight = 60;  // until the first tile has been measured
constexpr int maxShownStats = 10;        // the add button goes at this many
constexpr int statMoveMs = 220;
constexpr int pickerRevealMs = 220;
constexpr int statPopInMs = 260;
constexpr double statPopInFrom = 0.7;
constexpr int statDragDelayMs = 150;
constexpr double statDragScale = 1.05;
constexpr int statRadius = Radius::card;
constexpr double dropCentreSlack = 5;  // the column boundary sits this far into the gap
// Jiggle: amplitude in radians and the phase step between neighbouring tiles.
constexpr double jiggleAmplitude = 0.0154;
constexpr double jigglePhaseStep = 0.27;
constexpr int jigglePhases = 4;
// The remove badge, 7 outside the tile's top and right edges.
constexpr int removeOutset = 7;
constexpr int removeSide = 20;
constexpr double removeBorder = 1.5;
constexpr int removeIcon = IconSize::xs;
// Placeholder of the dragged tile and the add button: primary colour at these strengths.
constexpr double placeholderFill = 0.04;
constexpr double placeholderBorder = 0.35;
constexpr double outlineWidth = 1.2;
constexpr double addFill = 0.05;
constexpr int addHeight = 44;
constexpr int addIcon = IconSize::xl;
constexpr double addTurnOpen = 0.125;  // of a turn while the picker is open
constexpr int addTurnMs = 200;
// Picker.
constexpr int chipGap = Spacing::sm;
constexpr int chipRadius = Radius::card;
constexpr int chipPadH = Spacing::smPlus;
constexpr int chipPadV = Spacing::sm;
constexpr int chipIconGap = Spacing::xsPlus;
constexpr int chipIcon = IconSize::sm;
constexpr int chipAddIcon = IconSize::md;
constexpr int chipTitleMaxWidth = 180;
constexpr double sectionHeadingSize = 12.1;
constexpr double sectionHeadingSpacing = 0.4;
constexpr int sectionHeadingGap = Spacing::sm;
constexpr int sectionGap = Spacing::md;

// The client tile of the client selection sheet.
constexpr int clientTileRadius = 14;
constexpr int clientTilePadding = 14;
constexpr int clientAvatarSide = 52;
constexpr int clientAvatarRadius = 14;
constexpr double clientAvatarFade = 0.7;  // the gradient's far end
constexpr int clientTileGap = Spacing::md;
constexpr int phoneChipMaxWidth = 140;
constexpr int phoneChipRadius = Radius::sm;
constexpr int phoneChipPadH = Spacing::sm;
constexpr int phoneChipPadV = Spacing::xs;
constexpr int phoneChipIcon = IconSize::xs;
constexpr double phoneChipFill = 0.1;
constexpr double hoverBorderStrength = 0.5;
constexpr double hoverBorder = 1.5;
constexpr int hoverMs = 200;
constexpr int shadowRoom = 4;  // around a card for its shadow

// The revenue card: its divider's distance under the share bars.
constexpr int revenueDividerAbove = 16;

// The dashboard's header buttons, figure cards, quick-action cards and home grid tiles.
constexpr int iconButtonSide = 40;  // the hover icon button
constexpr int iconButtonRadius = 12;
constexpr int iconButtonIcon = IconSize::lg;
constexpr int pressButtonSide = 44;  // the press icon button
constexpr int pressButtonIcon = 22;
constexpr double pressButtonScale = 0.95;
constexpr int pressButtonMs = 100;
constexpr int cardPadding = 20;
constexpr int cardRadius = 16;
constexpr int cardIconBox = 40;
constexpr int cardIconBoxRadius = 12;
constexpr int cardIcon = 22;
constexpr double cardIconTint = 0.1;
constexpr double cardHoverBorderStrength = 0.3;
constexpr int kpiArrowIcon = IconSize::sm;
constexpr int kpiValueGap = Spacing::lg;
constexpr int kpiTitleGap = Spacing::xs;
constexpr int kpiSubtitleGap = Spacing::xxs;
constexpr double kpiSubtitleSize = 11;
constexpr int kpiSubtitleWeight = 500;
constexpr int quickActionAddIcon = IconSize::md;
constexpr int quickActionLabelGap = Spacing::md;
constexpr double cardLabelLineHeight = 1.2;
constexpr int cardLabelLines = 2;
constexpr int homeTilePadStart = 16;  // start and top
constexpr int homeTilePadEnd = 14;    // end and bottom
constexpr int homeTileRadius = 16;
constexpr int homeTileIcon = 26;
constexpr int homeTileMinWidth = 140;
constexpr int homeTileLabelGap = Spacing::md;  // least room between the icon and the label
constexpr double homeTileScale = 0.97;
constexpr int homeTileMs = 150;
constexpr int attentionDot = 9;
constexpr double attentionRing = 1.5;
constexpr int attentionAbove = 3;   // the dot's top over the icon's top
constexpr int attentionBeyond = 5;  // the dot's right past the icon's right

// The dock bar at the foot of the page (its frame's sizes are in sheet_metrics.h).
constexpr int dockLeft = 16;
constexpr int dockRight = 82;  // the corner for the floating button stays free
constexpr int dockAbove = 16;  // over the bottom safe area
constexpr int dockFadeMs = 260;
constexpr int dockPlaceholders = 4;
constexpr int dockPlaceholderSide = 34;
constexpr int dockPlaceholderRadius = 10;
constexpr double dockPlaceholderFill = 0.10;
constexpr double dockPlaceholderBorder = 0.55;
constexpr double dockPlaceholderBorderWidth = 1.2;
constexpr int dockMarkerInsetH = 4;
constexpr int dockMarkerInsetV = 6;
constexpr int dockMarkerRadius = 12;
constexpr double dockMarkerFill = 0.22;
constexpr int dockMarkerMs = 200;
constexpr int dockEntryMoveMs = 240;
constexpr int dockWiggleMs = 500;
constexpr int dockEntryIcon = IconSize::lg;
constexpr int dockEntryLabelGap = Spacing::xxs;
constexpr double dockEntryLabelSize = 10.5;
constexpr int dockEntryPadH = Spacing::xs;
constexpr int dockEntryLabelMinWidth = 60;  // narrower slots show the icon alone
constexpr double dockEntryHover = 0.12;     // white over the bar under the pointer
constexpr double dockEntryCarried = 0.35;   // the entry being dragged, left in its slot
constexpr int dockRemoveInset = 1;          // the remove badge from the entry's top
constexpr int dockRemoveOverlap = 3;        // and over the icon's end edge

}  // namespace qw::DashboardMetrics
