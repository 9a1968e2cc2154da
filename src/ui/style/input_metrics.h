#pragma once

// Sizes and timings of the choice and phone inputs (dropdowns, the phone field and its
// country menu, the phone list, suggestion chips, the purchase-basis segments).
namespace qw::InputMetrics {

// On/off switch.
constexpr int switchWidth = 44;
constexpr int switchHeight = 24;

// Dropdown.
constexpr double rowMinHeight = 46;
constexpr double rowLineHeight = 22;  // scaled by the text scale
constexpr double rowPadding = 24;
constexpr int listPadding = 6;  // around the rows of a panel or menu
constexpr int menuMinWidth = 224;
constexpr int windowMargin = 8;  // kept clear of the window's edges
constexpr int rowRadius = 8;
constexpr int rowPadH = 12;
constexpr int rowIcon = 20;
constexpr int rowIconGap = 12;
constexpr int rowCheck = 18;
constexpr double selectedRowAlpha = 0.08;
constexpr int expandMs = 200;
constexpr int collapseMs = 280;
constexpr int popoverOpenMs = 260;
constexpr int popoverCloseMs = 200;
constexpr int scrollIntoViewMs = 200;
constexpr double inlineShadowAlpha = 0.10;
constexpr double inlineShadowOffset = 6;
constexpr double inlineShadowBlur = 18;
constexpr double rowSlide = 0.25;  // share of a row's height it slides while fading in

// Phone field and country menu.
constexpr int phoneRadius = 10;
constexpr int flagSize = 20;
constexpr int flagGap = 6;  // flag to dial code
constexpr int countryButtonPadH = 12;
constexpr int numberPadH = 16;
constexpr int numberPadV = 14;
constexpr int countryMenuHeight = 320;
constexpr int countryMenuGap = 4;
constexpr int countryMenuRadius = 10;
constexpr int countryMenuPadding = 12;
constexpr int countrySearchPadH = 12;
constexpr int countrySearchPadV = 10;
constexpr int countrySearchRadius = 8;
constexpr int countryRowHeight = 40;
constexpr int minPhoneDigits = 10;
constexpr int phoneBorder = 1;  // the box's resting border and the divider after the country button

// Phone list editor.
constexpr int phoneButtonWidth = 48;
constexpr int phoneRowGap = 12;
constexpr int phoneRowInMs = 220;
constexpr int phoneRowOutMs = 280;
constexpr int shakeMs = 380;
constexpr double shakeAmplitude = 8;
constexpr int addTurnMs = 320;
constexpr int phoneButtonColorMs = 180;

// Suggestion chips and purchase-basis segments.
constexpr int suggestionGap = 6;
constexpr int chipGap = 8;
constexpr int chipPadH = 14;
constexpr int chipPadV = 8;
constexpr int segmentPadV = 10;
constexpr int choiceFadeMs = 200;
constexpr int previewGap = 10;  // chips to the net preview

}  // namespace qw::InputMetrics
