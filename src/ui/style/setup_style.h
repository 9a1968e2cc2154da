#pragma once
// The first-run setup and the legal pages.
namespace qw::SetupMetrics {
constexpr int maxWidth = 560;
constexpr int legalMaxWidth = 800;
constexpr int tileHeight = 56;
constexpr int pickerHeight = 64;
constexpr int segmentHeight = 44;
constexpr int tileRadius = 14;
constexpr int iconSize = 22;
constexpr int borderWidth = 1;
constexpr int selectedBorderWidth = 2;
constexpr double selectedFillAlpha = 0.12;
constexpr int pageMs = 280;
constexpr int dotSize = 8;
constexpr int activeDotWidth = 24;
constexpr int dotMargin = 4;  // on each side of a dot
constexpr double logoWidthShare = 0.58;
constexpr int logoMaxSide = 160;
constexpr int legalIconSize = 64;
constexpr double contactFillAlpha = 0.10;
constexpr double contactBorderAlpha = 0.30;
constexpr int contactRadius = 12;
}  // namespace qw::SetupMetrics
