#pragma once
#include "ui/style/metrics.h"

// Sizes of the date sheet, the time sheet and the time dial, in logical pixels (the general
// scale is in metrics.h).
namespace qw::DatePickerMetrics {

// The sheet header: a tinted icon box, then the title with the value under it.
constexpr int headerPadH = Spacing::xl;
constexpr int headerTop = Spacing::xs;
constexpr int headerBottom = Spacing::lg;
constexpr int headerIcon = IconSize::xl;
constexpr int headerIconPad = Spacing::smPlus;
constexpr int headerIconBox = headerIcon + 2 * headerIconPad;
constexpr int headerIconRadius = Radius::card;
constexpr int headerGap = Spacing::mdPlus;  // icon box to the texts
constexpr int headerValueGap = Spacing::xxs;
constexpr double headerIconFill = 0.12;  // the icon colour's share in the box

// The scrolling body of the date sheet and the button row under it.
constexpr int bodyPadH = Spacing::lg;
constexpr int bodyTop = 18;
constexpr int bodyGap = Spacing::md;  // quick picks, calendar and time row
constexpr int calendarMinHeight = 280;
constexpr double rangeFill = 0.16;  // the primary colour's share behind the days inside a range
constexpr int yearListMinHeight = calendarMinHeight;
constexpr int monthArrowIcon = IconSize::lg;
constexpr int buttonsPadH = Spacing::lg;
constexpr int buttonsTop = Spacing::md;
constexpr int buttonsBottom = Spacing::lg;
constexpr int buttonGap = Spacing::md;
// The date sheet opens tall enough for the whole month grid (and the time row).
constexpr int sheetMinHeight = 570;
constexpr int sheetMinHeightWithTime = 630;

// The time dial: the hour and minute boxes over the dial face, AM/PM beside them.
constexpr int dialTop = Spacing::xl;  // room between the sheet's divider and the digits
constexpr int digitBoxWidth = 96;
constexpr int digitBoxHeight = 64;
constexpr int digitGap = 28;  // between the hour and the minute box, holding the colon
constexpr double digitBoxRadius = Radius::control;
constexpr int periodWidth = 52;
constexpr int periodHeight = 31;
constexpr int periodGap = 2;
constexpr int periodRight = Spacing::xs;  // the AM/PM pair from the dial's right edge
constexpr double periodRadius = 6;
constexpr double selectedFill = 0.16;  // the primary colour's share behind a selected box
constexpr int faceTop = 84;            // from the digits' top to the face's top
constexpr int faceSide = 256;
constexpr int faceHitSlop = Spacing::sm;  // a press this far outside the face still turns the hand
constexpr int numberInset = 22;           // the outer numbers' circle inside the face's edge
constexpr double innerRingShare = 0.62;   // the inner (13-24) ring's radius as a share of the outer
constexpr int handWidth = 2;
constexpr double hubRadius = 4;
constexpr double knobRadius = 20;
constexpr int outerNumberBox = 40;
constexpr int innerNumberBox = 36;
constexpr int width24h = 300;
constexpr int width12h = 380;
constexpr int height = 384;
}  // namespace qw::DatePickerMetrics
