#pragma once
#include <QColor>

namespace qw {

// The type scale's palette (values from ui/style/palette.h); each role follows the current mode.
namespace AppColors {
QColor background();
QColor surface();
QColor textPrimary();
QColor textSecondary();
QColor textMuted();
QColor primary();
QColor border();

// The warning accent used across components.
QColor warning();
// The theme shadow colour: black at 40 % (dark) or 8 % (light).
QColor shadowColor();
}  // namespace AppColors

// A colour with its opacity multiplied by a (0..1).
QColor withAlpha(const QColor& c, double a);
// Colour `top` at its alpha laid over the opaque `bottom`, as an opaque colour.
QColor blendOver(const QColor& top, const QColor& bottom);
// Linear blend from a to b by t (0..1).
QColor lerpColor(const QColor& a, const QColor& b, double t);

}  // namespace qw
