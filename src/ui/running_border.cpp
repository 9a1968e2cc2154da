#include "ui/running_border.h"

#include "ui/motion.h"
#include "ui/motion_settings.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace qw {

RunningBorder::RunningBorder(QList<QColor> colors, CornerRadii radius, bool closedOutline, QWidget* parent)
    : QWidget(parent), colors_(std::move(colors)), radius_(radius), closed_(closedOutline) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    loop_ = new QVariantAnimation(this);
    loop_->setStartValue(0.0);
    loop_->setEndValue(1.0);
    loop_->setDuration(duration_);
    loop_->setLoopCount(-1);
    connect(loop_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The desktop's animation switch: off holds the light where it is, on runs it again.
    connect(&MotionSettings::instance(), &MotionSettings::reducedChanged, this, [this] {
        if (!isVisible()) return;
        // Sizes painted while it stood still did not reach the loop; the last one does now.
        if (!Motion::reduced() && lastSize_ && !fixed_) {
            duration_ = runningBorderDuration(lastSize_->width(), lastSize_->height(), closed_);
            loop_->setDuration(duration_);
        }
        ensureRunning();
    });
}

void RunningBorder::updateSize(const QSizeF& size) {
    if (lastSize_ && std::abs(size.width() - lastSize_->width()) < 1 &&
        std::abs(size.height() - lastSize_->height()) < 1)
        return;
    lastSize_ = size;
    if (fixed_) return;
    const int next = runningBorderDuration(size.width(), size.height(), closed_);
    // Never while painting: after the current frame, when still shown and motion is allowed.
    QPointer<RunningBorder> self(this);
    QTimer::singleShot(0, this, [self, next] {
        if (!self || !self->isVisible() || Motion::reduced()) return;
        self->duration_ = next;
        self->applyDuration(next);
    });
}

void RunningBorder::applyDuration(int ms) {
    if (loop_->duration() == ms) return;
    loop_->stop();
    loop_->setDuration(ms);
    loop_->start();
}

void RunningBorder::setFixedDuration(int ms) {
    fixed_ = ms;
    duration_ = ms;
    applyDuration(ms);
}

void RunningBorder::setBlendMode(QPainter::CompositionMode mode) {
    blend_ = mode;
    update();
}

void RunningBorder::setColors(QList<QColor> colors) {
    colors_ = std::move(colors);
    update();
}

void RunningBorder::ensureRunning() {
    if (Motion::reduced()) {
        loop_->stop();
        return;
    }
    if (loop_->state() != QAbstractAnimation::Running) loop_->start();
}

void RunningBorder::resizeEvent(QResizeEvent*) {
    // The box's own layout pass stores a changed duration at once and applies it after the frame.
    const int next = fixed_ ? *fixed_ : runningBorderDuration(width(), height(), closed_);
    if (next != duration_) {
        duration_ = next;
        QPointer<RunningBorder> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible() && !Motion::reduced()) self->applyDuration(self->duration_);
        });
    }
    ensureRunning();
}

void RunningBorder::showEvent(QShowEvent*) { ensureRunning(); }

void RunningBorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    RunningBorderPainter painter;
    painter.progress = progress();
    painter.colors = colors_;
    painter.borderRadius = radius_;
    painter.closedOutline = closed_;
    painter.blendMode = blend_;
    painter.onSize = [this](QSizeF s) { updateSize(s); };
    painter.paint(p, QSizeF(size()));
}

}  // namespace qw
