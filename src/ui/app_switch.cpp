/*
 * Paints a two-state switch and flips it on a tap, using PaintedControl for the input. The
 * constructor wires the tap to toggle, which reports to the owner's callback, while setOn changes
 * the state silently.
 */
#include "ui/app_switch.h"

#include "ui/style/input_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QPainter>

namespace qw {

AppSwitch::AppSwitch(bool on, std::function<void(bool)> onChange, QWidget* parent)
    : PaintedControl(parent), on_(on), onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("appSwitch"));
    setOnTap([this] { toggle(); });
    setFixedSize(sizeHint());
}

void AppSwitch::toggle() {
    // The state changes before the callback runs, so an owner that asks isOn() from it gets the
    // new value.
    on_ = !on_;
    update();
    if (onChange_) onChange_(on_);
}

void AppSwitch::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

QSize AppSwitch::sizeHint() const { return {InputMetrics::switchWidth, InputMetrics::switchHeight}; }

CornerRadii AppSwitch::boxRadius() const { return CornerRadii::all(InputMetrics::switchHeight / 2.0); }

void AppSwitch::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(on_ ? Palette::primary() : Palette::raised());
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // The knob keeps the same gap on all sides: a box 24 high with a gap of 4 would give a
    // diameter of 16.
    const double d = box.height() - 2 * Spacing::xs;
    const double x = on_ ? box.right() - Spacing::xs - d : box.left() + Spacing::xs;
    p.setBrush(on_ ? Palette::onAccent() : Palette::textSecondary());
    p.drawEllipse(QRectF(x, box.top() + Spacing::xs, d, d));
}

}  // namespace qw
