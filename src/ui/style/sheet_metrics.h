#pragma once
#include "ui/style/metrics.h"

// Sizes and timings of the step-by-step sheets and their small shared pieces, in logical
// pixels and milliseconds (the general scale is in metrics.h).
namespace qw::SheetMetrics {

// The animated sheet.
constexpr int slideInMs = 620;
constexpr int slideOutMs = 420;
constexpr double maxHeightFactor = 0.88;
constexpr double topRadius = 28;
constexpr double borderStroke = 2.25;
constexpr double backdropBlur = 25;  // blur of the window behind the sheet (sigma)
// Black over the window behind the sheet, at these opacities by theme.
constexpr double barrierOpacityDark = 0.62;
constexpr double barrierOpacityLight = 0.38;

// Header.
constexpr int headerLeft = 20;
constexpr int headerTop = 10;
constexpr int headerBottom = 16;
constexpr int headerRightWithClose = 14;
constexpr int headerRight = 20;
constexpr int leadingSide = 44;  // back button and icon tile
constexpr double leadingRadius = 14;
constexpr int leadingIcon = 22;
constexpr int backIcon = 20;
constexpr int backGap = 10;
constexpr int iconTileGap = 14;
constexpr int subtitleGap = 3;
constexpr int trailingGap = 12;
constexpr int closeGap = 10;
constexpr int closeSide = 38;
constexpr double closeRadius = 12;
constexpr int closeIcon = 18;

// Body and footer.
constexpr int bodySide = 20;
constexpr int bodyTop = 18;
constexpr int bodyBottom = 20;
constexpr int footerSide = 20;
constexpr int footerVertical = 14;
constexpr int footerGap = 16;

// Hairline: transparent ends, full colour between these fractions of the width.
constexpr double hairlineFadeEnd = 0.12;

// Step switcher.
constexpr int stepSwitchMs = 360;

// Small shared components.
constexpr int tileSideInset = 16;
constexpr int tileVertical = 14;
constexpr int tileIconBox = 40;
constexpr double tileIconBoxRadius = 10;
constexpr int tileIcon = 20;
constexpr int tileIconGap = 14;
constexpr int tileSubtitleGap = 2;
constexpr int tileChevron = 24;
constexpr double tileRadius = 12;
constexpr int tileHoverFadeMs = 150;

constexpr int refreshPull = 40;
constexpr double refreshStroke = 2.5;
constexpr int refreshIndicatorSide = 28;
constexpr int refreshIndicatorTop = 12;
constexpr int floatingButtonRoom = 80;

constexpr int bodyPadding = 24;
constexpr int bodyTitleGap = 8;
constexpr int bodyMessageGap = 16;
constexpr int bodyActionsGap = 24;
constexpr int bodyStepTitleGap = 16;
constexpr int bodyStepExtraTop = 18;
constexpr int bodyScrollRight = 12;
constexpr double bodyMessageLineHeight = 1.45;

constexpr int optionalLabelBelow = 8;

constexpr int rollMs = 220;

constexpr double swipeCloseDistance = 80;
constexpr double swipeCloseSpeed = 700;  // px per second

constexpr int tabsGrowMs = 720;
constexpr int tabsMargin = 24;
constexpr int tabsPadding = 4;
constexpr double tabsRadius = 12;
constexpr double tabRadius = 10;
constexpr int tabHeight = 44;
constexpr int tabIcon = 18;
constexpr int tabIconGap = 8;

// Quick-add menu and chain.
constexpr int quickChoiceGap = 10;  // between the prompts' buttons and the menu's tiles
constexpr int quickChoiceHeight = 52;
constexpr int quickChoicePadH = 16;
constexpr double quickChoiceRadius = 14;
constexpr int quickChoiceIcon = 20;
constexpr int quickMenuTileHeight = 96;
constexpr int quickMenuTilePadTop = 14;
constexpr int quickMenuIconTile = 38;
constexpr double quickMenuIconTileRadius = 11;
constexpr int quickMenuIcon = 20;
constexpr double quickMenuTileRadius = 16;
constexpr int quickContinueGap = 14;
constexpr int quickContinueMs = 260;  // the continue card sliding in
constexpr int quickPickerRowGap = 8;
constexpr int stockThumbSide = 44;
constexpr int stockThumbIcon = 28;
constexpr int stockThumbInset = 8;

// Info sheet page.
constexpr int infoSide = 20;
constexpr int infoTop = 4;
constexpr int infoBottom = 8;
constexpr int infoTitleGap = 6;
constexpr int infoBodyGap = 10;
constexpr int infoTitleLines = 3;
constexpr int infoBodyLines = 40;

// Progress dialog.
constexpr int progressTitleGap = 16;
constexpr int progressBarGap = 8;
constexpr int progressBarHeight = 4;
constexpr int progressWidth = 360;
constexpr int progressPadding = 24;

// Dock frame.
constexpr int dockShakeMs = 380;
constexpr double dockShakeAmplitude = 7;
constexpr int dockShakeSwings = 3;
constexpr double dockRadius = 16;
constexpr int dockBorderMs = 200;
constexpr double dockBorderHover = 2;
constexpr double dockBorder = 1.5;
constexpr double dockBorderOpacityHover = 0.95;
constexpr double dockBorderOpacityEditing = 0.55;
constexpr int dockFeedbackHold = 30;  // where the dragged tile is held under the pointer
constexpr int dockFeedbackIcon = IconSize::xl;
constexpr int dockMaxEntries = 4;
constexpr int dockBarHeight = 56;
constexpr int dockShadowSide = 16;  // room for the raised shadow around the bar
constexpr int dockShadowAbove = 8;
constexpr int dockShadowBelow = 24;

}  // namespace qw::SheetMetrics
