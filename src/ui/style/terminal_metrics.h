#pragma once

// Sizes of the card terminal's settings row and dialog and its progress sheet, in logical
// pixels (the general scale is in metrics.h; colours are the palette's primary, warning,
// success and danger roles).
namespace qw::TerminalMetrics {

// Settings row.
constexpr int rowPadding = 14;

// Dialog.
constexpr double sheetHeight = 0.82;  // share of the window's height
constexpr int hintFillPercent = 8;    // the set-up hint: primary at 8 %, border at 25 %
constexpr int hintBorderPercent = 25;
constexpr int hintLines = 6;
constexpr int passwordDigits = 6;

// Progress sheet.
constexpr int emblemSide = 84;
constexpr double ringStroke = 3;
constexpr double ringOpacity = 0.35;
constexpr int emblemIcon = 34;
constexpr int statusLines = 3;
constexpr int hintTextLines = 3;
constexpr int cancelHintLines = 4;

}  // namespace qw::TerminalMetrics
