/*
 * Builds the shared default styles that components take by reference. Each getter holds a
 * function-local static, made on its first call and kept until the program ends, so the references
 * stay valid. A style stores roles with a dark and a light colour, not a resolved one, so a change
 * of theme needs no rebuild. Initialisers are positional: reordering a struct's fields in the
 * header silently shifts values here.
 */
#include "ui/style/component_styles.h"

#include "ui/style/sheet_palette.h"

#include <algorithm>

namespace qw {

// Multiplies the opacity a role already has instead of replacing it: at 0.08 an opaque colour ends
// at 0.08, a half-transparent one at 0.04. The name stays that of the source role.
ColorRole tinted(const ColorRole& role, double alpha) {
    auto scale = [alpha](QColor c) {
        c.setAlphaF(std::clamp(c.alphaF() * alpha, 0.0, 1.0));
        return c;
    };
    return {role.name, scale(role.dark), scale(role.light)};
}

const ColorRole& transparentRole() {
    static const ColorRole role{"transparent", QColor(Qt::transparent), QColor(Qt::transparent)};
    return role;
}

namespace ButtonStyles {
namespace {
// A filled button: white content; busy in light mode falls back to the secondary text
// colour, since white on the light grey of a busy button cannot be read.
ButtonStyle filled(const ColorRole& rest, const ColorRole& hover) {
    const ColorRole busy{"busyContent", Palette::onAccent.dark, Palette::textSecondary.light};
    // No border, and the shadow is on; the inactive colours keep the struct's defaults.
    return ButtonStyle{rest, hover, std::nullopt, Palette::onAccent, busy, true};
}
}  // namespace

const ButtonStyle& primary() {
    static const ButtonStyle s = filled(Palette::primary, Palette::primaryPressed);
    return s;
}
const ButtonStyle& outline() {
    static const ButtonStyle s{transparentRole(), tinted(Palette::primary, 0.08), Palette::primary, Palette::primary,
                               Palette::primary};
    return s;
}
const ButtonStyle& menuOutline() {
    static const ButtonStyle s{transparentRole(), tinted(Palette::primary, 0.08), Palette::primary,
                               Palette::textPrimary, Palette::textPrimary};
    return s;
}
const ButtonStyle& ghost() {
    static const ButtonStyle s{transparentRole(), Palette::raised, std::nullopt, Palette::primary, Palette::primary};
    return s;
}
const ButtonStyle& danger() {
    static const ButtonStyle s = filled(Palette::danger, Palette::dangerPressed);
    return s;
}
const ButtonStyle& dangerText() {
    // The lambda lets one late field be set by name while those before it keep their defaults.
    // Without it a disabled button would get the raised grey fill.
    static const ButtonStyle s = [] {
        ButtonStyle t{transparentRole(), tinted(Palette::danger, 0.08), std::nullopt, Palette::danger, Palette::danger};
        t.inactiveBackground = transparentRole();
        return t;
    }();
    return s;
}
const ButtonStyle& success() {
    static const ButtonStyle s = filled(Palette::success, Palette::successPressed);
    return s;
}
}  // namespace ButtonStyles

const FieldStyle& defaultFieldStyle() {
    // A const object without an initialiser compiles only because the fields have defaults; a new
    // plain number field needs one too.
    static const FieldStyle s;
    return s;
}

namespace ToastStyles {
const ToastStyle& success() {
    static const ToastStyle s{Palette::success};
    return s;
}
const ToastStyle& error() {
    static const ToastStyle s{Palette::danger};
    return s;
}
const ToastStyle& warning() {
    static const ToastStyle s{Palette::warning};
    return s;
}
const ToastStyle& info() {
    static const ToastStyle s{Palette::primary};
    return s;
}
}  // namespace ToastStyles

const HintBubbleStyle& defaultHintBubbleStyle() {
    static const HintBubbleStyle s;
    return s;
}

namespace DragHandleStyles {
const DragHandleStyle& sheet() {
    static const DragHandleStyle s{Palette::border, 40, Spacing::smPlus, Spacing::xsPlus};
    return s;
}
const DragHandleStyle& quickAdd() {
    static const DragHandleStyle s{SheetPalette::handle, 44, Spacing::md, Spacing::xs};
    return s;
}
const DragHandleStyle& history() {
    static const DragHandleStyle s{Palette::border, 40, Spacing::md, Spacing::md};
    return s;
}
}  // namespace DragHandleStyles

namespace BannerStyles {
const BannerStyle& offline() {
    static const BannerStyle s{Palette::offlineBanner};
    return s;
}
const BannerStyle& stuck() {
    static const BannerStyle s{Palette::stuckBanner};
    return s;
}
const BannerStyle& update() {
    // Replaces the default hover tint; the pressed tint stays the default.
    static const BannerStyle s{Palette::primary, Palette::onAccent, Palette::onAccentFaint};
    return s;
}
}  // namespace BannerStyles

namespace ChoiceChipStyles {
const ChoiceChipStyle& plain() {
    static const ChoiceChipStyle s{};
    return s;
}
const ChoiceChipStyle& strongName() {
    static const ChoiceChipStyle s{0.15, 0.5, 700, 500};
    return s;
}
const ChoiceChipStyle& quickTitle() {
    static const ChoiceChipStyle s{0.15, 1, 600, 500, 150};
    return s;
}
const ChoiceChipStyle& statusFilter() {
    // The two zeros keep the label style's own weight; they are spelled out only to reach the fade
    // and the rest fill.
    static const ChoiceChipStyle s{0.15, 1, 0, 0, 200, Palette::surface};
    return s;
}
const ChoiceChipStyle& dateFilter() {
    static const ChoiceChipStyle s{0.10};
    return s;
}
const ChoiceChipStyle& filled() {
    // At full primary fill the default primary label would vanish, hence the onAccent label.
    static const ChoiceChipStyle s{1, 1, 600, 400, 0, Palette::background, Palette::onAccent};
    return s;
}
}  // namespace ChoiceChipStyles

}  // namespace qw
