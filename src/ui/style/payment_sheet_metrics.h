#pragma once

// Sizes and timings of the payment sheets (collect, outcome, link) and their parts, in logical
// pixels and milliseconds (the general scale is in metrics.h; colours are the palette's
// primary, success, warning, danger and muted roles).
namespace qw::PaymentSheetMetrics {

constexpr int tileHeight = 64;  // a choice tile
constexpr int tilePadding = 14;
constexpr int tileIcon = 24;
constexpr int methodOptionHeight = 72;  // a method of the selector
constexpr int methodIcon = 22;
constexpr int methodGap = 8;
constexpr int amountFieldHeight = 60;
constexpr int actionIndent = 20;  // an indented outcome button
constexpr int animationHeight = 190;
constexpr int animationGap = 4;
constexpr int missingAnimationGap = 8;
constexpr int expanderMs = 220;
constexpr int errorLines = 3;
constexpr int blockLines = 3;
constexpr int noticeBodyLines = 4;
constexpr int noticeTitleLines = 2;
constexpr double chipFill = 0.16;    // the link-check chip: its colour at 16 %
constexpr double noticeFill = 0.10;  // the detached-payment notice: 10 % fill, 30 % border
constexpr double noticeBorder = 0.30;
constexpr int chipHeight = 28;
constexpr int chipIcon = 14;
// The job page's payment status panel: padding across and down, icon sizes, its text lines,
// its fill (the status colour at 10 %) and the gap below it and below the button.
constexpr int panelPadH = 12;
constexpr int panelPadV = 10;
constexpr int panelIcon = 18;
constexpr int panelTrailingIcon = 16;
constexpr int panelLines = 3;
constexpr double panelFill = 0.10;
constexpr int panelGap = 12;
// The drawn outcome marks: the ring and tick strokes, and how long one drawing runs.
constexpr double markStroke = 6;
constexpr int markDrawMs = 700;
constexpr int processingTurnMs = 1200;

}  // namespace qw::PaymentSheetMetrics
