#pragma once
#include "ui/style/metrics.h"

// Sizes and timings of the signature pad, the page viewer and the document preview, in
// logical pixels and milliseconds (the general scale is in metrics.h).
namespace qw::DocumentMetrics {

// Signature pad dialog.
constexpr int dialogInset = 16;  // the dialog keeps this far from every window edge
constexpr double dialogWidthShare = 0.94;
constexpr int dialogMaxWidth = 720;
constexpr double dialogHeightShare = 0.8;
constexpr int dialogPadding = 20;
constexpr int dialogFadeMs = 100;
constexpr int headerIcon = 22;
constexpr int headerIconGap = 10;
constexpr int hintGap = 4;
constexpr int padGap = 12;
constexpr int buttonsGap = 16;
constexpr int buttonSpacing = 12;
constexpr int signLineSide = 24;    // sign line from the pad's left and right edges
constexpr int signLineBottom = 28;  // and from its bottom edge
constexpr int signLineGap = 6;      // line to its text
constexpr double penWidth = 3;
constexpr int exportMargin = 3;  // exported image around the ink

// Page viewer.
constexpr int pageMarginSide = 16;
constexpr int pageMarginTop = 8;
constexpr int pageMarginBottom = 12;
constexpr int pageShadowOffset = 3;
constexpr int pageShadowBlur = 5;
constexpr double minScale = 1.0;
constexpr double maxScale = 5.0;
constexpr double zoomedAbove = 1.02;   // a scale a hair above 1 still counts as the whole page
constexpr double wheelZoomSpan = 200;  // wheel travel (px) that scales by e

// Preview screen.
constexpr int pageListPadding = 8;  // above and below the list of pages
constexpr int actionBarPadding = 8;
constexpr int actionBarElevation = 4;
constexpr int actionIcon = 24;
constexpr int keptPageImages = 10;  // rendered pages kept; the others are rendered again when shown
constexpr int maxPrintDpi = 300;

}  // namespace qw::DocumentMetrics
