/*
 * Splits each vertical movement between the sheet's height and the scroll position of the list
 * inside it. Pointer drags and the wheel both end in move, which changes the fraction; the layout
 * then asks heightForWidth for the new height. A drag that touches the minimum sets reachedMin_,
 * and endDrag acts on it at release.
 */
#include "ui/sheets/draggable_sheet.h"

#include "ui/bottom_sheet.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {
// Pixels one wheel notch (120 eighths of a degree) moves.
constexpr double wheelStep = 60;
}  // namespace

DraggableSheetBody::DraggableSheetBody(SheetExtent extent, QWidget* parent)
    : QWidget(parent), extent_(extent), fraction_(std::clamp(extent.initial, extent.min, extent.max)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void DraggableSheetBody::addHeader(QWidget* header) { layout_->addWidget(header); }

void DraggableSheetBody::setBody(QWidget* body) {
    layout_->addWidget(body, 1);
    scroll_ = qobject_cast<QScrollArea*>(body);
    // Wheel events reach the viewport first, so the filter sits there. A body that is no scroll
    // area leaves scroll_ null, and drags then change just the height.
    if (scroll_) scroll_->viewport()->installEventFilter(this);
}

double DraggableSheetBody::windowHeight() const {
    if (const BottomSheet* sheet = enclosingSheet(const_cast<DraggableSheetBody*>(this)))
        if (sheet->height() > 0) return sheet->height();
    return window() ? window()->height() : 0;
}

// The width plays no part: a window height of 800 at fraction 0.5 gives 400.
int DraggableSheetBody::heightForWidth(int) const { return int(std::lround(windowHeight() * fraction_)); }

QSize DraggableSheetBody::sizeHint() const { return QSize(QWidget::sizeHint().width(), heightForWidth(width())); }

void DraggableSheetBody::setFraction(double f) {
    f = std::clamp(f, extent_.min, extent_.max);
    if (f == fraction_) return;
    fraction_ = f;
    updateGeometry();
    emit fractionChanged(f);
}

// With height 800, fraction 0.9 and maximum 1.0, dy = -100 grows the sheet by 80 and scrolls the
// list by 20. With the list scrolled to 30, dy = 100 first takes it to 0 and then shrinks the
// sheet by 70.
void DraggableSheetBody::move(double dy) {
    const double h = windowHeight();
    if (h <= 0 || dy == 0) return;
    QScrollBar* bar = scroll_ ? scroll_->verticalScrollBar() : nullptr;
    if (dy < 0) {
        // Upwards: the sheet grows first, then the list scrolls by what is left.
        const double grow = std::min(-dy, (extent_.max - fraction_) * h);
        setFraction(fraction_ + grow / h);
        const double rest = -dy - grow;
        if (bar && rest > 0) bar->setValue(bar->value() + int(std::lround(rest)));
        return;
    }
    // Downwards: the list goes back to its top first, then the sheet shrinks.
    const double back = bar ? std::min<double>(dy, bar->value()) : 0;
    if (bar && back > 0) bar->setValue(bar->value() - int(std::lround(back)));
    const double rest = dy - back;
    if (rest <= 0) return;
    const double wanted = fraction_ - rest / h;
    // Tested before setFraction clamps the value. The mark stays if the pointer moves up again
    // within the same drag.
    if (wanted <= extent_.min) reachedMin_ = true;
    setFraction(wanted);
}

void DraggableSheetBody::dragBy(double dy) {
    dragging_ = true;
    move(dy);
}

void DraggableSheetBody::endDrag() {
    dragging_ = false;
    const bool close = reachedMin_;
    reachedMin_ = false;
    if (close)
        if (BottomSheet* sheet = enclosingSheet(this)) sheet->dismissByUser();
}

void DraggableSheetBody::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    dragging_ = true;
    reachedMin_ = false;
    // Global coordinates, because the widget changes height under the pointer and local positions
    // would shift with it.
    last_ = e->globalPosition();
    e->accept();
}

void DraggableSheetBody::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    const QPointF at = e->globalPosition();
    dragBy(at.y() - last_.y());
    last_ = at;
}

void DraggableSheetBody::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragging_) return;
    e->accept();
    endDrag();
}

bool DraggableSheetBody::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* we = static_cast<QWheelEvent*>(event);
        // Exact pixel deltas win where the device gives them; otherwise half a notch, 60, becomes
        // 30 pixels.
        const double dy = !we->pixelDelta().isNull() ? we->pixelDelta().y() : we->angleDelta().y() / 120.0 * wheelStep;
        move(dy);
        // A wheel moves the sheet and the list but never closes the sheet.
        reachedMin_ = false;
        // Consumed, or the scroll area would scroll a second time by itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qw
