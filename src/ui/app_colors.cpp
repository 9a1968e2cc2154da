/*
 * Looks up colour roles in the palette at each call and offers three helpers for mixing colours. A
 * stored QColor does not follow a later mode change; ask again instead.
 */
#include "ui/app_colors.h"

#include "ui/style/palette.h"

#include <algorithm>

namespace qw {

namespace AppColors {
QColor background() { return Palette::background(); }
QColor surface() { return Palette::surface(); }
QColor textPrimary() { return Palette::textPrimary(); }
QColor textSecondary() { return Palette::textSecondary(); }
QColor textMuted() { return Palette::textMuted(); }
QColor primary() { return Palette::primary(); }
QColor border() { return Palette::border(); }
QColor shadowColor() { return Palette::shadow(); }
QColor warning() { return Palette::warning(); }
}  // namespace AppColors

// Scales the existing opacity: 0.4 with a = 0.5 gives 0.2.
QColor withAlpha(const QColor& c, double a) {
    QColor out = c;
    out.setAlphaF(std::clamp(c.alphaF() * a, 0.0, 1.0));
    return out;
}

// The alpha of `bottom` is not read. Black at 40 % over white gives 0 * 0.4 + 1 * 0.6 = 0.6 per
// channel.
QColor blendOver(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()), 1.0);
}

// Alpha is blended like the other channels, and t outside 0..1 gives an end colour.
QColor lerpColor(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

}  // namespace qw
