#pragma once
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

// Colours and the card style of the guided tour.
namespace qw::TourPalette {
extern const ColorRole shade;  // the darkening around the highlighted control
extern const ColorRole card;   // the step card's box
}  // namespace qw::TourPalette

namespace qw {

// The guided tour's step card: a rounded box at most 320 wide and 0.42 of the window high.
struct TourStepCardStyle {
    ColorRole fill = TourPalette::card;
    ColorRole border = Palette::border;
    ColorRole title = Palette::textPrimary;
    ColorRole body = Palette::textSecondary;
    ColorRole skipText = Palette::textSecondary;
    ColorRole nextFill = Palette::primary;
    ColorRole nextText = Palette::onAccent;
    double radius = Radius::card;
    int maxWidth = 320;
    double maxHeightShare = 0.42;
    int padding = Spacing::lg;
    int gap = Spacing::sm;        // between the title and the text
    int buttonGap = Spacing::md;  // above the buttons
    int buttonHeight = ControlHeight::small;
    int buttonPadH = Spacing::lg;
    double buttonRadius = Radius::control;
};
const TourStepCardStyle& defaultTourStepCardStyle();

}  // namespace qw
