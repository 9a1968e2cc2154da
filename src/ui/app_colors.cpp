#include "ui/app_colors.h"

#include "ui/theme_service.h"

#include <algorithm>

namespace qw {

QColor ColorPair::current() const { return forMode(ThemeService::instance().isDark()); }

namespace AppColors {
ColorPair backgroundPair() { return {QColor(0x0A, 0x0F, 0x1A), QColor(0xF8, 0xFA, 0xFC)}; }
ColorPair surfacePair() { return {QColor(0x11, 0x18, 0x27), QColor(0xFF, 0xFF, 0xFF)}; }
ColorPair textPrimaryPair() { return {QColor(0xE2, 0xE8, 0xF0), QColor(0x33, 0x41, 0x55)}; }
ColorPair textSecondaryPair() { return {QColor(0x94, 0xA3, 0xB8), QColor(0x64, 0x74, 0x8B)}; }
ColorPair textMutedPair() { return {QColor(0x64, 0x74, 0x8B), QColor(0x94, 0xA3, 0xB8)}; }
ColorPair borderPair() { return {QColor(0x1F, 0x29, 0x37), QColor(0xE2, 0xE8, 0xF0)}; }

QColor background() { return backgroundPair().current(); }
QColor surface() { return surfacePair().current(); }
QColor textPrimary() { return textPrimaryPair().current(); }
QColor textSecondary() { return textSecondaryPair().current(); }
QColor textMuted() { return textMutedPair().current(); }
QColor primary() { return QColor(0x25, 0x63, 0xEB); }
QColor border() { return borderPair().current(); }
QColor shadowColor() { return ThemeService::instance().isDark() ? QColor(0, 0, 0, 102) : QColor(0, 0, 0, 20); }
}  // namespace AppColors

QColor withAlpha(const QColor& c, double a) {
    QColor out = c;
    out.setAlphaF(std::clamp(c.alphaF() * a, 0.0, 1.0));
    return out;
}

QColor blendOver(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()), 1.0);
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

}  // namespace qw
