/*
 * Answers whether motion is reduced and supplies the easing curves, animations and spring physics
 * for the components. An installed source takes precedence over the stored desktop setting, and
 * changes to either are announced through one shared settings object. The spring is solved in
 * closed form, so position and speed can be asked for any time without stepping.
 */
#include "ui/motion.h"

#include "ui/motion_settings.h"

#include "ui/style/metrics.h"

#include <QPointF>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

namespace qw {

MotionSettings& MotionSettings::instance() {
    static MotionSettings settings;
    return settings;
}

}  // namespace qw

namespace qw::Motion {

namespace {
// Held inside a function so that it exists from the first call, even one made during static
// initialisation.
std::function<bool()>& source() {
    static std::function<bool()> s;
    return s;
}
}  // namespace

bool& desktopReduced() {
    static bool reducedByDesktop = false;
    return reducedByDesktop;
}

// The source is called on every query, so its answer may vary without being installed again.
bool reduced() { return source() ? source()() : desktopReduced(); }
void setDesktopAnimationsEnabled(bool enabled) {
    if (desktopReduced() == !enabled) return;
    desktopReduced() = !enabled;
    emit MotionSettings::instance().reducedChanged();
}
// Whether a source existed must be noted before the assignment replaces it. Function objects
// cannot be compared, so any replacement or removal is announced; clearing when none was set is
// silent.
void setReducedSource(std::function<bool()> s) {
    const bool had = bool(source());
    source() = std::move(s);
    if (had || source()) emit MotionSettings::instance().reducedChanged();
}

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

namespace {
// The offset from the end as e^(a t) times a combination of two modes: a cosine and a sine
// (underdamped), 1 and t (critical), or two exponentials (overdamped).
struct SpringSolution {
    // Under and critical damping use a as the decay rate, and w is the angular frequency of the
    // former. Overdamped, a and b are the two decay rates.
    double a, b, w;
    int kind;  // 0 under, 1 critical, 2 over
    double c1, c2;
};
// Takes the roots of mass·r² + damping·r + stiffness = 0 and fits c1 and c2 to the starting offset
// and velocity. With mass 1 and stiffness 100, damping 12 gives a = -6 and w = 8, damping 20 is
// critical, and damping 25 gives rates -5 and -20. The mass must not be zero.
SpringSolution solve(const Spring& s) {
    const double x0 = s.start - s.end;
    const double disc = s.damping * s.damping - 4 * s.mass * s.stiffness;
    const double a = -s.damping / (2 * s.mass);
    if (disc < 0) {
        const double w = std::sqrt(-disc) / (2 * s.mass);
        return {a, 0, w, 0, x0, (s.velocity - a * x0) / w};
    }
    // This case needs its own form, since w would be 0 and the other two divide by it.
    if (disc == 0) return {a, 0, 0, 1, x0, s.velocity - a * x0};
    const double w = std::sqrt(disc) / (2 * s.mass);
    const double r1 = a + w, r2 = a - w;
    const double c2 = (s.velocity - r1 * x0) / (r2 - r1);
    return {r1, r2, w, 2, x0 - c2, c2};
}
}  // namespace

double Spring::position(double t) const {
    const SpringSolution k = solve(*this);
    if (k.kind == 0) return end + std::exp(k.a * t) * (k.c1 * std::cos(k.w * t) + k.c2 * std::sin(k.w * t));
    if (k.kind == 1) return end + std::exp(k.a * t) * (k.c1 + k.c2 * t);
    return end + k.c1 * std::exp(k.a * t) + k.c2 * std::exp(k.b * t);
}

// The time derivative of position, with its sign: negative means moving towards smaller values.
double Spring::speed(double t) const {
    const SpringSolution k = solve(*this);
    if (k.kind == 0) {
        const double e = std::exp(k.a * t);
        return e * (k.a * (k.c1 * std::cos(k.w * t) + k.c2 * std::sin(k.w * t)) +
                    k.w * (k.c2 * std::cos(k.w * t) - k.c1 * std::sin(k.w * t)));
    }
    if (k.kind == 1) return std::exp(k.a * t) * (k.a * (k.c1 + k.c2 * t) + k.c2);
    return k.c1 * k.a * std::exp(k.a * t) + k.c2 * k.b * std::exp(k.b * t);
}

// Both tests are needed: an underdamped spring passes the end at speed, and stands still for an
// instant at each turning point away from it.
bool Spring::atRest(double t, double distance, double speedTolerance) const {
    return std::abs(position(t) - end) < distance && std::abs(speed(t)) < speedTolerance;
}

}  // namespace qw::Motion
