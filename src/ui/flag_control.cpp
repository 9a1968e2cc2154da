#include "ui/flag_control.h"

#include "ui/motion.h"

#include <QMouseEvent>
#include <QVariantAnimation>

namespace qw {

FlagControl::FlagControl(Follows follows, int ms, QWidget* parent)
    : PaintedControl(parent), follows_(follows), ease_(new QVariantAnimation(this)) {
    ease_->setDuration(ms);
    ease_->setEasingCurve(Motion::easeOutCubic());
    ease_->setStartValue(0.0);
    ease_->setEndValue(0.0);
    connect(ease_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    if (follows_ == Follows::hover) setAttribute(Qt::WA_Hover);
}

double FlagControl::flagProgress() const {
    return ease_->state() == QAbstractAnimation::Running ? ease_->currentValue().toDouble()
                                                         : ease_->endValue().toDouble();
}

void FlagControl::setFlag(bool on) {
    if (flag_ == on) return;
    flag_ = on;
    const double from = flagProgress();
    ease_->stop();
    ease_->setStartValue(from);
    ease_->setEndValue(on ? 1.0 : 0.0);
    if (!Motion::reduced()) ease_->start();
    update();
}

void FlagControl::enterEvent(QEnterEvent* e) {
    if (follows_ == Follows::hover) setFlag(true);
    PaintedControl::enterEvent(e);
}

void FlagControl::leaveEvent(QEvent* e) {
    if (follows_ == Follows::hover) setFlag(false);
    PaintedControl::leaveEvent(e);
}

void FlagControl::mousePressEvent(QMouseEvent* e) {
    PaintedControl::mousePressEvent(e);
    // The base ignores a press it does not take (no action, a right button, off the box).
    if (follows_ == Follows::press && e->isAccepted()) setFlag(true);
}

void FlagControl::mouseReleaseEvent(QMouseEvent* e) {
    if (follows_ == Follows::press) setFlag(false);
    PaintedControl::mouseReleaseEvent(e);
}

void FlagControl::hideEvent(QHideEvent* e) {
    // A press or a pointer cannot end on a hidden control; it comes back at rest.
    setFlag(false);
    PaintedControl::hideEvent(e);
}

}  // namespace qw
