/*
 * Scrolls text that is wider than its box in an endless loop, and draws it still otherwise. A
 * changed text, mask result or text metric clears the cached width and stops the loop; a later
 * layout call measures again, decides whether to scroll and starts the animation. Each animation
 * step emits a signal on which the owning widget repaints, and painting turns the current
 * animation value into an offset. The arithmetic sits in free functions that hold no state.
 */
#include "ui/marquee_text.h"

#include "ui/amount_mask.h"
#include "ui/app_colors.h"
#include "ui/motion.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

namespace qw {

// The speed is in px per second. A width of 260 with gap 40 at speed 30 gives a cycle of 300 px,
// 10,000 ms of scrolling, 11,200 ms in total and a pause share of about 0.107. A speed of zero or
// less takes the longest scroll time instead of dividing by it.
MarqueeTiming marqueeTiming(double measuredWidth, double gap, double speed) {
    MarqueeTiming t;
    t.cycleDistance = measuredWidth + gap;
    const double raw = speed > 0 ? t.cycleDistance / speed * 1000.0 : 58000.0;
    t.scrollMs = std::clamp(int(std::lround(raw)), 2500, 58000);
    t.totalMs = t.scrollMs + 1200;
    t.pauseShare = 1200.0 / t.totalMs;
    return t;
}

// The pause comes first: up to pauseShare the offset is 0, and the rest of the run is rescaled to
// 0..1. With a share of 0.107 and a cycle of 300, t = 0.554 is about halfway, so the text has
// moved about 150 px. At t = 1 it has moved one whole cycle.
double marqueeOffset(const MarqueeTiming& timing, double t, Qt::LayoutDirection direction) {
    const double progress = t >= timing.pauseShare ? (t - timing.pauseShare) / (1 - timing.pauseShare) : 0.0;
    const double offset = progress * timing.cycleDistance;
    return direction == Qt::RightToLeft ? offset : -offset;
}

bool marqueeShouldScroll(double measuredWidth, double maxWidth, bool reducedMotion) {
    return measuredWidth - maxWidth > 0.5 && !reducedMotion;
}

namespace {
constexpr int kUnmeasuredRunMs = 1000;
}

MarqueeEngine::MarqueeEngine(QObject* parent) : QObject(parent) {
    controller_ = new QVariantAnimation(this);
    controller_->setStartValue(0.0);
    controller_->setEndValue(1.0);
    // A placeholder: the measured run's length replaces it before the first start.
    controller_->setDuration(kUnmeasuredRunMs);
    controller_->setLoopCount(-1);
    connect(controller_, &QVariantAnimation::valueChanged, this, [this] { emit frame(); });
    mask_ = new AmountMaskWatch(this);
    connect(mask_, &AmountMaskWatch::patternChanged, this, &MarqueeEngine::refreshMasked);
}

// The mask is applied even when the source is unchanged, because the hiding scope may have changed
// since.
void MarqueeEngine::setText(const QString& text) {
    if (text != source_) {
        source_ = text;
        measured_ = 0;
        resetController();
    }
    refreshMasked();
}

void MarqueeEngine::setContext(QWidget* context) {
    mask_->setContext(context);
    refreshMasked();
}

// An unchanged result returns early, so a running loop is not disturbed. The signal goes out last,
// when the old width is already cleared, so that an owner laying out in its handler measures the
// new text.
void MarqueeEngine::refreshMasked() {
    const QString shown = mask_->mask(source_);
    if (shown == text_) return;
    text_ = shown;
    measured_ = 0;
    resetController();
    emit displayChanged();
}

// Only these four fields restart the loop; a style that differs elsewhere, such as in colour, is
// stored and used from the next paint.
void MarqueeEngine::setStyle(const TextStyle& style) {
    const bool same = style.size == style_.size && style.weight == style_.weight &&
                      style.letterSpacing == style_.letterSpacing && style.lineHeight == style_.lineHeight;
    style_ = style;
    if (!same) {
        measured_ = 0;
        resetController();
    }
}

// Stopping an animation keeps its current time, hence the explicit rewind. Clearing hasDuration_
// makes the next layout that scrolls set the duration and start from the pause.
void MarqueeEngine::resetController() {
    controller_->stop();
    controller_->setCurrentTime(0);
    hasDuration_ = false;
    scrolling_ = false;
}

void MarqueeEngine::measure() {
    QFontMetricsF fm(style_.font());
    measured_ = fm.horizontalAdvance(text_);
}

double MarqueeEngine::naturalWidth() {
    // Zero stands for "not measured yet"; an empty text is therefore simply measured again on each
    // call.
    if (measured_ == 0) measure();
    return measured_;
}

void MarqueeEngine::layout(double maxWidth) {
    lastMaxWidth_ = maxWidth;
    if (!std::isfinite(maxWidth)) {
        scrolling_ = false;
        if (controller_->state() == QAbstractAnimation::Running) controller_->stop();
        return;
    }
    if (measured_ == 0) measure();
    const bool scroll = marqueeShouldScroll(measured_, maxWidth, Motion::reduced());
    scrolling_ = scroll;
    if (scroll) {
        timing_ = marqueeTiming(measured_, gap_, speed_);
        // The timing depends on text width, gap and speed but not on maxWidth, so a resize lets a
        // running loop go on. Small changes are tolerated too: going from 11,200 to 11,240 ms
        // keeps the old duration, while a difference above 50 ms restarts the loop.
        if (!hasDuration_ || std::abs(controller_->duration() - timing_.totalMs) > 50) {
            controller_->stop();
            controller_->setDuration(timing_.totalMs);
            controller_->setCurrentTime(0);
            hasDuration_ = true;
            controller_->start();
        }
    }
    // Start or stop after the current frame, when the owner is still there.
    QPointer<MarqueeEngine> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // scrolling_ is read when the timer fires, so after several layouts in a row the last one
        // decides. This also restarts a text that fitted for a while and overflows again with the
        // same duration, which the branch above does not start.
        if (self->scrolling_ && self->controller_->state() != QAbstractAnimation::Running)
            self->controller_->start();
        else if (!self->scrolling_ && self->controller_->state() == QAbstractAnimation::Running)
            self->controller_->stop();
    });
}

// With maxLines 2, the first line is wrapped normally and the second receives the whole remainder.
// Without an ellipsis that remainder may be wider than `width`, and the caller has to clip it.
QStringList marqueeStillLines(const QString& text, const QFont& font, double width, int maxLines, bool ellipsis) {
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's length is read, since it decides where the line
        // breaks and where the next one starts.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest.
            const QString rest = text.mid(line.textStart()).trimmed();
            const QFontMetricsF fm(font);
            lines << (ellipsis ? fm.elidedText(rest, Qt::ElideRight, width) : rest);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

double MarqueeEngine::currentOffset() const {
    if (!scrolling_) return 0;
    return marqueeOffset(timing_, controller_->currentValue().toDouble(), direction_);
}

void MarqueeEngine::paint(QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setFont(style_.font());
    p.setPen(color);
    p.setClipRect(box);
    QFontMetricsF fm(style_.font());
    if (scrolling_) {
        const double off = currentOffset();
        // Drawing at a point places the baseline there, so the ascent is added to the centred top:
        // box height 24, font height 16 and ascent 12 give 16 below the box top.
        const double y = box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
        // Two copies one cycle apart hide the loop's restart: at the end of a run the second copy
        // stands exactly where the first began. Right to left mirrors this, starting at the right
        // edge and moving right, with the second copy following from the left.
        if (direction_ == Qt::RightToLeft) {
            const double x = box.right() - measured_ + off;
            p.drawText(QPointF(x, y), text_);
            p.drawText(QPointF(x - timing_.cycleDistance, y), text_);
        } else {
            const double x = box.left() + off;
            p.drawText(QPointF(x, y), text_);
            p.drawText(QPointF(x + timing_.cycleDistance, y), text_);
        }
    } else {
        // Still: clipped when it overflows with motion allowed, else with an ellipsis.
        const bool ellipsis = !std::isfinite(lastMaxWidth_) || Motion::reduced();
        QTextOption opt(align_);
        opt.setWrapMode(QTextOption::NoWrap);
        opt.setTextDirection(direction_);
        // Only a bounded width can wrap; a one-line text is elided or clipped where it stands.
        const int lines = std::isfinite(lastMaxWidth_) ? maxLines_ : 1;
        if (lines > 1) {
            const QStringList shown = marqueeStillLines(text_, style_.font(), box.width(), lines, ellipsis);
            const double lineH = fm.lineSpacing();
            double y = box.top() + (box.height() - lineH * shown.size()) / 2;
            for (const QString& line : shown) {
                p.drawText(QRectF(box.left(), y, box.width(), lineH), line, opt);
                y += lineH;
            }
        } else {
            p.drawText(box, ellipsis ? fm.elidedText(text_, Qt::ElideRight, box.width()) : text_, opt);
        }
    }
    p.restore();
}

// The signals are connected after the first text is set, so construction runs no layout; the first
// resize event does.
MarqueeText::MarqueeText(const QString& text, const TextStyle& style, QWidget* parent)
    : QWidget(parent), engine_(new MarqueeEngine(this)), style_(style) {
    engine_->setStyle(style);
    engine_->setText(text);
    engine_->setContext(this);
    connect(engine_, &MarqueeEngine::frame, this, [this] { update(); });
    connect(engine_, &MarqueeEngine::displayChanged, this, [this] {
        updateGeometry();
        engine_->layout(unbounded_ ? std::numeric_limits<double>::infinity() : width());
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MarqueeText::setText(const QString& text) {
    engine_->setText(text);
    updateGeometry();
    // Needed besides the displayChanged handler: two sources can mask to the same text, and then
    // the engine has stopped its loop without emitting the signal.
    engine_->layout(unbounded_ ? std::numeric_limits<double>::infinity() : width());
    update();
}

void MarqueeText::setStyle(const TextStyle& style) {
    style_ = style;
    engine_->setStyle(style);
    updateGeometry();
    update();
}

QSize MarqueeText::sizeHint() const {
    QFontMetricsF fm(style_.font());
    // Rounding up keeps a widget of its hinted size still: 120.7 becomes 121, whereas 120 would
    // overflow by 0.7 px and scroll.
    return QSize(int(std::ceil(engine_->naturalWidth())), int(std::ceil(std::max(fm.height(), style_.lineHeightPx()))));
}

// A minimum width of 0 lets a layout squeeze the widget below its text, which is when scrolling
// begins.
QSize MarqueeText::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void MarqueeText::resizeEvent(QResizeEvent*) {
    engine_->setDirection(layoutDirection());
    engine_->layout(unbounded_ ? std::numeric_limits<double>::infinity() : width());
}

void MarqueeText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    engine_->paint(p, rect(), style_.colorOr(palette().color(QPalette::WindowText)));
}

}  // namespace qw
