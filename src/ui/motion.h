#pragma once
#include <QEasingCurve>

class QVariantAnimation;
class QWidget;
#include <functional>

namespace qw {

// Whether the desktop asks for reduced motion. Without a source of its own it answers what
// the desktop's settings portal last said (animations switched off), else no.
namespace Motion {
bool reduced();
void setReducedSource(std::function<bool()> source);
// Fed from the settings portal ("enable-animations" of the desktop interface).
void setDesktopAnimationsEnabled(bool enabled);

// The cubic curves the components use.
QEasingCurve easeIn();     // cubic 0.42, 0, 1, 1
QEasingCurve easeInOut();  // cubic 0.42, 0, 0.58, 1
QEasingCurve easeOutCubic();
QEasingCurve cubic(double x1, double y1, double x2, double y2);

// A busy spinner's endless turn (0 to 360 degrees, one turn per spinnerTurn), owned by and
// repainting `owner`; not started.
QVariantAnimation* spinnerTurn(QWidget* owner);

// A one-shot timer of `ms` counted on the animation clock (its `finished` is the timeout), so
// tests that drive the clock drive it too. A pause animation does not do: while only pauses
// run, Qt counts them on a wall-clock timer.
QVariantAnimation* clockTimer(QObject* owner, int ms);

// A damped spring from start to end (the physics of a settling drag): position and speed
// t seconds after release, and whether it has come to rest there.
struct Spring {
    double mass = 1;
    double stiffness = 0;
    double damping = 0;
    double start = 0;
    double end = 0;
    double velocity = 0;  // at t = 0, units per second
    double position(double t) const;
    double speed(double t) const;
    bool atRest(double t, double distance = 0.01, double speedTolerance = 0.01) const;
};
}  // namespace Motion

}  // namespace qw
