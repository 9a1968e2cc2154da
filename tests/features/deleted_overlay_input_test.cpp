// While the deleted-record animation plays, no pointer input reaches the
// screen behind it: not its controls and not the screen itself.
#include "features/framework/deleted_elsewhere.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace qw {
namespace {

// A screen that counts the pointer events that reach it (a scroll area would scroll).
class Screen : public QWidget {
public:
    int events = 0;

protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu: ++events; break;
        default: break;
        }
        return QWidget::event(e);
    }
};

TEST(DeletedElsewhereOverlayInput, EveryPointerEventStopsAtTheOverlay) {
    test::AnimClock clock;
    Screen screen;
    screen.resize(600, 500);
    int clicks = 0;
    auto* button = new QPushButton("Save", &screen);
    button->setGeometry(20, 20, 200, 60);
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto* overlay = new OverlayNoticeCard("Job 1042", &screen);
    screen.show();
    overlay->start();
    clock.advance(300);

    const QPointF at = button->geometry().center();
    QWidget* hit = screen.childAt(at.toPoint());
    ASSERT_EQ(hit, overlay) << "the overlay lies over the button";
    // Sent the way the application delivers them: to the widget under the
    // pointer, passed on to its parent when ignored.
    auto send = [&](QEvent* e) { QApplication::sendEvent(hit, e); };
    const QPointF global = hit->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QWheelEvent wheel(at, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at.toPoint(), global.toPoint());
    for (QEvent* e : std::initializer_list<QEvent*>{&press, &move, &release, &twice, &wheel, &menu}) send(e);

    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(screen.events, 0) << "an ignored event would have gone on to the screen";
}

}  // namespace
}  // namespace qw
