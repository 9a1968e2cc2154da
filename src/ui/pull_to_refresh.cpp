/*
 * Watches the mouse events of a scroll area's viewport and turns a long enough downward drag into
 * one run of an asynchronous refresh. eventFilter() measures the drag in pressY_ and pull_, and on
 * release hands over to start(), which shows the spinner and launches a detached coroutine.
 * refreshing_ blocks a second run until that coroutine has ended.
 */
#include "ui/pull_to_refresh.h"

#include "core/async.h"
#include "ui/display/display_kit.h"
#include "ui/style/sheet_metrics.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

namespace qw {

using namespace SheetMetrics;

// `area` must not be null: it becomes the parent and its viewport is read at once. The filter sits
// on the viewport because that is where a scroll area receives its mouse events.
PullToRefresh::PullToRefresh(QAbstractScrollArea* area, std::function<QCoro::Task<void>()> refresh)
    : QObject(area), area_(area), viewport_(area->viewport()), refresh_(std::move(refresh)) {
    viewport_->installEventFilter(this);
}

QWidget* PullToRefresh::indicator() const { return indicator_; }

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    // Only the pointer events of the viewport: the area itself is not touched for the others,
    // which also arrive while the area is being destroyed.
    const QEvent::Type type = event->type();
    if (watched != viewport_ ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return false;
    QScrollBar* bar = area_->verticalScrollBar();
    switch (type) {
    case QEvent::MouseButtonPress:
        // Only a press at the very top arms the gesture; otherwise pressY_ stays empty and the
        // moves that follow are ignored.
        if (bar->value() == bar->minimum()) pressY_ = static_cast<QMouseEvent*>(event)->position().y();
        break;
    case QEvent::MouseMove:
        // Measured from the press and clamped at zero: a press at 100 and a move to 180 give 80, a
        // move back up to 90 gives 0.
        if (pressY_) pull_ = std::max(0.0, static_cast<QMouseEvent*>(event)->position().y() - *pressY_);
        break;
    case QEvent::MouseButtonRelease:
        if (pressY_) {
            // Decided before pull_ is cleared, and the gesture is reset before start() runs.
            const bool far = pull_ >= refreshPull;
            pressY_.reset();
            pull_ = 0;
            if (far) start();
        }
        break;
    default: break;
    }
    return false;
}

void PullToRefresh::showIndicator(bool shown) {
    if (shown && !indicator_) {
        indicator_ = new SpinnerView(refreshIndicatorSide, refreshStroke, area_);
        indicator_->setObjectName(QStringLiteral("pullToRefreshIndicator"));
        indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (!indicator_) return;
    if (shown) {
        // The spinner is a child of the area, as the viewport is, so the viewport's geometry is
        // already in the right coordinates. It is read on each showing because the area may have
        // been resized.
        const QRect port = area_->viewport()->geometry();
        indicator_->setGeometry(port.center().x() - refreshIndicatorSide / 2, port.top() + refreshIndicatorTop,
                                refreshIndicatorSide, refreshIndicatorSide);
        indicator_->raise();
    }
    indicator_->setVisible(shown);
}

void PullToRefresh::start() {
    if (refreshing_ || !refresh_) return;
    refreshing_ = true;
    showIndicator(true);
    // Callback and pointer are passed as parameters, not captured: parameters are copied into the
    // coroutine's frame, while captures would die with `run` when start() returns, before a
    // suspended refresh resumes.
    auto run = [](std::function<QCoro::Task<void>()> refresh, QPointer<PullToRefresh> self) -> QCoro::Task<void> {
        // The flag and the arc are cleared however the refresh ends.
        struct Done {
            QPointer<PullToRefresh> self;
            ~Done() {
                if (!self) return;
                self->refreshing_ = false;
                self->showIndicator(false);
            }
        } done{self};
        QCoro::Task<void> task = refresh();
        co_await std::move(task);
    };
    detach(run(refresh_, QPointer<PullToRefresh>(this)), this, QStringLiteral("PullToRefresh"));
}

}  // namespace qw
