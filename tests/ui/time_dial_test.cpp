#include <QMouseEvent>

#include "ui/date_picker.h"
#include "ui/style/date_picker_metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"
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

// The pixel of an area that stands out most from the colour behind it: where the text is inked
// fully, its colour.
QColor inkIn(const QImage& shot, const QRect& area, const QColor& behind) {
    QColor ink = behind;
    int most = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const int d = std::abs(c.red() - behind.red()) + std::abs(c.green() - behind.green()) +
                          std::abs(c.blue() - behind.blue());
            if (d > most) {
                most = d;
                ink = c;
            }
        }
    return ink;
}

class TimeDialLook : public test::UiFixture {};

// Values not chosen, on the face and in the header, are drawn in the muted text colour of the theme.
TEST_F(TimeDialLook, UnchosenValuesAreMuted) {
    const struct {
        ThemeMode mode;
        QColor muted;
    } cases[] = {{ThemeMode::light, QColor("#64748B")}, {ThemeMode::dark, QColor("#94A3B8")}};
    namespace M = DatePickerMetrics;
    for (const auto& c : cases) {
        ThemeService::instance().setMode(c.mode);
        const bool dark = c.mode == ThemeMode::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        TimeDial dial(QTime(10, 0), false);
        dial.resize(dial.sizeHint());
        const QImage shot = dial.grab().toImage();
        // "12" at the top of the face, and the minute box while the hour is being chosen.
        const QPointF top = dial.dialCenter() - QPointF(0, dial.dialRadius() - M::numberInset);
        const QRect twelve = QRectF(top - QPointF(12, 10), QSizeF(24, 20)).toRect();
        const QRect minutes(dial.width() / 2 + M::digitGap / 2, M::dialTop, M::digitBoxWidth, M::digitBoxHeight);
        for (const QRect& area : {twelve, minutes.adjusted(8, 8, -8, -8)}) {
            const QColor ink = inkIn(shot, area, Palette::raised.forMode(dark));
            EXPECT_NEAR(ink.red(), c.muted.red(), 6) << ink.name().toStdString();
            EXPECT_NEAR(ink.green(), c.muted.green(), 6) << ink.name().toStdString();
            EXPECT_NEAR(ink.blue(), c.muted.blue(), 6) << ink.name().toStdString();
        }
    }
}

}  // namespace
}  // namespace qw
