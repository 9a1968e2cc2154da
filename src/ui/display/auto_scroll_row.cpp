#include "ui/display/auto_scroll_row.h"

#include "ui/motion.h"
#include "ui/motion_settings.h"

#include <QEvent>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace qw {

namespace {
constexpr double kStillOverflow = 0.5;
constexpr int kMinScrollMs = 2000;
constexpr int kMaxScrollMs = 30000;
constexpr int kRestartSlackMs = 50;
}  // namespace

AutoScrollTiming autoScrollTiming(double overflow) {
    const auto scrollMs = static_cast<int>(
        std::clamp<double>(std::lround(overflow / AutoScrollRow::kSpeed * 1000), kMinScrollMs, kMaxScrollMs));
    return {scrollMs, 2 * scrollMs + 2 * AutoScrollRow::kPauseMs};
}

double autoScrollOffset(double v, int cycleMs, double maxExtent) {
    if (cycleMs <= 0 || maxExtent <= 0) return 0;
    const double p = static_cast<double>(AutoScrollRow::kPauseMs) / cycleMs;
    double offset = 0;
    if (v < p)
        offset = 0;
    else if (v < 0.5)
        offset = (v - p) / (0.5 - p) * maxExtent;
    else if (v < 0.5 + p)
        offset = maxExtent;
    else
        offset = (1 - (v - (0.5 + p)) / (0.5 - p)) * maxExtent;
    return std::clamp(offset, 0.0, maxExtent);
}

AutoScrollRow::AutoScrollRow(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), cycle_(new QVariantAnimation(this)) {
    child_->setParent(this);
    child_->move(0, 0);
    child_->installEventFilter(this);
    cycle_->setStartValue(0.0);
    cycle_->setEndValue(1.0);
    cycle_->setDuration(1000);
    cycle_->setLoopCount(-1);
    connect(cycle_, &QVariantAnimation::valueChanged, this, &AutoScrollRow::onTick);
    // Switching reduced motion on or off moves the row between standing still and cycling.
    connect(&MotionSettings::instance(), &MotionSettings::reducedChanged, this, &AutoScrollRow::scheduleMeasure);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scheduleMeasure();
}

bool AutoScrollRow::cycling() const { return cycle_->state() == QAbstractAnimation::Running; }

int AutoScrollRow::cycleMsForTest() const { return hasDuration_ ? cycle_->duration() : 0; }

QSize AutoScrollRow::sizeHint() const {
    return child_ ? QSize(child_->sizeHint().width(), child_->sizeHint().height()) : QSize();
}

// It takes any width: what does not fit pans.
QSize AutoScrollRow::minimumSizeHint() const { return QSize(0, child_ ? child_->sizeHint().height() : 0); }

void AutoScrollRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scheduleMeasure();
}

void AutoScrollRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scheduleMeasure();
}

// A child without a layout around it asks its parent to lay out again when its size hint changes.
bool AutoScrollRow::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) scheduleMeasure();
    return QWidget::event(event);
}

bool AutoScrollRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == child_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        scheduleMeasure();
    return QWidget::eventFilter(watched, event);
}

void AutoScrollRow::scheduleMeasure() {
    if (measureQueued_) return;
    measureQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        measureQueued_ = false;
        measure();
    });
}

void AutoScrollRow::measure() {
    if (!child_ || width() <= 0) return;
    // The child keeps its natural width and the row's height; the row clips it.
    const QSize natural(std::max(child_->sizeHint().width(), width()), height());
    if (child_->size() != natural) child_->resize(natural);
    const double overflow = child_->sizeHint().width() - width();
    if (overflow <= kStillOverflow || Motion::reduced()) {
        cycle_->stop();
        if (offset_ != 0) jumpTo(0);
        maxExtent_ = 0;
        return;
    }
    if (std::abs(overflow - maxExtent_) > kStillOverflow) maxExtent_ = overflow;
    const int cycle = autoScrollTiming(overflow).cycleMs;
    if (!hasDuration_ || std::abs(cycle_->duration() - cycle) > kRestartSlackMs) {
        cycle_->stop();
        cycle_->setDuration(cycle);
        hasDuration_ = true;
        jumpTo(0);
    }
    if (!cycling()) cycle_->start();
}

void AutoScrollRow::onTick() {
    if (!child_ || maxExtent_ <= 0 || !hasDuration_) return;
    jumpTo(autoScrollOffset(cycle_->currentValue().toDouble(), cycle_->duration(), maxExtent_));
}

void AutoScrollRow::jumpTo(double offset) {
    offset_ = std::clamp(offset, 0.0, std::max(0.0, maxExtent_));
    if (child_) child_->move(-static_cast<int>(std::lround(offset_)), 0);
}

}  // namespace qw
