/*
 * Gives a scroll area the app's style, touch dragging and wheel handling, and styles it again on
 * each theme change. An area that only scrolls sideways is treated as a strip: its height comes
 * from its content, and eventFilter asks for a new layout when that content changes.
 */
#include "ui/lists/app_scroll_area.h"

#include "ui/style/metrics.h"
#include "ui/style/style_sheets.h"
#include "ui/theme_service.h"

#include <QEvent>
#include <QScrollBar>
#include <QScroller>
#include <QWheelEvent>

namespace qw {

const AppScrollBehavior& AppScrollBehavior::shared() {
    static const AppScrollBehavior behavior;
    return behavior;
}

AppScrollArea::AppScrollArea(QWidget* child, Qt::Orientations directions, QWidget* parent)
    : QScrollArea(parent), directions_(directions) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(directions & Qt::Horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(directions & Qt::Vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (sidewaysOnly()) setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (child) {
        setWidget(child);
        child->installEventFilter(this);
    }
    StyleSheets::applyAppScrollArea(this);
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { StyleSheets::applyAppScrollArea(this); });
    if (behavior().touchDrags) QScroller::grabGesture(viewport(), QScroller::TouchGesture);
}

QSize AppScrollArea::sizeHint() const {
    QSize s = QScrollArea::sizeHint();
    // Room for the bar is reserved whether or not it shows, so the height stays the same when it
    // appears.
    if (sidewaysOnly() && widget()) s.setHeight(widget()->sizeHint().height() + Layout::scrollBarExtent);
    return s;
}

QSize AppScrollArea::minimumSizeHint() const {
    QSize s = QScrollArea::minimumSizeHint();
    if (sidewaysOnly() && widget()) s.setHeight(widget()->sizeHint().height() + Layout::scrollBarExtent);
    return s;
}

void AppScrollArea::wheelEvent(QWheelEvent* e) {
    // A mouse wheel only turns vertically; on a sideways strip that turn moves it sideways.
    if (sidewaysOnly() && behavior().wheelScrollsSideways && e->angleDelta().x() == 0 && e->angleDelta().y() != 0) {
        QScrollBar* bar = horizontalScrollBar();
        const int before = bar->value();
        // A usual wheel notch of 120 moves three single steps: with a step of 20, that is 60 px.
        // Turning up gives a positive delta and lowers the value.
        bar->setValue(before - e->angleDelta().y() * bar->singleStep() / 40);
        // At either end the bar cannot move, so the event is left unaccepted and a scrolling
        // parent can take it.
        e->setAccepted(bar->value() != before);
        return;
    }
    QScrollArea::wheelEvent(e);
}

bool AppScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // The strip's height follows its content's.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace qw
