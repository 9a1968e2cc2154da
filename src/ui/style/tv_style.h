#pragma once
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

// The TV screens' sizes, timings and accents: the management page with its status card and
// display tiles, the display page with its slide rows, and the pairing, shop details,
// template and time-zone sheets.
namespace qw::TvMetrics {
// Pages.
constexpr int maxWidth = 1200;
constexpr int pagePadding = Spacing::xl;
constexpr int sectionGap = Spacing::xxl;
constexpr int tileGap = Spacing::md;
constexpr int resubscribeMs = 5000;    // a failed live list is asked again after this
constexpr int reorderSettleMs = 1500;  // lists are dropped this long after a reorder request
constexpr int releaseInputsMs = 500;   // sheet inputs outlive their sheet this long
constexpr int maxDisplays = 5;

// Icon squares and circles.
constexpr int iconBox = 44;
constexpr int iconBoxIcon = IconSize::xl;
constexpr int iconBoxRadius = Radius::card;
constexpr double tintAlpha = 0.10;
constexpr int statusDot = 8;

// Shop status card.
constexpr int optionHeight = 76;
constexpr int optionIcon = 26;
constexpr int optionRadius = Radius::card;
constexpr double optionBorder = 1.5;
constexpr double optionSelectedAlpha = 0.12;
constexpr double optionDisabledAlpha = 0.06;
constexpr double optionDisabledBorderAlpha = 0.40;
constexpr double optionDimmedContentAlpha = 0.50;
constexpr double bannerAlpha = 0.08;
constexpr int bannerIcon = IconSize::sm;
constexpr int revealMs = 2200;        // the card's first growth
constexpr int revealSettleMs = 2400;  // after this, size changes are instant

// Empty states.
constexpr int emptyCircle = 88;
constexpr int emptyIcon = 40;
constexpr int noSlidesCircle = 64;
constexpr int noSlidesIcon = 32;
constexpr int noSlidesPadding = 40;
constexpr double noSlidesAlpha = 0.08;

// Slide rows.
constexpr int slideIconBox = 40;
constexpr int slideIconSize = IconSize::lg;
constexpr double inactiveFillAlpha = 0.60;
constexpr double inactiveBorderAlpha = 0.50;
constexpr double deleteIconAlpha = 0.70;
constexpr int chipPadH = Spacing::xsPlus;
constexpr int chipPadV = Spacing::xxs;
constexpr double chipAlpha = 0.12;
constexpr int languageMaxWidth = 140;
constexpr int codeLetterSpacing = 2;

// Sheets.
constexpr double templateSheetHeight = 0.70;
constexpr double detailsSheetHeight = 0.85;
constexpr int templateSheetRadius = 20;
constexpr int codeMaxLength = 6;
constexpr int codeFontSize = 22;
constexpr int codeLetterSpacingSheet = 4;
constexpr double zonePickerStart = 0.85;
constexpr double zonePickerMin = 0.50;
constexpr double zonePickerMax = 0.95;
constexpr int dayRowPad = Spacing::md;
constexpr double closedDayAlpha = 0.50;
constexpr double weekendBorderAlpha = 0.30;
constexpr double timeChipAlpha = 0.10;
}  // namespace qw::TvMetrics

namespace qw::TvPalette {
// Slide kinds beside the shared accents.
extern const ColorRole cyan;        // service slides, automatic mode
extern const ColorRole rose;        // job examples
extern const ColorRole purple;      // messages and vibes
extern const ColorRole emerald;     // product grids
extern const ColorRole accentBlue;  // the editors' selected chips and swatches
extern const ColorRole swatchRing;  // the ring of a selected swatch
}  // namespace qw::TvPalette

// The slide editor, its layout options and the theme editor.
namespace qw::TvEditorMetrics {
constexpr int maxWidth = 600;
constexpr int pagePadding = Spacing::xl;
constexpr int cardGap = Spacing::lg;
constexpr int saveGap = Spacing::xxl;
constexpr int bottomSpace = 40;
constexpr int chipGap = Spacing::sm;
constexpr int chipPadH = Spacing::md;
constexpr int chipPadV = Spacing::sm;
constexpr double chipSelectedAlpha = 0.12;
constexpr double chipBorder = 1.5;
constexpr int swatchCircle = 32;
constexpr int swatchWidth = 56;
constexpr int swatchRing = 2;
constexpr int swatchGlow = 6;
constexpr int customColorWidth = 200;
constexpr int colorSquare = 42;
constexpr int thumb = 48;
constexpr int durationWidth = 90;
constexpr int sizeValueWidth = 44;
constexpr int logoProgress = 36;
constexpr int pickerHeight = 360;
constexpr int imageFetchMs = 15000;
}  // namespace qw::TvEditorMetrics
