#pragma once
#include "ui/style/metrics.h"

// Sizes and timings of the screen frame, cards, status views and record badges, in logical
// pixels and milliseconds (the general scale is in metrics.h).
namespace qw::DisplayMetrics {

// Screen frame.
constexpr int headerHeight = 64;
constexpr int headerPadding = 24;  // left and right inside the header
constexpr int backButtonSide = 40;
constexpr int backButtonLead = 4;  // extra space before the back button
constexpr int backIconSize = 22;
constexpr int backButtonGap = 12;      // between back button and title
constexpr int actionsTrailingGap = 8;  // after the header's actions
constexpr int floatingActionMargin = 16;
constexpr int iconButtonSide = 48;  // FormSaveAction's tap target
constexpr int saveSpinnerSide = 20;
constexpr double spinnerStroke = 2;
constexpr int collapseMs = 220;

// Cards and rows.
constexpr int liftRoom = 3;  // around a surface card for its shadows and its lift
constexpr int infoPanelPadH = Spacing::smPlus;
constexpr int infoPanelPadV = Spacing::sm;
constexpr double cardBorder = 1;
constexpr int sectionIconBox = 36;
constexpr int statIconBox = 40;
constexpr int statCardRadius = 14;
constexpr int optionalMarkerGap = 10;  // header to children when the first child is the optional marker
constexpr int copyBoxRadius = 8;
constexpr int cardIconGap = 10;  // a detail card's header icon to its title

// Status views.
constexpr int loadingMoreSide = 24;
constexpr int printBarBottom = 12;

// Record badges.
constexpr int pillRadius = 20;
constexpr int plateRadius = 6;
constexpr double plateBorder = 1.5;
constexpr double plateTextSize = 13;
constexpr double plateLetterSpacing = 1.5;
constexpr int badgePadH = 10;
constexpr int badgePadV = 4;
constexpr int propertyBadgePadV = 6;
constexpr int tooltipMs = 4000;

// Copyable secret field.
constexpr int secretPadV = 14;
constexpr int secretIconGap = 14;
constexpr int shineMs = 2200;
constexpr int copiedMs = 1600;
constexpr int copyFillMs = 200;
constexpr int copyIconSwapMs = 180;
constexpr int revealSwapMs = 220;
constexpr int countdownRingSide = 26;
constexpr double secretLetterSpacing = 2;

// The outline drawn round a task's check box as it completes.
constexpr double progressOutlineInset = 2;
constexpr double progressOutlineRadius = 13;
constexpr double progressOutlineStroke = 2.5;

// A lifted shape (the opening dropdown): its shadow at full lift.
constexpr double bubbleShadowAlpha = 0.35;
constexpr double bubbleElevation = 10;

}  // namespace qw::DisplayMetrics

// Dashboard cards and detail tiles.
namespace qw::DashboardMetrics {
constexpr int countUpMs = 1200;
constexpr int barHeight = 6;  // a share bar, 6 under its row
constexpr int barRadius = 3;
constexpr int barGap = Spacing::xsPlus;
constexpr int rateBarHeight = 8;  // the completion rate's bar
constexpr int rateBarRadius = 4;
constexpr int shareDot = 10;
constexpr int shareDotRadius = 2;
constexpr int countTileRadius = Radius::control;
constexpr int statChipPadding = Spacing::smPlus;
constexpr int statChipIcon = IconSize::sm;
constexpr int tileLabelSize = 10;  // count tile and stat chip labels
constexpr int strongWeight = 600;
constexpr int boldWeight = 700;
constexpr double headerIconTint = 0.10;
constexpr double countTileTint = 0.08;
constexpr double chipTint = 0.06;
constexpr double chipBorderTint = 0.12;
constexpr double statTileTint = 0.15;
}  // namespace qw::DashboardMetrics

// The small tiles of the document screens (dates, totals, references, lines, choices).
namespace qw::DetailTileMetrics {
constexpr int padding = 12;
constexpr int gap = 10;
constexpr int textGap = 2;
constexpr int radius = Radius::card;
constexpr int icon = 18;
constexpr int chevron = 20;
constexpr int referenceBox = 40;
constexpr int referenceIcon = 20;
constexpr int choiceIcon = 22;
constexpr double accentFill = 0.10;
constexpr double accentBorder = 0.20;
constexpr double ripple = 0.12;
}  // namespace qw::DetailTileMetrics
