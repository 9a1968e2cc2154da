/*
 * Carries a photo's side from one build to the next, calling `place` either once with the final
 * side or repeatedly while an animation runs from the old side to the new.
 */
#include "features/vehicles/photo_side_tween.h"

#include "ui/motion.h"
#include "ui/style/vehicle_style.h"

#include <QVariantAnimation>

namespace qw {

PhotoSideTween::PhotoSideTween(QEasingCurve curve) : curve_(std::move(curve)) {}

void PhotoSideTween::follow(QObject* owner, int side, std::function<void(int)> place, bool animate) {
    // Read before the stop and before `side_` changes: a resize from 100 to 200 caught at 140
    // starts the next at 140. The first call has no earlier side, so it places without motion.
    const bool moving = resize_ && resize_->state() == QAbstractAnimation::Running;
    const int from = moving ? resize_->currentValue().toInt() : side_.value_or(side);
    // The last build goes: its resize must not place it any more.
    if (resize_) resize_->stop();
    side_ = side;
    if (!animate || from == side || Motion::reduced()) {
        place(side);
        return;
    }
    place(from);
    auto* resize = new QVariantAnimation(owner);
    resize->setDuration(VehicleMetrics::photoResizeMs);
    resize->setEasingCurve(curve_);
    resize->setStartValue(from);
    resize->setEndValue(side);
    QObject::connect(resize, &QVariantAnimation::valueChanged, owner,
                     [place = std::move(place)](const QVariant& v) { place(v.toInt()); });
    resize_ = resize;
    resize->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace qw
