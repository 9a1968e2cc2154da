#pragma once
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

// The guided tour's overlay and step card.
namespace qw::TourPalette {
extern const ColorRole shade;       // the dimmed window around the highlight (opacity below)
extern const ColorRole cardFill;    // the step card
extern const ColorRole cardBorder;  // its 1 px outline
extern const ColorRole cardShadow;  // under the card
extern const ColorRole exitText;    // the exit control on the shade
}  // namespace qw::TourPalette

namespace qw::TourMetrics {
constexpr double shadeOpacity = 0.85;
constexpr int highlightPadding = 6;
constexpr double defaultHighlightRadius = 12;
constexpr int pulseMs = 500;
constexpr int contentFadeMs = 300;  // a step's card fading in over the shade
constexpr int focusMs = 380;        // the highlight travelling to the next step's control
constexpr int contentPadding = 20;  // between the highlight and the card
constexpr int fixedTop = 64;        // a card placed away from its highlight
constexpr int cardMaxWidth = 320;
constexpr double cardMaxHeightShare = 0.42;
constexpr int cardPadding = 16;
constexpr int cardBodyRightRoom = 14;  // beside the card's text, where its scroll bar runs
constexpr int cardSideRoom = 16;
constexpr int cardRadius = 12;
constexpr int cardShadowOffset = 6;
constexpr int cardShadowBlur = 16;
constexpr int exitMargin = 20;
constexpr int tabWaitMs = 600;
constexpr int scrollMs = 220;
constexpr int scrollWaitMs = 700;
constexpr int layoutFrameWaits = 12;
constexpr int frameMs = 16;
constexpr double scrollAlignment = 0.25;
}  // namespace qw::TourMetrics

namespace qw {

// The guided tour's step card: a rounded box at most 320 wide and 0.42 of the window high.
struct TourStepCardStyle {
    ColorRole fill = TourPalette::cardFill;
    ColorRole border = TourPalette::cardBorder;
    ColorRole title = Palette::textPrimary;
    ColorRole body = Palette::textSecondary;
    ColorRole skipText = Palette::textSecondary;
    ColorRole nextFill = Palette::primary;
    ColorRole nextText = Palette::onAccent;
    double radius = TourMetrics::cardRadius;
    int maxWidth = TourMetrics::cardMaxWidth;
    double maxHeightShare = TourMetrics::cardMaxHeightShare;
    int padding = TourMetrics::cardPadding;
    int gap = Spacing::sm;  // between the title and the text
    int bodyRightRoom = TourMetrics::cardBodyRightRoom;
    int buttonGap = Spacing::lg;  // above the buttons
    int buttonHeight = ControlHeight::small;
    int buttonPadH = Spacing::lg;
    double buttonRadius = Radius::control;
};
const TourStepCardStyle& defaultTourStepCardStyle();

}  // namespace qw
