#include <QMouseEvent>

#include "ui/date_picker.h"
#include "ui_test_support.h"

namespace qw {
namespace {

void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A direction on the dial (0 = 12 o'clock, clockwise, in degrees) at a share of its radius.
QPointF onDial(const TimeDial& dial, double degrees, double share) {
    const double a = degrees * M_PI / 180.0;
    const double r = dial.dialRadius() * share;
    return dial.dialCenter() + QPointF(r * std::sin(a), -r * std::cos(a));
}

TEST(TimeDialHeader, FollowsTheHandThroughADragEvenOffTheFace) {
    struct Case {
        const char* what;
        bool use24h;
        QTime start;
        double pressAt, dragTo;  // degrees
        double dragShare;        // of the radius; above 1 is off the face
        const char* hourWhileDragging;
        const char* minuteAfter;  // after a second drag to 6 o'clock beyond the face
    };
    const Case cases[] = {
        {"24 h, outer ring", true, QTime(10, 0), 90, 240, 0.85, "08", "30"},
        {"24 h, off the face", true, QTime(10, 0), 90, 150, 1.6, "05", "30"},
        {"12 h keeps the afternoon", false, QTime(15, 0), 0, 270, 1.6, "09", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeDial dial(c.start, c.use24h);
        dial.resize(dial.sizeHint() + QSize(200, 200));
        send(&dial, QEvent::MouseButtonPress, onDial(dial, c.pressAt, 0.85), Qt::LeftButton);
        send(&dial, QEvent::MouseMove, onDial(dial, c.dragTo, c.dragShare), Qt::LeftButton);
        EXPECT_EQ(dial.hourText(), QString::fromLatin1(c.hourWhileDragging));
        EXPECT_EQ(dial.stage(), TimeDial::Stage::hour);
        send(&dial, QEvent::MouseButtonRelease, onDial(dial, c.dragTo, c.dragShare), Qt::NoButton);
        EXPECT_EQ(dial.stage(), TimeDial::Stage::minute);
        EXPECT_EQ(dial.hourText(), QString::fromLatin1(c.hourWhileDragging));
        EXPECT_EQ(dial.minuteText(), QStringLiteral("00"));

        send(&dial, QEvent::MouseButtonPress, onDial(dial, 30, 0.85), Qt::LeftButton);
        EXPECT_EQ(dial.minuteText(), QStringLiteral("05"));
        send(&dial, QEvent::MouseMove, onDial(dial, 180, 1.5), Qt::LeftButton);
        EXPECT_EQ(dial.minuteText(), QString::fromLatin1(c.minuteAfter));
        send(&dial, QEvent::MouseButtonRelease, onDial(dial, 180, 1.5), Qt::NoButton);
        // A drag that starts off the face moves nothing.
        send(&dial, QEvent::MouseButtonPress, onDial(dial, 90, 1.6), Qt::LeftButton);
        send(&dial, QEvent::MouseMove, onDial(dial, 90, 0.85), Qt::LeftButton);
        EXPECT_EQ(dial.minuteText(), QString::fromLatin1(c.minuteAfter));
        send(&dial, QEvent::MouseButtonRelease, onDial(dial, 90, 0.85), Qt::NoButton);
    }
}

}  // namespace
}  // namespace qw
