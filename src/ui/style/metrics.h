#pragma once
#include <QEasingCurve>

// Sizes and timings of the look, in logical pixels and milliseconds. Screens take their
// gaps, corners and heights from here instead of typing numbers.
namespace qw {

namespace Spacing {
constexpr int xxs = 2;
constexpr int xs = 4;
constexpr int sm = 8;
constexpr int md = 12;
constexpr int lg = 16;
constexpr int xl = 20;
constexpr int xxl = 24;
constexpr int xxxl = 32;
constexpr int huge = 48;
// Half steps, where the look sets a gap between two steps of the scale.
constexpr int xsPlus = 6;
constexpr int smPlus = 10;
constexpr int mdPlus = 14;
}  // namespace Spacing

namespace Radius {
constexpr int hairline = 2;  // drag handle
constexpr int sm = 8;        // small buttons in banners
constexpr int control = 10;  // buttons, chips, input rows
constexpr int card = 12;     // cards, input fields, icon boxes
constexpr int panel = 16;    // auth card, toast, dialog
constexpr int sheet = 24;    // top corners of a bottom sheet
}  // namespace Radius

namespace ControlHeight {
constexpr int small = 34;
constexpr int medium = 42;
constexpr int large = 48;
constexpr int textButton = 32;  // a text-only button (a notice's acknowledge)
}  // namespace ControlHeight

namespace IconSize {
constexpr int xs = 14;
constexpr int sm = 16;
constexpr int md = 18;
constexpr int lg = 20;
constexpr int xl = 24;
constexpr int hero = 48;  // the icon of an empty or progress card
}  // namespace IconSize

namespace Layout {
constexpr int sidebarWidth = 250;
constexpr int sheetMaxWidth = 640;    // a bottom sheet on a wide window
constexpr int confirmMaxWidth = 480;  // the confirm sheet's content
constexpr int toastMaxWidth = 500;
constexpr int authCardWidth = 450;
constexpr int scrollBarExtent = 8;
constexpr int focusRingWidth = 2;
constexpr int hairline = 1;  // a divider, or a panel's border
// Extra room under a text clamped to some lines, so the last line's descenders show.
constexpr int clampedTextSlack = 2;
// A form field's box sits this far inside its widget at the sides, leaving room for its
// glow; a full-width button in a form keeps the same inset so their edges line up.
constexpr int fieldSideInset = 4;
// Above and below the box the field keeps room for the glow that shows while it is focused.
constexpr int fieldGlowTop = 2;
constexpr int fieldGlowBottom = 6;
constexpr int minWindowWidth = 1024;
constexpr int minWindowHeight = 768;
// A sheet's or dialog's content keeps this far from its sides.
constexpr int sheetSidePadding = 24;
// The width a centred message screen (not found, update required, a verification step)
// keeps its column to.
constexpr int messageColumnWidth = 480;
// The app's mark or a screen's badge above a centred title.
constexpr int heroMarkSide = 72;
// The smallest side of an icon-only button (a show-password eye).
constexpr int iconTapTarget = 44;
}  // namespace Layout

namespace Durations {
constexpr int themeFade = 150;         // cross-fade when the theme changes
constexpr int colorFade = 150;         // hover / state colour changes of controls
constexpr int press = 100;             // press scale of buttons
constexpr int longPress = 500;         // how long a press is held before it counts as a long press
constexpr int focusRing = 140;         // focus ring fade
constexpr int fieldFade = 200;         // a form field's border and label
constexpr int sheetSlide = 250;        // bottom sheet in and out
constexpr int toastEntrance = 400;     // toast slide and fade in
constexpr int toastDefault = 3000;     // how long a toast stays
constexpr int toastError = 4000;       // how long an error toast stays
constexpr int sidebarResize = 300;     // sidebar width change
constexpr int pageFade = 500;          // login and welcome pages fade in
constexpr int pageFadeOut = 240;       // and out when they are left
constexpr int spinnerTurn = 1000;      // one turn of a busy spinner
constexpr int quickSpinnerTurn = 900;  // one turn of a small inline spinner (verification, update)
}  // namespace Durations

}  // namespace qw
