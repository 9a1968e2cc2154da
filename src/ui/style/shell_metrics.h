#pragma once
#include "ui/style/metrics.h"

// Sizes of the signed-in shell around the pages: the sidebar, the banners above a page, the
// progress card and the not-found page (the general scale is in metrics.h).
namespace qw::ShellMetrics {

// Sidebar.
constexpr int headerHeight = 72;
constexpr int headerPadH = Spacing::lg;
constexpr int headerPadV = Spacing::mdPlus;
constexpr int logoSide = 44;
constexpr int listPadding = Spacing::md;
constexpr int entryHeight = 44;
constexpr int entryGap = Spacing::xs;
constexpr int entryIconInset = Spacing::mdPlus;
constexpr int entryTextLead = 48;  // the label starts here, past the icon
constexpr int entryTextEnd = Spacing::smPlus;
constexpr int entryDotSide = 6;  // the selected entry's accent dot
constexpr int entryDotGap = Spacing::sm;
constexpr int entryHoverMs = 200;
constexpr int footerPadH = Spacing::md;
constexpr int footerPadTop = Spacing::smPlus;
constexpr int footerPadBottom = Spacing::md;
constexpr int footerActionHeight = ControlHeight::medium;
constexpr int footerActionGap = Spacing::xsPlus;
constexpr int footerIconGap = Spacing::xsPlus;
constexpr int footerLabelInset = Spacing::xs;
constexpr int footerHoverMs = 150;
constexpr int footerActionRadius = Radius::control;
constexpr int quickAddShadowRoom = Spacing::xsPlus;  // with the column's gap, below the quick-add tile
constexpr int userBadgeSide = 42;
constexpr int userBadgeGap = Spacing::smPlus;
constexpr int sidebarShadowOffset = Spacing::xxs;  // towards the page
constexpr int sidebarShadowBlur = Spacing::md;
// The shadow colour's opacity for the sidebar, the same in both themes: only a light edge.
constexpr double sidebarShadowOpacity = 0.05;
// The sync status under the menu, indented so its icon lines up with the menu's icons.
constexpr int statusIndent = 11;

// The strips above a page (offline, stuck records, update ready).
constexpr int bannerPadH = Spacing::lg;
constexpr int bannerIcon = IconSize::md;
constexpr int bannerIconGap = Spacing::smPlus;
constexpr int offlinePadV = Spacing::smPlus;
constexpr int stuckPadV = Spacing::xsPlus;
constexpr int stuckPadEnd = Spacing::sm;  // the button brings its own padding
constexpr int stuckLabelMinHeight = 28;
constexpr int stuckButtonPadV = Spacing::xsPlus;
constexpr int updatePadV = Spacing::sm;
constexpr int updateGap = Spacing::md;
constexpr int updateIcon = IconSize::lg;
constexpr int updateActionPadH = Spacing::md;
constexpr int updateActionRadius = Spacing::xsPlus;
constexpr int updateSpinnerSide = IconSize::xs;

// The plain offline strip shown when no sync banner is mounted.
constexpr int offlineStripPadH = Spacing::md;
constexpr int offlineStripPadV = Spacing::sm;

// Progress card: icon, title, description, bar and percentage, centred over a veil.
constexpr int progressCardWidth = 460;
constexpr int progressCardMargin = Spacing::xxxl;  // at least this far from the window's sides
constexpr int progressCardPadding = Spacing::xxxl;
constexpr int progressIcon = IconSize::hero;
constexpr int progressIconToTitle = Spacing::lg;
constexpr int progressTitleToText = Spacing::sm;
constexpr int progressTextToTrack = Spacing::xxl;
constexpr int progressTrackToPercent = Spacing::sm;
constexpr int progressPercentHeight = 20;
constexpr int progressShadowOffset = Spacing::xs;
constexpr int progressTrackHeight = 6;
constexpr int progressTrackRadius = progressTrackHeight / 2;

// Not-found page.
constexpr int notFoundColumnWidth = 420;

}  // namespace qw::ShellMetrics
