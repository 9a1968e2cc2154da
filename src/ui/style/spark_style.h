#pragma once
#include "ui/style/palette.h"

// Sizes, timings and colours of the search overlay and its result rows.
namespace qw::SparkMetrics {
constexpr int debounceMs = 180;
constexpr int cardMaxWidth = 640;
constexpr int cardMargin = 16;
constexpr int cardRadius = 22;
constexpr double cardEdge = 2.25;  // the running accent edge
constexpr int edgeLoopMs = 3000;
constexpr double raisedAlignment = -0.75;  // vertical alignment of the raised card (-1 top .. 1 bottom)
constexpr int raiseMs = 260;
constexpr int listHeightMs = 220;
constexpr double darkOpacity = 0.94;
constexpr double lightOpacity = 0.96;
constexpr double backdropBlur = 25;  // sigma of the blur behind the card
constexpr int headerPadding = 10;
constexpr int headerGap = 4;
constexpr int headerHeight = 52;
constexpr int iconButton = 36;
constexpr int iconSize = 20;
constexpr int progressRing = 16;
constexpr double progressStroke = 2;
constexpr double dialogMaxShare = 0.60;    // of the window height
constexpr double embeddedMaxShare = 0.45;  // of the window height, at most embeddedMaxHeight
constexpr int embeddedMaxHeight = 340;
constexpr int scrollbarWidth = 4;
constexpr int scrollMs = 140;
constexpr int revealMs = 240;
constexpr int longPressMs = 500;

// The list: rows of fixed height so that scroll targets need no measuring.
constexpr int listPadding = 6;  // above the first row and below the last
constexpr int rowHeight = 70;
constexpr int divider = 1;
constexpr int rowOuterMargin = 12;
constexpr int rowInnerMargin = 10;
constexpr int rowVerticalMargin = 3;
constexpr int rowRadius = 14;
constexpr int barWidth = 3;
constexpr int barRadius = 2;
constexpr int barSelected = 34;
constexpr int barIdle = 16;
constexpr double barIdleAlpha = 0.55;
constexpr int barMs = 160;
constexpr int barGap = 11;
constexpr int tile = 36;
constexpr int tileRadius = 10;
constexpr int tileIcon = 19;
constexpr double tileAlpha = 0.12;
constexpr int textGap = 12;
constexpr int lineGap = 3;
constexpr int trailingGap = 10;
constexpr int copyIcon = 16;
constexpr double selectedFillAlpha = 0.10;
constexpr double selectedBorderAlpha = 0.35;
constexpr int dot = 3;
constexpr int dotMargin = 7;
constexpr int titleWeight = 500;
constexpr int titleHighlightWeight = 800;
constexpr int strongWeight = 700;
constexpr double labelSpacing = 0.4;

// The action rows under an open row.
constexpr int actionHeight = 44;
constexpr int actionIndentLeft = 56;
constexpr int actionIndentRight = 16;
constexpr int actionIcon = 18;
constexpr int actionGap = 10;
constexpr int actionRadius = 12;
constexpr double actionSelectedAlpha = 0.08;
}  // namespace qw::SparkMetrics

namespace qw::SparkPalette {
extern const ColorRole background;  // the card, opaque; the card applies its opacity
extern const ColorRole calculation;
extern const ColorRole command;  // commands and settings
extern const ColorRole accentBlue;
extern const ColorRole title;
extern const ColorRole secondary;
extern const ColorRole dotColor;
extern const ColorRole copyIcon;
extern const ColorRole idleIcon;  // the history button while recents are off
extern const ColorRole clear;     // the header buttons have no fill
}  // namespace qw::SparkPalette

namespace qw {
// The card's background colour, opaque, of the theme in force.
QColor sparkOverlayBackground();
}  // namespace qw
