#pragma once
#include <QEasingCurve>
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
}  // namespace Motion

}  // namespace qw
