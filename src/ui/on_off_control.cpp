/*
 * Holds an on/off flag that setOn changes with a repaint but without running the tap action, and
 * draws the outlined box in either state.
 */
#include "ui/on_off_control.h"

#include "ui/app_colors.h"
#include "ui/style/palette.h"

#include <QPainter>

namespace qw {

OnOffControl::OnOffControl(bool on, double radius, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), on_(on), radius_(radius) {
    setOnTap(std::move(onTap));
}

void OnOffControl::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

QColor OnOffControl::paintOutline(QPainter& p, const QRectF& box, const Outline& look) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(on_ ? withAlpha(look.tone, look.borderAlpha) : Palette::border(), 1));
    p.setBrush(on_ ? withAlpha(look.tone, look.fillAlpha) : look.offFill);
    // Half a pixel in on each side keeps the 1 px stroke inside the box and on whole pixels.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    return on_ ? look.tone : Palette::textSecondary();
}

}  // namespace qw
