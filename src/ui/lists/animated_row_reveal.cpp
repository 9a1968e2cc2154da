/*
 * Animates list rows in and out, and plays a one-shot pulse on the element that carries a key. A
 * row keeps one linear progress; setProgress bends it through a curve into the value that drives
 * the effect, the reported height and valueChanged. runTo animates towards a target, jumpTo goes
 * there at once, and both lead to checkHidden when the row ends at 0. For the pulse, request
 * publishes a key and awaits a completion, which the matching element finishes through
 * completePending, with a clock timer as the limit.
 */
#include "ui/lists/animated_row_reveal.h"

#include "ui/haptics.h"
#include "ui/motion.h"
#include "ui/style/record_list_metrics.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

namespace M = RecordListMetrics;

namespace {
const QEasingCurve& showCurve() {
    static const QEasingCurve c = Motion::easeOutCubic();
    return c;
}
const QEasingCurve& hideCurve() {
    static const QEasingCurve c = Motion::cubic(0.55, 0.055, 0.675, 0.19);
    return c;
}
}  // namespace

// Draws the wrapped row faded and slid (or scaled) by the reveal's value; only
// installed while the row is not fully shown, so a resting row costs nothing.
class RevealEffect : public QGraphicsEffect {
public:
    RevealEffect(bool scale, QObject* parent) : QGraphicsEffect(parent), scale_(scale) {}
    void setValue(double v) {
        if (v == value_) return;
        value_ = v;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        // The pixmap comes with its own offset, which has to be used when drawing or the row would
        // shift.
        const QPixmap pm = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pm.isNull()) return;
        const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        // Multiplied into the painter's opacity, so a fade already set on the painter is kept.
        painter->setOpacity(painter->opacity() * std::clamp(value_, 0.0, 1.0));
        if (scale_) {
            const double s = M::revealScaleFrom + (1 - M::revealScaleFrom) * value_;
            // Scaling works about the origin, so the centre is moved there first and back
            // afterwards.
            painter->translate(box.center());
            painter->scale(s, s);
            painter->translate(-box.center());
        } else {
            // With a slide of 0.12, a 50 px row at value 0.5 is drawn 3 px above its place and
            // reaches it at value 1.
            painter->translate(0, -(1 - value_) * M::revealSlide * box.height());
        }
        painter->drawPixmap(offset, pm);
        painter->restore();
    }

private:
    bool scale_;
    double value_ = 1;
};

AnimatedRowReveal::AnimatedRowReveal(QWidget* child, Options options, QWidget* parent)
    : QWidget(parent),
      child_(child),
      options_(std::move(options)),
      anim_(new QVariantAnimation(this)),
      entranceDelay_(Motion::clockTimer(this, M::entranceDelayMs)) {
    if (child_) {
        child_->setParent(this);
        // No layout manages the child, so its layout requests have to be caught in eventFilter for
        // the row to follow its size.
        child_->installEventFilter(this);
        child_->show();
    }
    // The fixed vertical policy makes a layout follow the reported height, which is what lets the
    // row grow and shrink.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The animation moves the linear progress; value() applies the curve. Easing here as well
    // would bend it twice.
    anim_->setEasingCurve(QEasingCurve::Linear);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toDouble()); });
    connect(anim_, &QVariantAnimation::finished, this, [this] {
        // A finished grow-in also lands here, so only a row that ended at 0 goes on to report.
        if (progress_ <= 0) checkHidden();
    });
    connect(entranceDelay_, &QVariantAnimation::finished, this, [this] { runTo(1); });

    const bool startHidden = options_.entering || options_.hidden;
    progress_ = startHidden ? 0 : 1;
    forward_ = true;
    // Hidden wins over entering: a row built with both stays at 0 and gets no entrance.
    entrancePending_ = options_.entering && !options_.hidden;
    if (progress_ < 1) {
        effect_ = new RevealEffect(options_.scaleStyle, this);
        effect_->setValue(value());
        if (child_) child_->setGraphicsEffect(effect_);
    }
    // A row built already hidden never animates, so its report has to start here.
    checkHidden();
    // The row is built where it is shown: its entrance starts now.
    if (entrancePending_) {
        entrancePending_ = false;
        if (Motion::reduced())
            jumpTo(1);
        else
            entranceDelay_->start();
    }
}

AnimatedRowReveal::~AnimatedRowReveal() {
    entranceDelay_->stop();
    anim_->stop();
}

void AnimatedRowReveal::setOptions(Options options) {
    const bool hiddenChangedNow = options.hidden != options_.hidden;
    // The style is left out on purpose of keeping one look: an installed effect was built with it.
    options_.entering = options.entering;
    options_.hidden = options.hidden;
    options_.onHidden = std::move(options.onHidden);
    // Showing the row again re-arms the report for a later removal.
    if (!options_.hidden) hiddenReported_ = false;
    // Checked before the early return, so a row already at 0 still reports when only its callback
    // is new.
    checkHidden();
    if (!hiddenChangedNow) return;
    // A waiting entrance would otherwise fire later and run a row back to 1 while it is being
    // hidden.
    entranceDelay_->stop();
    entrancePending_ = false;
    hiddenChanged();
    const double target = options_.hidden ? 0 : 1;
    if (Motion::reduced())
        jumpTo(target);
    else
        runTo(target);
}

// The direction picks the curve, so the same progress gives different values when growing and
// shrinking.
double AnimatedRowReveal::value() const { return (forward_ ? showCurve() : hideCurve()).valueForProgress(progress_); }

bool AnimatedRowReveal::isAnimating() const { return anim_->state() == QAbstractAnimation::Running; }

void AnimatedRowReveal::holdAt(double progress) {
    entranceDelay_->stop();
    entrancePending_ = false;
    anim_->stop();
    // No run sets the direction here, so the hidden flag chooses which curve the held frame uses.
    forward_ = !options_.hidden;
    setProgress(progress);
}

void AnimatedRowReveal::runTo(double target) {
    anim_->stop();
    forward_ = target > progress_;
    // The time is scaled by the distance left: with 320 ms for the full way, turning back at 0.25
    // takes 80 ms.
    const int ms = int(std::lround(M::revealMs * std::abs(target - progress_)));
    if (ms <= 0) {
        jumpTo(target);
        return;
    }
    anim_->setStartValue(progress_);
    anim_->setEndValue(target);
    anim_->setDuration(ms);
    anim_->start();
}

void AnimatedRowReveal::jumpTo(double target) {
    anim_->stop();
    setProgress(target);
    // No animation ran to its end, so the finished handler will not do this check.
    if (progress_ <= 0) checkHidden();
}

void AnimatedRowReveal::setProgress(double p) {
    progress_ = std::clamp(p, 0.0, 1.0);
    const double v = value();
    // The effect was dropped when the row came to rest, so the first step away from 1 installs a
    // new one.
    if (v < 1 && !effect_ && child_) {
        effect_ = new RevealEffect(options_.scaleStyle, this);
        child_->setGraphicsEffect(effect_);
    }
    if (effect_) {
        effect_->setValue(v);
        if (progress_ >= 1 && child_) {
            child_->setGraphicsEffect(nullptr);  // deletes it
            effect_ = nullptr;
        }
    }
    // Makes the parent layout ask for the height again. The scale style keeps its full height
    // throughout and needs no new layout.
    if (!options_.scaleStyle) updateGeometry();
    placeChild();
    emit valueChanged(v);
}

void AnimatedRowReveal::checkHidden() {
    if (hiddenReported_ || !options_.hidden || !options_.onHidden || progress_ > 0) return;
    // Set before the deferred call, so further checks in the same turn of the event loop queue no
    // second report.
    hiddenReported_ = true;
    // With the row as context, the call is dropped if the row is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // The list may have shown the row again meanwhile.
        // A copy: the list may drop this row while the call runs.
        if (!options_.hidden || !options_.onHidden) return;
        const auto report = options_.onHidden;
        report();
    });
}

int AnimatedRowReveal::fullHeight(int width) const {
    if (!child_) return 0;
    // Before the first layout the width may be 0, and the child's size hint is used instead.
    if (child_->hasHeightForWidth() && width > 0) return child_->heightForWidth(width);
    return child_->sizeHint().height();
}

QSize AnimatedRowReveal::sizeHint() const {
    const QSize s = child_ ? child_->sizeHint() : QSize();
    return {s.width(), heightForWidth(width() > 0 ? width() : s.width())};
}

QSize AnimatedRowReveal::minimumSizeHint() const { return {0, sizeHint().height()}; }

bool AnimatedRowReveal::hasHeightForWidth() const { return true; }

int AnimatedRowReveal::heightForWidth(int width) const {
    const int full = fullHeight(width);
    if (options_.scaleStyle) return full;
    // Rounded up, so a row keeps at least 1 px until its value is really 0: 41 px at 0.5 gives 21.
    return int(std::ceil(full * std::clamp(value(), 0.0, 1.0)));
}

void AnimatedRowReveal::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeChild();
}

bool AnimatedRowReveal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == child_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeChild();
    }
    return QWidget::eventFilter(watched, event);
}

void AnimatedRowReveal::placeChild() {
    // Full height, anchored at the top: the shrinking box clips its bottom.
    if (child_) child_->setGeometry(0, 0, width(), fullHeight(width()));
}

// ---------------------------------------------------------------------------
// Pulse

// One pulse request's completion: finished by the element or by the wait.
class PulseCompletion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isComplete() const { return complete_; }
    void complete() {
        // The element and the timer can both get here; the first one counts and the signal goes
        // out once.
        if (complete_) return;
        complete_ = true;
        emit completed();
    }
signals:
    void completed();

private:
    bool complete_ = false;
};

PulseSignal& PulseSignal::instance() {
    static PulseSignal signal;
    return signal;
}

void PulseSignal::setValue(QVariant v) {
    if (v == value_ && v.isValid() == value_.isValid()) return;
    value_ = std::move(v);
    emit valueChanged();
}

void PulseSignal::completePending() {
    QPointer<PulseCompletion> c = pending_;
    // Cleared before completing, since code run by the completed signal may look at the pending
    // completion or start a new request.
    pending_ = nullptr;
    if (c) c->complete();
}

QCoro::Task<void> PulseSignal::request(QVariant key) {
    // One request is pending at a time: a new one first releases whoever awaits the previous one.
    completePending();
    auto* c = new PulseCompletion(this);
    pending_ = c;
    // The wait runs on the animation clock like the pulse itself.
    auto* wait = Motion::clockTimer(c, M::pulseWaitMs);
    connect(wait, &QVariantAnimation::finished, c, &PulseCompletion::complete);
    wait->start();
    QPointer<PulseCompletion> guard(c);
    setValue(key);
    // setValue calls the listeners directly, and under reduced motion the matching element
    // completes at once. Awaiting after that would miss the signal.
    if (guard && !guard->isComplete()) {
        auto done = qCoro(c, &PulseCompletion::completed);
        co_await std::move(done);
    }
    // A newer request may have published another key meanwhile, which must not be cleared here.
    if (value_ == key) setValue(QVariant());
    if (pending_ == c) pending_ = nullptr;
    if (guard) guard->deleteLater();
}

PulseOnSignal::PulseOnSignal(QVariant key, QWidget* child, QWidget* parent, PulseSignal* signal)
    : QWidget(parent),
      key_(std::move(key)),
      child_(child),
      signal_(signal ? signal : &PulseSignal::instance()),
      anim_(new QVariantAnimation(this)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (child_) box->addWidget(child_);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(M::pulseMs);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] { emit tChanged(t()); });
    connect(anim_, &QVariantAnimation::finished, this, [this] { finish(); });
    connect(signal_.data(), &PulseSignal::valueChanged, this, [this] { onSignal(); });
}

PulseOnSignal::~PulseOnSignal() {
    // Disconnected first, so a signal change caused by finish() cannot call back into an element
    // being destroyed.
    if (signal_) disconnect(signal_.data(), nullptr, this, nullptr);
    if (anim_->state() == QAbstractAnimation::Running) {
        anim_->stop();
        // Releases the waiting request now instead of leaving it to run into its time limit.
        finish();
    }
}

void PulseOnSignal::setDone(bool done) {
    if (done_ == done) return;
    done_ = done;
    // t() drops to 0 when done, or returns to the animation's value, so owners must redraw even
    // when nothing is running.
    emit tChanged(t());
}

double PulseOnSignal::t() const { return done_ ? 0.0 : anim_->currentValue().toDouble(); }

bool PulseOnSignal::isPulsing() const { return anim_->state() == QAbstractAnimation::Running; }

void PulseOnSignal::onSignal() {
    // An invalid value means the signal was cleared, which is announced in the same way as a new
    // key.
    if (!signal_ || !signal_->value().isValid() || signal_->value() != key_ || done_) return;
    if (Motion::reduced()) {
        finish();
        return;
    }
    // The start of a played pulse is felt as well as seen.
    Haptics::play(Haptics::Kind::light);
    // Stopping does not emit finished, so restarting a running pulse does not complete the request
    // early.
    anim_->stop();
    anim_->setCurrentTime(0);
    anim_->start();
}

void PulseOnSignal::finish() {
    // The key is checked again because the signal may have moved on during the pulse, and another
    // key's request must not be completed.
    if (signal_ && signal_->value().isValid() && signal_->value() == key_) signal_->completePending();
}

}  // namespace qw

#include "animated_row_reveal.moc"
