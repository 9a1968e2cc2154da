#pragma once
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

// The key knowledge base screens' sizes (the general scale is in metrics.h).
namespace qw::VehicleKeyMetrics {
// The helper page: a grid of cards from this window width, else a list.
constexpr int gridFromWidth = 1100;
constexpr int cardHeight = 168;
constexpr int cardMaxWidth = 440;
constexpr int gridMaxColumns = 6;
constexpr int gridGap = Spacing::lg;
constexpr int listGap = Spacing::md;
constexpr int listPadding = Spacing::lg;
constexpr int gridBottomPadding = 80;  // room under the last row
constexpr int cardRadius = 16;
constexpr int thumbSide = 116;
constexpr int thumbRadius = 12;
constexpr int thumbRing = 20;  // the ring while a photo loads
constexpr double thumbRingStroke = 2;
constexpr int thumbFadeMs = 150;
constexpr int chevron = 22;
constexpr int chipGap = Spacing::xsPlus;
constexpr int chipRadius = 6;       // spec chips, tags, small badges
constexpr int specIcon = 13;        // the icon of a spec chip
constexpr int infoChipIconGap = 7;  // icon to text in an info chip
constexpr int badgeMaxRadius = 20;  // the key type badge's corners
constexpr int starIcon = 12;        // the recommended badge
constexpr int toolNoteLines = 6;
constexpr int spinnerStroke = 3;
constexpr int regionChipGap = Spacing::xs;
constexpr int regionTagsShown = 3;
constexpr int statusIcon = 56;
constexpr int noMatchIcon = 64;
constexpr int headerPadH = Spacing::lg;
constexpr int headerPadV = Spacing::md;
constexpr int selectMs = 100;
constexpr int howToIcon = IconSize::md;  // the summary's "suggest a correction" button
// The detail screen: narrow below this width, a side panel from it.
constexpr int wideFromWidth = 900;
constexpr double panelShare = 0.38;
constexpr int panelMin = 340;
constexpr int panelMax = 460;
constexpr int galleryWide = 320;
constexpr int galleryNarrow = 240;
constexpr double galleryBadgeShare = 0.55;
constexpr double galleryPageShare = 0.94;  // of the width per page, so the neighbours peek in
constexpr int galleryDot = 6;
constexpr int galleryDotCurrent = 18;
constexpr int galleryDotMargin = 3;
constexpr int galleryArrow = 36;
constexpr int galleryArrowInset = 10;
constexpr int galleryArrowFadeMs = 100;
constexpr int galleryMs = 150;
constexpr double galleryTurnShare = 0.2;   // of a page dragged or scrolled to turn it
constexpr int galleryWheelStep = 60;       // px per wheel notch
constexpr int galleryWheelSettleMs = 120;  // a scroll pause this long ends it
constexpr int regionTagsOnPanel = 6;
constexpr int tabIndicator = 3;
// Field tables: a label column beside the value from this row width.
constexpr int fieldRowSideBySide = 360;
constexpr int fieldLabelWidth = 140;
constexpr int fieldValueLines = 40;
constexpr int fieldLabelLines = 4;
constexpr int sectionRadius = 14;
constexpr int sectionTile = 28;
constexpr int toolGridTwoColumns = 560;
constexpr int toolRadius = 10;
constexpr int pickToolMaxWidth = 260;
constexpr int optionBadge = 22;
constexpr int optionIndent = 22;
constexpr int noteLines = 8;
constexpr int markerWidthBullet = 16;
constexpr int markerWidthNumber = 26;
// Suggestion sheets.
constexpr int sheetTopRadius = 20;
constexpr int handleWidth = 40;
constexpr int handleHeight = 4;
constexpr int revealMs = 360;
// The vehicle selection tile and the vehicles list card.
constexpr int pickSquare = 52;
constexpr int pickRadius = 14;
constexpr int pickGap = 14;
constexpr int pickPlateGap = 8;  // text column to plate badge
constexpr int pickHoverMs = 200;
constexpr double pickPlateTextSize = 12 * 1.1;  // 12 pt in logical pixels
constexpr int listCardRadius = 16;
constexpr int listCardLineGap = 3;
constexpr int listCardPersonGap = 5;
constexpr int listCardPersonIcon = 12;
constexpr double listCardTitleGap = 40;    // between marquee repeats
constexpr double listCardTitleSpeed = 30;  // px per second
}  // namespace qw::VehicleKeyMetrics

namespace qw::VehicleKeyPalette {
extern const ColorRole accent;            // blue: chips, markers, OBD, tool icons
extern const ColorRole amber;             // EEPROM, recommended, warnings
extern const ColorRole warnTint;          // decode scope chips, the fill box, decoding tips
extern const ColorRole violet;            // key sections and key option icons
extern const ColorRole passed;            // option status: passed, direct program
extern const ColorRole failed;            // option status: failed
extern const ColorRole untested;          // option status without a colour of its own
extern const ColorRole band;              // the header bar and the narrow summary band
extern const ColorRole chipText;          // unselected choice chips, the current value
extern const ColorRole handle;            // the suggestion sheets' handle
extern const ColorRole sheet;             // the correction sheet's background
extern const ColorRole photoButton;       // the suggest-photo pill
extern const ColorRole galleryArrowFill;  // the gallery's page arrows, lighter than the pill
extern const ColorRole onPhoto;           // their icon and label
}  // namespace qw::VehicleKeyPalette
