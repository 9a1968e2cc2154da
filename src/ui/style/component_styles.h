#pragma once
#include <QColor>
#include <optional>

#include "ui/style/metrics.h"
#include "ui/style/palette.h"

// The look of each component as a plain struct, with the program's default styles beside
// it. A component takes its style by reference; a variant is just another style.
namespace qw {

// A role at a fraction of its opacity (tinted fills, soft glows).
ColorRole tinted(const ColorRole& role, double alpha);
// Fully transparent in both modes.
const ColorRole& transparentRole();

struct ButtonStyle {
    ColorRole background;       // active, at rest
    ColorRole backgroundHover;  // active, hovered or pressed
    std::optional<ColorRole> border;
    ColorRole content;      // label, icon and spinner
    ColorRole busyContent;  // while loading (the fill is the inactive grey)
    bool shadow = false;    // soft shadow while active and not pressed
    ColorRole inactiveBackground = Palette::raised;
    ColorRole inactiveBorder = Palette::border;
    ColorRole disabledContent = Palette::disabledText;
    double borderWidth = 1.5;
    double radius = Radius::control;
};

namespace ButtonStyles {
const ButtonStyle& primary();
const ButtonStyle& outline();  // secondary and outline look the same
// An outline whose icon takes the main text colour (a menu's dots).
const ButtonStyle& menuOutline();
const ButtonStyle& ghost();
const ButtonStyle& danger();
// Red text on no fill: a destructive action that stays quiet beside the content.
const ButtonStyle& dangerText();
const ButtonStyle& success();
}  // namespace ButtonStyles

// A form field's box, border and text colours.
struct FieldStyle {
    ColorRole fill = Palette::surface;
    ColorRole disabledFill = Palette::raised;
    ColorRole border = Palette::border;
    ColorRole focus = Palette::primary;
    ColorRole error = Palette::danger;
    ColorRole text = Palette::textPrimary;
    ColorRole disabledText = Palette::disabledText;
    ColorRole label = Palette::textSecondary;
    ColorRole placeholder = Palette::textMuted;
    double radius = Radius::control;
    double glowAlpha = 0.10;
    double glowOffsetY = 2;
    double glowBlur = Spacing::sm;
    int prefixIcon = IconSize::lg;
    int errorIcon = IconSize::xs;
    int errorIconGap = Spacing::xs;
};
const FieldStyle& defaultFieldStyle();

// A toast card of one kind: its accent, and the card around it.
struct ToastStyle {
    ColorRole accent;
    ColorRole card = Palette::surface;
    ColorRole closeFill = Palette::raised;
    ColorRole closeIcon = Palette::textSecondary;
    ColorRole shadow = Palette::toastShadow;
    double radius = Radius::card;
};
namespace ToastStyles {
const ToastStyle& success();
const ToastStyle& error();
const ToastStyle& warning();
const ToastStyle& info();
}  // namespace ToastStyles

// A full-width coloured strip at the top of the content (offline, stuck records, update).
struct BannerStyle {
    ColorRole fill;
    ColorRole content = Palette::onAccent;
    ColorRole hover = Palette::onAccentOverlay;
    ColorRole pressed = Palette::onAccentPressed;
};
namespace BannerStyles {
const BannerStyle& offline();
const BannerStyle& stuck();
const BannerStyle& update();
}  // namespace BannerStyles

// A choice chip: chosen, the primary colour at `fill` under a border at `border`, its label in
// `chosenLabel`; at rest, `restFill` with the neutral border. Label weights chosen and at rest
// (0: the label style's own); a change of the choice fades over fadeMs (0: at once).
struct ChoiceChipStyle {
    double fill = 0.12;
    double border = 1;
    int chosenWeight = 0;
    int restWeight = 0;
    int fadeMs = 0;
    ColorRole restFill = Palette::background;
    ColorRole chosenLabel = Palette::primary;
};
namespace ChoiceChipStyles {
const ChoiceChipStyle& plain();         // date picks and most choices
const ChoiceChipStyle& strongName();    // a name among names (document fonts): bold when chosen
const ChoiceChipStyle& quickTitle();    // the job form's quick titles
const ChoiceChipStyle& statusFilter();  // a list's status filter, on the surface colour
const ChoiceChipStyle& dateFilter();    // a list's date range chip, lightly tinted while set
const ChoiceChipStyle& filled();        // a line's tax rate: the chosen chip solid, label on the accent
}  // namespace ChoiceChipStyles

// A small hint laid over the page next to what it explains (the tapped record number).
// Drawn in the page's inverse so it stands out on cards and on the page alike.
struct HintBubbleStyle {
    ColorRole fill = Palette::textPrimary;
    ColorRole text = Palette::surface;
    double radius = Radius::sm;
    int padH = Spacing::md;
    int padV = Spacing::sm;
    int gap = Spacing::xs;  // between the anchor and the bubble
    int maxWidth = 280;     // longer hints wrap
    int maxLines = 4;
};
const HintBubbleStyle& defaultHintBubbleStyle();

// The short bar at the top of a sheet that says it can be dragged, and the room around it.
struct DragHandleStyle {
    ColorRole color;
    int width;
    int above;
    int below;
    int height = Spacing::xs;
    double radius = Radius::hairline;
};
namespace DragHandleStyles {
const DragHandleStyle& sheet();     // bottom sheets (pickers, confirmations, action lists)
const DragHandleStyle& quickAdd();  // the frosted step-by-step sheet
const DragHandleStyle& history();   // the sheets of a record's history
}  // namespace DragHandleStyles

}  // namespace qw
