#include "ui/tour_step_card.h"

#include "ui/motion.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace qw {

TourCardEntrance tourCardEntrance(double t) {
    static const QEasingCurve curve = Motion::cubic(0.215, 0.61, 0.355, 1.0);
    const double e = curve.valueForProgress(std::clamp(t, 0.0, 1.0));
    return {e, TourCard::kEntranceStartScale + (1.0 - TourCard::kEntranceStartScale) * e};
}

std::optional<double> tourCardPlacement(double availableWidth, std::optional<double> targetCentreX) {
    if (!std::isfinite(availableWidth) || availableWidth <= TourCard::kRealignAboveWidth) return std::nullopt;
    double f = 0.5;
    if (targetCentreX && std::isfinite(*targetCentreX)) f = std::clamp(*targetCentreX / availableWidth, 0.0, 1.0);
    return 2 * f - 1;
}

std::optional<double> tourTargetCentreX(const QWidget* target) {
    if (!target || !target->isVisible() || target->width() <= 0 || target->height() <= 0) return std::nullopt;
    const QWidget* top = target->window();
    return target->mapTo(top, QPointF(target->width() / 2.0, 0)).x();
}

void TourStepAdvance::advanceTourStep() {
    if (advancing_) return;
    advancing_ = true;
    if (advance_) advance_();
}

}  // namespace qw
