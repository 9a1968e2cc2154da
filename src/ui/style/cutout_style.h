#pragma once
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

// The cut-out editor's sizes, timings and colours (the general scale is in metrics.h).
namespace qw::CutoutMetrics {
// Brush.
constexpr double brushMin = 8;
constexpr double brushMax = 96;
constexpr double brushStart = 36;
constexpr double brushKeyStep = 6;
constexpr int brushDotMin = 6;
constexpr int brushDotMax = 28;
// View.
constexpr double fitMargin = 12;  // around the fitted photo, each side
constexpr double maxZoom = 8;     // times the fit scale
constexpr double wheelDivisor = 400;
constexpr double zoomBadgeAbove = 1.02;  // the badge shows past this many times the fit
constexpr double smartMinStep = 2;       // px between stored smart points
constexpr double tapLength = 12;         // a smart stroke shorter than this is a tap
constexpr int smartPromptPoints = 5;
// Layout.
constexpr int wideFrom = 900;
constexpr int sidePanelWidth = 320;
constexpr int overlayInset = Spacing::md;
constexpr int zoomBadgeBottom = 64;
constexpr int roundButton = 44;
constexpr int swatch = 48;
constexpr int segmentMinHeight = 46;
constexpr int segmentLabelLines = 2;
constexpr int loadingPadding = Spacing::md;
constexpr int loadingDecodeWidth = 1800;
constexpr double loadingOpacity = 0.35;
constexpr int chipSpinner = 14;
constexpr int loadingSpinner = 16;
constexpr int segmentSpinner = 12;
constexpr int cardRadius = Radius::panel;
constexpr int sliderHeight = 28;
constexpr int sliderTrack = 4;
constexpr int sliderThumb = 18;
// Timings.
constexpr int revealMs = 1200;
constexpr int fadeMs = 250;
constexpr int segmentMs = 200;
constexpr int mouseHintMs = 5000;
constexpr int smartHintMs = 3000;
// The painter.
constexpr int checkerTile = 20;
constexpr double revealGlow = 28;
constexpr double revealGlowOpacity = 0.35;
constexpr double revealLine = 1.5;       // half the line's height
constexpr double revealHighlight = 0.5;  // half the highlight's height
constexpr double revealHighlightOpacity = 0.9;
constexpr double smartPathOpacity = 0.35;
constexpr double ringShadowOpacity = 0.4;
constexpr double ringShadowWidth = 3;
constexpr double ringWidth = 1.5;
constexpr int lensLeft = 12;
constexpr int lensTop = 56;
constexpr int lensSide = 116;
constexpr int lensAvoid = 40;  // a touch this close to the lens moves it to the right
constexpr double lensZoom = 2;
constexpr int lensShadowDrop = 3;
constexpr int lensShadowAlpha = 64;
constexpr double lensShadowSigma = 6;
constexpr double lensRim = 3;
// The offer's preview.
constexpr int previewMaxWidth = 240;
constexpr int previewMaxHeight = 160;
constexpr int previewDecodeWidth = 480;
constexpr int previewRadius = Radius::panel;
// Attached photos of stock items.
constexpr int attachedMaxWidth = 1200;
constexpr int attachedQuality = 85;
}  // namespace qw::CutoutMetrics

namespace qw::CutoutPalette {
extern const ColorRole accent;       // the reveal line, chosen segments and swatches
extern const ColorRole erase;        // the smart path of the erase tools
extern const ColorRole lens;         // the magnifier's fill and rim
extern const ColorRole checkerBase;  // the checker tile
extern const ColorRole checkerSquare;
extern const ColorRole chipFill;  // the status chip and the round buttons on the photo
extern const ColorRole previewBorder;
}  // namespace qw::CutoutPalette
