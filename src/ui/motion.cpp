#include "ui/motion.h"

#include "ui/style/metrics.h"

#include <QPointF>
#include <QVariantAnimation>
#include <QWidget>

namespace qw::Motion {

namespace {
std::function<bool()>& source() {
    static std::function<bool()> s;
    return s;
}
}  // namespace

bool& desktopReduced() {
    static bool reducedByDesktop = false;
    return reducedByDesktop;
}

bool reduced() { return source() ? source()() : desktopReduced(); }
void setDesktopAnimationsEnabled(bool enabled) { desktopReduced() = !enabled; }
void setReducedSource(std::function<bool()> s) { source() = std::move(s); }

QEasingCurve cubic(double x1, double y1, double x2, double y2) {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return c;
}
QEasingCurve easeIn() { return cubic(0.42, 0, 1, 1); }
QEasingCurve easeInOut() { return cubic(0.42, 0, 0.58, 1); }
QEasingCurve easeOutCubic() { return QEasingCurve(QEasingCurve::OutCubic); }

QVariantAnimation* spinnerTurn(QWidget* owner) {
    auto* turn = new QVariantAnimation(owner);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(Durations::spinnerTurn);
    turn->setLoopCount(-1);
    QObject::connect(turn, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return turn;
}

QVariantAnimation* clockTimer(QObject* owner, int ms) {
    auto* timer = new QVariantAnimation(owner);
    timer->setStartValue(0.0);
    timer->setEndValue(1.0);
    timer->setDuration(ms);
    return timer;
}

}  // namespace qw::Motion
